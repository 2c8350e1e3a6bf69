// types.cpp: see types.hpp.
#include "vexlar/shared/types.hpp"

#include <cstring>

#include "vexlar/shared/properties.hpp"

namespace vx {

//==========================================================================================
// Pickling guard
//==========================================================================================

namespace {

// The module's types with a guard, registered as they are readied.
constinit const TypeDef* g_guarded[Module::kMaxTypes] = {};

// Puts `t` in the first empty slot, or stops at the slot that already holds it, so readying a type
// again does not register it twice; with all kMaxTypes slots taken by other types, `t` is not
// registered and guarded_type_of cannot find it.
void register_guarded(const TypeDef& t) noexcept {
    for (const TypeDef*& slot : g_guarded)
        if (!slot || slot == &t) {
            slot = &t;
            return;
        }
}

// The guarded type that `self`'s type is, or derives from.
const TypeDef* guarded_type_of(PyObject* self) noexcept {
    // Walks the MRO in order, so the nearest guarded type wins: an instance of a subclass of a
    // guarded Rect finds Rect. Without a tp_mro, or with no guarded type in it, the result is
    // nullptr.
    PyObject* mro = Py_TYPE(self)->tp_mro;
    for (Py_ssize_t i = 0; mro && i < PyTuple_GET_SIZE(mro); ++i)
        for (const TypeDef* t : g_guarded)
            if (t && PyTuple_GET_ITEM(mro, i) == py(t->type.object)) return t;
    return nullptr;
}

// Always returns nullptr with a TypeError set, using the guarded type's own pickling message; when
// no guarded type is found the message is generic and no traceback entry is added.
PyObject* refuse(PyObject* self, const char* guard) noexcept {
    const TypeDef* t = guarded_type_of(self);
    PyErr_SetString(PyExc_TypeError, t ? t->pickling : "cannot be pickled");
    return t ? fail({bare_name(t->type.object), guard}) : nullptr;
}

// Installed as __reduce_guard__ with METH_NOARGS, so the unused second argument is always nullptr;
// move_guards later files it under __reduce__.
PyObject* reduce_guard(PyObject* self, PyObject*) noexcept { return refuse(self, "__reduce_guard__"); }

// One parameter "state", accepted by position or by keyword; its Signature is prepared once, by
// the first install_pickle_guard, before any guard can be called.
const MethodDef setstate_def = detail::make_def(Declared("__setstate_guard__"), nullptr, Call::Keywords, false,
                                                arg("state"));
Signature setstate_signature;

// Arguments are matched first, so a call with the wrong arguments fails with match's error rather
// than the pickling TypeError; both paths return nullptr.
PyObject* setstate_guard(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
    PyObject* scratch[kMaxParams];
    if (!match(setstate_signature, args, nargs, kwnames, scratch)) {
        const TypeDef* t = guarded_type_of(self);
        return t ? fail({bare_name(t->type.object), "__setstate_guard__"}) : nullptr;
    }
    return refuse(self, "__setstate_guard__");
}

// Given to guarded types as tp_methods before PyType_Ready, which puts both methods into each
// type's dict under their guard names. The cast through void (*)() turns the fastcall signature
// into a PyCFunction.
PyMethodDef guard_methods[] = {
    {"__reduce_guard__", reduce_guard, METH_NOARGS, nullptr},
    {"__setstate_guard__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&setstate_guard)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The attribute `name` of `owner`, or nullptr (with an exception only if the lookup failed).
Ref lookup(PyObject* owner, const char* name) noexcept {
    // A missing attribute leaves `r` null with no exception set, so callers tell "absent" from
    // "failed" with PyErr_Occurred.
    PyObject* r = nullptr;
    PyObject_GetOptionalAttrString(owner, name, &r);
    return Ref::steal(r);
}

// The dictionary's item under `key` as a strong reference, or empty (with an exception only if
// the lookup failed).
Ref item_of(PyObject* dict, const char* key) noexcept {
    // As lookup, for one dictionary item: absent leaves `r` null, a failed lookup also sets an
    // exception.
    PyObject* r = nullptr;
    PyDict_GetItemStringRef(dict, key, &r);
    return Ref::steal(r);
}

// Moves the guard methods to __reduce__ / __setstate__ unless the type pickles some other way.
int move_guards(PyTypeObject* type) noexcept {
    // If `__getstate__` or `__reduce_ex__` found on the type differs from object's, the type
    // pickles some other way and the guards stay under their guard names (result 0). A return of
    // -1 with no exception is turned into a RuntimeError by install_pickle_guard.
    PyObject* t = py(type);
    PyObject* object = py(&PyBaseObject_Type);
    PyObject* dict = type->tp_dict;
    Ref getstate = lookup(t, "__getstate__"), object_getstate = lookup(object, "__getstate__");
    Ref reduce_ex = lookup(t, "__reduce_ex__"), object_reduce_ex = lookup(object, "__reduce_ex__");
    if (PyErr_Occurred()) return -1;
    if (getstate.get() != object_getstate.get() || reduce_ex.get() != object_reduce_ex.get()) return 0;
    Ref reduce = lookup(t, "__reduce__"), object_reduce = lookup(object, "__reduce__");
    if (PyErr_Occurred()) return -1;
    Ref guard_reduce = item_of(dict, "__reduce_guard__");
    if (PyErr_Occurred()) return -1;
    // Only object's own __reduce__, or this type's guard already in that place, is replaced; any
    // other __reduce__ found on the type is kept.
    if (reduce.get() != object_reduce.get() && !(guard_reduce && reduce.get() == guard_reduce.get())) return 0;
    // Moving means storing the guard under __reduce__ and deleting the guard name; a dict without
    // __reduce_guard__ ends here with -1 and no exception.
    if (!guard_reduce || PyDict_SetItemString(dict, "__reduce__", guard_reduce.get()) < 0 ||
        PyDict_DelItemString(dict, "__reduce_guard__") < 0)
        return -1;
    Ref setstate = lookup(t, "__setstate__");
    if (PyErr_Occurred()) return -1;
    Ref guard_setstate = item_of(dict, "__setstate_guard__");
    if (PyErr_Occurred()) return -1;
    // __setstate__ is taken over only when no class in the MRO defines it, or it already is this
    // guard; a type with its own __setstate__ keeps it.
    if (!setstate || (guard_setstate && setstate.get() == guard_setstate.get())) {
        if (!guard_setstate || PyDict_SetItemString(dict, "__setstate__", guard_setstate.get()) < 0 ||
            PyDict_DelItemString(dict, "__setstate_guard__") < 0)
            return -1;
    }
    // The dict was edited directly, so the type's attribute cache must be told, or lookups could
    // keep returning the old methods.
    PyType_Modified(type);
    return 0;
}

// The Signature is shared by every guarded type and prepared only once; a failure of move_guards
// without an exception becomes a RuntimeError naming the type.
int install_pickle_guard(PyTypeObject* type) noexcept {
    if (!setstate_signature.def && setstate_signature.prepare(setstate_def) < 0) return -1;
    if (move_guards(type) == 0) return 0;
    if (!PyErr_Occurred()) PyErr_Format(PyExc_RuntimeError, "Unable to initialize pickling for %.200s", type->tp_name);
    return -1;
}

//==========================================================================================
// Readying
//==========================================================================================

// Every property of the type learns its traceback name; the module's closure stays available.
int name_properties(PyTypeObject* type) noexcept {
    // Replaces each closure of the sentinel-ended tp_getset with a PropertyClosure that wraps it;
    // detail::user_of unwraps it again. A second run would wrap the wrapper, which ready_type
    // avoids by skipping ready types. On out-of-memory the earlier entries are already converted.
    for (PyGetSetDef* g = type->tp_getset; g && g->name; ++g) {
        auto* c = static_cast<PropertyClosure*>(PyMem_RawMalloc(sizeof(PropertyClosure)));   // kept for the process
        if (!c) return PyErr_NoMemory(), -1;
        *c = {bare_name(type), g->name, g->closure};
        g->closure = c;
    }
    return 0;
}

// Puts the overridable slots of the type's methods into its table and checks that no slot is
// left empty: other modules call every slot by position.
int fill_table(const TypeDef& t) noexcept {
    // Each method's install hook writes its slot first; then every pointer-sized slot is checked,
    // e.g. a table_size of 24 on a 64-bit build checks slots 0, 1 and 2.
    for (const MethodDef& d : t.methods)
        if (d.install && d.install(t.table, d) < 0) return -1;
    auto* slots = static_cast<void* const*>(t.table);
    for (std::size_t i = 0; i < t.layout.table_size / sizeof(void*); ++i)
        if (!slots[i]) {
            PyErr_Format(PyExc_SystemError, "%s: slot %zu of the method table is empty", t.type.object->tp_name, i);
            return -1;
        }
    return 0;
}

// The capsule has no name, matching import_type, which reads it with PyCapsule_GetPointer(capsule,
// nullptr).
int publish_vtable(PyTypeObject* type, const void* table) noexcept {
    Ref capsule = Ref::steal(PyCapsule_New(const_cast<void*>(table), nullptr, nullptr));
    if (!capsule) return -1;
    return PyDict_SetItemString(type->tp_dict, "__pyx_vtable__", capsule.get());
}

}  // namespace

// The type's properties and methods live as long as the type. With deferred reference counting
// the interpreter's attribute lookup takes them without touching their counts, which spares every
// `v.x` two reference-count updates.
void defer_attributes(PyTypeObject* type) noexcept {
    // PyType_GetDict returns a new reference; the critical section holds the dict while
    // PyDict_Next walks it.
    Ref dict = Ref::steal(PyType_GetDict(type));
    if (!dict) return;
    Py_BEGIN_CRITICAL_SECTION(dict.get());
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(dict.get(), &pos, &key, &value)) PyUnstable_Object_EnableDeferredRefcount(value);
    Py_END_CRITICAL_SECTION();
}

// Order matters: the layout's type and table pointers are written first, the table is filled
// before readying, guard_methods must be set before PyType_Ready copies them into tp_dict, the
// vtable is published into that tp_dict afterwards, and the type is registered before its guard is
// installed. A failing step returns -1 and keeps what earlier steps did.
int ready_type(PyObject* module, const TypeDef& t) noexcept {
    PyTypeObject* type = t.type.object;
    if (t.layout.type) {
        *t.layout.type = type;
        *t.layout.table = t.table;
    }
    if (t.table && fill_table(t) < 0) return -1;
    if (!(type->tp_flags & Py_TPFLAGS_READY)) {   // a retried initialisation finds it ready
        if (t.pickling) type->tp_methods = guard_methods;
        if (name_properties(type) < 0 || PyType_Ready(type) < 0) return -1;
    }
    // Done on every call, including a retried initialisation that finds the type already ready.
    PyUnstable_Object_EnableDeferredRefcount(py(type));
    defer_attributes(type);
    if (t.table && publish_vtable(type, t.table) < 0) return -1;
    if (t.module_attribute && PyModule_AddObjectRef(module, bare_name(type), py(type)) < 0) return -1;
    if (t.pickling) {
        register_guarded(t);
        if (install_pickle_guard(type) < 0) return -1;
    }
    return 0;
}

//==========================================================================================
// Imports and exports
//==========================================================================================

int import_type(const TypeImport& imp) noexcept {
    Ref module = Ref::steal(PyImport_ImportModule(imp.module));
    if (!module) return -1;
    Ref attr = Ref::steal(PyObject_GetAttrString(module.get(), imp.name));
    if (!attr) return -1;
    if (!PyType_Check(attr.get())) {
        PyErr_Format(PyExc_TypeError, "%.200s.%.200s is not a type object", imp.module, imp.name);
        return -1;
    }
    PyTypeObject* type = as<PyTypeObject>(attr.get());
    const Py_ssize_t basic = type->tp_basicsize;
    const Py_ssize_t item = type->tp_itemsize;
    // A variable-size type is counted with at least 8 bytes of items: basic 32 and item 4 give 40,
    // item 16 gives 48, item 0 gives 32.
    const Py_ssize_t actual = basic + (item ? (item > 8 ? item : 8) : 0);
    const Py_ssize_t expected = static_cast<Py_ssize_t>(imp.expected_size);
    static const char fmt[] =
        "%.200s.%.200s size changed, may indicate binary incompatibility. Expected %zd from C header, got %zd from PyObject";
    // Too small is an error; a larger tp_basicsize is only a RuntimeWarning, which fails the
    // import when warnings are turned into errors.
    if (actual < expected) {
        PyErr_Format(PyExc_ValueError, fmt, imp.module, imp.name, expected, actual);
        return -1;
    }
    if (basic > expected && PyErr_WarnFormat(PyExc_RuntimeWarning, 0, fmt, imp.module, imp.name, expected, basic) < 0)
        return -1;
    if (imp.table) {
        PyObject* found = nullptr;
        if (PyDict_GetItemStringRef(type->tp_dict, "__pyx_vtable__", &found) < 0) return -1;
        Ref capsule = Ref::steal(found);
        // A type without "__pyx_vtable__" fails with KeyError('__pyx_vtable__').
        if (!capsule) {
            Ref key = Ref::steal(PyUnicode_FromString("__pyx_vtable__"));
            if (key) PyErr_SetObject(PyExc_KeyError, key.get());
            return -1;
        }
        void* table = PyCapsule_GetPointer(capsule.get(), nullptr);
        if (!table) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "invalid vtable found for imported type");
            return -1;
        }
        *imp.table = table;
    }
    // The reference is handed to *imp.type; without that destination it is released on return.
    if (imp.type) *imp.type = as<PyTypeObject>(attr.release());
    return 0;
}

