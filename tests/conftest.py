"""Shared test set-up: the package's modules, loaded once with their expected warning, a native
caller for the slots of the published C tables, and a private X display for the tests that open
real windows."""
import contextlib
import ctypes
import importlib
import os
import select
import shutil
import socket
import subprocess
import time
import warnings

import pytest

# Every extension module of the package that the tests use, in an order that satisfies their
# imports of each other.
MODULES = ["vexlar.vector2.vector2", "vexlar.vector4.vector4", "vexlar.vector3.vector3", "vexlar.rect.rect",
           "vexlar.color.color", "vexlar.colors.colors", "vexlar.core.core",
           "vexlar.parser.parser", "vexlar.draw.draw", "vexlar.input.input"]

GIL_WARNING = "global interpreter lock"


def _load_modules():
    """Import the modules once. Loading them into the free-threaded interpreter re-enables the
    global lock with a RuntimeWarning; that one is expected, any other warning is a fault."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        for name in MODULES:
            importlib.import_module(name)
    unexpected = [w for w in caught if not (issubclass(w.category, RuntimeWarning) and GIL_WARNING in str(w.message))]
    if unexpected:
        raise AssertionError(f"unexpected warnings while importing the package: {[str(w.message) for w in unexpected]}")


_load_modules()


NATIVE_CALLER = r"""
typedef struct _object PyObject;
PyObject *PyErr_GetRaisedException(void);
PyObject *Py_GetConstant(unsigned int constant_id);

/* The exception a slot left pending, taken over (None when there is none). */
static PyObject *take_pending(void)
{
    PyObject *pending = PyErr_GetRaisedException();
    return pending ? pending : Py_GetConstant(0);
}

/* Each calls an int slot as a native caller does: keeps what it returned, then takes over the
   exception it left pending. */
PyObject *call_receiver_slot(int (*slot)(PyObject *, int), PyObject *self, int skip_dispatch, int *result)
{
    *result = slot(self, skip_dispatch);
    return take_pending();
}

PyObject *call_argument_slot(int (*slot)(PyObject *, PyObject *, int), PyObject *self, PyObject *arg,
                             int skip_dispatch, int *result)
{
    *result = slot(self, arg, skip_dispatch);
    return take_pending();
}

