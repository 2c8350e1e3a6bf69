// parser_loop: a native caller of the parsers, for bench/parsers.py. Each function runs one
// parser (or PyArg_ParseTuple, the baseline) n times on one object and returns the nanoseconds
// per call; the results are summed so that the calls cannot be left out.
#include <Python.h>

#include <chrono>

#include "vexlar.h"

namespace {

VexlarParseVector2Like parse_vector2_like;
VexlarParseColorLike parse_color_like;
VexlarParseRectLike parse_rect_like;
volatile double sink;

template <class F>
PyObject* timed(Py_ssize_t n, F call) {
    const auto start = std::chrono::steady_clock::now();
    double sum = 0.0;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const double v = call();
        if (PyErr_Occurred()) return nullptr;
        sum += v;
    }
    const auto stop = std::chrono::steady_clock::now();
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
    if (k == "vector2") return timed(n, [&] { const Vector2 v = parse_vector2_like(obj); return double(v.x + v.y); });
    if (k == "color") return timed(n, [&] { const Color c = parse_color_like(obj); return double(c.r + c.a); });
    if (k == "rect") return timed(n, [&] { const Rectangle r = parse_rect_like(obj); return double(r.x + r.height); });
    if (k == "ff") return timed(n, [&] {
        float x, y;
        return PyArg_ParseTuple(obj, "ff", &x, &y) ? double(x + y) : 0.0;
    });
    if (k == "ffff") return timed(n, [&] {
        float a, b, c, d;
        return PyArg_ParseTuple(obj, "ffff", &a, &b, &c, &d) ? double(a + d) : 0.0;
    });
    if (k == "iiii") return timed(n, [&] {
        int a, b, c, d;
        return PyArg_ParseTuple(obj, "iiii", &a, &b, &c, &d) ? double(a + d) : 0.0;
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
