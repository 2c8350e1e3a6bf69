// module.hpp: what a module declares about itself, and its initialisation (module.cpp).
//
// A module file declares its types and one `vx::ModuleInfo`, and exports its entry point:
//
//     extern "C" {
//     [[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__rect__rect = 0;
//     }
//     PyMODINIT_FUNC PyInit_rect() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__rect__rect); }
//
// The module's state, `the_module`, is declared in state.hpp.
#pragma once

#include <Python.h>

#include <cstdint>
#include <span>

#include "vexlar/shared/state.hpp"
#include "vexlar/shared/types.hpp"

namespace vx {

struct ModuleInfo {
    const char* name;   // "rect": the module vexlar.rect.rect, source src/vexlar/rect/rect.cpp
    std::span<const TypeDef> types;
    std::span<const TypeImport> imports = {};
    std::span<const CapiExport> capi = {};
    bool check_type_size = false;                   // check builtins.type against PyHeapTypeObject
    bool parsers = false;                           // converts "-like" arguments (vx::parsers)
    std::span<const NameImport> names = {};         // Python-level imports the module re-exports
    std::span<const MethodDef> functions = {};      // module-level functions, after the types' methods
    int (*statements)(Module&) noexcept = nullptr;  // module-level objects, after the functions
};


}  // namespace vx
