"""Window's calls into raylib as raylib itself would receive them: which window functions each
construction, property, method and C slot calls, in what order and with which arguments, and
that a failing operation calls nothing it must not.

raylib's window functions are replaced by a recording stand-in (raylib_recorder.c), preloaded
into a child interpreter, so nothing here needs a display: a call that slipped through to the
shipped raylib would find none and show as a missing record or a failing child."""

import subprocess
import textwrap

import pytest

from header import TABLES
from recording import CHILD_HELPERS, SHIPPED_RAYLIB, module_library, run_recorded, runner
from support import argtype, count, f32, unexpected

VECTOR2 = "vexlar.vector2.vector2.Vector2"
CONTEXT = "vexlar.core.core.Window.set_title"

try:
    "\ud800".encode()
except UnicodeEncodeError as exc:
    SURROGATE = f"UnicodeEncodeError: {exc}"

# What every child runs first: the module, the helpers every recorded child has, and stand-in
# arguments.
PRELUDE = CHILD_HELPERS + textwrap.dedent("""
    from vexlar.core.core import Window, WindowFlags
    from vexlar.vector2.vector2 import Vector2

    class Obj:
        def __init__(self, x, y):
            self.x, self.y = x, y

    class StrSub(str):
        pass

    class NoTruth:
        def __bool__(self):
            raise ZeroDivisionError("no truth value")

    class XRaises(Vector2):
        @property
        def x(self):
            raise ZeroDivisionError("no x")

    class XText(Vector2):
        @property
        def x(self):
            return "320"

    class XYTuple(Vector2):
        @property
        def xy(self):
            return (320, 200)
""")


@pytest.fixture
def calls(recorder, tmp_path):
    """calls(code, **reported) -> Run: runs code in a fresh interpreter with the stand-in in place
    of raylib's window functions. Keywords set what the stand-in reports (fullscreen=True,
    screen_height=333, ...); the child can change them later with raylib_reports(...). The child
    must succeed and, unless quiet=False, write nothing to standard error."""
    return runner(recorder, tmp_path, PRELUDE)


def opened(code):
    """A child that opens an 800 by 450 window titled demo, then runs code."""
    return 'w = Window(800, 450, "demo")\n' + textwrap.dedent(code)


# ------------------------------------------------------------------------------- the stand-in


def dynamic_symbols(path, which):
    out = subprocess.run(["nm", "-D", which, str(path)], capture_output=True, text=True, check=True).stdout
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()}


# The modules whose raylib calls are recorded: this file's and those of drawing and input.
RECORDED_MODULES = ["core", "draw", "input"]


def test_the_stand_in_replaces_every_raylib_function_the_module_calls(recorder):
    """Were one missing, its calls would go to the shipped raylib unrecorded; and the stand-in
    defines nothing that none of the modules calls."""
    shipped = dynamic_symbols(SHIPPED_RAYLIB, "--defined-only")
    defined = dynamic_symbols(recorder, "--defined-only")
    from_raylib = {name: dynamic_symbols(module_library(name), "--undefined-only") & shipped
                   for name in RECORDED_MODULES}
    for name, used in from_raylib.items():
        assert used <= defined, f"{name} calls raylib functions the stand-in lacks: {sorted(used - defined)}"
    assert set().union(*from_raylib.values()) == defined
    assert "InitWindow" in from_raylib["core"] and "DrawRectangleRec" in from_raylib["draw"]


def test_importing_the_module_calls_nothing_in_raylib(calls):
    run = calls("print(Window.__name__)")
    assert run.out == ["Window"]
    assert run.calls == []


# ------------------------------------------------------------------------------- construction


