// types.hpp: a module's own types, as records the module initialisation readies and publishes,
// and the types it imports from other modules, with their method tables and size checks.
#pragma once

#include <Python.h>

#include <cstddef>
#include <span>

#include "vexlar/shared/functions.hpp"
#include "vexlar/shared/layouts.hpp"
#include "vexlar/shared/state.hpp"

namespace vx {

// Where a module keeps the type object and table of a layout of vexlar.h (see layouts.hpp).
struct LayoutBinding {
    PyTypeObject** type = nullptr;
    const void** table = nullptr;
    std::size_t table_size = 0;   // in bytes
    std::size_t object_size = 0;
};
template <class Obj>
constexpr LayoutBinding layout() {
    if constexpr (std::is_void_v<TableOf<Obj>>) return {&Bound<Obj>::type, &Bound<Obj>::table, 0, sizeof(Obj)};
    else return {&Bound<Obj>::type, &Bound<Obj>::table, sizeof(TableOf<Obj>), sizeof(Obj)};
}

// One of the module's own types. Readying it (in declaration order): the overridable slots of
// its methods go into `table`, which must then have no empty slot; the type is made ready and
// switched to deferred reference counting; its properties learn their traceback names; the
// table is published under __pyx_vtable__; the type becomes a module attribute; and, with a
// `pickling` message, the guard that refuses pickling is installed. Its methods are placed
// later, after the imports.
struct TypeDef {
    DeclaredType type;
    LayoutBinding layout = {};                 // vx::layout<Obj>() for a layout of vexlar.h
    void* table = nullptr;                     // its C method table
    std::span<const MethodDef> methods = {};   // placed in the type dictionary, in order
    bool module_attribute = true;              // false for internal types
    const char* pickling = nullptr;            // the TypeError text of the pickling guard
};

// A type of another module: imported with its method table and checked for its size.
struct TypeImport {
    const char* module;
    const char* name;
    std::size_t expected_size;
    PyTypeObject** type;
    const void** table;                        // nullptr: no method table wanted
};
template <class Obj>
constexpr TypeImport import() {
    return {Layout<Obj>::module, Layout<Obj>::name, sizeof(Obj), &Bound<Obj>::type, &Bound<Obj>::table};
}

// A name the module takes from another module and binds under the same name, as
// `from <module> import <name>` would (a missing name is that statement's ImportError).
struct NameImport {
    const char* module;
    const char* name;
};

// A C function published in the module's `__pyx_capi__` dict under its signature text.
struct CapiExport {
    const char* name;
    void* function;
    const char* signature;
};

// Readies `t` and makes it an attribute of `module`; -1 with an exception.
int ready_type(PyObject* module, const TypeDef& t) noexcept;
int import_type(const TypeImport& imp) noexcept;               // -1 with an exception
int publish_capi(PyObject* dict, std::span<const CapiExport> capi) noexcept;
int import_names(PyObject* module, std::span<const NameImport> names) noexcept;   // -1 with an exception
// Fills vx::parsers from vexlar.parser.parser's capsules; -1 with the helpers' exception.
int import_parsers() noexcept;

}  // namespace vx
