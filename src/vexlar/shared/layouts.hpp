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

#include <cstddef>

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

// A new object of exactly the layout's type, through its allocator and without __init__:
// payload zeroed, method table set. nullptr with MemoryError.
template <class Obj>
inline Obj* alloc() noexcept {
    PyTypeObject* type = Bound<Obj>::type;
    Obj* o = as<Obj>(type->tp_alloc(type, 0));
    if constexpr (requires { o->vtab; })
        if (o) [[likely]]
            o->vtab = Bound<Obj>::methods();
    return o;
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
