// state.hpp: a module's one state, which every part of the framework reads: its names, its
// dictionary and constants, and where its types are declared (for traceback lines).
//
// The framework is linked into every module's shared library, so `the_module` and every other
// global of the framework are that module's own process-global state. It is written only
// during the module's initialisation (module.cpp), which the import lock serialises.
#pragma once

#include <Python.h>

#include <cstdint>
#include <source_location>

namespace vx {

struct ModuleInfo;

// A type object with the place that declares it: template code of the framework reports its
// traceback lines there (see tracebacks.hpp).
struct DeclaredType {
    PyTypeObject* object;
    const char* file;
    int line;
    DeclaredType(PyTypeObject* t, std::source_location loc = std::source_location::current()) noexcept
        : object(t), file(loc.file_name()), line(static_cast<int>(loc.line())) {}
};

struct Module {
    static constexpr int kMaxTypes = 8;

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
    const DeclaredType* types[kMaxTypes] = {};   // the module's own types, in order

    // PyInit_<name>: the definition for multi-phase initialisation (module.cpp).
    PyObject* init(const ModuleInfo& i, int* main_flag) noexcept;

    // The line a traceback entry or __code__ reports for a statement at `line` of `file`: the
    // line itself in the module's own source, else the line declaring the type that `owner`
    // (a qualified name) starts with, else 0.
    int source_line(const char* file, int line, const char* owner) const noexcept;
};

extern Module the_module;

}  // namespace vx
