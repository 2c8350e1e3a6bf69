"""vexlar.input.input: keys, mouse buttons and the mouse position as raylib saw them when the last
frame ended. The module's namespace and re-exported enumerations, argument errors, raylib's
answers without a window, what the functions hand raylib and give back (through the recording
stand-in, which answers as a test tells it), and a real window on the private X display, with
real key presses and mouse events made through the X server's XTEST extension."""
import textwrap

import pytest

import vexlar.enums
import vexlar.input.input as input_module
from vexlar.input.input import Key, MouseButton, key_down, key_pressed, mouse_position, mouse_pressed
from vexlar.vector2.vector2 import Vector2

from recording import CHILD_HELPERS, runner
from support import assert_module_namespace, count, exact, package_entries, run_child
from xtest import libraries

MODULE = "vexlar.input.input"
SRC = "src/vexlar/input/input.cpp"
FUNCTIONS = {"key_down": ("key",), "key_pressed": ("key",), "mouse_position": (), "mouse_pressed": ("button",)}


def test_module_namespace():
    assert_module_namespace(MODULE, {"Key": vexlar.enums.Key, "MouseButton": vexlar.enums.MouseButton,
                                     **{name: getattr(input_module, name) for name in FUNCTIONS}})


@pytest.mark.parametrize("name", FUNCTIONS)
def test_functions_are_function_objects_of_the_module(name):
    f = getattr(input_module, name)
    assert (f.__name__, f.__qualname__, f.__module__) == (name, name, MODULE)
    code = f.__code__
    assert code.co_filename == SRC and code.co_varnames[:code.co_argcount] == FUNCTIONS[name]
    assert f.__defaults__ is None


def test_without_a_window_nothing_is_down_and_the_mouse_is_at_the_origin():
    # raylib answers from its own state: no key, no button, the origin
    assert [key_down(k) for k in (Key.A, Key.ESCAPE, 0, -1, 10**6)] == [False] * 5
    assert [key_pressed(k) for k in (Key.SPACE, 2**31 - 1)] == [False] * 2
    assert [mouse_pressed(b) for b in (*MouseButton, -1, 7, 1000)] == [False] * 10
    p = mouse_position()
    assert type(p) is Vector2 and (p.x, p.y) == (0.0, 0.0)
    assert mouse_position() is not p


@pytest.mark.parametrize("call, exc, message", [
    (lambda: key_down("a"), TypeError, "key_down() argument 'key': an integer is required"),
    (lambda: key_down(2**31), OverflowError, "key_down() argument 'key': value too large to convert to int"),
    (lambda: key_pressed(None), TypeError, "key_pressed() argument 'key': an integer is required"),
    (lambda: mouse_pressed(b"\x00"), TypeError, "mouse_pressed() argument 'button': an integer is required"),
    (lambda: key_down(), TypeError, count(1, "exactly", 0, "key_down")),
    (lambda: mouse_position(1), TypeError, count(0, "exactly", 1, "mouse_position")),
    (lambda: mouse_pressed(buttons=1), TypeError, "mouse_pressed() got an unexpected keyword argument 'buttons'"),
])
def test_argument_errors_name_the_function_and_the_parameter(call, exc, message):
    with exact(exc, message) as caught:
        call()
    name = message.partition("(")[0]
    assert [(e.name, e.filename) for e in package_entries(caught.value)] == [(f"{MODULE}.{name}", SRC)]


def test_codes_convert_as_ints_do():
    # floats truncate and members are their ints: the same answers as the plain codes
    assert key_down(65.9) is key_down(Key.A) is key_down(key=65) is False


# ----------------------------------------------------------------------------- raylib's calls

PRELUDE = CHILD_HELPERS + textwrap.dedent("""
    from vexlar.input.input import *
""")


@pytest.fixture
def calls(recorder, tmp_path):
    return runner(recorder, tmp_path, PRELUDE)


def test_importing_the_module_calls_nothing_in_raylib(calls):
    assert calls("print(Key.A)").calls == []


