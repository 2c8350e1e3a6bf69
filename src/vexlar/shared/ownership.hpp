// ownership.hpp: who owns a reference.
//
// `Ref` holds one strong reference and releases it when it goes away; a plain PyObject* is
// borrowed. Functions that hand out a new reference return a Ref (or say "new reference").
#pragma once

#include <Python.h>

#include <utility>

namespace vx {

class Ref {
public:
    Ref() noexcept = default;
    static Ref steal(PyObject* p) noexcept { return Ref(p); }              // takes over a new reference
    static Ref borrow(PyObject* p) noexcept { return Ref(Py_XNewRef(p)); }  // adds one of its own
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref& operator=(Ref&& o) noexcept { std::swap(p_, o.p_); return *this; }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Py_XDECREF(p_); }

    PyObject* get() const noexcept { return p_; }
    PyObject* release() noexcept { return std::exchange(p_, nullptr); }   // hands the reference out
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

// Pointer casts between PyObject* and the object layouts of vexlar.h.
template <class T> inline T* as(PyObject* o) noexcept { return reinterpret_cast<T*>(o); }
template <class T> inline PyObject* py(T* o) noexcept { return reinterpret_cast<PyObject*>(o); }

// An object pointer of any layout as the PyObject* field it is (for code that walks fields).
template <class T> inline PyObject*& field_ref(T*& field) noexcept { return reinterpret_cast<PyObject*&>(field); }

}  // namespace vx
