// items.hpp: the item protocol of an object whose payload is a fixed row of numbers (vectors,
// Rect): `len(o)`, `o[i]`, `o[i] = x`.
//
// Only the indices 0 .. N-1 address a number; negative indices are not counted from the end. An
// assigned value is converted before its index is examined, so a non-number fails as such at
// any index. Deleting an item is refused.
#pragma once

#include <Python.h>

#include <type_traits>

#include "vexlar/shared/conversions.hpp"
#include "vexlar/shared/bodies.hpp"
#include "vexlar/shared/layouts.hpp"
#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/tracebacks.hpp"

namespace vx {

// `Number` is `T* number(Obj* self, Py_ssize_t i)`: the number at index i, nullptr beyond the
// row; `OutOfRange` the IndexError text.
template <class Obj, Py_ssize_t N, auto Number, const char* OutOfRange>
struct Items {
    using T = std::remove_pointer_t<typename detail::fn_traits<decltype(Number)>::result>;

    static Py_ssize_t length(PyObject*) noexcept { return N; }

    static PyObject* item(PyObject* self, Py_ssize_t i) noexcept {
        const T* number = Number(as<Obj>(self), i);
        if (!number) [[unlikely]] {
            raise::index_error(OutOfRange);
            return fail({Layout<Obj>::name, "__getitem__"});
        }
        return PyFloat_FromDouble(*number);
    }

    static int assign(PyObject* self, Py_ssize_t i, PyObject* value) noexcept {
        if (!value) [[unlikely]] {
            raise::no_item_deletion(self);
            return fail({Layout<Obj>::name, "__setitem__"}, -1);
        }
        const double d = to_double(value);
        if (failed(d)) return fail({Layout<Obj>::name, "__setitem__"}, -1);
        T* number = Number(as<Obj>(self), i);
        if (!number) [[unlikely]] {
            raise::index_error(OutOfRange);
            return fail({Layout<Obj>::name, "__setitem__"}, -1);
        }
        *number = static_cast<T>(d);
        return 0;
    }

    static PyObject* subscript(PyObject* self, PyObject* key) noexcept {
        const Py_ssize_t i = to_index(key);
        if (i == -1 && PyErr_Occurred()) return fail({Layout<Obj>::name, "__getitem__"});
        return item(self, i);
    }

    static int assign_subscript(PyObject* self, PyObject* key, PyObject* value) noexcept {
        Py_ssize_t i = 0;
        if (value) {   // a deletion is refused whatever the key
            i = to_index(key);
            if (i == -1 && PyErr_Occurred()) return fail({Layout<Obj>::name, "__setitem__"}, -1);
        }
        return assign(self, i, value);
    }

    static inline PySequenceMethods sequence = {
        .sq_length = length,
        .sq_item = item,
        .sq_ass_item = assign,
    };
    static inline PyMappingMethods mapping = {
        .mp_length = length,
        .mp_subscript = subscript,
        .mp_ass_subscript = assign_subscript,
    };
};

}  // namespace vx
