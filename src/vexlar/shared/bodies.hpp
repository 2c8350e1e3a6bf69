// bodies.hpp: what the framework reads from the C++ signature of a body it adapts (a method,
// a constructor, a property reader or writer, an overridable slot's body).
#pragma once

#include <Python.h>

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace vx::detail {

template <class F> struct fn_traits;
template <class R, class... A> struct fn_traits<R (*)(A...) noexcept> {
    using result = R;
    static constexpr std::size_t arity = sizeof...(A);
    template <std::size_t I> using arg = std::tuple_element_t<I, std::tuple<A...>>;
};

// A Python object as the body's parameter type: PyObject* itself, or a layout pointer.
template <class T> inline T cast_arg(PyObject* o) noexcept {
    if constexpr (std::is_same_v<T, PyObject*>) return o;
    else return reinterpret_cast<T>(o);
}

}  // namespace vx::detail