PyObject *call_flag_slot(int (*slot)(PyObject *, int, int), PyObject *self, int flag, int skip_dispatch, int *result)
{
    *result = slot(self, flag, skip_dispatch);
    return take_pending();
}
"""


@pytest.fixture(scope="session")
def native_call(tmp_path_factory):
    """call(slot, receiver, [argument,] skip_dispatch) -> (int result, pending exception or None).

    Calls a slot that answers a C int (a field of a ctypes method-table structure) as native code
    does. Through ctypes a failing slot's pending exception is raised and its result lost; native
    code sees both, and the result must then be 0. An argument given as a ctypes.c_int goes as a
    C int, any other as an object."""
    compiler = shutil.which("cc")
    if compiler is None:
        pytest.skip("no C compiler to build the native caller")
    folder = tmp_path_factory.mktemp("native")
    source, library = folder / "caller.c", folder / "caller.so"
    source.write_text(NATIVE_CALLER)
    subprocess.run([compiler, "-shared", "-fPIC", "-O0", "-o", str(library), str(source)], check=True)
    lib = ctypes.CDLL(str(library))
    O, I = ctypes.py_object, ctypes.c_int
    # by the kinds of the arguments passed before skip_dispatch
    callers = {
        (O,): ctypes.PYFUNCTYPE(O, ctypes.c_void_p, O, I, ctypes.POINTER(I))(("call_receiver_slot", lib)),
        (O, O): ctypes.PYFUNCTYPE(O, ctypes.c_void_p, O, O, I, ctypes.POINTER(I))(("call_argument_slot", lib)),
        (O, I): ctypes.PYFUNCTYPE(O, ctypes.c_void_p, O, I, I, ctypes.POINTER(I))(("call_flag_slot", lib)),
    }

    def call(slot, *args_and_skip):
        *args, skip = args_and_skip
        kinds = tuple(I if isinstance(a, I) else O for a in args)
        result = I(-12345)
        pending = callers[kinds](ctypes.cast(slot, ctypes.c_void_p), *args, skip, ctypes.byref(result))
        return result.value, pending

    return call


def _wait_for_display(number, timeout):
    path = f"/tmp/.X11-unix/X{number}"
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with contextlib.suppress(OSError), socket.socket(socket.AF_UNIX) as s:
            s.connect(path)
            return
        time.sleep(0.05)
    raise RuntimeError(f"Xvfb display :{number} did not accept connections within {timeout} s")


@pytest.fixture(scope="session")
def display():
    """An X display for window tests: the caller's DISPLAY if set, else a private Xvfb that
    lives for the whole test session."""
    if os.environ.get("DISPLAY"):
        yield os.environ["DISPLAY"]
        return
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        pytest.fail("Xvfb is not installed (scripts/bootstrap installs it)")
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(
        [xvfb, "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    try:
        ready, _, _ = select.select([read_end], [], [], 20)
        number = os.read(read_end, 32).decode().strip() if ready else ""
        if not number:
            raise RuntimeError("Xvfb did not report its display number")
        _wait_for_display(number, 20)
        os.environ["DISPLAY"] = f":{number}"
        yield os.environ["DISPLAY"]
    finally:
        os.close(read_end)
        os.environ.pop("DISPLAY", None)
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


# ------------------------------------------------------------------ the parsers' native caller

# The caller a native consumer writes: the record kept, then the interpreter asked whether an
# exception is pending. The exception stays pending, so the ctypes call (with the lock held)
# raises it afterwards, and the record written through `out` can still be read.
PARSER_CALLER = r"""
typedef struct _object PyObject;
PyObject *PyErr_Occurred(void);

typedef struct { float x, y; } Vector2;
typedef struct { unsigned char r, g, b, a; } Color;
typedef struct { float x, y, width, height; } Rectangle;

#define CALLERS(Record, kind)                                                              \
    int call_##kind(Record (*parse)(PyObject *), PyObject *o, Record *out)                 \
    {                                                                                      \
        *out = parse(o);                                                                   \
        return PyErr_Occurred() != 0;                                                      \
    }                                                                                      \
    /* n calls in a row; stops at the first failure, leaving it pending */                 \
    long loop_##kind(Record (*parse)(PyObject *), PyObject *o, long n)                     \
    {                                                                                      \
        volatile Record sink;                                                              \
        for (long i = 0; i < n; ++i) {                                                     \
            sink = parse(o);                                                               \
            if (PyErr_Occurred()) return i;                                                \
        }                                                                                  \
        (void)sink;                                                                        \
        return n;                                                                          \
    }

CALLERS(Vector2, vector2)
CALLERS(Color, color)
CALLERS(Rectangle, rect)
"""


@pytest.fixture(scope="session")
def parser_caller(tmp_path_factory):
    """The native caller of the three parsers (call_<kind>, loop_<kind>), built once."""
    compiler = shutil.which("cc")
    if compiler is None:
        pytest.skip("no C compiler to build the native caller")
    folder = tmp_path_factory.mktemp("parser_caller")
    source, library = folder / "caller.c", folder / "caller.so"
    source.write_text(PARSER_CALLER)
    proc = subprocess.run([compiler, "-shared", "-fPIC", "-O1", "-Wall", "-Wextra", "-Werror", "-o", str(library),
                           str(source)], capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    return ctypes.CDLL(str(library))


# ---------------------------------------------------------------- the recording stand-in for raylib


@pytest.fixture(scope="session")
def recorder(tmp_path_factory):
    """The recording stand-in for raylib's functions (raylib_recorder.c), built once."""
    from recording import build_recorder
    return build_recorder(tmp_path_factory.mktemp("recorder"))
