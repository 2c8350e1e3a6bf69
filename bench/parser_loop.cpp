// parser_loop: a native caller of the parsers, for bench/parsers.py. Each function runs one
// parser (or PyArg_ParseTuple, the baseline) n times on one object and returns the nanoseconds
// per call; the results are summed so that the calls cannot be left out. The inputs are all
// valid, so the pending-exception test a caller makes after each parser call (about one
// nanosecond) is made once, after the loop, and both sides are timed on their work alone.
#include <Python.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vexlar.h"

namespace {

VexlarParseVector2Like parse_vector2_like;
VexlarParseColorLike parse_color_like;
VexlarParseRectLike parse_rect_like;
volatile uint64_t sink;

// The bits of a result, folded in with one-cycle operations: a floating-point sum would make
// the loop wait for each addition and hide the calls' own cost.
template <class R>
uint64_t bits(const R& r) {
    uint64_t b = 0;
    std::memcpy(&b, &r, sizeof r < sizeof b ? sizeof r : sizeof b);
    return b;
}

template <class F>
PyObject* timed(Py_ssize_t n, F call) {
    const auto start = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (Py_ssize_t i = 0; i < n; ++i) sum ^= call();
    const auto stop = std::chrono::steady_clock::now();
    if (PyErr_Occurred()) return nullptr;   // the inputs are all good: one check after the loop
    sink = sum;
    return PyFloat_FromDouble(std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(n));
}

// time(kind, obj, n): kind is "vector2", "color", "rect", or a PyArg_ParseTuple format
// ("ff", "ffff", "iiii") run on obj, which must then be a tuple.
PyObject* time(PyObject*, PyObject* args) {
    const char* kind;
    PyObject* obj;
    Py_ssize_t n;
    if (!PyArg_ParseTuple(args, "sOn", &kind, &obj, &n)) return nullptr;
    const std::string_view k = kind;
    if (k == "vector2") return timed(n, [&] { return bits(parse_vector2_like(obj)); });
    if (k == "color") return timed(n, [&] { return bits(parse_color_like(obj)); });
    if (k == "rect") return timed(n, [&] { return bits(parse_rect_like(obj)); });
    if (k == "ff") return timed(n, [&] {
        float v[2];
        return PyArg_ParseTuple(obj, "ff", &v[0], &v[1]) ? bits(v) : 0;
    });
    if (k == "ffff") return timed(n, [&] {
        float v[4];
        return PyArg_ParseTuple(obj, "ffff", &v[0], &v[1], &v[2], &v[3]) ? bits(v) : 0;
    });
    if (k == "iiii") return timed(n, [&] {
        int v[4];
        return PyArg_ParseTuple(obj, "iiii", &v[0], &v[1], &v[2], &v[3]) ? bits(v) : 0;
    });
    PyErr_Format(PyExc_ValueError, "unknown kind %s", kind);
    return nullptr;
}

void* parser(PyObject* capi, const char* name, const char* signature) {
    PyObject* capsule = PyDict_GetItemString(capi, name);
    return capsule ? PyCapsule_GetPointer(capsule, signature) : nullptr;
}

PyMethodDef methods[] = {
    {"time", time, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {PyModuleDef_HEAD_INIT, "parser_loop", nullptr, -1, methods};

}  // namespace

PyMODINIT_FUNC PyInit_parser_loop() {
    PyObject* parsers = PyImport_ImportModule("vexlar.parser.parser");
    PyObject* capi = parsers ? PyObject_GetAttrString(parsers, "__pyx_capi__") : nullptr;
    Py_XDECREF(parsers);
    if (!capi) return nullptr;
    parse_vector2_like = reinterpret_cast<VexlarParseVector2Like>(
        parser(capi, "parse_vector2_like", VEXLAR_PARSE_VECTOR2_LIKE_SIGNATURE));
    parse_color_like = reinterpret_cast<VexlarParseColorLike>(
        parser(capi, "parse_color_like", VEXLAR_PARSE_COLOR_LIKE_SIGNATURE));
    parse_rect_like = reinterpret_cast<VexlarParseRectLike>(parser(capi, "parse_rect_like", VEXLAR_PARSE_RECT_LIKE_SIGNATURE));
    Py_DECREF(capi);
    if (!parse_vector2_like || !parse_color_like || !parse_rect_like) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "a parser is missing from __pyx_capi__");
        return nullptr;
    }
    PyObject* m = PyModule_Create(&module);
#ifdef Py_GIL_DISABLED
    if (m) PyUnstable_Module_SetGIL(m, Py_MOD_GIL_USED);
#endif
    return m;
}
