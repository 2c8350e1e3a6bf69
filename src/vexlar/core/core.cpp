// vexlar.core.core: Window, raylib's application window as a Python object.
//
// raylib keeps one window per process: a Window holds no handle of its own, and every operation,
// on whichever Window it is called, addresses raylib's current window. The object keeps only the
// values it was given (title, limits, opacity, flags) and the size object it hands out. Its C
// method table gives native code thin access to raylib's window functions, the per-frame drawing
// brackets included. Deleting a Window never closes the window.
#include <raylib.h>   // the window functions (and the Vector2 record)

#include "vexlar/shared/framework.hpp"

namespace {

using vx::Ref;
using vx::Truth;
using Win = VexlarWindow;
using Vector2Obj = VexlarVector2;

extern PyTypeObject WindowType;

vx::Name& name_x = vx::component_names[0];
vx::Name& name_y = vx::component_names[1];
vx::Name name_xy{"xy"};

//------------------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------------------

constexpr char kPickling[] =
    "vexlar.core.core.Window cannot be pickled: there is no default __reduce__, because its allocation step is not "
    "trivial";
constexpr char kSetTitle[] = "vexlar.core.core.Window.set_title";

//------------------------------------------------------------------------------------------
// Plain helpers
//------------------------------------------------------------------------------------------

inline PyTypeObject* vector2_type() noexcept { return vx::Bound<Vector2Obj>::type; }

// A title must be exactly a str (not a subclass) or None.
inline bool is_title(PyObject* o) noexcept { return o == Py_None || PyUnicode_CheckExact(o); }

// The UTF-8 text of a title: None has no encoding (the AttributeError str.encode would give),
// a string that cannot be encoded raises the interpreter's UnicodeEncodeError.
const char* encoded(PyObject* title) noexcept {
    if (title == Py_None) {
        PyErr_Format(PyExc_AttributeError, "'NoneType' object has no attribute '%.30s'", "encode");
        return nullptr;
    }
    return PyUnicode_AsUTF8(title);
}

// `o.xy` as a Vector2 (or None): a new reference, or nullptr with an exception.
PyObject* copy_of(PyObject* o) noexcept {
    Ref xy = Ref::steal(PyObject_GetAttr(o, name_xy.get()));
    if (!xy) return nullptr;
    if (xy.get() != Py_None && !PyObject_TypeCheck(xy.get(), vector2_type())) {
        vx::raise::cannot_convert(xy.get(), vector2_type());
        return nullptr;
    }
    return xy.release();
}

// `o.<name>` through the int conversion; -1 with an exception on failure.
int int_attribute(PyObject* o, const vx::Name& name) noexcept {
    Ref v = Ref::steal(PyObject_GetAttr(o, name.get()));
    return v ? vx::to_int32(v.get()) : -1;
}

//------------------------------------------------------------------------------------------
// C method table slots
//------------------------------------------------------------------------------------------

int Window_is_ready(Win*) noexcept { return IsWindowReady(); }
int Window_is_fullscreen(Win*) noexcept { return IsWindowFullscreen(); }
int Window_is_hidden(Win*) noexcept { return IsWindowHidden(); }
int Window_is_maximized(Win*) noexcept { return IsWindowMaximized(); }
int Window_is_minimized(Win*) noexcept { return IsWindowMinimized(); }
int Window_is_focused(Win*) noexcept { return IsWindowFocused(); }
int Window_is_resized(Win*) noexcept { return IsWindowResized(); }

// A title that cannot be applied is reported, not raised: the window keeps its old title.
void Window_set_title(Win*, PyObject* title) noexcept {
    const char* text = encoded(title);
    if (text) SetWindowTitle(text);
    else vx::report_unraisable(kSetTitle);
}

void Window_set_position(Win*, int x, int y) noexcept { SetWindowPosition(x, y); }
void Window_set_monitor(Win*, int monitor) noexcept { SetWindowMonitor(monitor); }
void Window_set_minsize(Win*, int width, int height) noexcept { SetWindowMinSize(width, height); }
void Window_set_maxsize(Win*, int width, int height) noexcept { SetWindowMaxSize(width, height); }
void Window_set_size(Win*, int width, int height) noexcept { SetWindowSize(width, height); }
void Window_set_width(Win*, int width) noexcept { SetWindowSize(width, GetScreenHeight()); }
void Window_set_height(Win*, int height) noexcept { SetWindowSize(GetScreenWidth(), height); }
void Window_set_opacity(Win*, double opacity) noexcept { SetWindowOpacity(static_cast<float>(opacity)); }
void Window_set_focused(Win*) noexcept { SetWindowFocused(); }
void* Window_get_handle(Win*) noexcept { return GetWindowHandle(); }
int Window_get_width(Win*) noexcept { return GetScreenWidth(); }
int Window_get_height(Win*) noexcept { return GetScreenHeight(); }
int Window_get_render_width(Win*) noexcept { return GetRenderWidth(); }
int Window_get_render_height(Win*) noexcept { return GetRenderHeight(); }

Vector2Obj* Window_get_position(Win*) noexcept {
    Vector2Obj* v = vx::Bound<Vector2Obj>::methods()->cfrom_struct(GetWindowPosition());
    return v ? v : vx::fail("Window.get_position");
}
Vector2Obj* Window_get_DPI_scale(Win*) noexcept {
    Vector2Obj* v = vx::Bound<Vector2Obj>::methods()->cfrom_struct(GetWindowScaleDPI());
    return v ? v : vx::fail("Window.get_DPI_scale");
}

// raylib 6.0 crashes when it draws or closes without a window (it calls into a window system
// that is gone), so these calls do nothing then.
void Window_begin_drawing(Win*) noexcept {
    if (IsWindowReady()) BeginDrawing();
}
void Window_end_drawing(Win*) noexcept {
    if (IsWindowReady()) EndDrawing();
}

// Bodies of the overridable slots and their Python-level methods.
Truth is_state(Win*, int flag) noexcept { return {IsWindowState(static_cast<unsigned int>(flag)) ? 1 : 0}; }
void set_state(Win*, int flags) noexcept { SetWindowState(static_cast<unsigned int>(flags)); }
void clear_state(Win*, int flags) noexcept { ClearWindowState(static_cast<unsigned int>(flags)); }
void close(Win*) noexcept {
    if (IsWindowReady()) CloseWindow();   // a second CloseWindow() crashes raylib 6.0
}
void focus(Win*) noexcept { SetWindowFocused(); }

//------------------------------------------------------------------------------------------
// Allocation and construction: Window(width, height, title, flags=0)
//------------------------------------------------------------------------------------------

using SizeFields = vx::Fields<&Win::_size, &Win::_min_size, &Win::_max_size>;   // what the collector visits

// Any arguments are accepted and ignored, as long as keyword names are strings.
PyObject* Window_new(PyTypeObject* type, PyObject*, PyObject* kwds) noexcept {
    if (kwds && !PyArg_ValidateKeywordArguments(kwds)) return nullptr;
    Ref self = Ref::steal(vx::tp_new<Win>(type, nullptr, nullptr));
    if (!self) return nullptr;
    Win* w = vx::as<Win>(self.get());
    SizeFields::fill_none(self.get());
    w->_title = Py_GetConstant(Py_CONSTANT_EMPTY_STR);
    w->_flags = 0;
    w->_opacity = 1.0;
    Vector2Obj* size = vx::Bound<Vector2Obj>::methods()->new_(0.0, 0.0);
    if (!size || !w->_title) return nullptr;
    Py_SETREF(w->_size, size);
    return self.release();
}

// In this order: conversions, the title check, the stored flags and title, raylib's
// configuration, the encoded title, the window, then the size and its limits.
int Window_init(Win* self, PyObject* width, PyObject* height, PyObject* title, PyObject* flags) noexcept {
    const int w = vx::to_int32(width);
    if (vx::failed(w)) return -1;
    const int h = vx::to_int32(height);
    if (vx::failed(h)) return -1;
    const int f = vx::to_int32(flags);
    if (vx::failed(f)) return -1;
    if (!is_title(title)) {
        vx::raise::arg_type("title", "str", title);
        return -1;
    }
    self->_flags = f;
    vx::store_field(vx::py(self), self->_title, title);
    if (f != 0) SetConfigFlags(static_cast<unsigned int>(f));
    const char* text = encoded(title);
    if (!text) return -1;
    InitWindow(w, h, text);
    Ref size = Ref::steal(PyObject_CallFunction(vx::py(vector2_type()), "ii", w, h));
    if (!size) return -1;
    vx::store_field(vx::py(self), self->_size, size.get());
    Ref min_size = Ref::steal(copy_of(size.get()));
    if (!min_size) return -1;
    vx::store_field(vx::py(self), self->_min_size, min_size.get());
    Ref max_size = Ref::steal(copy_of(size.get()));
    if (!max_size) return -1;
    vx::store_field(vx::py(self), self->_max_size, max_size.get());
    return 0;
}

vx::Constructor<Win, Window_init> Window_constructor{vx::arg("width"), vx::arg("height"), vx::arg("title"),
                                                     vx::arg("flags") = 0};

//------------------------------------------------------------------------------------------
// Properties
//------------------------------------------------------------------------------------------

double get_opacity(Win* self) noexcept { return self->_opacity; }
int set_opacity(Win* self, PyObject* value) noexcept {
    const double d = vx::to_double(value);
    if (vx::failed(d)) return -1;
    self->_opacity = d;
    SetWindowOpacity(static_cast<float>(d));
    return 0;
}

int get_width(Win*) noexcept { return GetScreenWidth(); }
int set_width(Win* self, PyObject* value) noexcept {
    const int v = vx::to_int32(value);
    if (vx::failed(v)) return -1;
    Window_set_width(self, v);
    return 0;
}

int get_height(Win*) noexcept { return GetScreenHeight(); }
int set_height(Win* self, PyObject* value) noexcept {
    const int v = vx::to_int32(value);
    if (vx::failed(v)) return -1;
    Window_set_height(self, v);
    return 0;
}

PyObject* get_title(Win* self) noexcept { return vx::read_field(vx::py(self), self->_title); }
// The new title is stored even when raylib could not be given it (reported, not raised).
int set_title(Win* self, PyObject* value) noexcept {
    if (!is_title(value)) {
        PyErr_Format(PyExc_TypeError, "Expected %.42s, got %.200s", "str", Py_TYPE(value)->tp_name);
        return -1;
    }
    Window_set_title(self, value);
    return vx::store_field(vx::py(self), self->_title, value);
}

// The stored size object, refreshed in place from raylib: every read returns the same object.
// An exact Vector2's attributes are our own setters, so its record is written directly; any
// other object gets its `x` and `y` attributes set.
PyObject* get_size(Win* self) noexcept {
    Ref size = Ref::steal(vx::read_field(vx::py(self), self->_size));
    if (Py_IS_TYPE(size.get(), vector2_type())) {
        vx::as<Vector2Obj>(size.get())->data = {static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())};
        return size.release();
    }
    for (const auto& [name, value] : {std::pair{&name_x, GetScreenWidth()}, std::pair{&name_y, GetScreenHeight()}}) {
        Ref v = Ref::steal(PyLong_FromLong(value));
        if (!v || PyObject_SetAttr(size.get(), name->get(), v.get()) < 0) return nullptr;
    }
    return size.release();
}

