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

// Protocols
[[gnu::cold]] void not_implemented(const char* message) noexcept;    // NotImplementedError
[[gnu::cold]] void no_item_deletion(PyObject* self) noexcept;        // `del obj[i]` on a record
[[gnu::cold]] void index_error(const char* message) noexcept;        // IndexError
[[gnu::cold]] void value_error(const char* message) noexcept;        // ValueError

}  // namespace vx::raise
