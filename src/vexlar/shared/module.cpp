// module.cpp: the create and execution steps of multi-phase initialisation.
#include "vexlar/shared/module.hpp"

#include <cstdio>

#include "vexlar/shared/names.hpp"

namespace vx {

namespace {

// Each module is its own shared library with one state, so the steps use it directly: the
// execution step may be handed a module object that is not ours at all.
PyObject* module_create(PyObject* spec, PyModuleDef*) noexcept {
    Module& m = the_module;
    // The process keeps one state per module library, so the first import records its
    // interpreter's ID (-1 means none yet) and an import from any other interpreter is refused
    // with ImportError.
    const int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id == -1) return nullptr;
    if (m.interpreter == -1) {
        m.interpreter = id;
    } else if (m.interpreter != id) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded into one interpreter per process.");
        return nullptr;
    }
    // After a successful execution step the same module object is handed out again as a new
    // reference; module_exec then sees its own module and returns 0 rather than refusing.
    if (m.module) return Py_NewRef(m.module);

    Ref name = Ref::steal(PyObject_GetAttrString(spec, "name"));
    if (!name) return nullptr;
    Ref module = Ref::steal(PyModule_NewObject(name.get()));
    if (!module) return nullptr;
    PyObject* dict = PyModule_GetDict(module.get());
    // Spec attributes copied into the new module's dictionary. A missing attribute is skipped and
    // a lookup error fails the step; none_too false means a None submodule_search_locations sets
    // no __path__.
    static const struct { const char* from; const char* to; bool none_too; } copies[] = {
        {"loader", "__loader__", true},
        {"origin", "__file__", true},
        {"parent", "__package__", true},
        {"submodule_search_locations", "__path__", false},
    };
    for (const auto& c : copies) {
        PyObject* value = nullptr;
        if (PyObject_GetOptionalAttrString(spec, c.from, &value) < 0) return nullptr;
        Ref v = Ref::steal(value);
        if (!v || (!c.none_too && v.get() == Py_None)) continue;
        if (PyDict_SetItemString(dict, c.to, v.get()) < 0) return nullptr;
    }
    return module.release();
}

int version_check(const char* qualified) noexcept {
    // Py_Version keeps the runtime's major version in its top byte and the minor in the next, so
    // 0x030C00F0 gives 3 and 12; only these two are compared with the build's.
    const int major = static_cast<int>((Py_Version >> 24) & 0xff);
    const int minor = static_cast<int>((Py_Version >> 16) & 0xff);
    if (major == PY_MAJOR_VERSION && minor == PY_MINOR_VERSION) return 0;
    char message[200];
    std::snprintf(message, sizeof message, "compile time Python version %d.%d of module '%.100s' %s runtime version %d.%d",
                  PY_MAJOR_VERSION, PY_MINOR_VERSION, qualified, "does not match", major, minor);
    // A mismatch only warns; PyErr_WarnEx returns -1 just when the warning is turned into an
    // error, which then fails preparation.
    return PyErr_WarnEx(PyExc_RuntimeWarning, message, 1);
}

// The steps before the module's own objects: the dictionary, builtins, the version check and
// the constants. A failure here carries no init entry.
int prepare(Module& m, PyObject* module) noexcept {
    // The constructor copies at most kMaxTypes type pointers into the state, so a longer list is
    // refused here rather than partly tracked.
    if (m.info->types.size() > Module::kMaxTypes) {
        PyErr_Format(PyExc_SystemError, "%s declares more types than the framework keeps", m.qualified);
        return -1;
    }
    m.dict = Py_NewRef(PyModule_GetDict(module));
    // builtins and the empty tuple are made once and kept in the state, so a retry after a failed
    // execution reuses them.
    if (!m.builtins && !(m.builtins = PyImport_AddModuleRef("builtins"))) return -1;
    if (PyDict_SetItemString(m.dict, "__builtins__", m.builtins) < 0) return -1;
    if (version_check(m.qualified) < 0) return -1;
    if (!m.empty_tuple && !(m.empty_tuple = PyTuple_New(0))) return -1;
    return Name::intern_all() < 0 || ConstructorBase::prepare_all() < 0 ? -1 : 0;
}