// `int(value.<name>)` by the interpreter's int(), then as a 32-bit int.
int int_of_attribute(PyObject* value, const vx::Name& name) noexcept {
    Ref v = Ref::steal(PyObject_GetAttr(value, name.get()));
    Ref i = Ref::steal(v ? PyNumber_Long(v.get()) : nullptr);
    return i ? vx::to_int32(i.get()) : -1;
}

int set_size(Win* self, PyObject* value) noexcept {
    const int w = int_of_attribute(value, name_x);
    if (vx::failed(w)) return -1;
    const int h = int_of_attribute(value, name_y);
    if (vx::failed(h)) return -1;
    Window_set_size(self, w, h);
    return 0;
}

// The limits: a Vector2 (or None, which fails at its missing `xy`); the stored limit is
// replaced first, then raylib is given the converted components.
template <VexlarVector2* VexlarWindow::*Field, void (*Apply)(int, int)>
int set_limit(Win* self, PyObject* value) noexcept {
    if (value != Py_None && !PyObject_TypeCheck(value, vector2_type())) {
        vx::raise::arg_type("size", vector2_type()->tp_name, value);
        return -1;
    }
    Ref xy = Ref::steal(copy_of(value));
    if (!xy) return -1;
    vx::store_field(vx::py(self), self->*Field, xy.get());
    const int w = int_attribute(value, name_x);
    if (vx::failed(w)) return -1;
    const int h = int_attribute(value, name_y);
    if (vx::failed(h)) return -1;
    Apply(w, h);
    return 0;
}