def test_each_function_passes_its_code_and_answers_what_raylib_reports(calls):
    run = calls("""
        for code in ["key_down(Key.LEFT)", "key_down(Key.RIGHT)", "key_pressed(32)", "key_pressed(Key.ESCAPE)",
                     "mouse_pressed(MouseButton.RIGHT)", "mouse_pressed(0)", "mouse_position()",
                     "key_down(-7.9)"]:
            step(code)
            print(repr(eval(code)))
    """, keys_down="263,-7", keys_pressed="32", buttons_pressed="1", mouse_x=12.5, mouse_y=-3.25)
    assert run.out == ["True", "False", "True", "False", "True", "False", "Vector2(12.5, -3.25)", "True"]
    assert [run.steps[code] for code in list(run.steps)[1:]] == [
        ["IsKeyDown 263"], ["IsKeyDown 262"], ["IsKeyPressed 32"], ["IsKeyPressed 256"],
        ["IsMouseButtonPressed 1"], ["IsMouseButtonPressed 0"], ["GetMousePosition"], ["IsKeyDown -7"]]


def test_a_wrong_code_reaches_raylib_not_at_all(calls):
    run = calls("""
        step("wrong")
        with reporting():
            key_down("a")
    """)
    assert run.steps["wrong"] == []


# ------------------------------------------------------------------------------- a real window


def test_with_a_window_nothing_is_pressed_until_the_user_presses(display):
    reports = run_child("""
        import math
        from vexlar.input.input import *
        w = Window(200, 150, 'input')
        frames(w)
        p = mouse_position()
        report(any(key_down(k) or key_pressed(k) for k in Key), any(mouse_pressed(b) for b in MouseButton),
               type(p).__name__, math.isfinite(p.x) and math.isfinite(p.y))
    """, window=True)
    assert reports == [(False, False, "Vector2", True)]


def test_real_keys_and_mouse_events_reach_the_functions(display):
    libraries()                                 # XTEST's library, or a skip
    reports = run_child("""
        from vexlar.draw.draw import clear, frame
        from vexlar.input.input import *
        from xtest import FakeInput
        fake = FakeInput()
        w = Window(320, 200, 'input')
        frames(w)

        def until(check):
            for _ in range(60):
                with frame(w):
                    clear((0, 0, 0))
                if check():
                    return True
            return False

        def step():
            with frame(w):
                clear((0, 0, 0))

        # the pointer over the window, which then has the keyboard as well
        at = raylib.GetWindowPosition()
        fake.move(int(at.x) + 50, int(at.y) + 40)
        report(until(lambda: xy(mouse_position()) == (50.0, 40.0)))
        fake.key('Right', True)
        report(until(lambda: key_down(Key.RIGHT)), key_pressed(Key.RIGHT), key_down(Key.LEFT), key_pressed(262.0))
        step()
        report(key_down(Key.RIGHT), key_pressed(Key.RIGHT))     # held: down, but pressed only once
        fake.key('Right', False)
        report(until(lambda: not key_down(Key.RIGHT)))
        fake.button(3, True)
        report(until(lambda: mouse_pressed(MouseButton.RIGHT)), mouse_pressed(MouseButton.LEFT))
        step()
        report(mouse_pressed(MouseButton.RIGHT))
        fake.button(3, False)
        fake.key('Escape', True)
        report(until(lambda: w.should_close))                   # raylib's exit key
        fake.key('Escape', False)
        fake.close()
    """, window=True)
    assert reports == [True, (True, True, False, True), (True, False), True, (True, False), False, True]


def test_a_missing_enumeration_fails_the_import():
    reports = run_child("""
        import types
        stand_in = types.ModuleType('vexlar.enums')
        stand_in.WindowFlags = 0
        sys.modules['vexlar.enums'] = stand_in
        try:
            import vexlar.input.input
        except ImportError as e:
            report(type(e).__name__, 'Key' in str(e), 'vexlar.input.input' in sys.modules)
    """)
    assert reports == [("ImportError", True, False)]
