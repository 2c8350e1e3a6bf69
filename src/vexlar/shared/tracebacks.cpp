// tracebacks.cpp: see tracebacks.hpp.
#include "vexlar/shared/tracebacks.hpp"

#include <frameobject.h>   // PyFrame_New

#include <atomic>
#include <cstdio>
#include <cstring>

#include "vexlar/shared/state.hpp"
#include "vexlar/shared/ownership.hpp"

namespace vx {

namespace {

// Frames for traceback entries, made on first use and kept for the process, keyed by the Trace:
// its site (file and line) and its name parts, found by their addresses first and by their text
// otherwise, so that a hit formats nothing.
//
// One frame serves every entry of its site. A traceback only holds its frame and reads the code
// and line from it, and these frames never execute; only code that writes into a traceback's
// frame (its f_locals or f_trace) could see the sharing. It spares each failure a function object
// and a frame, most of the cost of a failure that is caught at once, such as the IndexError that
// ends iteration over a vector.
//
// Entries are only ever added, into chunks that never move, and published by the count, so a
// lookup takes no lock. Adding is serialised by a flag; a thread that finds it taken makes its
// frame without keeping it.
struct CodeEntry {
    const char* file;
    int line;
    const char* parts[3];   // owner, member, accessor as given when the entry was made
    char* text;             // their text, each ended by a NUL
    PyObject* frame;
};

bool same_part(const char*& stored, const char* given) noexcept {
    const char* g = given ? given : "";
    const char* s = stored;
    while (*s && *s == *g) ++s, ++g;
    if (*s != *g) return false;
    stored = s + 1;
    return true;
}

bool matches(const CodeEntry& e, const Trace& t) noexcept {
    if (e.line != t.line || e.file != t.file) return false;
    if (e.parts[0] == t.owner && e.parts[1] == t.member && e.parts[2] == t.accessor) return true;
    const char* p = e.text;
    return same_part(p, t.owner) && same_part(p, t.member) && same_part(p, t.accessor);
}

struct CodeCache {
    static constexpr Py_ssize_t chunk = 64, chunks = 32;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    std::atomic<Py_ssize_t> size{0};
    CodeEntry* entries[chunks] = {};

    PyObject* find(const Trace& t) const noexcept {   // borrowed (kept for the process) or nullptr
        const Py_ssize_t n = size.load(std::memory_order_acquire);
        for (Py_ssize_t i = 0; i < n; ++i) {
            const CodeEntry& e = entries[i / chunk][i % chunk];
            if (matches(e, t)) return e.frame;
        }
        return nullptr;
    }
    // Called with the flag held.
    void add(const Trace& t, PyObject* frame) noexcept {
        const Py_ssize_t n = size.load(std::memory_order_relaxed);
        if (n == chunk * chunks) return;
        CodeEntry*& block = entries[n / chunk];
        if (!block && !(block = static_cast<CodeEntry*>(PyMem_RawMalloc(chunk * sizeof(CodeEntry))))) return;
        const char* parts[] = {t.owner, t.member ? t.member : "", t.accessor ? t.accessor : ""};
        std::size_t length = 0;
        for (const char* part : parts) length += std::strlen(part) + 1;
        char* text = static_cast<char*>(PyMem_RawMalloc(length));
        if (!text) return;
        char* out = text;
        for (const char* part : parts) {
            const std::size_t k = std::strlen(part) + 1;
            std::memcpy(out, part, k);
            out += k;
        }
        block[n % chunk] = {t.file, t.line, {t.owner, t.member, t.accessor}, text, Py_NewRef(frame)};
        size.store(n + 1, std::memory_order_release);
    }
};
CodeCache g_codes;

// A new code object for the entry: the qualified name and a line of the module's source.
PyObject* new_code(const Trace& t) noexcept {
    const Module& m = the_module;
    char name[320];
    std::snprintf(name, sizeof name, "%s.%s%s%s%s%s", m.qualified, t.owner, t.member ? "." : "",
                  t.member ? t.member : "", t.accessor ? "." : "", t.accessor ? t.accessor : "");
    return py(PyCode_NewEmpty(m.source, name, m.source_line(t.file, t.line, t.owner)));
}

// A new frame for the entry, at the line its code object gives; nullptr with an exception.
Ref new_frame(const Trace& t, PyObject* (*make)(const Trace&)) noexcept {
    Ref code = Ref::steal(make(t));
    if (!code) return {};
    Ref globals = Ref::borrow(the_module.dict);
    if (!globals) globals = Ref::steal(PyDict_New());
    if (!globals) return {};
    return Ref::steal(py(PyFrame_New(PyThreadState_Get(), as<PyCodeObject>(code.get()), globals.get(), nullptr)));
}

// The first failure at a site makes its frame, with the pending exception put aside meanwhile.
[[gnu::noinline]] void add_first_entry(const Trace& t, PyObject* (*make)(const Trace&)) noexcept {
    PyObject* exc = PyErr_GetRaisedException();
    Ref frame;
    const bool owned = !g_codes.busy.test_and_set(std::memory_order_acquire);
    if (owned) frame = Ref::borrow(g_codes.find(t));   // another thread may have made it meanwhile
    if (!frame) {
        frame = new_frame(t, make);
        if (frame && owned) g_codes.add(t, frame.get());
    }
    if (owned) g_codes.busy.clear(std::memory_order_release);
    PyErr_Clear();
    PyErr_SetRaisedException(exc);
    if (frame) PyTraceBack_Here(as<PyFrameObject>(frame.get()));
}

void add_entry(const Trace& t, PyObject* (*make)(const Trace&)) noexcept {
    if (!PyErr_Occurred()) return;   // nothing to attach the entry to
    if (PyObject* frame = g_codes.find(t)) [[likely]]
        PyTraceBack_Here(as<PyFrameObject>(frame));
    else
        add_first_entry(t, make);
}

PyObject* new_init_code(const Trace&) noexcept {
    char name[128];
    std::snprintf(name, sizeof name, "init %s", the_module.qualified);
    return py(PyCode_NewEmpty(the_module.source, name, 1));
}

}  // namespace

void report_unraisable(const char* context) noexcept {
    PyObject* exc = PyErr_GetRaisedException();
    if (!exc) return;
    PyErr_SetRaisedException(Py_NewRef(exc));
    PyErr_PrintEx(0);
    PyErr_SetRaisedException(exc);
    Ref text = Ref::steal(PyUnicode_FromString(context));
    PyErr_WriteUnraisable(text.get());
}

const char* bare_name(const PyTypeObject* type) noexcept {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot ? dot + 1 : type->tp_name;
}

void trace(const Trace& where) noexcept { add_entry(where, new_code); }

void trace_init() noexcept { add_entry(Trace("init", nullptr, "<init>", 1), new_init_code); }

}  // namespace vx
