// vexlar.rect.rect: Rect, an axis-aligned rectangle stored as a raylib Rectangle record
// (top-left corner and size, single precision; y grows downward).
//
// Precision rules: the receiver's far edges (x + width, y + height) are always summed in
// single precision; values coming from Python stay doubles until they are stored. The typed
// collision forms for Python objects compare with Python's own operators, so ints compare
// exactly and foreign number types take part on their own terms.
#include <immintrin.h>   // the rectangle-against-rectangle test, four comparisons at once

#include "vexlar/shared/framework.hpp"

namespace {

using vx::Ref;
using vx::Truth;
using Vector2Obj = VexlarVector2;
using Vector4Obj = VexlarVector4;

extern PyTypeObject RectType;

using vx::component_names;

//------------------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------------------

constexpr char kTakes[] = "Rect takes Vector2, Rect, Vector4, or list/tuple of length 4";
constexpr char kFourItems[] = "list/tuple for rect must have 4 elements";
constexpr char kFirst[] = "First argument must be a Vector2 or list/tuple of length 2";
constexpr char kSecond[] = "Second argument must be a Vector2 or list/tuple of length 2";
constexpr char kPointShape[] = "Point must be a Vector2, tuple, or list of length 2";
constexpr char kRectShape[] = "rect for collision must be a Rect, Vector4, tuple, or list of length 4";
constexpr char kOutOfRange[] = "Rect index out of range";
constexpr char kPickling[] =
    "vexlar.rect.rect.Rect cannot be pickled: pickling of the struct member self._raw has to be requested explicitly";

//------------------------------------------------------------------------------------------
// Plain helpers
//------------------------------------------------------------------------------------------

inline VexlarRect* as_rect(PyObject* o) noexcept { return vx::as<VexlarRect>(o); }
inline bool is_rect(PyObject* o) noexcept { return PyObject_TypeCheck(o, &RectType); }
inline bool is_sequence(PyObject* o) noexcept { return PyTuple_Check(o) || PyList_Check(o); }
inline bool is_exact_sequence(PyObject* o) noexcept { return PyTuple_CheckExact(o) || PyList_CheckExact(o); }

inline float single(double d) noexcept { return static_cast<float>(d); }
inline float right_of(const Rectangle& r) noexcept { return r.x + r.width; }
inline float bottom_of(const Rectangle& r) noexcept { return r.y + r.height; }

// A NaN anywhere makes every comparison false; tested on the bits (see vx::is_nan).
template <class... D>
inline bool any_nan(D... values) noexcept {
    return (vx::is_nan(values) || ...);
}

// A new Rect holding `r`, through the type's allocator and without __init__.
VexlarRect* make(Rectangle r) noexcept {
    VexlarRect* o = vx::alloc<VexlarRect>();
    if (o) [[likely]]
        o->_raw = r;
    return o;
}

//------------------------------------------------------------------------------------------
// Reading points and rectangles from Python objects
//------------------------------------------------------------------------------------------

// The first n of the attributes x, y, z, w of a vector, read and converted in that order. The
// exact Vector2 and Vector4 answer from their payload, which is what their properties give; a
// subclass may override the properties, so it is asked.
int read_attributes(PyObject* o, int n, double* out) noexcept {
    if (Py_IS_TYPE(o, vx::Bound<Vector2Obj>::type) && n <= 2) {
        const Vector2 p = vx::as<Vector2Obj>(o)->data;
        out[0] = p.x;
        if (n == 2) out[1] = p.y;
        return 0;
    }
    if (Py_IS_TYPE(o, vx::Bound<Vector4Obj>::type)) {
        const double d[4] = {vx::as<Vector4Obj>(o)->data.x, vx::as<Vector4Obj>(o)->data.y,
                             vx::as<Vector4Obj>(o)->data.z, vx::as<Vector4Obj>(o)->data.w};
        for (int i = 0; i < n; ++i) out[i] = d[i];
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        Ref v = Ref::steal(PyObject_GetAttr(o, component_names[i].get()));
        if (!v || vx::failed(out[i] = vx::to_double(v.get()))) return -1;
    }
    return 0;
}

// A tuple or list (subclasses too) of exactly n numbers, converted to doubles in order.
int read_items(PyObject* seq, Py_ssize_t n, double* out, const char* shape) noexcept {
    return vx::read_numbers(seq, vx::Shape{n, n, vx::refuse_with_text, shape}, out) < 0 ? -1 : 0;
}

// Two numbers from a Vector2, or from a tuple or list of length 2.
// Games pass tuples most, then exact vectors, whose x and y properties give the payload as it is.
int read_pair(PyObject* o, double* out, const char* shape) noexcept {
    if (PyTuple_CheckExact(o)) return read_items(o, 2, out, shape);
    if (PyObject_TypeCheck(o, vx::Bound<Vector2Obj>::type)) return read_attributes(o, 2, out);
    if (is_sequence(o)) return read_items(o, 2, out, shape);
    vx::raise::value_error(shape);
    return -1;
}

// Four numbers from a Rect, a Vector4 (x, y, z, w), or a tuple or list of length 4; tuples,
// what games pass most, are tested first.
int read_quad(PyObject* o, double* out, const char* wrong_length, const char* wrong_type) noexcept {
    if (PyTuple_CheckExact(o)) return read_items(o, 4, out, wrong_length);
    if (is_rect(o)) {
        const Rectangle r = as_rect(o)->_raw;
        out[0] = r.x, out[1] = r.y, out[2] = r.width, out[3] = r.height;
        return 0;
    }
    if (PyObject_TypeCheck(o, vx::Bound<Vector4Obj>::type)) return read_attributes(o, 4, out);
    if (is_sequence(o)) return read_items(o, 4, out, wrong_length);
    vx::raise::value_error(wrong_type);
    return -1;
}

//------------------------------------------------------------------------------------------
// Collision tests
//------------------------------------------------------------------------------------------

// A point on or inside the four edges is inside.
int contains(const Rectangle& r, double px, double py) noexcept {
    const double x = r.x, y = r.y, right = right_of(r), bottom = bottom_of(r);
    if (any_nan(px, py, x, y, right, bottom)) return 0;
    return px >= x && px <= right && py >= y && py <= bottom;
}

// Rectangles overlap when each starts before the other ends, on both axes; touching is not
// overlapping. The receiver's right and bottom edges are summed in single, as the record gives
// them; the other rectangle comes as its starts (x, y) and ends (right, bottom) in double, summed
// by the caller. The comparisons are made two at a time, and the NaN test on the bits, which the
// fast-math build cannot reason away.
int overlaps(const Rectangle& r, __m128d o_start, __m128d o_end) noexcept {
    const __m128 raw = _mm_loadu_ps(&r.x);   // x, y, width, height
    const __m128d start = _mm_cvtps_pd(raw), end = _mm_cvtps_pd(_mm_add_ps(raw, _mm_movehl_ps(raw, raw)));
    const __m128i magnitude = _mm_set1_epi64x(0x7fffffffffffffff), infinity = _mm_set1_epi64x(0x7ff0000000000000);
    auto nan = [&](__m128d v) noexcept {
        return _mm_cmpgt_epi64(_mm_and_si128(_mm_castpd_si128(v), magnitude), infinity);
    };
    const __m128i any_nan = _mm_or_si128(_mm_or_si128(nan(start), nan(end)), _mm_or_si128(nan(o_start), nan(o_end)));
    if (!_mm_testz_si128(any_nan, any_nan)) return 0;
    // the other's ends beyond x and y, and the receiver's ends beyond the other's x and y
    return (_mm_movemask_pd(_mm_cmpgt_pd(o_end, start)) & _mm_movemask_pd(_mm_cmpgt_pd(end, o_start))) == 3;
}

// Against a record: its edges summed in double (the general form) or in single (the
// record-to-record form).
template <bool SumsInDouble>
int overlaps(const Rectangle& r, const Rectangle& other) noexcept {
    const __m128 raw = _mm_loadu_ps(&other.x);
    const __m128 size = _mm_movehl_ps(raw, raw);
    const __m128d start = _mm_cvtps_pd(raw);
    return overlaps(r, start, SumsInDouble ? _mm_add_pd(start, _mm_cvtps_pd(size)) : _mm_cvtps_pd(_mm_add_ps(raw, size)));
}

Truth point_any(VexlarRect* self, PyObject* point) noexcept {
    double p[2];
    if (read_pair(point, p, kPointShape) < 0) return {-1};
    return {contains(self->_raw, p[0], p[1])};
}

Truth rect_any(VexlarRect* self, PyObject* other) noexcept {
    if (Py_IS_TYPE(other, &RectType)) [[likely]]
        return {overlaps<true>(self->_raw, as_rect(other)->_raw)};
    double o[4];
    if (read_quad(other, o, kRectShape, kRectShape) < 0) return {-1};
    return {overlaps(self->_raw, _mm_set_pd(o[1], o[0]), _mm_set_pd(o[1] + o[3], o[0] + o[2]))};
}

Truth rect_rect(VexlarRect* self, VexlarRect* other) noexcept {
    if (!is_rect(vx::py(other))) {   // None has no record to read
        vx::raise::arg_type("other", RectType.tp_name, vx::py(other));
        return {-1};
    }
    return {overlaps<false>(self->_raw, other->_raw)};
}

// The typed forms for Python objects read component k (0 x, 1 y, 2 z or width, 3 w or height)
// of their argument afresh each time and compare with Python's operators.
using Fetch = PyObject* (*)(PyObject* o, int k) noexcept;

PyObject* attribute(PyObject* o, int k) noexcept { return PyObject_GetAttr(o, component_names[k].get()); }

// Item k of a tuple or list, which may have shrunk while Python code ran: an item no longer
// there raises the shape error.
template <const char* Shape>
PyObject* item(PyObject* o, int k) noexcept {
    Ref r = vx::item_at(o, k);
    if (!r && !PyErr_Occurred()) vx::raise::value_error(Shape);
    return r.release();
}

// An exact tuple or list shorter than what a typed form reads; then the shape error is set.
bool too_short(PyObject* seq, Py_ssize_t needed, const char* shape) noexcept {
    if (!is_exact_sequence(seq) || vx::length_of(seq) >= needed) return false;
    vx::raise::value_error(shape);
    return true;
}

// `a op b` with Python's comparison; a C number on either side becomes a Python float.
int compare(PyObject* a, PyObject* b, int op) noexcept { return PyObject_RichCompareBool(a, b, op); }
int compare(double a, PyObject* b, int op) noexcept {
    Ref f = Ref::steal(PyFloat_FromDouble(a));
    return f ? compare(f.get(), b, op) : -1;
}
int compare(PyObject* a, double b, int op) noexcept {
    Ref f = Ref::steal(PyFloat_FromDouble(b));
    return f ? compare(a, f.get(), op) : -1;
}

// x <= px <= x + width, then y <= py <= y + height; py is not read when the x part fails.
Truth point_python(VexlarRect* self, PyObject* point, Fetch fetch) noexcept {
    for (int k = 0; k < 2; ++k) {
        const Rectangle& r = self->_raw;
        const float start = k ? r.y : r.x;
        Ref p = Ref::steal(fetch(point, k));
        if (!p) return {-1};
        int t = compare(start, p.get(), Py_LE);
        if (t <= 0) return {t};
        t = compare(p.get(), static_cast<double>(k ? bottom_of(r) : right_of(r)), Py_LE);
        if (t <= 0) return {t};
    }
    return {1};
}

// x < other.x + other.z; other.x < x + width; then the same on y with other.y and other.w.
Truth rect_python(VexlarRect* self, PyObject* other, Fetch fetch) noexcept {
    for (int k = 0; k < 2; ++k) {
        const Rectangle& r = self->_raw;
        Ref start = Ref::steal(PyFloat_FromDouble(k ? r.y : r.x));
        if (!start) return {-1};
        Ref o = Ref::steal(fetch(other, k));
        if (!o) return {-1};
        Ref size = Ref::steal(fetch(other, k + 2));
        if (!size) return {-1};
        Ref end = Ref::steal(PyNumber_Add(o.get(), size.get()));
        if (!end) return {-1};
        int t = compare(start.get(), end.get(), Py_LT);
        if (t <= 0) return {t};
        o = Ref::steal(fetch(other, k));
        if (!o) return {-1};
        t = compare(o.get(), static_cast<double>(k ? bottom_of(self->_raw) : right_of(self->_raw)), Py_LT);
        if (t <= 0) return {t};
    }
    return {1};
}

Truth point_vector2(VexlarRect* self, Vector2Obj* point) noexcept { return point_python(self, vx::py(point), attribute); }
Truth point_sequence(VexlarRect* self, PyObject* point) noexcept {
    return too_short(point, 2, kPointShape) ? Truth{-1} : point_python(self, point, item<kPointShape>);
}
Truth rect_vector4(VexlarRect* self, Vector4Obj* other) noexcept { return rect_python(self, vx::py(other), attribute); }
Truth rect_sequence(VexlarRect* self, PyObject* other) noexcept {
    return too_short(other, 4, kRectShape) ? Truth{-1} : rect_python(self, other, item<kRectShape>);
}

//------------------------------------------------------------------------------------------
// Conversions
//------------------------------------------------------------------------------------------

PyObject* width_of(VexlarRect* self) noexcept { return PyFloat_FromDouble(self->_raw.width); }
PyObject* height_of(VexlarRect* self) noexcept { return PyFloat_FromDouble(self->_raw.height); }
PyObject* tuple_of(VexlarRect* self) noexcept {
    const Rectangle r = self->_raw;
    return vx::tuple_of(static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                        static_cast<double>(r.height));
}
Vector4Obj* vector4_of(VexlarRect* self) noexcept {
    const Rectangle r = self->_raw;
    return vx::Bound<Vector4Obj>::methods()->new_(r.x, r.y, r.width, r.height);
}

VexlarRect* Rect_new(Rectangle record) noexcept {
    VexlarRect* r = make(record);
    return r ? r : vx::fail("Rect.new");
}

//------------------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------------------

// __init__ by the number of positional arguments. Everything is converted before the record
// is written, so a failed construction leaves the record as it was.
int Rect_init(VexlarRect* self, PyObject* const* args, Py_ssize_t n) noexcept {
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    switch (n) {
    case 0:
        break;
    case 1: {
        PyObject* a = args[0];
        if (PyObject_TypeCheck(a, vx::Bound<Vector2Obj>::type)) {   // a size at the origin
            if (read_attributes(a, 2, c + 2) < 0) return -1;
            break;
        }
        if (is_rect(a)) {
            self->_raw = as_rect(a)->_raw;
            return 0;
        }
        if (read_quad(a, c, kFourItems, kTakes) < 0) return -1;
        break;
    }
    case 2:
        if (read_pair(args[0], c, kFirst) < 0 || read_pair(args[1], c + 2, kSecond) < 0) return -1;
        break;
    case 4: {   // the common case, kept in registers
        double d[4];
        for (int i = 0; i < 4; ++i)
            if (vx::failed(d[i] = vx::to_double(args[i]))) return -1;
        self->_raw = {single(d[0]), single(d[1]), single(d[2]), single(d[3])};
        return 0;
    }
    default:
        PyErr_Format(PyExc_TypeError, "Rect expected 0, 1, 2, or 4 arguments, got %zd", n);
        return -1;
    }
    self->_raw = {single(c[0]), single(c[1]), single(c[2]), single(c[3])};
    return 0;
}

vx::Constructor<VexlarRect, Rect_init> Rect_constructor;

//------------------------------------------------------------------------------------------
// Items, comparison, representation
//------------------------------------------------------------------------------------------

// Items 0 to 3 are x, y, width, height.
float* field(VexlarRect* self, Py_ssize_t i) noexcept {
    switch (i) {
    case 0: return &self->_raw.x;
    case 1: return &self->_raw.y;
    case 2: return &self->_raw.width;
    case 3: return &self->_raw.height;
    default: return nullptr;
    }
}
using Items = vx::Items<VexlarRect, 4, field, kOutOfRange>;

inline bool same(float a, float b) noexcept { return !any_nan(a, b) && a == b; }

// Equal to another Rect with the same four numbers; unequal to everything else. Never
// NotImplemented for == and !=, so the answer is the same from either side.
PyObject* Rect_richcompare(PyObject* self, PyObject* other, int op) noexcept {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    bool equal = false;
    if (is_rect(other)) {
        const Rectangle a = as_rect(self)->_raw, b = as_rect(other)->_raw;
        equal = same(a.x, b.x) && same(a.y, b.y) && same(a.width, b.width) && same(a.height, b.height);
    }
    return vx::to_python(equal == (op == Py_EQ));
}

PyObject* Rect_repr(PyObject* self) noexcept {
    const Rectangle r = as_rect(self)->_raw;
    Ref x = Ref::steal(PyFloat_FromDouble(r.x)), w = Ref::steal(PyFloat_FromDouble(r.width));
    PyObject* text = x && w ? PyUnicode_FromFormat("Rect(position=%R, size=%R)", x.get(), w.get()) : nullptr;
    return text ? text : vx::fail("Rect.__repr__");
}

//------------------------------------------------------------------------------------------
// Properties
//------------------------------------------------------------------------------------------

template <float Rectangle::*F>
float get_field(VexlarRect* self) noexcept { return self->_raw.*F; }

template <float Rectangle::*F>
int set_field(VexlarRect* self, PyObject* value) noexcept {
    const double d = vx::to_double(value);
    if (vx::failed(d)) return -1;
    self->_raw.*F = single(d);
    return 0;
}

// `value - offset` by Python's own subtraction, as a double; -1.0 with an exception on failure.
// Exact floats and ints subtract as Python would, without the round trip.
double minus(PyObject* value, double offset) noexcept {
    if (PyFloat_CheckExact(value) || PyLong_CheckExact(value)) {
        const double v = vx::to_double(value);
        return vx::failed(v) ? -1.0 : v - offset;
    }
    Ref f = Ref::steal(PyFloat_FromDouble(offset));
    if (!f) return -1.0;
    Ref diff = Ref::steal(PyNumber_Subtract(value, f.get()));
    return diff ? vx::to_double(diff.get()) : -1.0;
}

// Anchors along one axis: Share 1 is the far edge (right, bottom), read as a single-precision
// sum; Share 0.5 the centre (centerx, centery), read in double. Writing moves the rectangle
// and keeps its size.
template <float Rectangle::*Pos, float Rectangle::*Size, double Share>
double get_anchor(VexlarRect* self) noexcept {
    const Rectangle& r = self->_raw;
    if constexpr (Share == 1.0) return r.*Pos + r.*Size;
    else return static_cast<double>(r.*Pos) + static_cast<double>(r.*Size) * Share;
}

template <float Rectangle::*Pos, float Rectangle::*Size, double Share>
int set_anchor(VexlarRect* self, PyObject* value) noexcept {
    const double d = minus(value, static_cast<double>(self->_raw.*Size) * Share);
    if (vx::failed(d)) return -1;
    self->_raw.*Pos = single(d);
    return 0;
}

Vector2Obj* get_center(VexlarRect* self) noexcept {
    const Rectangle r = self->_raw;
    return vx::Bound<Vector2Obj>::methods()->new_(static_cast<double>(r.x) + static_cast<double>(r.width) * 0.5,
                                                  static_cast<double>(r.y) + static_cast<double>(r.height) * 0.5);
}

// A Vector2 gives its x and y; anything else is subscripted with 0 and 1, unchecked.
int read_center(PyObject* value, double* out) noexcept {
    if (PyObject_TypeCheck(value, vx::Bound<Vector2Obj>::type)) return read_attributes(value, 2, out);
    if (PyTuple_CheckExact(value) && PyTuple_GET_SIZE(value) >= 2) {   // subscripting gives these items
        for (int i = 0; i < 2; ++i)
            if (vx::failed(out[i] = vx::to_double(PyTuple_GET_ITEM(value, i)))) return -1;
        return 0;
    }
    for (int i = 0; i < 2; ++i) {
        Ref index = Ref::steal(PyLong_FromLong(i));
        Ref item = Ref::steal(index ? PyObject_GetItem(value, index.get()) : nullptr);
        if (!item || vx::failed(out[i] = vx::to_double(item.get()))) return -1;
    }
    return 0;
}

int set_center(VexlarRect* self, PyObject* value) noexcept {
    double c[2];
    if (read_center(value, c) < 0) return -1;
    Rectangle& r = self->_raw;
    const float x = single(c[0] - static_cast<double>(r.width) * 0.5);
    const float y = single(c[1] - static_cast<double>(r.height) * 0.5);
    r.x = x;
    r.y = y;
    return 0;
}

template <float Rectangle::*F>
constexpr PyGetSetDef field_property(const char* name) {
    return vx::property<get_field<F>, set_field<F>>(name);
}
template <float Rectangle::*Pos, float Rectangle::*Size, double Share>
constexpr PyGetSetDef anchor_property(const char* name) {
    return vx::property<get_anchor<Pos, Size, Share>, set_anchor<Pos, Size, Share>>(name);
}

PyGetSetDef Rect_getset[] = {
    field_property<&Rectangle::x>("x"),
    field_property<&Rectangle::x>("left"),
    field_property<&Rectangle::y>("y"),
    field_property<&Rectangle::y>("top"),
    field_property<&Rectangle::width>("w"),
    field_property<&Rectangle::width>("width"),
    field_property<&Rectangle::height>("h"),
    field_property<&Rectangle::height>("height"),
    anchor_property<&Rectangle::x, &Rectangle::width, 1.0>("right"),
    anchor_property<&Rectangle::y, &Rectangle::height, 1.0>("bottom"),
    anchor_property<&Rectangle::x, &Rectangle::width, 0.5>("centerx"),
    anchor_property<&Rectangle::y, &Rectangle::height, 0.5>("centery"),
    vx::property<get_center, set_center>("center"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

//------------------------------------------------------------------------------------------
// Python-level methods; each overridable one also fills its slot of the C method table
//------------------------------------------------------------------------------------------

using T = VexlarRectTable;
using vx::arg;
using vx::overridable;

const vx::MethodDef Rect_methods[] = {
    overridable<&T::get_width, width_of>("get_width"),
    overridable<&T::get_height, height_of>("get_height"),
    overridable<&T::collide_point, point_any>("collide_point", arg("point")),
    overridable<&T::collide_point_vector2, point_vector2>("collide_point_vector2", arg<Vector2Obj>("point").or_none()),
    overridable<&T::collide_point_tuple, point_sequence>("collide_point_tuple", arg<PyTupleObject>("point").or_none()),
    overridable<&T::collide_point_list, point_sequence>("collide_point_list", arg<PyListObject>("point").or_none()),
    overridable<&T::collide_rect, rect_any>("collide_rect", arg("other")),
    overridable<&T::collide_rect_vector4, rect_vector4>("collide_rect_vector4", arg<Vector4Obj>("other").or_none()),
    // None is refused here too: there is no record to compare with.
    overridable<&T::collide_rect_rect, rect_rect>("collide_rect_rect", arg<VexlarRect>("other")),
    overridable<&T::collide_rect_tuple, rect_sequence>("collide_rect_tuple", arg<PyTupleObject>("other").or_none()),
    overridable<&T::collide_rect_list, rect_sequence>("collide_rect_list", arg<PyListObject>("other").or_none()),
    overridable<&T::get_vector4, vector4_of>("get_vector4"),
    overridable<&T::get_tuple, tuple_of>("get_tuple"),
};

//------------------------------------------------------------------------------------------
// C method table, type object, module
//------------------------------------------------------------------------------------------

VexlarRectTable rect_table = {.new_ = Rect_new};   // the other slots come from the methods

PyTypeObject RectType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.rect.rect.Rect",
    .tp_basicsize = sizeof(VexlarRect),
    .tp_dealloc = vx::dealloc_value<VexlarRect>,
    .tp_repr = Rect_repr,
    .tp_as_sequence = &Items::sequence,
    .tp_as_mapping = &Items::mapping,
    .tp_hash = PyObject_HashNotImplemented,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    .tp_richcompare = Rect_richcompare,
    .tp_getset = Rect_getset,
    .tp_init = vx::tp_init<Rect_constructor>,
    .tp_alloc = PyType_GenericAlloc,
    .tp_new = vx::tp_new<VexlarRect>,
    .tp_free = PyObject_Free,
    .tp_vectorcall = vx::tp_vectorcall<Rect_constructor>,
};

const vx::TypeDef types[] = {{
    .type = &RectType,
    .layout = vx::layout<VexlarRect>(),
    .table = &rect_table,
    .methods = Rect_methods,
    .pickling = kPickling,
}};
const vx::TypeImport imports[] = {vx::import<Vector2Obj>(), vx::import<Vector4Obj>()};

const vx::ModuleInfo info = {
    .name = "rect",
    .types = types,
    .imports = imports,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__rect__rect = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_rect() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__rect__rect); }