@pytest.mark.parametrize("arguments, expected", [
    ("800, 450, 'demo'", ["InitWindow 800 450 demo"]),
    ("800, 450, 'demo', 4", ["SetConfigFlags 4", "InitWindow 800 450 demo"]),
    ("800, 450, 'demo', 0", ["InitWindow 800 450 demo"]),
    ("flags=4, title='demo', height=450, width=800", ["SetConfigFlags 4", "InitWindow 800 450 demo"]),
    ("800.9, 450.99, 'demo', 4.5", ["SetConfigFlags 4", "InitWindow 800 450 demo"]),
    ("-0.9, True, 'demo'", ["InitWindow 0 1 demo"]),
    ("800, 450, 'demo', WindowFlags.WINDOW_RESIZABLE | WindowFlags.VSYNC_HINT",
     ["SetConfigFlags 68", "InitWindow 800 450 demo"]),
    # a negative flag value reaches raylib as its 32-bit pattern
    ("800, 450, 'demo', -1", ["SetConfigFlags 4294967295", "InitWindow 800 450 demo"]),
    ("800, 450, 'demo', -2**31", ["SetConfigFlags 2147483648", "InitWindow 800 450 demo"]),
    ("800, 450, 'dé mo 🎮'", ["InitWindow 800 450 dé mo 🎮"]),
    ("800, 450, ''", ["InitWindow 800 450 "]),
])
def test_construction_sets_flags_only_when_given_then_opens_the_window(calls, arguments, expected):
    run = calls(f"Window({arguments})")
    assert run.calls == expected


def test_a_new_window_keeps_what_it_was_opened_with_without_asking_raylib(calls):
    run = calls("""
        w = Window(800.9, 450, "dé mo", 4)
        step("read")
        print(repr(w.title), repr(w.opacity))
        for limit in (w.min_size, w.max_size):
            print(type(limit).__name__, limit.x, limit.y)
    """)
    assert run.steps["read"] == []
    assert run.out == ["'dé mo' 1.0", "Vector2 800.0 450.0", "Vector2 800.0 450.0"]


@pytest.mark.parametrize("arguments, error, expected", [
    ("'800', 450, 'demo', 4", "TypeError: an integer is required", []),
    ("800, 450, 'demo', '4'", "TypeError: an integer is required", []),
    ("2**31, 450, 'demo', 4", "OverflowError: value too large to convert to int", []),
    ("800, 450, b'demo'", "TypeError: " + argtype("title", "bytes", "str"), []),
    # the title is checked before the flags are applied
    ("800, 450, b'demo', 4", "TypeError: " + argtype("title", "bytes", "str"), []),
    ("800, 450, StrSub('demo'), 4", "TypeError: " + argtype("title", "StrSub", "str"), []),
    ("800, 450, None", "AttributeError: 'NoneType' object has no attribute 'encode'", []),
    # the flags are applied before the title is encoded
    ("800, 450, None, 4", "AttributeError: 'NoneType' object has no attribute 'encode'", ["SetConfigFlags 4"]),
    ("800, 450, '\\ud800'", SURROGATE, []),
    ("800, 450, 'demo\\ud800', 4", SURROGATE.replace("position 0", "position 4"), ["SetConfigFlags 4"]),
    ("800, 450", "TypeError: " + count(3, "at least", 2), []),
    ("800, 450, 'demo', 4, 5", "TypeError: " + count(4, "at most", 5), []),
    ("800, 450, 'demo', flag=4", "TypeError: " + unexpected("flag"), []),
])
def test_a_failed_construction_opens_no_window(calls, arguments, error, expected):
    run = calls(f"""
        with reporting():
            Window({arguments})
    """)
    assert run.out == [error]
    assert run.calls == expected


def test_init_again_reopens_and_a_failed_init_again_keeps_the_title_it_stored(calls):
    run = calls(opened("""
        step("again")
        w.__init__(640, 480, "again")
        print(w.title, w.min_size.x, w.max_size.y)
        step("failed")
        with reporting():
            w.__init__(320, 200, None, 4)
        print(w.title, w.min_size.x, w.max_size.y)
    """))
    assert run.steps["again"] == ["InitWindow 640 480 again"]
    assert run.steps["failed"] == ["SetConfigFlags 4"]
    assert run.out == ["again 640.0 480.0", "AttributeError: 'NoneType' object has no attribute 'encode'",
                       "None 640.0 480.0"]


# -------------------------------------------------------------------------- state properties


@pytest.mark.parametrize("fullscreen, value, toggles", [
    (True, "True", 0),
    (True, "1", 0),
    (True, "False", 1),
    (True, "None", 1),
    (True, "''", 1),
    (False, "1", 1),
    (False, "'no'", 1),
    (False, "[]", 0),
    (False, "False", 0),
    (False, "None", 0),
])
def test_fullscreen_toggles_only_when_raylib_reports_the_other_mode(calls, fullscreen, value, toggles):
    run = calls(opened(f"""
        step("write")
        w.fullscreen = {value}
    """), fullscreen=fullscreen)
    assert run.steps["write"] == ["IsWindowFullscreen"] + ["ToggleFullscreen"] * toggles


