// conversions.cpp: see conversions.hpp.
#include "vexlar/shared/conversions.hpp"

namespace vx {

//------------------------------------------------------------------------------------------
// Int conversion
//------------------------------------------------------------------------------------------

namespace {
// An int object to a C int: magnitudes below 2**60 that do not fit get our own message, larger
// ones the interpreter's.
int long_to_int32(PyObject* o) noexcept {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (v == -1 && PyErr_Occurred()) return -1;
    if (overflow == 0 && v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
    constexpr long long limit = 1LL << 60;
    if (overflow == 0 && v > -limit && v < limit) {
        PyErr_Format(PyExc_OverflowError, "value too large to convert to %.200s", "int");
        return -1;
    }
    return PyLong_AsInt(o);   // raises the interpreter's own OverflowError
}
}  // namespace

int to_int32_slow(PyObject* o) noexcept {
    if (PyLong_Check(o)) return long_to_int32(o);
    PyNumberMethods* nb = Py_TYPE(o)->tp_as_number;
    if (!nb || !nb->nb_int) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "an integer is required");
        return -1;
    }
    Ref r = Ref::steal(nb->nb_int(o));
    if (!r) return -1;
    if (!PyLong_CheckExact(r.get())) {
        if (!PyLong_Check(r.get())) {
            PyErr_Format(PyExc_TypeError, "__int__ returned non-int (type %.200s)", Py_TYPE(r.get())->tp_name);
            return -1;
        }
        if (PyErr_WarnFormat(PyExc_DeprecationWarning, 1,
                             "__int__ returned non-int (type %.200s).  The ability to return an instance of a "
                             "strict subclass of int is deprecated, and may be removed in a future version of "
                             "Python.",
                             Py_TYPE(r.get())->tp_name) < 0)
            return -1;
    }
    return long_to_int32(r.get());
}

int truth_of(PyObject* r) noexcept {
    if (r == Py_True) return 1;
    if (r == Py_False || r == Py_None) return 0;
    return PyObject_IsTrue(r);
}

//------------------------------------------------------------------------------------------
// Sequences
//------------------------------------------------------------------------------------------

Py_ssize_t length_of(PyObject* seq, bool in_place) noexcept {
    if (in_place ? PyTuple_Check(seq) : PyTuple_CheckExact(seq)) return PyTuple_GET_SIZE(seq);
    if (in_place ? PyList_Check(seq) : PyList_CheckExact(seq)) return PyList_GET_SIZE(seq);
    return PyObject_Length(seq);
}

Ref item_at(PyObject* seq, Py_ssize_t i, bool in_place) noexcept {
    if (in_place ? PyTuple_Check(seq) : PyTuple_CheckExact(seq))
        return i < PyTuple_GET_SIZE(seq) ? Ref::borrow(PyTuple_GET_ITEM(seq, i)) : Ref();
    if (in_place ? PyList_Check(seq) : PyList_CheckExact(seq)) {
        // A strong reference taken under the list's own protection: another thread (with the
        // global lock off) or a conversion may replace or drop the item at any time.
        if (i >= PyList_GET_SIZE(seq)) return Ref();
        Ref item = Ref::steal(PyList_GetItemRef(seq, i));
        if (!item && PyErr_ExceptionMatches(PyExc_IndexError)) PyErr_Clear();   // shrank meanwhile
        return item;
    }
    Ref index = Ref::steal(PyLong_FromSsize_t(i));
    return index ? Ref::steal(PyObject_GetItem(seq, index.get())) : Ref();
}

}  // namespace vx