PyObject* get_max_size(Win* self) noexcept { return vx::read_field(vx::py(self), self->_max_size); }
PyObject* get_min_size(Win* self) noexcept {   // a new copy each time
    Ref stored = Ref::steal(vx::read_field(vx::py(self), self->_min_size));
    return PyObject_GetAttr(stored.get(), name_xy.get());
}

bool get_fullscreen(Win*) noexcept { return IsWindowFullscreen(); }
int set_fullscreen(Win*, PyObject* value) noexcept {
    const int on = vx::truth_of(value);
    if (on < 0) return -1;
    if (on != (IsWindowFullscreen() ? 1 : 0)) ToggleFullscreen();
    return 0;
}

bool get_maximized(Win*) noexcept { return IsWindowMaximized(); }
int set_maximized(Win*, PyObject* value) noexcept {
    const int on = vx::truth_of(value);
    if (on < 0) return -1;
    on ? MaximizeWindow() : RestoreWindow();
    return 0;
}

bool get_minimized(Win*) noexcept { return IsWindowMinimized(); }
int set_minimized(Win*, PyObject* value) noexcept {
    const int on = vx::truth_of(value);
    if (on < 0) return -1;
    on ? MinimizeWindow() : RestoreWindow();
    return 0;
}

bool get_should_close(Win*) noexcept { return WindowShouldClose(); }