namespace {

// `from <module> import <name>`, failing as that statement does: a new reference, or nullptr.
PyObject* import_from(const char* module_name, const char* name) noexcept {
    Ref module = Ref::steal(PyImport_ImportModule(module_name));
    if (!module) return nullptr;
    PyObject* value = nullptr;
    // The lookup returns 1 when found and -1 on failure, both passed through as they stand; only
    // 0, a missing name, goes on to build the ImportError.
    if (PyObject_GetOptionalAttrString(module.get(), name, &value) != 0) return value;   // found, or failed
    PyObject* file = nullptr;
    if (PyObject_GetOptionalAttrString(module.get(), "__file__", &file) < 0) return nullptr;
    Ref path = Ref::steal(file);
    Ref message = Ref::steal(path && PyUnicode_Check(path.get())
                                 ? PyUnicode_FromFormat("cannot import name '%s' from '%s' (%U)", name, module_name, path.get())
                                 : PyUnicode_FromFormat("cannot import name '%s' from '%s' (unknown location)", name,
                                                        module_name));
    Ref module_text = Ref::steal(PyUnicode_FromString(module_name));
    // The path may be null; if either text failed to build, that failure's exception is the one
    // left pending.
    if (message && module_text) PyErr_SetImportError(message.get(), module_text.get(), path.get());
    return nullptr;
}

}  // namespace

