// tracebacks.cpp: see tracebacks.hpp.
#include "vexlar/shared/tracebacks.hpp"

#include <frameobject.h>   // PyFrame_New

#include <atomic>
#include <cstdio>
#include <cstring>

#include "vexlar/shared/module.hpp"
#include "vexlar/shared/ownership.hpp"

namespace vx {

namespace {

// Code objects for traceback entries, made on first use and kept for the process, keyed by line
// and name text. A thread that finds the cache busy makes its code object without caching it.
struct CodeEntry {
    int line;
    char* name;
    PyObject* code;
};

struct CodeCache {
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    CodeEntry* entries = nullptr;
    Py_ssize_t size = 0, capacity = 0;

    PyObject* find(int line, const char* name) noexcept {   // new reference or nullptr
        for (Py_ssize_t i = 0; i < size; ++i)
            if (entries[i].line == line && std::strcmp(entries[i].name, name) == 0) return Py_NewRef(entries[i].code);
        return nullptr;
    }
    void add(int line, const char* name, PyObject* code) noexcept {
        if (size == capacity) {
            Py_ssize_t cap = capacity ? capacity * 2 : 16;
            auto* grown = static_cast<CodeEntry*>(PyMem_RawRealloc(entries, cap * sizeof(CodeEntry)));
            if (!grown) return;
            entries = grown;
            capacity = cap;
        }
        const std::size_t length = std::strlen(name) + 1;
        char* copy = static_cast<char*>(PyMem_RawMalloc(length));
        if (!copy) return;
        std::memcpy(copy, name, length);
        entries[size++] = {line, copy, Py_NewRef(code)};
    }
};
CodeCache g_codes;

// Whether `file` (as the compiler named it) is the module's own source file.
bool in_module_source(const Module& m, const char* file) noexcept {
    const std::size_t own = std::strlen(m.source), given = std::strlen(file);
    return given >= own && std::strcmp(file + given - own, m.source) == 0 &&
           (given == own || file[given - own - 1] == '/');
}

PyObject* new_code(const Module& m, const char* name, int line) noexcept {   // new reference
    return reinterpret_cast<PyObject*>(PyCode_NewEmpty(m.source, name, line));
}

void add_entry(const char* name, int line) noexcept {
    Module& m = the_module;
    PyObject* exc = PyErr_GetRaisedException();
    if (!exc) return;   // nothing to attach the entry to
    Ref code;
    const bool owned = !g_codes.busy.test_and_set(std::memory_order_acquire);
    if (owned) code = Ref::steal(g_codes.find(line, name));
    if (!code) {
        code = Ref::steal(new_code(m, name, line));
        if (code && owned) g_codes.add(line, name, code.get());
    }
    if (owned) g_codes.busy.clear(std::memory_order_release);
    Ref globals = Ref::borrow(m.dict);
    if (!globals) globals = Ref::steal(PyDict_New());
    Ref frame;
    if (code && globals)
        frame = Ref::steal(reinterpret_cast<PyObject*>(
            PyFrame_New(PyThreadState_Get(), reinterpret_cast<PyCodeObject*>(code.get()), globals.get(), nullptr)));
    PyErr_Clear();
    PyErr_SetRaisedException(exc);
    if (frame) PyTraceBack_Here(reinterpret_cast<PyFrameObject*>(frame.get()));
}

}  // namespace

const char* bare_name(const PyTypeObject* type) noexcept {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot ? dot + 1 : type->tp_name;
}

int Module::source_line(const char* file, int line, const char* owner) const noexcept {
    if (in_module_source(*this, file)) return line;
    // Template code: the line of the declaration of the type the name starts with.
    const std::size_t length = std::strcspn(owner, ".");
    for (const TypeDef& t : info->types) {
        const char* name = bare_name(t.type.object);
        if (std::strlen(name) == length && std::strncmp(name, owner, length) == 0) return t.type.line;
    }
    return 0;
}

void trace(const Trace& where) noexcept {
    Module& m = the_module;
    char name[320];
    std::snprintf(name, sizeof name, "%s.%s%s%s%s%s", m.qualified, where.owner, where.member ? "." : "",
                  where.member ? where.member : "", where.accessor ? "." : "", where.accessor ? where.accessor : "");
    add_entry(name, m.source_line(where.file, where.line, where.owner));
}

void trace_init() noexcept {
    char name[128];
    std::snprintf(name, sizeof name, "init %s", the_module.qualified);
    add_entry(name, 1);
}

}  // namespace vx