@pytest.mark.parametrize("prop, value, expected", [
    ("maximized", "False", "RestoreWindow"),
    ("maximized", "None", "RestoreWindow"),
    ("maximized", "0.0", "RestoreWindow"),
    ("maximized", "'yes'", "MaximizeWindow"),
    ("maximized", "True", "MaximizeWindow"),
    ("minimized", "None", "RestoreWindow"),
    ("minimized", "False", "RestoreWindow"),
    ("minimized", "[]", "RestoreWindow"),
    ("minimized", "True", "MinimizeWindow"),
    ("minimized", "[0]", "MinimizeWindow"),
])
@pytest.mark.parametrize("state", [False, True], ids=["reported-off", "reported-on"])
def test_maximized_and_minimized_writes_call_raylib_whatever_the_state(calls, prop, value, expected, state):
    run = calls(opened(f"""
        step("write")
        w.{prop} = {value}
        step("again")
        w.{prop} = {value}
    """), maximized=state, minimized=state)
    assert run.steps["write"] == run.steps["again"] == [expected]


@pytest.mark.parametrize("prop", ["fullscreen", "maximized", "minimized"])
def test_a_value_without_a_truth_value_reaches_no_raylib_function(calls, prop):
    run = calls(opened(f"""
        step("write")
        with reporting():
            w.{prop} = NoTruth()
    """))
    assert run.out == ["ZeroDivisionError: no truth value"]
    assert run.steps["write"] == []


@pytest.mark.parametrize("prop, query", [
    ("fullscreen", "IsWindowFullscreen"),
    ("maximized", "IsWindowMaximized"),
    ("minimized", "IsWindowMinimized"),
    ("should_close", "WindowShouldClose"),
])
def test_state_readers_ask_raylib_every_time(calls, prop, query):
    run = calls(opened(f"""
        step("off")
        print(repr(w.{prop}))
        raylib_reports({prop}=True)
        step("on")
        print(repr(w.{prop}))
    """))
    assert run.out == ["False", "True"]
    assert run.steps["off"] == run.steps["on"] == [query]


# ----------------------------------------------------------------------------------- the size


@pytest.mark.parametrize("write, expected", [
    ("w.size = Vector2(640, 480)", ["SetWindowSize 640 480"]),
    ("w.size = Vector2(640.9, -0.9)", ["SetWindowSize 640 0"]),
    ("w.size = Obj('640', 480.7)", ["SetWindowSize 640 480"]),
    ("w.size = Obj(True, -2**31)", ["SetWindowSize 1 -2147483648"]),
    # the other dimension is what raylib reports, not what the window was opened with
    ("w.width = 300", ["GetScreenHeight", "SetWindowSize 300 333"]),
    ("w.width = 300.9", ["GetScreenHeight", "SetWindowSize 300 333"]),
    ("w.height = 200", ["GetScreenWidth", "SetWindowSize 777 200"]),
    ("w.height = -5.5", ["GetScreenWidth", "SetWindowSize 777 -5"]),
])
def test_size_writers_set_the_window_size(calls, write, expected):
    run = calls(opened(f"""
        step("write")
        {write}
    """), screen_width=777, screen_height=333)
    assert run.steps["write"] == expected


@pytest.mark.parametrize("write, error", [
    ("w.size = (640, 480)", "AttributeError: 'tuple' object has no attribute 'x'"),
    ("w.size = Obj(640, None)", "TypeError: int() argument must be a string, a bytes-like object or a real number, "
                                "not 'NoneType'"),
    ("w.size = Obj('640.5', 480)", "ValueError: invalid literal for int() with base 10: '640.5'"),
    ("w.size = Obj(640, 2**31)", "OverflowError: value too large to convert to int"),
    ("w.width = '300'", "TypeError: an integer is required"),
    ("w.height = 2**31", "OverflowError: value too large to convert to int"),
])
def test_a_size_that_does_not_convert_sets_nothing(calls, write, error):
    run = calls(opened(f"""
        step("write")
        with reporting():
            {write}
    """))
    assert run.out == [error]
    assert not [call for call in run.steps["write"] if call.startswith("SetWindowSize")]


