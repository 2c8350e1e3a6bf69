// vexlar.color.color: Color, an RGBA colour stored as a raylib Color record (four bytes), with
// raylib's own tint, packing and comparison. Every writer clamps channels to 0..255; nothing
// wraps. Python subclasses are allowed: `fade` and `to_int` then honour their overrides.
#include <raylib.h>   // ColorTint, ColorToInt, ColorIsEqual (and the Color record)

#include <utility>   // std::exchange

#include "vexlar/shared/framework.hpp"

namespace {

using vx::Ref;
using Col = VexlarColor;
using Vector4Obj = VexlarVector4;

extern PyTypeObject ColorType;
extern PyTypeObject ColorIteratorType;

constexpr char kPickling[] =
    "vexlar.color.color.Color cannot be pickled: pickling of the struct member self._raw has to be requested "
    "explicitly";

//------------------------------------------------------------------------------------------
// Plain helpers
//------------------------------------------------------------------------------------------

inline Col* as_color(PyObject* o) noexcept { return vx::as<Col>(o); }
using vx::clamp_channel;

// A new Color of exactly this type holding `c`, without __init__; nullptr with MemoryError.
Col* make(Color c) noexcept {
    Col* o = vx::alloc<Col>();
    if (o) [[likely]]
        o->_raw = c;
    return o;
}

// Channel access by position: r, g, b, a.
inline unsigned char& channel(Col* c, int i) noexcept {
    switch (i) {
    case 0: return c->_raw.r;
    case 1: return c->_raw.g;
    case 2: return c->_raw.b;
    default: return c->_raw.a;
    }
}

// 1/255 as a multiplication, not a division: the two differ in the last bit for some channels
// (33 gives 0.12941176470588234), and the round trip through from_normalized depends on it.
constexpr double kInverse255 = 1.0 / 255.0;

// A normalised component back to a channel: truncated; NaN or beyond 32 bits counts as negative.
inline unsigned char from_unit(double v) noexcept {
    const double scaled = 255.0 * v;
    if (!vx::is_finite(scaled) || scaled <= -2147483649.0 || scaled >= 2147483648.0) return 0;
    return clamp_channel(static_cast<int>(scaled));
}

//------------------------------------------------------------------------------------------
// C method table slots
//------------------------------------------------------------------------------------------

Col* Color_new(int r, int g, int b, int a) noexcept {
    Col* c = make({clamp_channel(r), clamp_channel(g), clamp_channel(b), clamp_channel(a)});
    return c ? c : vx::fail("Color.new");
}

int Color_c_equal(Col* self, Col* other) noexcept { return ColorIsEqual(self->_raw, other->_raw) ? 1 : 0; }

Vector4Obj* Color_c_normalize(Col* self) noexcept {
    const Color c = self->_raw;
    Vector4Obj* v = vx::Bound<Vector4Obj>::methods()->new_(c.r * kInverse255, c.g * kInverse255, c.b * kInverse255,
                                                           c.a * kInverse255);
    return v ? v : vx::fail("Color.c_normalize");
}

Col* Color_c_tint(Col* self, Col* tint) noexcept {
    Col* c = make(ColorTint(self->_raw, tint->_raw));
    return c ? c : vx::fail("Color.c_tint");
}

// Bodies of the overridable slots `fade` and `to_int`.
// Alpha from a fraction: clamped to 0..1 in single precision (NaN counts as 1), then scaled.
void fade(Col* self, float alpha) noexcept {
    float t = vx::is_nan(alpha) ? 1.0f : alpha < 1.0f ? alpha : 1.0f;
    t = t > 0.0f ? t : 0.0f;
    self->_raw.a = static_cast<unsigned char>(static_cast<int>(static_cast<double>(t) * 255.0));
}

int to_int(Col* self) noexcept { return ColorToInt(self->_raw); }

//------------------------------------------------------------------------------------------
// Construction: Color(r, g, b, a=255)
//------------------------------------------------------------------------------------------

// Converts r, g, b, a in order (the first failure stops), then writes all four at once.
int Color_init(Col* self, PyObject* r, PyObject* g, PyObject* b, PyObject* a) noexcept {
    PyObject* values[] = {r, g, b, a};
    unsigned char c[4];
    for (int i = 0; i < 4; ++i) {
        const int v = vx::to_int32(values[i]);
        if (vx::failed(v)) return -1;
        c[i] = clamp_channel(v);
    }
    self->_raw = {c[0], c[1], c[2], c[3]};
    return 0;
}

vx::Constructor<Col, Color_init> Color_constructor{vx::arg("r"), vx::arg("g"), vx::arg("b"), vx::arg("a") = 255};

//------------------------------------------------------------------------------------------
// Python-level method bodies
//------------------------------------------------------------------------------------------

Col* from_normalized(Vector4Obj* vector) noexcept {
    const vector4_t v = vector->data;
    return make({from_unit(v.x), from_unit(v.y), from_unit(v.z), from_unit(v.w)});
}
Col* tint(Col* self, Col* tint) noexcept { return Color_c_tint(self, tint); }
Vector4Obj* normalize(Col* self) noexcept { return Color_c_normalize(self); }
PyObject* equal(Col* self, Col* other) noexcept { return vx::to_python(Color_c_equal(self, other) != 0); }

//------------------------------------------------------------------------------------------
// Slot functions of the type
//------------------------------------------------------------------------------------------

// == and != compare with colours only: anything else but None is an argument-type error.
PyObject* Color_richcompare(PyObject* self, PyObject* other, int op) noexcept {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    if (other == Py_None) return vx::to_python(op == Py_NE);
    if (!PyObject_TypeCheck(other, &ColorType)) {
        vx::raise::arg_type("other", ColorType.tp_name, other);
        return vx::fail("Color.__eq__");
    }
    const bool equal = Color_c_equal(as_color(self), as_color(other));
    return vx::to_python(equal == (op == Py_EQ));
}

PyObject* Color_repr(PyObject* self) noexcept {
    const Color c = as_color(self)->_raw;
    PyObject* r = PyUnicode_FromFormat("Color(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
    return r ? r : vx::fail("Color.__repr__");
}

Py_ssize_t Color_length(PyObject*) noexcept { return 4; }

//------------------------------------------------------------------------------------------
// The iterator: a generator-like object that reads each channel when it yields it
//------------------------------------------------------------------------------------------

struct ColorIterator {
    PyObject_HEAD
    PyObject* color;   // the colour walked; released when the walk ends
    int next;          // index of the next channel
};
using IteratorFields = vx::Fields<&ColorIterator::color>;

PyObject* Color_iter(PyObject* self) noexcept {
    ColorIterator* it = PyObject_GC_New(ColorIterator, &ColorIteratorType);
    if (!it) return vx::fail("Color.__iter__");
    it->color = Py_NewRef(self);
    it->next = 0;
    PyObject_GC_Track(it);
    return vx::py(it);
}

// One step under the iterator's critical section: two threads sharing an iterator (with the
// global lock off) must not both end the walk and release the colour twice.
PyObject* ColorIterator_next(PyObject* self) noexcept {
    ColorIterator* it = vx::as<ColorIterator>(self);
    int value = -1;
    PyObject* done = nullptr;
    Py_BEGIN_CRITICAL_SECTION(self);
    if (it->color && it->next == 4) done = std::exchange(it->color, nullptr);
    else if (it->color) value = channel(as_color(it->color), it->next++);
    Py_END_CRITICAL_SECTION();
    Py_XDECREF(done);
    return value < 0 ? nullptr : PyLong_FromLong(value);
}

PyObject* ColorIterator_close(PyObject* self, PyObject*) noexcept {
    vx::store_field(self, vx::as<ColorIterator>(self)->color, nullptr);
    Py_RETURN_NONE;
}

PyObject* ColorIterator_name(ColorIterator*) noexcept { return PyUnicode_FromString("__iter__"); }
PyObject* ColorIterator_qualname(ColorIterator*) noexcept { return PyUnicode_FromString("Color.__iter__"); }

PyMethodDef ColorIterator_methods[] = {
    {"close", ColorIterator_close, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef ColorIterator_getset[] = {
    vx::property<ColorIterator_name>("__name__"),
    vx::property<ColorIterator_qualname>("__qualname__"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

//------------------------------------------------------------------------------------------
// Properties: r, g, b, a and their long names, in this order
//------------------------------------------------------------------------------------------

template <int I>
int get_channel(Col* self) noexcept { return channel(self, I); }

template <int I>
int set_channel(Col* self, PyObject* value) noexcept {
    const int v = vx::to_int32(value);
    if (vx::failed(v)) return -1;
    channel(self, I) = clamp_channel(v);
    return 0;
}

template <int I>
constexpr PyGetSetDef channel_property(const char* name) {
    return vx::property<get_channel<I>, set_channel<I>>(name);
}

PyGetSetDef Color_getset[] = {
    channel_property<0>("r"),
    channel_property<1>("g"),
    channel_property<2>("b"),
    channel_property<3>("a"),
    channel_property<0>("red"),
    channel_property<1>("green"),
    channel_property<2>("blue"),
    channel_property<3>("alpha"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

//------------------------------------------------------------------------------------------
// Python-level methods; the overridable ones also fill their slots of the C method table
//------------------------------------------------------------------------------------------

const vx::MethodDef Color_methods[] = {
    vx::static_method<from_normalized>("from_normalized", vx::arg<Vector4Obj>("vector")),
    vx::method<tint>("tint", vx::arg<Col>("tint")).returns("Color"),
    vx::method<normalize>("normalize").returns("Vector4"),
    vx::method<equal>("equal", vx::arg<Col>("other")).returns("bool"),
    vx::overridable<&VexlarColorTable::fade, fade>("fade", vx::arg("alpha")),
    vx::overridable<&VexlarColorTable::to_int, to_int>("to_int"),
};

PySequenceMethods Color_as_sequence = {
    .sq_length = Color_length,
};

PyMappingMethods Color_as_mapping = {
    .mp_length = Color_length,
};

//------------------------------------------------------------------------------------------
// C method table, type objects, module
//------------------------------------------------------------------------------------------

VexlarColorTable color_table = {   // fade and to_int come from the methods
    .new_ = Color_new,
    .c_equal = Color_c_equal,
    .c_normalize = Color_c_normalize,
    .c_tint = Color_c_tint,
};

PyTypeObject ColorType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.color.color.Color",
    .tp_basicsize = sizeof(VexlarColor),
    .tp_dealloc = vx::dealloc_value<Col>,
    .tp_repr = Color_repr,
    .tp_as_sequence = &Color_as_sequence,
    .tp_as_mapping = &Color_as_mapping,
    .tp_hash = PyObject_HashNotImplemented,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    .tp_richcompare = Color_richcompare,
    .tp_iter = Color_iter,
    .tp_getset = Color_getset,
    .tp_init = vx::tp_init<Color_constructor>,
    .tp_alloc = PyType_GenericAlloc,
    .tp_new = vx::tp_new<Col>,
    .tp_free = PyObject_Free,
    .tp_vectorcall = vx::tp_vectorcall<Color_constructor>,
};

PyTypeObject ColorIteratorType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.color.color.__iter__",
    .tp_basicsize = sizeof(ColorIterator),
    .tp_dealloc = IteratorFields::dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC,   // final
    .tp_traverse = IteratorFields::traverse,
    .tp_clear = IteratorFields::clear,
    .tp_iter = PyObject_SelfIter,
    .tp_iternext = ColorIterator_next,
    .tp_methods = ColorIterator_methods,
    .tp_getset = ColorIterator_getset,
    .tp_free = PyObject_GC_Del,
};

const vx::TypeDef types[] = {
    {
        .type = &ColorType,
        .layout = vx::layout<Col>(),
        .table = &color_table,
        .methods = Color_methods,
        .pickling = kPickling,
    },
    {.type = &ColorIteratorType, .module_attribute = false},
};
const vx::TypeImport imports[] = {vx::import<Vector4Obj>()};

const vx::ModuleInfo info = {
    .name = "color",
    .types = types,
    .imports = imports,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__color__color = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_color() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__color__color); }
