// messages.hpp: the texts of the shared failures (argument matching, typed parameters,
// conversions, protocols), formatted in one cold place, byte for byte as the interpreter's own
// callables word them. Each function sets the exception and returns; callers then fail.
#pragma once

#include <Python.h>

#include <cstdint>

namespace vx::raise {

enum class Count : uint8_t { Exactly, AtLeast, AtMost };

// Argument matching
[[gnu::cold]] void arg_count(const char* func, Count kind, Py_ssize_t expected, Py_ssize_t given) noexcept;
[[gnu::cold]] void unexpected_keyword(const char* func, PyObject* name) noexcept;
[[gnu::cold]] void multiple_values(const char* func, PyObject* name) noexcept;
[[gnu::cold]] void keywords_not_strings(const char* func) noexcept;
[[gnu::cold]] void needs_argument(const char* func) noexcept;
[[gnu::cold]] void wrong_receiver(const char* func, PyTypeObject* owner, PyObject* got) noexcept;
[[gnu::cold]] void one_argument(const char* func, Py_ssize_t given) noexcept;
[[gnu::cold]] void no_keywords(const char* func) noexcept;

// Typed parameters and results
[[gnu::cold]] void arg_type(const char* param, const char* expected, PyObject* got) noexcept;
[[gnu::cold]] void cannot_convert(PyObject* got, PyTypeObject* declared) noexcept;

// Arguments of module-level functions. A conversion says what went wrong ("must be str, not
// int", a parser's shape error); in_argument then puts the function and the parameter in front,
// as "rectangle() argument 'rect': ...", the way the interpreter's own functions name an
// argument, so a caller passing several "-like" arguments sees which one was refused.
[[gnu::cold]] void must_be(const char* expected, PyObject* got) noexcept;     // TypeError "must be X, not T"
[[gnu::cold]] void in_argument(const char* func, const char* param) noexcept;  // names the pending exception's argument

// raylib's drawing functions crash without a window; those of the package refuse instead.
[[gnu::cold]] void needs_window(const char* func) noexcept;   // RuntimeError "<func>() needs an open window"

// Protocols
[[gnu::cold]] void not_implemented(const char* message) noexcept;    // NotImplementedError
[[gnu::cold]] void no_item_deletion(PyObject* self) noexcept;        // `del obj[i]` on a record
[[gnu::cold]] void index_error(const char* message) noexcept;        // IndexError
[[gnu::cold]] void value_error(const char* message) noexcept;        // ValueError

}  // namespace vx::raise
