// conversions.hpp: Python numbers to C numbers and back, and the one reader of "N numbers from
// a tuple, a list or any other sequence" that every module uses.
//
// Conversion results report failure the interpreter's way: -1 (or -1.0) with an exception
// pending; `failed()` tells a real -1 from a failure.
#pragma once

#include <Python.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/ownership.hpp"

namespace vx {

//------------------------------------------------------------------------------------------
// Python numbers to C numbers
//------------------------------------------------------------------------------------------

// Python object to double: exact floats and compact ints read directly, the rest through the
// interpreter's float conversion (__float__, then __index__).
inline double to_double(PyObject* o) noexcept {
    if (PyFloat_CheckExact(o)) [[likely]]
        return PyFloat_AS_DOUBLE(o);
    if (PyLong_CheckExact(o) && PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(o)))
        return static_cast<double>(PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(o)));
    return PyFloat_AsDouble(o);
}

// A conversion result is a failure only when an exception is pending. The double is compared by
// its bits: in the fast-math build `v == -1.0` also holds for NaN, and the compiler then
// substitutes -1.0 for the value.
inline bool failed(double v) noexcept {
    return std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(-1.0) && PyErr_Occurred();
}
inline bool failed(int v) noexcept { return v == -1 && PyErr_Occurred(); }

// Python object to a 32-bit C int: ints by value, others through __int__ (floats truncate).
int to_int32_slow(PyObject* o) noexcept;
inline int to_int32(PyObject* o) noexcept {
    if (PyLong_CheckExact(o) && PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(o))) {
        Py_ssize_t v = PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(o));
        if (v == static_cast<int>(v)) [[likely]]
            return static_cast<int>(v);
    }
    return to_int32_slow(o);
}

// A subscript as a machine index: ints directly, anything else through __index__ (a float or a
// slice is the interpreter's TypeError, an int beyond the machine range its OverflowError).
inline Py_ssize_t to_index(PyObject* key) noexcept {
    // A small exact int, what `v[1]` passes, is read where it lies; the index protocol would take
    // and drop a reference to it and ask again what it is.
    if (PyLong_CheckExact(key) && PyUnstable_Long_IsCompact(reinterpret_cast<PyLongObject*>(key))) [[likely]]
        return PyUnstable_Long_CompactValue(reinterpret_cast<PyLongObject*>(key));
    return PyNumber_AsSsize_t(key, PyExc_OverflowError);
}

// Python object to the C number type T (double, float rounded once from the double, or int);
// false with the exception pending on failure.
template <class T>
inline bool from_python(PyObject* o, T& out) noexcept {
    if constexpr (std::is_same_v<T, int>) {
        out = to_int32(o);
        return !failed(out);
    } else {
        const double d = to_double(o);
        out = static_cast<T>(d);
        return !failed(d);
    }
}

