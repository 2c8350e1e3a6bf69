// overrides.cpp: see overrides.hpp.
#include "vexlar/shared/overrides.hpp"

namespace vx {

Ref find_override(PyObject* self, PyObject* name, Body own) noexcept {
    Ref attr = Ref::steal(PyObject_GetAttr(self, name));
    // When the attribute is the built-in method itself the empty Ref means run the body; a failed
    // lookup also gives an empty Ref, with the exception set.
    if (attr && is_own_method(attr.get(), own)) return Ref();
    return attr;
}

Ref call_override(PyObject* attr, PyObject** argv, Py_ssize_t n) noexcept {
    bool converted = true;
    for (Py_ssize_t i = 1; i <= n; ++i) converted &= argv[i] != nullptr;
    Ref result;
    // argv[0] stays free for PY_VECTORCALL_ARGUMENTS_OFFSET; the n references are released whether
    // or not the call ran.
    if (converted) result = Ref::steal(PyObject_Vectorcall(attr, argv + 1, n | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
    for (Py_ssize_t i = 1; i <= n; ++i) Py_XDECREF(argv[i]);
    return result;
}

}  // namespace vx
