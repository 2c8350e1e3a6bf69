// messages.cpp: see messages.hpp.
#include "vexlar/shared/messages.hpp"

namespace vx::raise {

void arg_count(const char* func, Count kind, Py_ssize_t expected, Py_ssize_t given) noexcept {
    static const char* const words[] = {"exactly", "at least", "at most"};
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", func,
                 words[static_cast<int>(kind)], expected, expected == 1 ? "" : "s", given);
}

void unexpected_keyword(const char* func, PyObject* name) noexcept {
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", func, name);
}

void multiple_values(const char* func, PyObject* name) noexcept {
    PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", func, name);
}

void keywords_not_strings(const char* func) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", func);
}

void needs_argument(const char* func) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() %s", func, "needs an argument");
}

void wrong_receiver(const char* func, PyTypeObject* owner, PyObject* got) noexcept {
    PyErr_Format(PyExc_TypeError, "descriptor '%.200s' for '%.100s' objects doesn't apply to a '%.100s' object",
                 func, owner->tp_name, Py_TYPE(got)->tp_name);
}

void one_argument(const char* func, Py_ssize_t given) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() %s (%zd given)", func, "takes exactly one argument", given);
}

void no_keywords(const char* func) noexcept {
    PyErr_Format(PyExc_TypeError, "%.200s() %s", func, "takes no keyword arguments");
}

void arg_type(const char* param, const char* expected, PyObject* got) noexcept {
    PyErr_Format(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)", param,
                 expected, Py_TYPE(got)->tp_name);
}

void cannot_convert(PyObject* got, PyTypeObject* declared) noexcept {
    PyErr_Format(PyExc_TypeError, "%.1sCannot convert %.200s to %.200s", "", Py_TYPE(got)->tp_name,
                 declared->tp_name);
}

void not_implemented(const char* message) noexcept { PyErr_SetString(PyExc_NotImplementedError, message); }

void no_item_deletion(PyObject* self) noexcept {
    PyErr_Format(PyExc_NotImplementedError, "Subscript %.10s not supported by %.200s", "deletion",
                 Py_TYPE(self)->tp_name);
}

void index_error(const char* message) noexcept { PyErr_SetString(PyExc_IndexError, message); }

void value_error(const char* message) noexcept { PyErr_SetString(PyExc_ValueError, message); }

}  // namespace vx::raise
