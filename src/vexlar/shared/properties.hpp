// properties.hpp: properties and the object fields of garbage-collected types, as declarations.
//
// `property<get, set>("name")` makes a PyGetSetDef whose reader and writer add the traceback
// entries "<Type>.<name>.__get__" / "__set__" when they fail; the names are derived when the
// type is readied (types.cpp), which also keeps the module's own closure value for the bodies
// that ask for it. Deleting a property is refused with NotImplementedError "__del__" unless the
// property says `Deletion::Allow` (its writer then receives nullptr).
//
// `Fields<&T::a, &T::b>` makes traverse, clear and dealloc of a type from one list of the object
// references it holds (single references or arrays of them).
#pragma once

#include <Python.h>

#include <cstddef>
#include <type_traits>

#include "vexlar/shared/bodies.hpp"
#include "vexlar/shared/conversions.hpp"
#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/ownership.hpp"
#include "vexlar/shared/tracebacks.hpp"

namespace vx {

//------------------------------------------------------------------------------------------
// Properties
//------------------------------------------------------------------------------------------

// A property's closure once its type is readied.
struct PropertyClosure {
    const char* owner;   // the type's bare name
    const char* name;    // the property's
    void* user;          // the closure the module gave
};

enum class Deletion { Refuse, Allow };

namespace detail {
[[gnu::cold]] inline void property_failed(void* closure, const char* accessor) noexcept {
    if (auto* c = static_cast<const PropertyClosure*>(closure)) trace({c->owner, c->name, accessor});
}
inline void* user_of(void* closure) noexcept {
    return closure ? static_cast<const PropertyClosure*>(closure)->user : nullptr;
}

// Reader body: `R* get(Self* self)` or `R* get(Self* self, void* user)`, a new reference; or a
// C number, which becomes a Python number (its only failure is running out of memory).
template <auto Get>
PyObject* reader(PyObject* self, void* closure) noexcept {
    using T = fn_traits<decltype(Get)>;
    using Self = typename T::template arg<0>;
    if constexpr (std::is_arithmetic_v<typename T::result>) {
        return to_python(Get(cast_arg<Self>(self)));
    } else {
        PyObject* r;
        if constexpr (T::arity == 2) r = reinterpret_cast<PyObject*>(Get(cast_arg<Self>(self), user_of(closure)));
        else r = reinterpret_cast<PyObject*>(Get(cast_arg<Self>(self)));
        if (!r) [[unlikely]]
            property_failed(closure, "__get__");
        return r;
    }
}

// Writer body: `int set(Self* self, PyObject* value)` or with `void* user` last; 0 or -1.
template <auto Set, Deletion D>
int writer(PyObject* self, PyObject* value, void* closure) noexcept {
    using T = fn_traits<decltype(Set)>;
    using Self = typename T::template arg<0>;
    int rc;
    if (D == Deletion::Refuse && !value) [[unlikely]] {
        raise::not_implemented("__del__");
        rc = -1;
    } else if constexpr (T::arity == 3) {
        rc = Set(cast_arg<Self>(self), value, user_of(closure));
    } else {
        rc = Set(cast_arg<Self>(self), value);
    }
    if (rc < 0) [[unlikely]]
        property_failed(closure, "__set__");
    return rc;
}
}  // namespace detail

template <auto Get, auto Set = nullptr, Deletion D = Deletion::Refuse>
constexpr PyGetSetDef property(const char* name, void* user = nullptr, const char* doc = nullptr) {
    setter set = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(Set)>) set = detail::writer<Set, D>;
    return {name, detail::reader<Get>, set, doc, user};
}

//------------------------------------------------------------------------------------------
// Stored references read and replaced under the owner's critical section
//------------------------------------------------------------------------------------------

// A new reference to the field's object (None when empty).
template <class T>
PyObject* read_field(PyObject* owner, T* const& field) noexcept {
    PyObject* r;
    Py_BEGIN_CRITICAL_SECTION(owner);
    r = reinterpret_cast<PyObject*>(field);
    r = Py_NewRef(r ? r : Py_None);
    Py_END_CRITICAL_SECTION();
    return r;
}

// Stores a new reference to `value` (nullptr empties the field); the old one is released
// after the critical section, since its release may run arbitrary code. Always 0.
template <class T>
int store_field(PyObject* owner, T*& field, PyObject* value) noexcept {
    PyObject* old;
    Py_BEGIN_CRITICAL_SECTION(owner);
    old = reinterpret_cast<PyObject*>(field);
    field = reinterpret_cast<T*>(Py_XNewRef(value));
    Py_END_CRITICAL_SECTION();
    Py_XDECREF(old);
    return 0;
}

//------------------------------------------------------------------------------------------
// Object fields of garbage-collected types
//------------------------------------------------------------------------------------------

namespace detail {
template <class M> struct member_of;
template <class O, class T> struct member_of<T O::*> { using owner = O; using type = T; };

// Calls f(PyObject*&) for the reference (or each reference of the array) at member M.
template <auto M, class F>
void each_reference(PyObject* self, F&& f) noexcept {
    using Owner = typename member_of<decltype(M)>::owner;
    auto& field = as<Owner>(self)->*M;
    if constexpr (std::is_array_v<std::remove_reference_t<decltype(field)>>) {
        for (auto& item : field) f(field_ref(item));
    } else {
        f(field_ref(field));
    }
}
}  // namespace detail

template <auto... M>
struct Fields {
    static int traverse(PyObject* self, visitproc visit, void* arg) noexcept {
        int rc = 0;
        auto each = [&](PyObject*& ref) noexcept {
            if (!rc && ref) rc = visit(ref, arg);
        };
        (detail::each_reference<M>(self, each), ...);
        return rc;
    }
    static int clear([[maybe_unused]] PyObject* self) noexcept {
        (detail::each_reference<M>(self, [](PyObject*& ref) noexcept { Py_CLEAR(ref); }), ...);
        return 0;
    }
    // Every field empty: for a freshly allocated object that is not zero-filled.
    static void zero(PyObject* self) noexcept {
        (detail::each_reference<M>(self, [](PyObject*& ref) noexcept { ref = nullptr; }), ...);
    }
    // Every field a new reference to None: the allocation rule of the package's types.
    static void fill_none(PyObject* self) noexcept {
        (detail::each_reference<M>(self, [](PyObject*& ref) noexcept { ref = Py_NewRef(Py_None); }), ...);
    }
    // tp_clear for types whose cleared references read as None rather than as empty fields.
    static int clear_to_none(PyObject* self) noexcept {
        (detail::each_reference<M>(self, [](PyObject*& ref) noexcept { Py_XSETREF(ref, Py_NewRef(Py_None)); }), ...);
        return 0;
    }
    // Untracks, runs a subclass's finaliser first (it may resurrect the object), releases the
    // fields and the `Also` references that the collector does not visit, frees the object.
    template <auto... Also>
    static void dealloc(PyObject* self) noexcept {
        if (Py_TYPE(self)->tp_finalize && PyObject_CallFinalizerFromDealloc(self) < 0) return;
        PyObject_GC_UnTrack(self);
        clear(self);
        Fields<Also...>::clear(self);
        Py_TYPE(self)->tp_free(self);
    }
};

}  // namespace vx