// Stops at the first failure; names already added stay on the module.
int import_names(PyObject* module, std::span<const NameImport> names) noexcept {
    for (const NameImport& n : names) {
        Ref value = Ref::steal(import_from(n.module, n.name));
        if (!value || PyModule_AddObjectRef(module, n.name, value.get()) < 0) return -1;
    }
    return 0;
}

// Each helper returns a null pointer on failure, so the first failure ends the import and later
// parsers are not looked up.
int import_parsers() noexcept {
    // The same helpers any native consumer compiles from vexlar.h: the capsule of each name,
    // asked for under its signature text.
    if (!(parsers.vector2 = vexlar_import_parse_vector2_like())) return -1;
    if (!(parsers.color = vexlar_import_parse_color_like())) return -1;
    if (!(parsers.rect = vexlar_import_parse_rect_like())) return -1;
    return 0;
}

// Each capsule is named by its signature text, so a consumer asking under different text fails; on
// any failure the new table is discarded and `dict` is not changed.
int publish_capi(PyObject* dict, std::span<const CapiExport> capi) noexcept {
    Ref table = Ref::steal(PyDict_New());
    if (!table) return -1;
    for (const CapiExport& e : capi) {
        Ref capsule = Ref::steal(PyCapsule_New(e.function, e.signature, nullptr));
        if (!capsule || PyDict_SetItemString(table.get(), e.name, capsule.get()) < 0) return -1;
    }
    return PyDict_SetItemString(dict, "__pyx_capi__", table.get());
}

}  // namespace vx
