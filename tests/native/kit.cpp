// kit_cpp: a native consumer of vexlar built as another package would build it, from vexlar.h
// (found through vexlar.get_include()) and the Python headers only. It imports the types and
// their tables as any consumer must (exact instance size, the table from the type's own
// dictionary), fetches the parsers with the header's helpers, and hands each slot's result to
// Python together with the exception the slot left pending, so the tests see both.
#include <Python.h>

#include "vexlar.h"

namespace {

template <class Obj, class Table>
struct Imported {
    PyTypeObject* type = nullptr;
    const Table* table = nullptr;
};

Imported<VexlarVector2, VexlarVector2Table> vector2;
Imported<VexlarVector3, VexlarVector3Table> vector3;
Imported<VexlarVector4, VexlarVector4Table> vector4;
Imported<VexlarRect, VexlarRectTable> rect;
Imported<VexlarColor, VexlarColorTable> color;
Imported<VexlarWindow, VexlarWindowTable> window;
VexlarParseVector2Like parse_vector2_like;
VexlarParseColorLike parse_color_like;
VexlarParseRectLike parse_rect_like;

// The type `type_name` of `module_name`, refused unless its instances are exactly Obj, and its
// table, read from the type's own dictionary (a base type's table is not this type's).
template <class Obj, class Table>
int import_type(const char* module_name, const char* type_name, Imported<Obj, Table>& into) {
    PyObject* module = PyImport_ImportModule(module_name);
    if (!module) return -1;
    PyObject* type = PyObject_GetAttrString(module, type_name);
    Py_DECREF(module);
    if (!type) return -1;
    if (!PyType_Check(type)) {
        Py_DECREF(type);
        PyErr_Format(PyExc_TypeError, "%s.%s is not a type object", module_name, type_name);
        return -1;
    }
    PyTypeObject* t = reinterpret_cast<PyTypeObject*>(type);
    if (t->tp_basicsize != static_cast<Py_ssize_t>(sizeof(Obj))) {
        PyErr_Format(PyExc_ValueError, "%s.%s: instances of %zd bytes, vexlar.h says %zu", module_name, type_name,
                     t->tp_basicsize, sizeof(Obj));
        Py_DECREF(type);
        return -1;
    }
    PyObject* dict = PyType_GetDict(t);
    PyObject* capsule = nullptr;
    const int found = PyDict_GetItemStringRef(dict, "__pyx_vtable__", &capsule);
    Py_DECREF(dict);
    if (found <= 0) {
        if (found == 0) PyErr_SetString(PyExc_KeyError, "__pyx_vtable__");
        Py_DECREF(type);
        return -1;
    }
    into.table = static_cast<const Table*>(PyCapsule_GetPointer(capsule, nullptr));
    Py_DECREF(capsule);
    if (!into.table) {
        Py_DECREF(type);
        return -1;
    }
    into.type = t;   // kept for the process, as modules are never unloaded
    return 0;
}

// (result, exception or None): what a native caller sees after a call, the exception being the
// one the call left pending, taken over before anything else runs. A NULL result becomes None.
PyObject* outcome(PyObject* result, PyObject* pending) {
    if (!result && PyErr_Occurred()) {   // building the result failed
        Py_XDECREF(pending);
        return nullptr;
    }
    if (!result) result = Py_NewRef(Py_None);
    if (!pending) pending = Py_NewRef(Py_None);
    PyObject* pair = PyTuple_Pack(2, result, pending);
    Py_DECREF(result);
    Py_DECREF(pending);
    return pair;
}

// The same for a C number: the exception is taken over first, then the number is converted.
PyObject* outcome(long result) {
    PyObject* pending = PyErr_GetRaisedException();
    return outcome(PyLong_FromLong(result), pending);
}

// The receiver as an instance of an imported type (subclasses included), or NULL with TypeError.
template <class Obj, class Table>
Obj* receiver(PyObject* obj, const Imported<Obj, Table>& of) {
    if (PyObject_TypeCheck(obj, of.type)) return reinterpret_cast<Obj*>(obj);
    PyErr_Format(PyExc_TypeError, "expected %s, got %s", of.type->tp_name, Py_TYPE(obj)->tp_name);
    return nullptr;
}

//------------------------------------------------------------------------------------------
// Objects made through constructor slots
//------------------------------------------------------------------------------------------

PyObject* vector2_from_struct(PyObject*, PyObject* args) {
    Vector2 record;
    if (!PyArg_ParseTuple(args, "ff", &record.x, &record.y)) return nullptr;
    return reinterpret_cast<PyObject*>(vector2.table->cfrom_struct(record));
}

PyObject* vector3_from_xyz(PyObject*, PyObject* args) {
    double x, y, z;
    if (!PyArg_ParseTuple(args, "ddd", &x, &y, &z)) return nullptr;
    return reinterpret_cast<PyObject*>(vector3.table->cfrom_xyz(x, y, z));
}

PyObject* vector4_from_xyzw(PyObject*, PyObject* args) {
    double x, y, z, w;
    if (!PyArg_ParseTuple(args, "dddd", &x, &y, &z, &w)) return nullptr;
    return reinterpret_cast<PyObject*>(vector4.table->cfrom_xyzw(x, y, z, w));
}

PyObject* rect_new(PyObject*, PyObject* args) {
    Rectangle record;
    if (!PyArg_ParseTuple(args, "ffff", &record.x, &record.y, &record.width, &record.height)) return nullptr;
    return reinterpret_cast<PyObject*>(rect.table->new_(record));
}

PyObject* color_new(PyObject*, PyObject* args) {
    int r, g, b, a;
    if (!PyArg_ParseTuple(args, "iiii", &r, &g, &b, &a)) return nullptr;
    return reinterpret_cast<PyObject*>(color.table->new_(r, g, b, a));
}

//------------------------------------------------------------------------------------------
// Payloads, read where vexlar.h puts them
//------------------------------------------------------------------------------------------

PyObject* payload(PyObject*, PyObject* obj) {
    if (PyObject_TypeCheck(obj, vector2.type)) {
        const Vector2 d = reinterpret_cast<VexlarVector2*>(obj)->data;
        return Py_BuildValue("(dd)", d.x, d.y);
    }
    if (PyObject_TypeCheck(obj, vector3.type)) {
        const Vector3 d = reinterpret_cast<VexlarVector3*>(obj)->data;
        return Py_BuildValue("(ddd)", d.x, d.y, d.z);
    }
    if (PyObject_TypeCheck(obj, vector4.type)) {
        const vector4_t d = reinterpret_cast<VexlarVector4*>(obj)->data;
        return Py_BuildValue("(dddd)", d.x, d.y, d.z, d.w);
    }
    if (PyObject_TypeCheck(obj, rect.type)) {
        const Rectangle d = reinterpret_cast<VexlarRect*>(obj)->_raw;
        return Py_BuildValue("(dddd)", d.x, d.y, d.width, d.height);
    }
    if (PyObject_TypeCheck(obj, color.type)) {
        const Color d = reinterpret_cast<VexlarColor*>(obj)->_raw;
        return Py_BuildValue("(iiii)", d.r, d.g, d.b, d.a);
    }
    if (PyObject_TypeCheck(obj, window.type)) {
        const VexlarWindow* w = reinterpret_cast<VexlarWindow*>(obj);
        return Py_BuildValue("(OOOOid)", w->_size, w->_min_size, w->_max_size, w->_title, w->_flags, w->_opacity);
    }
    PyErr_Format(PyExc_TypeError, "no vexlar payload in %s", Py_TYPE(obj)->tp_name);
    return nullptr;
}

//------------------------------------------------------------------------------------------
// Slots called with skip_dispatch 0 or 1
//------------------------------------------------------------------------------------------

PyObject* rect_get_width(PyObject*, PyObject* args) {
    PyObject* obj;
    int skip;
    if (!PyArg_ParseTuple(args, "Oi", &obj, &skip)) return nullptr;
    VexlarRect* self = receiver(obj, rect);
    if (!self) return nullptr;
    PyObject* width = rect.table->get_width(self, skip);
    return outcome(width, PyErr_GetRaisedException());
}

PyObject* rect_collide_point(PyObject*, PyObject* args) {
    PyObject *obj, *point;
    int skip;
    if (!PyArg_ParseTuple(args, "OOi", &obj, &point, &skip)) return nullptr;
    VexlarRect* self = receiver(obj, rect);
    if (!self) return nullptr;
    return outcome(rect.table->collide_point(self, point, skip));
}

PyObject* color_to_int(PyObject*, PyObject* args) {
    PyObject* obj;
    int skip;
    if (!PyArg_ParseTuple(args, "Oi", &obj, &skip)) return nullptr;
    VexlarColor* self = receiver(obj, color);
    if (!self) return nullptr;
    return outcome(color.table->to_int(self, skip));
}

PyObject* color_fade(PyObject*, PyObject* args) {
    PyObject* obj;
    float alpha;
    int skip;
    if (!PyArg_ParseTuple(args, "Ofi", &obj, &alpha, &skip)) return nullptr;
    VexlarColor* self = receiver(obj, color);
    if (!self) return nullptr;
    color.table->fade(self, alpha, skip);
    PyObject* pending = PyErr_GetRaisedException();
    return outcome(Py_NewRef(Py_None), pending);
}

//------------------------------------------------------------------------------------------
// The parsers, fetched with the header's helpers
//------------------------------------------------------------------------------------------

// Each answers (the record as a tuple, exception or None): the record is handed back on failure
// too, where it must be all zero.
PyObject* parse_vector2(PyObject*, PyObject* obj) {
    const Vector2 r = parse_vector2_like(obj);
    PyObject* pending = PyErr_GetRaisedException();
    return outcome(Py_BuildValue("(dd)", r.x, r.y), pending);
}

PyObject* parse_color(PyObject*, PyObject* obj) {
    const Color r = parse_color_like(obj);
    PyObject* pending = PyErr_GetRaisedException();
    return outcome(Py_BuildValue("(iiii)", r.r, r.g, r.b, r.a), pending);
}

PyObject* parse_rect(PyObject*, PyObject* obj) {
    const Rectangle r = parse_rect_like(obj);
    PyObject* pending = PyErr_GetRaisedException();
    return outcome(Py_BuildValue("(dddd)", r.x, r.y, r.width, r.height), pending);
}

// The header's generic helper, for its failures: True, or the helper's exception raised.
PyObject* import_parser(PyObject*, PyObject* args) {
    const char *name, *signature;
    if (!PyArg_ParseTuple(args, "ss", &name, &signature)) return nullptr;
    if (!vexlar_import_parser(name, signature)) return nullptr;
    Py_RETURN_TRUE;
}

PyMethodDef methods[] = {
    {"vector2_from_struct", vector2_from_struct, METH_VARARGS, nullptr},
    {"vector3_from_xyz", vector3_from_xyz, METH_VARARGS, nullptr},
    {"vector4_from_xyzw", vector4_from_xyzw, METH_VARARGS, nullptr},
    {"rect_new", rect_new, METH_VARARGS, nullptr},
    {"color_new", color_new, METH_VARARGS, nullptr},
    {"payload", payload, METH_O, nullptr},
    {"rect_get_width", rect_get_width, METH_VARARGS, nullptr},
    {"rect_collide_point", rect_collide_point, METH_VARARGS, nullptr},
    {"color_to_int", color_to_int, METH_VARARGS, nullptr},
    {"color_fade", color_fade, METH_VARARGS, nullptr},
    {"parse_vector2", parse_vector2, METH_O, nullptr},
    {"parse_color", parse_color, METH_O, nullptr},
    {"parse_rect", parse_rect, METH_O, nullptr},
    {"import_parser", import_parser, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "kit_cpp", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_kit_cpp() {
    if (import_type("vexlar.vector2.vector2", "Vector2", vector2) < 0 ||
        import_type("vexlar.vector3.vector3", "Vector3", vector3) < 0 ||
        import_type("vexlar.vector4.vector4", "Vector4", vector4) < 0 ||
        import_type("vexlar.rect.rect", "Rect", rect) < 0 || import_type("vexlar.color.color", "Color", color) < 0 ||
        import_type("vexlar.core.core", "Window", window) < 0)
        return nullptr;
    parse_vector2_like = vexlar_import_parse_vector2_like();
    parse_color_like = vexlar_import_parse_color_like();
    parse_rect_like = vexlar_import_parse_rect_like();
    if (!parse_vector2_like || !parse_color_like || !parse_rect_like) return nullptr;
    return PyModule_Create(&module_def);
}