def test_size_is_read_from_raylib_into_the_same_object(calls):
    run = calls(opened("""
        step("read")
        size = w.size
        print(type(size).__name__, size.x, size.y)
        raylib_reports(screen_width=1024, screen_height=600)
        step("resized")
        print(w.size is size, size.x, size.y)
        step("width")
        print(repr(w.width), repr(w.height))
    """))
    assert run.steps["read"] == run.steps["resized"] == ["GetScreenWidth", "GetScreenHeight"]
    assert run.steps["width"] == ["GetScreenWidth", "GetScreenHeight"]
    assert run.out == ["Vector2 800.0 450.0", "True 1024.0 600.0", "1024 600"]


# -------------------------------------------------------------------------------- the opacity


@pytest.mark.parametrize("value", ["0.1", "1/3", "0.7", "2", "-0.25"])
def test_opacity_reaches_raylib_rounded_once_and_reads_back_as_written(calls, value):
    run = calls(opened(f"""
        step("read")
        print(repr(w.opacity))
        step("write")
        w.opacity = {value}
        step("read back")
        print(repr(w.opacity))
    """))
    written = float(eval(value))
    # nine digits tell every single apart, so equal texts are equal singles
    assert run.steps["write"] == [f"SetWindowOpacity {f32(written):.9g}"]
    assert run.steps["read"] == run.steps["read back"] == []
    assert run.out == ["1.0", repr(written)]


def test_an_opacity_that_is_no_number_changes_nothing(calls):
    run = calls(opened("""
        w.opacity = 0.5
        step("write")
        with reporting():
            w.opacity = "0.1"
        print(w.opacity)
    """))
    assert run.out[0].startswith("TypeError: ")
    assert run.out[1] == "0.5"
    assert run.steps["write"] == []


# ------------------------------------------------------------------------------- state flags


@pytest.mark.parametrize("call, result, expected", [
    ("w.set_state(2 | 64)", "None", ["SetWindowState 66"]),
    ("w.set_state(WindowFlags.FULLSCREEN_MODE | WindowFlags.VSYNC_HINT)", "None", ["SetWindowState 66"]),
    ("w.set_state(flags=66.9)", "None", ["SetWindowState 66"]),
    ("w.set_state(-1)", "None", ["SetWindowState 4294967295"]),
    ("w.clear_state(66)", "None", ["ClearWindowState 66"]),
    ("w.clear_state(flags=WindowFlags.WINDOW_HIDDEN)", "None", ["ClearWindowState 128"]),
    ("w.clear_state(-2**31)", "None", ["ClearWindowState 2147483648"]),
    ("w.is_state(64)", "True", ["IsWindowState 64"]),
    ("w.is_state(flag=2)", "True", ["IsWindowState 2"]),
    ("w.is_state(4)", "False", ["IsWindowState 4"]),
    ("w.is_state(-1)", "True", ["IsWindowState 4294967295"]),
    ("w.set_state('2')", "TypeError: an integer is required", []),
    ("w.clear_state(None)", "TypeError: an integer is required", []),
    ("w.set_state(2**31)", "OverflowError: value too large to convert to int", []),
    ("w.is_state(2**32)", "OverflowError: value too large to convert to int", []),
    ("w.is_state('64')", "TypeError: an integer is required", []),
    ("w.clear_state()", "TypeError: " + count(1, "exactly", 0, "clear_state"), []),
    ("w.set_state(flag=2)", "TypeError: " + unexpected("flag", "set_state"), []),
])
def test_state_methods_pass_one_flag_value_to_raylib(calls, call, result, expected):
    run = calls(opened(f"""
        step("call")
        try:
            print(repr({call}))
        except Exception as exc:
            print(f"{{type(exc).__name__}}: {{exc}}")
    """), state=2 | 64)
    assert run.out == [result]
    assert run.steps["call"] == expected


def test_is_state_answers_what_raylib_reports_now(calls):
    run = calls(opened("""
        print(w.is_state(64))
        raylib_reports(state=64)
        print(w.is_state(64))
    """))
    assert run.out == ["False", "True"]


# -------------------------------------------------------------------------------- size limits

LIMITS = pytest.mark.parametrize("prop, setter", [("min_size", "SetWindowMinSize"), ("max_size", "SetWindowMaxSize")])


