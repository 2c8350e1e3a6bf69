// overrides.hpp: overridable C-level methods, slots with a trailing `skip_dispatch`.
//
// One line in a type's method list declares both halves:
//
//     vx::overridable<&VexlarRectTable::collide_point, point_any>("collide_point", vx::arg("point")),
//
// the C slot, put into the type's method table when the type is readied, and the Python-level
// method of the same name, which converts its arguments and runs the slot with skip_dispatch 1.
// The slot first honours a Python subclass's override of the method (skip_dispatch 0 on an
// instance of a Python subclass), converting the override's result to the slot's result type.
//
// The body is `B body(Self* self, A... args)` and the slot `R slot(Self*, A..., int skip_dispatch)`:
//
//     body result B                      slot result R   failure of the body     Python result
//     an object pointer                  the same        nullptr                 the object
//     Truth                              int             Truth{-1}               bool
//     double, float, int                 the same        (cannot fail)           float or int
//     void                               void            (cannot fail)           None
//
// A failing body or override adds the slot's entry "<Type>.<name>" and the slot returns the zero
// value of R. Slot arguments that are C numbers become Python numbers for the override, and the
// Python-level method takes them through the shared conversions.
#pragma once

#include <Python.h>

#include <tuple>
#include <type_traits>
#include <utility>

#include "vexlar/shared/conversions.hpp"
#include "vexlar/shared/functions.hpp"
#include "vexlar/shared/layouts.hpp"
#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/tracebacks.hpp"

namespace vx {

// A truth-valued body result: 1 or 0, or -1 with an exception pending.
struct Truth {
    int value;
};

// True when the receiver may carry a Python-level override: an instance of a Python subclass.
inline bool may_override(PyObject* self) noexcept {
    PyTypeObject* t = Py_TYPE(self);
    return (t->tp_flags & (Py_TPFLAGS_HEAPTYPE | Py_TPFLAGS_IS_ABSTRACT)) || t->tp_dictoffset != 0;
}

// The receiver's attribute `name` when it overrides the method made from the record whose body
// is `own`; empty when the built-in body should run, or when the lookup failed (test
// PyErr_Occurred).
Ref find_override(PyObject* self, PyObject* name, Body own) noexcept;

// Calls `attr` with argv[1..n] (new references, released here; a missing one means its
// conversion failed, and nothing is called). New reference, or empty with an exception.
Ref call_override(PyObject* attr, PyObject** argv, Py_ssize_t n) noexcept;

namespace detail {
template <class M> struct slot_traits;
template <class Table, class R, class... Args> struct slot_traits<R (*Table::*)(Args...)> {
    using table = Table;
    using pointer = R (*)(Args...);
};

// What the slot holds while it converts an override's result (void slots hold nothing).
template <class R> struct Holder { R value{}; };
template <> struct Holder<void> {};

template <class T>
using python_param = std::conditional_t<std::is_pointer_v<T>, T, PyObject*>;

template <class T>
inline bool convert_argument(python_param<T> in, T& out) noexcept {
    if constexpr (std::is_pointer_v<T>) {
        out = in;
        return true;
    } else {
        return from_python(in, out);
    }
}

// An override's result as the slot's result type; false with an exception.
template <class B, class R>
bool convert_result(PyObject* r, Holder<R>& out) noexcept {
    if constexpr (std::is_void_v<R>) {
        return true;
    } else if constexpr (std::is_same_v<B, Truth>) {
        return (out.value = truth_of(r)) >= 0;
    } else if constexpr (std::is_same_v<R, PyObject*>) {
        out.value = Py_NewRef(r);
        return true;
    } else if constexpr (std::is_pointer_v<R>) {   // an object of a declared type, or None
        PyTypeObject* declared = Bound<std::remove_pointer_t<R>>::type;
        if (r != Py_None && !PyObject_TypeCheck(r, declared)) {
            raise::cannot_convert(r, declared);
            return false;
        }
        out.value = reinterpret_cast<R>(Py_NewRef(r));
        return true;
    } else {
        return from_python(r, out.value);
    }
}
}  // namespace detail

template <auto Member, class Body_, Body_ F> struct Overridable;

template <auto Member, class B, class Self, class... A, B (*F)(Self*, A...) noexcept>
struct Overridable<Member, B (*)(Self*, A...) noexcept, F> {
    using R = std::conditional_t<std::is_same_v<B, Truth>, int, B>;
    using Table = typename detail::slot_traits<decltype(Member)>::table;
    static constexpr std::size_t arity = sizeof...(A);