PyGetSetDef Window_getset[] = {
    vx::property<get_opacity, set_opacity>("opacity"),
    vx::property<get_width, set_width>("width"),
    vx::property<get_height, set_height>("height"),
    vx::property<get_title, set_title>("title"),
    vx::property<get_size, set_size>("size"),
    vx::property<get_max_size, set_limit<&Win::_max_size, SetWindowMaxSize>>("max_size"),
    vx::property<get_min_size, set_limit<&Win::_min_size, SetWindowMinSize>>("min_size"),
    vx::property<get_fullscreen, set_fullscreen>("fullscreen"),
    vx::property<get_maximized, set_maximized>("maximized"),
    vx::property<get_minimized, set_minimized>("minimized"),
    vx::property<get_should_close>("should_close"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

//------------------------------------------------------------------------------------------
// Python-level methods; each also fills its overridable slot of the C method table
//------------------------------------------------------------------------------------------

using T = VexlarWindowTable;

const vx::MethodDef Window_methods[] = {
    vx::overridable<&T::is_state, is_state>("is_state", vx::arg("flag")),
    vx::overridable<&T::set_state, set_state>("set_state", vx::arg("flags")),
    vx::overridable<&T::clear_state, clear_state>("clear_state", vx::arg("flags")),
    vx::overridable<&T::close, close>("close"),
    vx::overridable<&T::focus, focus>("focus"),
};

// Names the module re-exports.
const vx::NameImport reexports[] = {
    {"vexlar.enums", "WindowFlags"},
    {"contextlib", "contextmanager"},
};

//------------------------------------------------------------------------------------------
// C method table, type object, module
//------------------------------------------------------------------------------------------

VexlarWindowTable window_table = {   // the last five slots come from the methods
    .is_ready = Window_is_ready,
    .is_fullscreen = Window_is_fullscreen,
    .is_hidden = Window_is_hidden,
    .is_maximized = Window_is_maximized,
    .is_minimized = Window_is_minimized,
    .is_focused = Window_is_focused,
    .is_resized = Window_is_resized,
    .set_title = Window_set_title,
    .set_position = Window_set_position,
    .set_monitor = Window_set_monitor,
    .set_minsize = Window_set_minsize,
    .set_maxsize = Window_set_maxsize,
    .set_size = Window_set_size,
    .set_width = Window_set_width,
    .set_height = Window_set_height,
    .set_opacity = Window_set_opacity,
    .set_focused = Window_set_focused,
    .get_handle = Window_get_handle,
    .get_width = Window_get_width,
    .get_height = Window_get_height,
    .get_render_width = Window_get_render_width,
    .get_render_height = Window_get_render_height,
    .get_position = Window_get_position,
    .get_DPI_scale = Window_get_DPI_scale,
    .begin_drawing = Window_begin_drawing,
    .end_drawing = Window_end_drawing,
};

PyTypeObject WindowType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.core.core.Window",
    .tp_basicsize = sizeof(VexlarWindow),
    .tp_dealloc = SizeFields::dealloc<&Win::_title>,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
    .tp_traverse = SizeFields::traverse,
    .tp_clear = SizeFields::clear_to_none,
    .tp_getset = Window_getset,
    .tp_init = vx::tp_init<Window_constructor>,
    .tp_alloc = PyType_GenericAlloc,
    .tp_new = Window_new,
    .tp_free = PyObject_GC_Del,
    .tp_vectorcall = vx::tp_vectorcall<Window_constructor>,
};

const vx::TypeDef types[] = {{
    .type = &WindowType,
    .layout = vx::layout<Win>(),
    .table = &window_table,
    .methods = Window_methods,
    .pickling = kPickling,
}};
const vx::TypeImport imports[] = {vx::import<Vector2Obj>()};

const vx::ModuleInfo info = {
    .name = "core",
    .types = types,
    .imports = imports,
    .names = reexports,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__core__core = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_core() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__core__core); }
