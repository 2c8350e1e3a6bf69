// tracebacks.hpp: the traceback entry every function of the package adds when an exception
// leaves it, and the one failure helper that adds it.
//
// An entry names the function below its module ("Rect.__init__", "Rect.x.__set__",
// "parse_rect_like"); the module's dotted name and source path are added when the entry is made.
// Its line is a line of that source file: the failing statement's, or the declaration of the
// failing method; code the module takes from the framework's templates reports the line that
// declares the owning type (Module::source_line).
#pragma once

#include <Python.h>

#include <cstddef>
#include <source_location>

namespace vx {

// Where a failure is reported: up to three name parts joined by dots (type, member, accessor)
// and the place of the statement, captured where the Trace is made. The parts are static text
// (literals, type names, method records): the code-object cache finds an entry of the same site
// by their addresses before it compares their text.
struct Trace {
    const char* owner;              // a type's bare name, or the whole name
    const char* member = nullptr;   // method, property or slot name
    const char* accessor = nullptr; // "__get__" / "__set__" for property accessors
    const char* file;               // the compiler's text of a source file name, which stays
    int line;

    Trace(const char* name, std::source_location loc = std::source_location::current()) noexcept
        : owner(name), file(loc.file_name()), line(static_cast<int>(loc.line())) {}
    Trace(const char* owner_name, const char* member_name,
          std::source_location loc = std::source_location::current()) noexcept
        : owner(owner_name), member(member_name), file(loc.file_name()), line(static_cast<int>(loc.line())) {}
    Trace(const char* owner_name, const char* member_name, const char* accessor_name,
          std::source_location loc = std::source_location::current()) noexcept
        : owner(owner_name), member(member_name), accessor(accessor_name), file(loc.file_name()),
          line(static_cast<int>(loc.line())) {}
    // At a declaration recorded elsewhere (a method's record).
    Trace(const char* owner_name, const char* member_name, const char* declared_in, int declared_at) noexcept
        : owner(owner_name), member(member_name), file(declared_in), line(declared_at) {}
};

// Adds the entry to the pending exception.
[[gnu::cold]] void trace(const Trace& where) noexcept;

// Adds the entry and returns the failure value of the caller: nullptr unless given (-1 for
// int-returning slots, 0 for truth values, R{} for records).
template <class R = std::nullptr_t>
[[gnu::cold]] inline R fail(const Trace& where, R value = R{}) noexcept {
    trace(where);
    return value;
}

// The entry "init <module>" at line 1, for a failing initialisation.
[[gnu::cold]] void trace_init() noexcept;

// Reports the pending exception instead of raising it: its traceback is printed, then the
// interpreter's unraisable-exception hook receives it with `context` ("vexlar.core.core.Window.set_title").
void report_unraisable(const char* context) noexcept;

// The bare name of a type ("Rect" for "vexlar.rect.rect.Rect").
const char* bare_name(const PyTypeObject* type) noexcept;

}  // namespace vx