// The module's own objects in their order: types, exports, imports, methods, functions,
// statements.
int populate(Module& m, PyObject* module) noexcept {
    const ModuleInfo& info = *m.info;
    if (m.is_main && *m.is_main) {
        Ref main_name = Ref::steal(PyUnicode_FromString("__main__"));
        if (!main_name || PyDict_SetItemString(m.dict, "__name__", main_name.get()) < 0) return -1;
    }
    PyObject* modules = PyImport_GetModuleDict();
    // The module is entered in sys.modules under its qualified name before any type is readied; an
    // entry already there is left as it is.
    const int has = PyDict_ContainsString(modules, m.qualified);
    if (has < 0 || (!has && PyDict_SetItemString(modules, m.qualified, module) < 0)) return -1;
    for (const TypeDef& t : info.types)
        if (ready_type(module, t) < 0) return -1;
    if (!info.capi.empty() && publish_capi(m.dict, info.capi) < 0) return -1;
    if (info.check_type_size) {
        const TypeImport type_check{"builtins", "type", sizeof(PyHeapTypeObject), nullptr, nullptr};
        if (import_type(type_check) < 0) return -1;
    }
    for (const TypeImport& imp : info.imports)
        if (import_type(imp) < 0) return -1;
    if (info.parsers && import_parsers() < 0) return -1;
    if (import_names(module, info.names) < 0) return -1;
    // Methods go into the type tables only after every type is readied and every import and name
    // is in place.
    for (const TypeDef& t : info.types)
        if (place_methods(t.type.object, t.table, t.methods) < 0) return -1;
    if (place_functions(module, info.functions) < 0) return -1;
    if (info.statements && info.statements(m) < 0) return -1;
    Ref test = Ref::steal(PyDict_New());
    return test && PyDict_SetItemString(m.dict, "__test__", test.get()) == 0 ? 0 : -1;
}

int module_exec(PyObject* module) noexcept {
    Module& m = the_module;
    // An execution step for our own module is a no-op; any other module object is refused, since
    // the state holds just one.
    if (m.module) {
        if (m.module == module) return 0;
        PyErr_Format(PyExc_RuntimeError,
                     "Module '%s' has already been imported. Re-initialisation is not supported.", m.info->name);
        return -1;
    }
    m.module = Py_NewRef(module);
#ifdef Py_GIL_DISABLED
    PyUnstable_Module_SetGIL(module, Py_MOD_GIL_USED);
#endif
    int rc = prepare(m, module);
    // Only populate's failures add the init traceback entry; prepare's carry none.
    if (rc == 0 && (rc = populate(m, module)) < 0) trace_init();
    if (rc == 0) return 0;
    // On failure the dictionary and module are dropped so a later import starts over, while the
    // interpreter ID, builtins and empty tuple stay.
    Py_CLEAR(m.dict);
    Py_CLEAR(m.module);
    return -1;
}

}  // namespace

PyObject* Module::init(const ModuleInfo& i, int* main_flag) noexcept {
    // Setup runs on the first call only; later calls hand back the same definition.
    if (!info) {
        info = &i;
        is_main = main_flag;
        std::snprintf(qualified, sizeof qualified, "vexlar.%s.%s", i.name, i.name);
        std::snprintf(source, sizeof source, "src/vexlar/%s/%s.cpp", i.name, i.name);
        for (std::size_t k = 0; k < i.types.size() && k < kMaxTypes; ++k) types[k] = &i.types[k].type;
        static PyModuleDef_Slot slots[] = {
            {Py_mod_create, reinterpret_cast<void*>(module_create)},
            {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
#ifdef Py_GIL_DISABLED
            {Py_mod_gil, Py_MOD_GIL_USED},
#endif
            {0, nullptr},
        };
        // m_size 0: no per-module state is allocated, since both steps read the_module directly.
        def = PyModuleDef{
            .m_base = PyModuleDef_HEAD_INIT,
            .m_name = i.name,
            .m_doc = nullptr,
            .m_size = 0,
            .m_methods = nullptr,
            .m_slots = slots,
        };
    }
    // Multi-phase initialisation: the import system then calls module_create and module_exec
    // through the slots.
    return PyModuleDef_Init(&def);
}

}  // namespace vx
