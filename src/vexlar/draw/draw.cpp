// vexlar.draw.draw: drawing into raylib's window with whatever a game has at hand. A rectangle
// is a Rect or any four numbers, a colour a Color, a palette entry or three or four channels, a
// point a Vector2 or any two numbers: every such argument goes through the parsers of
// vexlar.parser.parser, fetched from their capsules as any native module outside the package
// fetches them (ModuleInfo::parsers), so this module is their first consumer.
//
// raylib 6.0 crashes when it draws without a window (its render batch and GL functions are not
// there yet, or gone), so every drawing function first asks Window's C method table whether the
// window is ready and refuses with a RuntimeError otherwise. `frame(window)` brackets a frame
// with the table's begin_drawing and end_drawing.
#include <raylib.h>   // the drawing functions and the records
#include <rlgl.h>     // rlDrawRenderBatchActive: a screenshot shows what the frame has drawn so far

#include <fcntl.h>    // open: the new file made beside the target
#include <unistd.h>   // write, close, unlink, getpid

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "vexlar/shared/framework.hpp"

namespace {

using vx::Ref;
using Win = VexlarWindow;

extern PyTypeObject FrameType;

//------------------------------------------------------------------------------------------
// Messages
//------------------------------------------------------------------------------------------

constexpr char kNotPng[] = "must end in .png (screenshots are PNG files), not %R";
constexpr char kNotEncoded[] = "screenshot() could not encode the frame as PNG";

//------------------------------------------------------------------------------------------
// The window, through Window's C method table
//------------------------------------------------------------------------------------------

inline const VexlarWindowTable* window_table() noexcept { return vx::Bound<Win>::methods(); }

// A Window that never opened a window: the receiver of the table's questions that concern no
// Window object in particular. raylib keeps one window, and every Window addresses it.
Win* any_window = nullptr;

// The guard of every drawing function: 0 with a window open, else the RuntimeError.
int open_window(const char* func) noexcept {
    if (window_table()->is_ready(any_window)) [[likely]]
        return 0;
    if (!PyErr_Occurred()) vx::raise::needs_window(func);   // a failing slot leaves its own
    return -1;
}

//------------------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------------------

void clear(Color color) noexcept { ClearBackground(color); }
void rectangle(Rectangle rect, Color color) noexcept { DrawRectangleRec(rect, color); }
void rectangle_lines(Rectangle rect, Color color, float thickness) noexcept {
    DrawRectangleLinesEx(rect, thickness, color);
}
void circle(Vector2 center, float radius, Color color) noexcept { DrawCircleV(center, radius, color); }
void line(Vector2 start, Vector2 end, Color color, float thickness) noexcept { DrawLineEx(start, end, thickness, color); }

// raylib's default font places text on whole pixels.
void text(const char* text, Vector2 position, int size, Color color) noexcept {
    DrawText(text, vx::saturated_int(position.x), vx::saturated_int(position.y), size, color);
}
void fps(Vector2 position) noexcept { DrawFPS(vx::saturated_int(position.x), vx::saturated_int(position.y)); }

//------------------------------------------------------------------------------------------
// Timing
//------------------------------------------------------------------------------------------

void set_target_fps(int fps) noexcept { SetTargetFPS(fps); }
float frame_time() noexcept { return GetFrameTime(); }

//------------------------------------------------------------------------------------------
// screenshot(path)
//------------------------------------------------------------------------------------------

// `size` bytes written to a new file beside `name`, which then takes its place; 0, or the errno
// of the failure. Whatever was at the path stays as it was until the new file is whole: a failure
// leaves an existing file with its contents and a link in its place, and no half-written PNG
// behind. The new file is made as fopen would make it (0666 less the umask).
int write_replacing(const char* name, const unsigned char* data, std::size_t size) noexcept {
    static std::atomic<unsigned> serial{0};
    char temp[PATH_MAX];
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        const int n = std::snprintf(temp, sizeof temp, "%s.%ld-%u.tmp", name, static_cast<long>(getpid()),
                                    serial.fetch_add(1, std::memory_order_relaxed));
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof temp) return ENAMETOOLONG;
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) return errno;
    }
    int error = 0;
    for (std::size_t done = 0; done < size && !error;) {
        const ssize_t k = write(fd, data + done, size - done);
        if (k >= 0) done += static_cast<std::size_t>(k);
        else if (errno != EINTR) error = errno;
    }
    if (close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temp, name) != 0) error = errno;
    if (error) unlink(temp);
    return error;
}