@LIMITS
def test_a_size_limit_goes_to_raylib_and_is_kept_as_a_copy(calls, prop, setter):
    run = calls(opened(f"""
        given = Vector2(320.75, 200.5)
        step("write")
        w.{prop} = given
        step("read")
        first, second = w.{prop}, w.{prop}
        print(type(first).__name__, first.x, first.y, first is given, first is second)
        given.x = 1
        print(w.{prop}.x)
    """))
    assert run.steps["write"] == [f"{setter} 320 200"]
    assert run.steps["read"] == []
    # min_size hands out a new copy each time; max_size the one it keeps
    assert run.out == [f"Vector2 320.75 200.5 False {prop == 'max_size'}", "320.75"]


@LIMITS
@pytest.mark.parametrize("value, error", [
    ("XRaises(320, 200)", "ZeroDivisionError: no x"),
    # here a numeric string is not taken, unlike for size
    ("XText(320, 200)", "TypeError: an integer is required"),
    ("Vector2(2.0**40, 200)", "OverflowError: value too large to convert to int"),
])
def test_a_limit_that_does_not_convert_is_kept_but_never_reaches_raylib(calls, prop, setter, value, error):
    run = calls(opened(f"""
        step("write")
        with reporting():
            w.{prop} = {value}
        limit = w.{prop}
        print(type(limit).__name__, limit.x, limit.y)
    """))
    x = {"Vector2(2.0**40, 200)": 2.0**40}.get(value, 320.0)
    assert run.out == [error, f"Vector2 {x} 200.0"]
    assert run.steps["write"] == []


@LIMITS
@pytest.mark.parametrize("value, error", [
    ("(640, 480)", "TypeError: " + argtype("size", "tuple", VECTOR2)),
    ("Obj(640, 480)", "TypeError: " + argtype("size", "Obj", VECTOR2)),
    ("None", "AttributeError: 'NoneType' object has no attribute 'xy'"),
    ("XYTuple(320, 200)", f"TypeError: Cannot convert tuple to {VECTOR2}"),
])
def test_a_limit_that_is_no_vector2_changes_nothing(calls, prop, setter, value, error):
    run = calls(opened(f"""
        step("write")
        with reporting():
            w.{prop} = {value}
        limit = w.{prop}
        print(type(limit).__name__, limit.x, limit.y)
    """))
    assert run.out == [error, "Vector2 800.0 450.0"]
    assert run.steps["write"] == []


# ---------------------------------------------------------------------------------- the title


@pytest.mark.parametrize("title, recorded", [
    ("'x'", "x"),
    ("'dé mo 🎮'", "dé mo 🎮"),
    ("''", ""),
])
def test_a_title_reaches_raylib_as_utf8(calls, title, recorded):
    run = calls(opened(f"""
        step("write")
        w.title = {title}
        print(w.title == {title})
    """))
    assert run.steps["write"] == [f"SetWindowTitle {recorded}"]
    assert run.out == ["True"]


@pytest.mark.parametrize("title, error", [
    ("5", "TypeError: Expected str, got int"),
    ("b'x'", "TypeError: Expected str, got bytes"),
    ("StrSub('x')", "TypeError: Expected str, got StrSub"),
])
def test_a_title_that_is_no_str_changes_nothing(calls, title, error):
    run = calls(opened(f"""
        step("write")
        with reporting():
            w.title = {title}
        print(w.title)
    """))
    assert run.out == [error, "demo"]
    assert run.steps["write"] == []


@pytest.mark.parametrize("title, error", [
    ("None", "AttributeError: 'NoneType' object has no attribute 'encode'"),
    ("'\\ud800'", SURROGATE),
])
def test_a_title_raylib_cannot_take_is_reported_not_raised_and_still_kept(calls, title, error):
    run = calls(opened(f"""
        caught = []
        sys.unraisablehook = caught.append
        step("hooked")
        w.title = {title}
        print(w.title == {title})
        for u in caught:
            print(f"{{u.exc_type.__name__}}: {{u.exc_value}}")
            print({CONTEXT!r} in f"{{u.err_msg}} {{u.object}}")
        sys.unraisablehook = sys.__unraisablehook__
        print("-- default hook --", file=sys.stderr)
        step("default")
        w.title = {title}
    """), quiet=False)
    assert run.steps["hooked"] == run.steps["default"] == []
    assert run.out == ["True", error, "True"]
    # the default hook names where the error was dropped
    assert CONTEXT in run.err.split("-- default hook --")[1]
    assert error in run.err.split("-- default hook --")[1]


