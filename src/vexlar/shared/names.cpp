// names.cpp: the registry of interned names; each module has its own (the framework is linked
// into every module's shared library).
#include "vexlar/shared/names.hpp"

namespace vx {

namespace {
constinit Name* g_names = nullptr;   // every Name of this module, interned at initialisation
}

Name::Name(const char* text) noexcept : text_(text), next_(g_names) { g_names = this; }

PyObject* Name::intern() const noexcept { return obj_ = PyUnicode_InternFromString(text_); }

int Name::intern_all() noexcept {
    for (Name* n = g_names; n; n = n->next_) {
        if (!n->obj_ && !n->intern()) return -1;
        if (PyObject_Hash(n->obj_) == -1) return -1;
    }
    return 0;
}

}  // namespace vx
