// layouts.hpp: the object layouts of vexlar.h as C++ sees them, and where each module keeps the
// type object and method table that go with a layout.
//
// `Layout<Obj>` names a layout's type and its table type. `Bound<Obj>` holds, per module, the
// type object and the method table for that layout: a module's own types fill it when they are
// readied, imported types when they are imported. Typed parameters, override results and
// allocation all go through it, so a type and its table are named once, in the type's TypeDef
// or TypeImport.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "vexlar/shared/ownership.hpp"
#include "vexlar/shared/vexlar.h"

namespace vx {

template <class Obj> struct Layout;   // specialised below for every layout of vexlar.h

template <> struct Layout<VexlarVector2> {
    using Table = VexlarVector2Table;
    static constexpr char module[] = "vexlar.vector2.vector2", name[] = "Vector2";
};
template <> struct Layout<VexlarVector3> {
    using Table = VexlarVector3Table;
    static constexpr char module[] = "vexlar.vector3.vector3", name[] = "Vector3";
};
template <> struct Layout<VexlarVector4> {
    using Table = VexlarVector4Table;
    static constexpr char module[] = "vexlar.vector4.vector4", name[] = "Vector4";
};
template <> struct Layout<VexlarRect> {
    using Table = VexlarRectTable;
    static constexpr char module[] = "vexlar.rect.rect", name[] = "Rect";
};
template <> struct Layout<VexlarColor> {
    using Table = VexlarColorTable;
    static constexpr char module[] = "vexlar.color.color", name[] = "Color";
};
template <> struct Layout<VexlarColors> {
    using Table = void;
    static constexpr char module[] = "vexlar.colors.colors", name[] = "Colors";
};
template <> struct Layout<VexlarWindow> {
    using Table = VexlarWindowTable;
    static constexpr char module[] = "vexlar.core.core", name[] = "Window";
};

template <class Obj> using TableOf = typename Layout<Obj>::Table;

template <class Obj>
struct Bound {
    static inline PyTypeObject* type = nullptr;
    static inline const void* table = nullptr;
    static const TableOf<Obj>* methods() noexcept { return static_cast<const TableOf<Obj>*>(table); }
};

// The value layouts (vectors, Rect, Color) hold no references and take no part in garbage
// collection: their objects are plain memory from the object allocator. Arithmetic makes and drops
// one such object per operation, and the generic allocator's size, collection and zeroing steps,
// or a trip through the allocator, cost more than the rest of the operation. So the thread that
// first makes an object of a type here (a game's main thread, as a rule) keeps the last few of
// them that it frees for its next allocations, as the interpreter does for floats. Only that
// thread touches them, so they need no lock and no per-thread storage, and no thread leaves any
// behind when it ends; other threads go through the allocator.
template <class Obj>
struct Spares {
#ifdef __SANITIZE_ADDRESS__
    static constexpr int capacity = 0;   // every object freed, so that a use after free is caught
#else
    static constexpr int capacity = 64;
#endif
    static inline std::atomic<uintptr_t> owner{0};
    static inline PyObject* head = nullptr;   // linked through each object's first word
    static inline int count = 0;

    // Whether the calling thread keeps the spares; the first to ask becomes their keeper. A
    // thread's id is unique among the living, so a keeper that ended hands them to whichever
    // thread is given its id next.
    static bool mine() noexcept {
        const uintptr_t me = _Py_ThreadId();
        uintptr_t keeper = owner.load(std::memory_order_relaxed);
        if (keeper == me) [[likely]] return true;
        return keeper == 0 && owner.compare_exchange_strong(keeper, me, std::memory_order_relaxed);
    }
};

template <class Obj>
inline bool is_value_type(PyTypeObject* type) noexcept {
    return !(type->tp_flags & Py_TPFLAGS_HAVE_GC) && type->tp_basicsize == sizeof(Obj);
}

// A new object of exactly the layout's type, without __init__: payload zeroed, method table set.
// nullptr with MemoryError. Other layouts, and a type larger than the layout (built elsewhere),
// go through the type's allocator.
template <class Obj>
inline Obj* alloc() noexcept {
    PyTypeObject* type = Bound<Obj>::type;
    Obj* o;
    if (is_value_type<Obj>(type)) [[likely]] {
        using Kept = Spares<Obj>;
        PyObject* memory;
        if (Kept::mine() && Kept::head) [[likely]] {
            // A kept object is of the type already: it only starts a new life, as the
            // interpreter's own free lists restart theirs.
            memory = std::exchange(Kept::head, *reinterpret_cast<PyObject**>(Kept::head));
            --Kept::count;
            _Py_NewReference(memory);
        } else {
            memory = static_cast<PyObject*>(PyObject_Malloc(sizeof(Obj)));
            if (!memory) [[unlikely]] return as<Obj>(PyErr_NoMemory());
            PyObject_Init(memory, type);
        }
        std::memset(reinterpret_cast<char*>(memory) + sizeof(PyObject), 0, sizeof(Obj) - sizeof(PyObject));
        o = as<Obj>(memory);
    } else {
        o = as<Obj>(type->tp_alloc(type, 0));
    }
    if constexpr (requires { o->vtab; })
        if (o) [[likely]]
            o->vtab = Bound<Obj>::methods();
    return o;
}

// tp_dealloc of a value layout: an object of exactly the type is kept for alloc(); subclasses'
// objects, and any beyond the thread's few, go back through the type's tp_free.
template <class Obj>
void dealloc_value(PyObject* self) noexcept {
    PyTypeObject* type = Py_TYPE(self);
    if (type == Bound<Obj>::type && is_value_type<Obj>(type)) [[likely]] {
        using Kept = Spares<Obj>;
        if (Kept::mine() && Kept::count < Kept::capacity) [[likely]] {
            *reinterpret_cast<PyObject**>(self) = Kept::head;
            Kept::head = self;
            ++Kept::count;
            return;
        }
    }
    type->tp_free(self);
}

// tp_new of a type with a method table: abstract types allocate through object.__new__.
template <class Obj>
PyObject* tp_new(PyTypeObject* type, PyObject*, PyObject*) noexcept {
    PyObject* o;
    if (type->tp_flags & Py_TPFLAGS_IS_ABSTRACT) {
        Ref empty = Ref::steal(PyTuple_New(0));
        o = empty ? PyBaseObject_Type.tp_new(type, empty.get(), nullptr) : nullptr;
    } else {
        o = type->tp_alloc(type, 0);
    }
    if (o) [[likely]]
        as<Obj>(o)->vtab = Bound<Obj>::methods();
    return o;
}

}  // namespace vx
