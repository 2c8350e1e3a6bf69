// vexlar.parser.parser: three C functions that turn anything that looks like a 2-D vector, a
// colour or a rectangle into the raylib record a raylib call takes, published for native code in
// `__pyx_capi__` under their signature texts. The module has no types and no Python-level
// functions.
//
// Each function takes the package's own exact type by copying its payload, then an exact tuple,
// an exact list, any other sequence through its materialised form, and refuses everything else.
// A failure returns the zero record with the exception pending and the function's entry; the
// caller tests PyErr_Occurred() after every call.
#include "vexlar/shared/framework.hpp"

namespace {

using vx::Ref;

//------------------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------------------

// The three forms of each function's length error, and the start of its type error.
struct Messages {
    const char* tuple;
    const char* list;
    const char* sequence;
    const char* expected;   // followed by the type name
    const char* end;        // after the type name
};

constexpr Messages kVector2 = {
    "tuple for vector2-like argument must have only 2 elements.",
    "list for vector2-like argument must have only 2 elements.",
    "sequence for vector2-like argument must have only 2 elements.",
    "vector2-like argument must be Vector2, or any sequence, got ",
    ".",
};
constexpr Messages kColor = {
    "tuple for color-like argument must have only 3-4 elements.",
    "list for color-like argument must have only 3-4 elements.",
    "sequence for color-like argument must have only 3-4 elements.",
    "color-like argument must be Color, or any sequence, got ",
    ".",
};
constexpr Messages kRect = {
    "tuple for rect-like argument must have only 4 elements.",
    "list for rect-like argument must have only 4 elements.",
    "sequence for rect-like argument must have only 4 elements.",
    "rect_like argument must be Rect, tuple, or list, got ",
    "",
};

//------------------------------------------------------------------------------------------
// Reading the numbers of a tuple, a list or another sequence
//------------------------------------------------------------------------------------------

// The numbers of `obj`, `least` to `most` of them (exactly `Fixed` when given), converted to T,
// into `out`: an exact tuple or list in place (each list item held while it converts, the
// list's length checked before each read), any other sequence through its materialised form,
// released before returning. The count read; 0 when `obj` is not a sequence (nothing raised);
// -1 with an exception.
template <class T, Py_ssize_t Fixed = 0>
[[gnu::always_inline]] inline Py_ssize_t read(PyObject* obj, Py_ssize_t least, Py_ssize_t most, const Messages& text,
                                              T* out) noexcept {
    if (PyTuple_CheckExact(obj)) return vx::read_numbers<T, Fixed>(obj, {least, most, vx::refuse_with_text, text.tuple}, out);
    if (PyList_CheckExact(obj)) return vx::read_numbers<T, Fixed>(obj, {least, most, vx::refuse_with_text, text.list}, out);
    if (!PySequence_Check(obj)) return 0;
    Ref items = Ref::steal(PySequence_Fast(obj, "expected sequence"));
    if (!items) return -1;
    return vx::read_numbers<T, Fixed>(items.get(), {least, most, vx::refuse_with_text, text.sequence, true}, out);
}

// The TypeError for an object of no accepted kind: the type's `__name__` (a str as it is,
// anything else formatted), between the message's start and end.
void refuse_type(PyObject* obj, const Messages& text) noexcept {
    Ref name = Ref::steal(PyObject_GetAttrString(vx::py(Py_TYPE(obj)), "__name__"));
    if (name && !PyUnicode_CheckExact(name.get())) name = Ref::steal(PyObject_Format(name.get(), nullptr));
    if (!name) return;
    Ref message = Ref::steal(PyUnicode_FromFormat("%s%U%s", text.expected, name.get(), text.end));
    Ref error = Ref::steal(message ? PyObject_CallOneArg(PyExc_TypeError, message.get()) : nullptr);
    if (error) PyErr_SetObject(PyExc_TypeError, error.get());
}

//------------------------------------------------------------------------------------------
// The parsers
//------------------------------------------------------------------------------------------

// Each parser takes its own type in a few instructions and leaves the rest to a function of its
// own, so that the common case sets up no stack frame.
[[gnu::noinline]] Vector2 vector2_from(PyObject* dest) noexcept {
    double v[2];
    const Py_ssize_t n = read<double, 2>(dest, 2, 2, kVector2, v);
    if (n > 0) [[likely]]
        return {static_cast<float>(v[0]), static_cast<float>(v[1])};
    if (n == 0) refuse_type(dest, kVector2);
    return vx::fail<Vector2>("parse_vector2_like");
}

Vector2 parse_vector2_like(PyObject* dest) noexcept {
    if (Py_IS_TYPE(dest, vx::Bound<VexlarVector2>::type)) [[likely]]
        return vx::as<VexlarVector2>(dest)->data;
    return vector2_from(dest);
}

// Every channel is converted before any is clamped.
using vx::clamp_channel;

[[gnu::noinline]] Color color_from(PyObject* color) noexcept {
    int c[4] = {0, 0, 0, 255};
    const Py_ssize_t n = read(color, 3, 4, kColor, c);
    if (n > 0) [[likely]]
        return {clamp_channel(c[0]), clamp_channel(c[1]), clamp_channel(c[2]), clamp_channel(c[3])};
    if (n == 0) refuse_type(color, kColor);
    return vx::fail<Color>("parse_color_like");
}

Color parse_color_like(PyObject* color) noexcept {
    if (Py_IS_TYPE(color, vx::Bound<VexlarColor>::type)) [[likely]]
        return vx::as<VexlarColor>(color)->_raw;
    return color_from(color);
}

[[gnu::noinline]] Rectangle rect_from(PyObject* rect) noexcept {
    double r[4];
    const Py_ssize_t n = read<double, 4>(rect, 4, 4, kRect, r);
    if (n > 0) [[likely]]
        return {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]), static_cast<float>(r[3])};
    if (n == 0) refuse_type(rect, kRect);
    return vx::fail<Rectangle>("parse_rect_like");
}

Rectangle parse_rect_like(PyObject* rect) noexcept {
    if (Py_IS_TYPE(rect, vx::Bound<VexlarRect>::type)) [[likely]]
        return vx::as<VexlarRect>(rect)->_raw;
    return rect_from(rect);
}

// The signatures checked against the header every native caller compiles with.
static_assert(std::is_convertible_v<decltype(&parse_vector2_like), VexlarParseVector2Like>);
static_assert(std::is_convertible_v<decltype(&parse_color_like), VexlarParseColorLike>);
static_assert(std::is_convertible_v<decltype(&parse_rect_like), VexlarParseRectLike>);

//------------------------------------------------------------------------------------------
// Module
//------------------------------------------------------------------------------------------

const vx::CapiExport capi[] = {
    {"parse_vector2_like", reinterpret_cast<void*>(parse_vector2_like), VEXLAR_PARSE_VECTOR2_LIKE_SIGNATURE},
    {"parse_color_like", reinterpret_cast<void*>(parse_color_like), VEXLAR_PARSE_COLOR_LIKE_SIGNATURE},
    {"parse_rect_like", reinterpret_cast<void*>(parse_rect_like), VEXLAR_PARSE_RECT_LIKE_SIGNATURE},
};
const vx::TypeImport imports[] = {vx::import<VexlarVector2>(), vx::import<VexlarVector4>(), vx::import<VexlarColor>(),
                                  vx::import<VexlarRect>()};

const vx::ModuleInfo info = {
    .name = "parser",
    .types = {},
    .imports = imports,
    .capi = capi,
    .check_type_size = true,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__parser__parser = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_parser() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__parser__parser); }
