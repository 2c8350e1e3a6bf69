// module.hpp: a module's one state and its initialisation.
//
// A module file declares its types and one `vx::ModuleInfo`, and exports its entry point:
//
//     extern "C" {
//     [[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__rect__rect = 0;
//     }
//     PyMODINIT_FUNC PyInit_rect() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__rect__rect); }
//
// The framework is linked into every module's shared library, so `the_module` and every other
// global of the framework are that module's own process-global state.
#pragma once

#include <Python.h>

#include <cstdint>
#include <span>

#include "vexlar/shared/types.hpp"

namespace vx {

struct Module;

struct ModuleInfo {
    const char* name;   // "rect": the module vexlar.rect.rect, source src/vexlar/rect/rect.cpp
    std::span<const TypeDef> types;
    std::span<const TypeImport> imports = {};
    std::span<const CapiExport> capi = {};
    bool check_type_size = false;                   // check builtins.type against PyHeapTypeObject
    int (*imports_py)(Module&) noexcept = nullptr;  // Python-level imports of attributes
    int (*statements)(Module&) noexcept = nullptr;  // module-level objects, after the methods
};

struct Module {
    PyModuleDef def;               // what PyInit_<name> hands to the interpreter
    const ModuleInfo* info = nullptr;
    int* is_main = nullptr;        // set by an embedding host that runs the module as __main__
    PyObject* module = nullptr;    // the one instance, empty until initialised
    int64_t interpreter = -1;
    PyObject* dict = nullptr;
    PyObject* builtins = nullptr;
    PyObject* empty_tuple = nullptr;
    char qualified[64] = {};       // "vexlar.rect.rect"
    char source[64] = {};          // "src/vexlar/rect/rect.cpp"

    // PyInit_<name>: the definition for multi-phase initialisation.
    PyObject* init(const ModuleInfo& i, int* main_flag) noexcept;

    // The line a traceback entry or __code__ reports for a statement at `line` of `file`: the
    // line itself in the module's own source, else the line declaring the type that `owner`
    // (a qualified name) starts with, else 0.
    int source_line(const char* file, int line, const char* owner) const noexcept;
};

extern Module the_module;

}  // namespace vx