# ---------------------------------------------------------------------- close, focus, deletion


def test_close_and_focus_make_their_one_call_each_time(calls):
    # raylib 6.0 crashes in a CloseWindow() without a window, so a second close() only asks.
    run = calls(opened("""
        for name in ("close", "close again", "focus", "focus again"):
            step(name)
            print(repr(getattr(w, name.split()[0])()))
    """))
    assert run.steps["close"] == ["IsWindowReady", "CloseWindow"]
    assert run.steps["close again"] == ["IsWindowReady"]
    assert run.steps["focus"] == run.steps["focus again"] == ["SetWindowFocused"]
    assert run.out == ["None"] * 4


@pytest.mark.parametrize("ready", [0, 1])
def test_close_reaches_raylib_only_with_a_window(calls, ready):
    # raylib 6.0 crashes when it draws or closes without a window: the slots only ask then.
    run = calls("""
        w = Window.__new__(Window)
        step("close")
        w.close()
    """, ready=ready)
    assert run.steps["close"] == ["IsWindowReady"] + (["CloseWindow"] if ready else [])


def test_a_window_object_going_away_leaves_the_window_open(calls):
    run = calls("""
        class Kept(Window):
            pass

        w = Window(800, 450, "demo")
        cycle = Kept(800, 450, "demo")
        cycle.me = cycle
        gone = weakref.ref(cycle)
        step("deleted")
        del w
        gc.collect()
        step("collected")
        del cycle
        gc.collect()
        print(gone() is None)
        step("exit")
    """)
    assert run.out == ["True"]
    assert run.steps["deleted"] == run.steps["collected"] == run.steps["exit"] == []


# ------------------------------------------------------------------ the C table, as native code


I, D, P, O = "ctypes.c_int", "ctypes.c_double", "ctypes.c_void_p", "ctypes.py_object"

# slot: (result type, argument types, arguments, calls, the result as the child prints it). The
# stand-in reports distinct values (see SLOT_REPORTS) so that a slot asking the wrong function
# shows.
SLOT_CALLS = {
    "is_ready": (I, [], [], ["IsWindowReady"], "1"),
    "is_fullscreen": (I, [], [], ["IsWindowFullscreen"], "1"),
    "is_hidden": (I, [], [], ["IsWindowHidden"], "0"),
    "is_maximized": (I, [], [], ["IsWindowMaximized"], "1"),
    "is_minimized": (I, [], [], ["IsWindowMinimized"], "0"),
    "is_focused": (I, [], [], ["IsWindowFocused"], "1"),
    "is_resized": (I, [], [], ["IsWindowResized"], "0"),
    "set_title": ("None", [O], ["'slot title'"], ["SetWindowTitle slot title"], "None"),
    "set_position": ("None", [I, I], ["10", "-20"], ["SetWindowPosition 10 -20"], "None"),
    "set_monitor": ("None", [I], ["2"], ["SetWindowMonitor 2"], "None"),
    "set_minsize": ("None", [I, I], ["321", "201"], ["SetWindowMinSize 321 201"], "None"),
    "set_maxsize": ("None", [I, I], ["1921", "1081"], ["SetWindowMaxSize 1921 1081"], "None"),
    "set_size": ("None", [I, I], ["640", "480"], ["SetWindowSize 640 480"], "None"),
    "set_width": ("None", [I], ["300"], ["GetScreenHeight", "SetWindowSize 300 2222"], "None"),
    "set_height": ("None", [I], ["200"], ["GetScreenWidth", "SetWindowSize 1111 200"], "None"),
    "set_opacity": ("None", [D], ["0.1"], [f"SetWindowOpacity {f32(0.1):.9g}"], "None"),
    "set_focused": ("None", [], [], ["SetWindowFocused"], "None"),
    "get_handle": (P, [], [], ["GetWindowHandle"], str(0x5EED)),
    "get_width": (I, [], [], ["GetScreenWidth"], "1111"),
    "get_height": (I, [], [], ["GetScreenHeight"], "2222"),
    "get_render_width": (I, [], [], ["GetRenderWidth"], "3333"),
    "get_render_height": (I, [], [], ["GetRenderHeight"], "4444"),
    "get_position": (O, [], [], ["GetWindowPosition"], "Vector2 12.5 -3.25"),
    "get_DPI_scale": (O, [], [], ["GetWindowScaleDPI"], "Vector2 1.5 2.0"),
    "begin_drawing": ("None", [], [], ["IsWindowReady", "BeginDrawing"], "None"),
    "end_drawing": ("None", [], [], ["IsWindowReady", "EndDrawing"], "None"),
    "is_state": (I, [I, I], ["64"], ["IsWindowState 64"], "1"),
    "set_state": ("None", [I, I], ["-1"], ["SetWindowState 4294967295"], "None"),
    "clear_state": ("None", [I, I], ["66"], ["ClearWindowState 66"], "None"),
    "close": ("None", [I], [], ["IsWindowReady", "CloseWindow"], "None"),
    "focus": ("None", [I], [], ["SetWindowFocused"], "None"),
}