    static inline PyObject* name = nullptr;          // interned, for the override lookup
    static inline const MethodDef* def = nullptr;    // the Python-level method's record

    [[gnu::cold]] static R failed() noexcept {
        trace({Layout<Self>::name, def->name, def->file, def->line});
        if constexpr (!std::is_void_v<R>) return R{};
    }

    // 0: run the built-in body; 1: the override ran and `out` holds its result; -1: failure.
    [[gnu::noinline]] static int dispatch(Self* self, detail::Holder<R>& out, A... args) noexcept {
        Ref attr = find_override(py(self), name, def->body);
        if (!attr) return PyErr_Occurred() ? -1 : 0;
        PyObject* argv[sizeof...(A) + 1] = {nullptr, to_python(args)...};
        Ref result = call_override(attr.get(), argv, sizeof...(A));
        return result && detail::convert_result<B>(result.get(), out) ? 1 : -1;
    }

    static R slot(Self* self, A... args, int skip_dispatch) noexcept {
        if (!skip_dispatch && may_override(py(self))) [[unlikely]] {
            detail::Holder<R> out;
            if (const int rc = dispatch(self, out, args...)) {
                if (rc < 0) return failed();
                if constexpr (!std::is_void_v<R>) return out.value;
                else return;
            }
        }
        if constexpr (std::is_same_v<B, Truth>) {
            const Truth t = F(self, args...);
            return t.value < 0 ? failed() : t.value;
        } else if constexpr (std::is_pointer_v<B>) {
            B r = F(self, args...);
            return r ? r : failed();
        } else {
            return F(self, args...);
        }
    }

    static PyObject* python(Self* self, detail::python_param<A>... in) noexcept {
        std::tuple<detail::python_param<A>...> inputs{in...};
        std::tuple<A...> values;
        const bool converted = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (detail::convert_argument<A>(std::get<I>(inputs), std::get<I>(values)) && ...);
        }(std::index_sequence_for<A...>{});
        if (!converted) return nullptr;
        // With skip_dispatch 1 the slot is the body and its failure entry: run them here, where a
        // truth value's failure is told by the body's -1 rather than by asking for an exception.
        if constexpr (std::is_same_v<B, Truth>) {
            const Truth t = std::apply([&](A... a) noexcept { return F(self, a...); }, values);
            if (t.value < 0) [[unlikely]] return failed(), nullptr;
            return Py_NewRef(t.value ? Py_True : Py_False);
        } else if constexpr (std::is_void_v<R>) {
            std::apply([&](A... a) noexcept { slot(self, a..., 1); }, values);   // cannot fail
            return Py_NewRef(Py_None);
        } else {
            const R r = std::apply([&](A... a) noexcept { return slot(self, a..., 1); }, values);
            if constexpr (std::is_pointer_v<R>) return reinterpret_cast<PyObject*>(r);
            else return to_python(r);   // a number body cannot fail
        }
    }

    static int install(void* table, const MethodDef& d) noexcept {
        static_assert(std::is_convertible_v<decltype(&slot), typename detail::slot_traits<decltype(Member)>::pointer>,
                      "the body's receiver, arguments and result must match the table's slot");
        static_cast<Table*>(table)->*Member = &slot;
        def = &d;
        return (name = PyUnicode_InternFromString(d.name)) ? 0 : -1;
    }
};

// The Python-level method of an overridable slot, which installs the slot: one parameter
// record per slot argument (receiver and skip_dispatch aside).
template <auto Member, auto F, class... P>
MethodDef overridable(Declared d, P... params) noexcept {
    using O = Overridable<Member, decltype(F), F>;
    static_assert(sizeof...(P) == O::arity, "one parameter per argument of the slot");
    MethodDef m = detail::make_def(d, &detail::adapt<O::python, false>, Call::Keywords, false, params...);
    m.install = &O::install;
    return m;
}

// The C slot itself, for code of the module that calls it directly.
template <auto Member, auto F>
inline constexpr auto slot_of = &Overridable<Member, decltype(F), F>::slot;

}  // namespace vx
