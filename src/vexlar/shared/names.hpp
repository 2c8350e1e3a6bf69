// names.hpp: identifiers made into interned strings once, when the module initialises, so that
// keyword matching and attribute lookups usually succeed by identity.
#pragma once

#include <Python.h>

namespace vx {

class Name {
public:
    explicit Name(const char* text) noexcept;   // registers itself for interning
    // Interned at initialisation; a Name made later (a function-local static) interns itself on
    // first use. nullptr only if that fails, with the exception set.
    PyObject* get() const noexcept { return obj_ ? obj_ : intern(); }
    const char* text() const noexcept { return text_; }
    static int intern_all() noexcept;            // -1 with an exception

private:
    PyObject* intern() const noexcept;
    const char* text_;
    mutable PyObject* obj_ = nullptr;
    Name* next_;
};

// The component attributes x, y, z, w that vectors and the types reading them share; each
// module keeps its own (hidden symbols), interned with the module's other names.
inline Name component_names[4] = {Name{"x"}, Name{"y"}, Name{"z"}, Name{"w"}};

}  // namespace vx