// raylib's TakeScreenshot writes below the folder the program started in and reports a failure
// only in its log, so the frame is read here and the file written by this module: any relative
// or absolute path works, and a file that cannot be written is an OSError naming it. The pixels
// the frame has drawn so far are flushed first, so a screenshot inside frame() shows them.
PyObject* screenshot(const vx::FsPath& path) noexcept {
    const char* name = path.c_str();
    const std::size_t length = std::strlen(name);
    if (length < 4 || strcasecmp(name + length - 4, ".png") != 0) {
        PyErr_Format(PyExc_ValueError, kNotPng, path.name.get());
        vx::raise::in_argument("screenshot", "path");
        return nullptr;
    }
    rlDrawRenderBatchActive();
    Image image = LoadImageFromScreen();
    if (!image.data) return PyErr_NoMemory();
    unsigned char* png = nullptr;
    int size = 0, error = 0;
    Py_BEGIN_ALLOW_THREADS
    png = ExportImageToMemory(image, ".png", &size);
    if (png) error = write_replacing(name, png, static_cast<std::size_t>(size));
    Py_END_ALLOW_THREADS
    UnloadImage(image);
    if (!png) {
        PyErr_SetString(PyExc_RuntimeError, kNotEncoded);
        return nullptr;
    }
    MemFree(png);
    if (error) {
        errno = error;
        return PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.name.get());
    }
    Py_RETURN_NONE;
}

//------------------------------------------------------------------------------------------
// frame(window): a context manager around one frame
//------------------------------------------------------------------------------------------

struct Frame {
    PyObject_HEAD
    Win* window;   // set when the frame is made; emptied only by the collector's clear
};
using FrameFields = vx::Fields<&Frame::window>;

Frame* frame(Win* window) noexcept {
    Frame* f = PyObject_GC_New(Frame, &FrameType);
    if (!f) return nullptr;
    f->window = vx::as<Win>(Py_NewRef(vx::py(window)));
    PyObject_GC_Track(f);
    return f;
}

// Entering begins the frame and gives the window; without an open window nothing begins.
PyObject* Frame_enter(Frame* self) noexcept {
    Win* window = self->window;
    if (!window || !window_table()->is_ready(window)) {
        if (!PyErr_Occurred()) vx::raise::needs_window("frame");
        return nullptr;
    }
    window_table()->begin_drawing(window);
    return Py_NewRef(vx::py(window));
}

// Leaving ends the frame however the block ends, an exception included: raylib shows the frame
// and polls input there, and the next frame begins on a flushed batch. Exceptions pass on.
PyObject* Frame_exit(Frame* self, PyObject*, PyObject*, PyObject*) noexcept {
    if (self->window) window_table()->end_drawing(self->window);
    return Py_NewRef(Py_False);
}

const vx::MethodDef Frame_methods[] = {
    vx::method<Frame_enter>("__enter__"),
    vx::method<Frame_exit>("__exit__", vx::arg("exc_type"), vx::arg("exc_value"), vx::arg("traceback")),
};

PyTypeObject FrameType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.draw.draw.Frame",
    .tp_basicsize = sizeof(Frame),
    .tp_dealloc = FrameFields::dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC,
    .tp_traverse = FrameFields::traverse,
    .tp_clear = FrameFields::clear,
    .tp_free = PyObject_GC_Del,
};

//------------------------------------------------------------------------------------------
// Module
//------------------------------------------------------------------------------------------

const vx::MethodDef functions[] = {
    vx::function<clear>("clear", vx::arg("color")).guarded_by(open_window),
    vx::function<rectangle>("rectangle", vx::arg("rect"), vx::arg("color")).guarded_by(open_window),
    vx::function<rectangle_lines>("rectangle_lines", vx::arg("rect"), vx::arg("color"), vx::arg("thickness") = 1.0)
        .guarded_by(open_window),
    vx::function<circle>("circle", vx::arg("center"), vx::arg("radius"), vx::arg("color")).guarded_by(open_window),
    vx::function<line>("line", vx::arg("start"), vx::arg("end"), vx::arg("color"), vx::arg("thickness") = 1.0)
        .guarded_by(open_window),
    vx::function<text>("text", vx::arg("text"), vx::arg("position"), vx::arg("size"), vx::arg("color"))
        .guarded_by(open_window),
    vx::function<fps>("fps", vx::arg("position")).guarded_by(open_window),
    vx::function<frame>("frame", vx::arg("window")),
    vx::function<set_target_fps>("set_target_fps", vx::arg("fps")),
    vx::function<frame_time>("frame_time"),
    vx::function<screenshot>("screenshot", vx::arg("path")).guarded_by(open_window),
};

const vx::TypeDef types[] = {{.type = &FrameType, .methods = Frame_methods}};
const vx::TypeImport imports[] = {vx::import<Win>()};

int make_receiver(vx::Module&) noexcept {
    if (any_window) return 0;   // made by an initialisation that failed later
    PyTypeObject* type = vx::Bound<Win>::type;
    any_window = vx::as<Win>(type->tp_new(type, vx::the_empty_tuple(), nullptr));   // kept for the process
    return any_window ? 0 : -1;
}

const vx::ModuleInfo info = {
    .name = "draw",
    .types = types,
    .imports = imports,
    .parsers = true,
    .functions = functions,
    .statements = make_receiver,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__draw__draw = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_draw() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__draw__draw); }