SLOT_REPORTS = dict(ready=1, fullscreen=1, hidden=0, maximized=1, minimized=0, focused=1, resized=0, state=64,
                    handle=0x5EED, screen_width=1111, screen_height=2222, render_width=3333, render_height=4444,
                    position_x=12.5, position_y=-3.25, dpi_x=1.5, dpi_y=2.0)

OVERRIDABLE = ["is_state", "set_state", "clear_state", "close", "focus"]

# Each slot once; the overridable ones with skip_dispatch 0 and 1, which on a Window itself (no
# Python subclass) both run the built-in body.
SLOT_RUNS = [(name, None) for name in SLOT_CALLS if name not in OVERRIDABLE] + \
            [(name, skip) for skip in (0, 1) for name in SLOT_CALLS if name in OVERRIDABLE]


@pytest.fixture(scope="module")
def slot_run(recorder, tmp_path_factory):
    """One child that calls every slot of Window's table through ctypes, as native code does."""
    index = {s.name: i for i, s in enumerate(TABLES["Window"])}
    lines = ["""
        import ctypes
        pointer = ctypes.pythonapi.PyCapsule_GetPointer
        pointer.restype, pointer.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
        table = (ctypes.c_void_p * 31).from_address(pointer(Window.__dict__["__pyx_vtable__"], None))

        def slot(position, result, *arguments):
            return ctypes.PYFUNCTYPE(result, ctypes.py_object, *arguments)(table[position])

        def shown(result):
            return f"Vector2 {result.x} {result.y}" if type(result) is Vector2 else repr(result)

        w = Window(800, 450, "demo")
    """]
    for name, skip in SLOT_RUNS:
        result, types, arguments, _, _ = SLOT_CALLS[name]
        label = name if skip is None else f"{name}/{skip}"
        arguments = arguments + ([] if skip is None else [str(skip)])
        lines.append(f"step({label!r}); print({label!r}, shown(slot({index[name]}, {result}, {', '.join(types)})"
                     f"(w, {', '.join(arguments)})))\n")
    lines.append("print('fields', repr(w.title), w.opacity, w.min_size.x, w.max_size.y)\n")
    code = "".join(textwrap.dedent(line) for line in lines)
    return run_recorded(recorder, tmp_path_factory.mktemp("slots") / "calls.log", PRELUDE + code, True, SLOT_REPORTS)


def test_the_slot_table_is_the_one_the_calls_are_listed_for():
    assert [s.name for s in TABLES["Window"]] == list(SLOT_CALLS)


@pytest.mark.parametrize("name, skip", SLOT_RUNS, ids=[f"{n}" if s is None else f"{n}-skip{s}" for n, s in SLOT_RUNS])
def test_every_slot_makes_exactly_its_raylib_call(slot_run, name, skip):
    label = name if skip is None else f"{name}/{skip}"
    _, _, _, expected, result = SLOT_CALLS[name]
    assert slot_run.steps[label] == expected
    assert f"{label} {result}" in slot_run.out


def test_slots_leave_the_stored_title_opacity_and_limits_alone(slot_run):
    assert slot_run.out[-1] == "fields 'demo' 1.0 800.0 450.0"