// A colour channel from an int: below 0 gives 0, above 255 gives 255; nothing wraps.
inline unsigned char clamp_channel(int v) noexcept { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// NaN and the infinities, told by their bits: the fast-math build assumes finite values and
// may fold or turn around a comparison-based test.
template <class T> requires std::is_floating_point_v<T>
inline bool is_nan(T v) noexcept {
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    constexpr Bits magnitude = ~(Bits(1) << (sizeof(T) * 8 - 1));
    constexpr Bits infinity = std::bit_cast<Bits>(std::numeric_limits<T>::infinity());
    return (std::bit_cast<Bits>(v) & magnitude) > infinity;
}
template <class T> requires std::is_floating_point_v<T>
inline bool is_finite(T v) noexcept {
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    constexpr Bits magnitude = ~(Bits(1) << (sizeof(T) * 8 - 1));
    constexpr Bits infinity = std::bit_cast<Bits>(std::numeric_limits<T>::infinity());
    return (std::bit_cast<Bits>(v) & magnitude) < infinity;
}

// A float as a C int, for raylib's whole-pixel positions: truncated toward zero, NaN as 0, and
// beyond the int range the nearest end of it, where a plain cast would be undefined.
inline int saturated_int(double v) noexcept {
    if (is_nan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

//------------------------------------------------------------------------------------------
// C values to Python objects
//------------------------------------------------------------------------------------------

// New references: objects gain one, doubles and floats become floats, ints become ints.
inline PyObject* to_python(PyObject* o) noexcept { return Py_NewRef(o); }
template <class T> requires std::is_pointer_v<T>
inline PyObject* to_python(T o) noexcept { return Py_NewRef(reinterpret_cast<PyObject*>(o)); }
inline PyObject* to_python(double v) noexcept { return PyFloat_FromDouble(v); }
inline PyObject* to_python(float v) noexcept { return PyFloat_FromDouble(v); }
inline PyObject* to_python(int v) noexcept { return PyLong_FromLong(v); }
inline PyObject* to_python(bool v) noexcept { return Py_NewRef(v ? Py_True : Py_False); }

// A new tuple of `values` converted by to_python; nullptr on failure.
template <class... T>
PyObject* tuple_of(T... values) noexcept {
    PyObject* items[] = {to_python(values)...};
    bool ok = true;
    for (PyObject* item : items) ok &= item != nullptr;
    PyObject* t = ok ? PyTuple_New(sizeof...(T)) : nullptr;
    for (std::size_t i = 0; i < sizeof...(T); ++i) {
        if (t) PyTuple_SET_ITEM(t, i, items[i]);
        else Py_XDECREF(items[i]);
    }
    return t;
}

// The truth of a result: True 1, False and None 0, anything else by the interpreter's test.
int truth_of(PyObject* r) noexcept;   // -1 with an exception

//------------------------------------------------------------------------------------------
// N numbers from a tuple, a list or any other sequence
//------------------------------------------------------------------------------------------

// What a sequence of numbers must look like, and the error its reader raises otherwise.
struct Shape {
    Py_ssize_t least;   // the fewest items
    Py_ssize_t most;    // the most items, all read; 0: any longer sequence passes, `least` are read
    void (*refuse)(const Shape& shape, Py_ssize_t found) noexcept;   // raises the shape error
    const char* text;                                                // what `refuse` words it with
    bool in_place = false;   // read tuples and lists of any type in place (a materialised sequence)
};

// The shape error of most readers: ValueError with the shape's text as it stands.
[[gnu::cold]] inline void refuse_with_text(const Shape& shape, Py_ssize_t) noexcept { raise::value_error(shape.text); }

// Item i as a new reference. An exact tuple or list (with `in_place`, any tuple or list) is read
// in place, its length checked first: a conversion of an earlier item may have run Python code
// that shrank a list. Past the end the result is empty and no exception is set. Anything else is
// subscripted as `seq[i]` would be.
Ref item_at(PyObject* seq, Py_ssize_t i, bool in_place = false) noexcept;

// The length of a sequence: tuples and lists read directly (exact ones, or any with
// `in_place`), others through len().
Py_ssize_t length_of(PyObject* seq, bool in_place = false) noexcept;   // -1 with an exception

// Reads the numbers of a sequence in order, each held while it converts to T (double by the
// float conversion, int by the int conversion), and hands each to `sink(i, value)` at once,
// which returns 0 or -1 with an exception. The count read, or -1 with an exception. With
// `Fixed`, the shape's count is known when compiling (least == most == Fixed), and a caller that
// inlines the reader keeps the numbers in registers.
template <class T = double, Py_ssize_t Fixed = 0, class Sink>
[[gnu::always_inline]] inline Py_ssize_t read_numbers(PyObject* seq, const Shape& shape, Sink&& sink) noexcept {
    // A tuple's items live as long as the tuple, which the caller holds: read in place.
    if (shape.in_place ? PyTuple_Check(seq) : PyTuple_CheckExact(seq)) [[likely]] {
        const Py_ssize_t length = PyTuple_GET_SIZE(seq);
        if (length < shape.least || (shape.most && length > shape.most)) [[unlikely]] {
            shape.refuse(shape, length);
            return -1;
        }
        const Py_ssize_t count = Fixed ? Fixed : shape.most ? length : shape.least;
        for (Py_ssize_t i = 0; i < count; ++i) {
            T value;
            if (!from_python(PyTuple_GET_ITEM(seq, i), value) || sink(i, value) < 0) [[unlikely]]
                return -1;
        }
        return count;
    }
    // A list may change while a conversion runs Python code, or in another thread when the
    // global lock is off: each item is taken as a strong reference (PyList_GetItemRef), and a
    // list that has shrunk meanwhile raises the shape error.
    if (shape.in_place ? PyList_Check(seq) : PyList_CheckExact(seq)) {
        const Py_ssize_t length = PyList_GET_SIZE(seq);
        if (length < shape.least || (shape.most && length > shape.most)) [[unlikely]] {
            shape.refuse(shape, length);
            return -1;
        }
        const Py_ssize_t count = Fixed ? Fixed : shape.most ? length : shape.least;
        for (Py_ssize_t i = 0; i < count; ++i) {
            Ref item = Ref::steal(PyList_GetItemRef(seq, i));
            if (!item) [[unlikely]] {
                if (PyErr_ExceptionMatches(PyExc_IndexError)) {
                    PyErr_Clear();
                    shape.refuse(shape, PyList_GET_SIZE(seq));
                }
                return -1;
            }
            T value;
            if (!from_python(item.get(), value) || sink(i, value) < 0) [[unlikely]]
                return -1;
        }
        return count;
    }
    const Py_ssize_t length = length_of(seq, shape.in_place);
    if (length < 0) return -1;
    if (length < shape.least || (shape.most && length > shape.most)) [[unlikely]] {
        shape.refuse(shape, length);
        return -1;
    }
    const Py_ssize_t count = Fixed ? Fixed : shape.most ? length : shape.least;
    for (Py_ssize_t i = 0; i < count; ++i) {
        Ref item = item_at(seq, i, shape.in_place);
        if (!item) [[unlikely]] {
            if (!PyErr_Occurred()) shape.refuse(shape, length_of(seq, shape.in_place));
            return -1;
        }
        T value;
        if (!from_python(item.get(), value) || sink(i, value) < 0) return -1;
    }
    return count;
}

// The same into an array with room for the most items.
template <class T, Py_ssize_t Fixed = 0>
[[gnu::always_inline]] inline Py_ssize_t read_numbers(PyObject* seq, const Shape& shape, T* out) noexcept {
    return read_numbers<T, Fixed>(seq, shape, [out](Py_ssize_t i, T v) noexcept {
        out[i] = v;
        return 0;
    });
}

}  // namespace vx
