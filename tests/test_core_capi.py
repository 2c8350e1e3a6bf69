"""Window's C interface as native callers use it: the published method table and object layout,
each of the 31 slots called by position through ctypes with the interpreter lock held (a
PYFUNCTYPE call raises any exception a slot leaves pending), the override rule of the five
overridable slots, reference counts, and set_title's report of a title it cannot apply.

Slots that reach raylib's window run in a child interpreter with a real window on the private
display; overrides that stop before raylib, and slots that fail before it, run here."""

from vexlar.core.core import Window

import ctypes
import sys

import pytest

from header import overridable, slots, table_structure
from support import (HEADER, POINTER, IntLike, WindowObject, assert_every_slot_is_filled, assert_table_capsule,
                     method_table, package_entries, run_child, table_address, window_fields)

MODULE = "vexlar.core.core"
SRC = "src/vexlar/core/core.cpp"
TYPE_NAME = f"{MODULE}.Window"
SET_TITLE = f"{MODULE}.Window.set_title"

# Slot order is vexlar.h's: native modules index the table by position.
SLOTS = slots("Window")
WindowTable = table_structure("Window")

SLOT_NAMES = [
    "is_ready", "is_fullscreen", "is_hidden", "is_maximized", "is_minimized", "is_focused", "is_resized",
    "set_title", "set_position", "set_monitor", "set_minsize", "set_maxsize", "set_size", "set_width", "set_height",
    "set_opacity", "set_focused", "get_handle", "get_width", "get_height", "get_render_width", "get_render_height",
    "get_position", "get_DPI_scale", "begin_drawing", "end_drawing",
    "is_state", "set_state", "clear_state", "close", "focus",
]
OVERRIDABLE = ["is_state", "set_state", "clear_state", "close", "focus"]


@pytest.fixture(scope="module")
def vt():
    return method_table(Window, WindowTable)


class SubWindow(Window):
    pass


class BoolRaises:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


def blank(cls=Window):
    return cls.__new__(cls)


def names(entries):
    return [(e.name, e.filename) for e in entries]


# --------------------------------------------------------------------- publication and layout


def test_slot_order_is_the_headers():
    assert [name for name, _, _ in SLOTS] == SLOT_NAMES
    assert overridable("Window") == OVERRIDABLE


def test_capsule_is_unnamed_without_destructor_and_stable():
    assert_table_capsule(Window, TYPE_NAME)
    assert "__pyx_vtable__" not in SubWindow.__dict__


def test_every_slot_is_filled_with_its_own_function(vt):
    assert len(WindowTable._fields_) == 31
    raw = assert_every_slot_is_filled(Window, vt, SLOTS)
    assert len(set(raw)) == 31


def test_instance_size_is_the_c_layout():
    assert WindowObject.vtab.offset == HEADER
    assert [getattr(WindowObject, f).offset for f in ("size", "min_size", "max_size", "title", "flags", "opacity")] == [
        HEADER + POINTER + k for k in (0, 8, 16, 24, 32, 40)]
    assert Window.__basicsize__ == HEADER + POINTER + 48
    assert Window.__itemsize__ == 0


@pytest.mark.parametrize("make", [blank, lambda: blank(SubWindow), lambda: Window.__new__(Window, 1, 2, "t")],
                         ids=["alloc", "subclass", "alloc-with-arguments"])
def test_every_instance_points_at_the_table(make):
    assert WindowObject.from_address(id(make())).vtab == table_address(Window)


# ------------------------------------------------------------------------- slot set_title


@pytest.mark.parametrize("title, exc", [(None, AttributeError), ("bad \ud800", UnicodeEncodeError)])
def test_set_title_reports_a_title_it_cannot_apply(vt, monkeypatch, capfd, title, exc):
    seen = []
    monkeypatch.setattr("sys.unraisablehook", seen.append)
    w = blank()
    assert vt.set_title(w, title) is None       # nothing left pending: ctypes would raise it
    assert [u.exc_type for u in seen] == [exc]
    assert SET_TITLE in (seen[0].err_msg or "") or seen[0].object == SET_TITLE
    assert exc.__name__ in capfd.readouterr().err
    assert window_fields(w)[3] == ""            # the slot never stores the title


# ------------------------------------------------------------------------ the override rule
#
# Overrides that answer for raylib run here: with skip_dispatch 0 the slot must call them and
# never reach raylib. The raylib side of skip_dispatch 1 runs against a real window below.


def override(name, result=None, seen=None):
    """A Window subclass whose Python method `name` records its receiver and arguments, then
    returns `result` (or raises it)."""
    def method(self, *args):
        if seen is not None:
            seen.append((self, *[(a, type(a)) for a in args]))
        if isinstance(result, BaseException):
            raise result
        return result
    return type(f"{name}_override", (Window,), {name: method})


@pytest.mark.parametrize("result, expected", [
    ("x", 1), ("", 0), (True, 1), (False, 0), (None, 0), (7, 1), (0, 0), (-1, 1), ([], 0), ([0], 1), (0.0, 0),
    (IntLike(0), 1),
])
def test_is_state_override_result_is_taken_as_a_truth_value(vt, native_call, result, expected):
    seen = []
    w = blank(override("is_state", result, seen))
    assert native_call(vt.is_state, w, ctypes.c_int(64), 0) == (expected, None)
    assert seen == [(w, (64, int))]


@pytest.mark.parametrize("name", ["is_state", "set_state", "clear_state"])
@pytest.mark.parametrize("flag", [64, 0, -1, -2**31, 2**31 - 1, 66])
def test_flag_overrides_receive_the_flag_as_a_python_int(vt, name, flag):
    seen = []
    w = blank(override(name, "discarded" if name != "is_state" else True, seen))
    result = getattr(vt, name)(w, flag, 0)
    assert result == (1 if name == "is_state" else None)
    assert seen == [(w, (flag, int))]


@pytest.mark.parametrize("result", [None, "discarded", 7, BoolRaises()])
def test_focus_override_is_called_without_arguments_and_its_result_discarded(vt, result):
    seen = []
    w = blank(override("focus", result, seen))
    assert vt.focus(w, 0) is None
    assert seen == [(w,)]


@pytest.mark.parametrize("name, args", [("set_state", (66,)), ("clear_state", (66,)), ("focus", ())])
@pytest.mark.parametrize("make_error", [lambda: ValueError("refused"), lambda: ZeroDivisionError("boom"),
                                        lambda: KeyError("k")], ids=["ValueError", "ZeroDivisionError", "KeyError"])
def test_failing_override_leaves_its_exception_pending(vt, name, args, make_error):
    seen = []
    error = make_error()                        # a new one per case: no traceback carried over
    w = blank(override(name, error, seen))
    with pytest.raises(type(error)) as excinfo:
        getattr(vt, name)(w, *args, 0)
    assert excinfo.value is error
    assert len(seen) == 1
    assert names(package_entries(excinfo.value)) == [(f"{MODULE}.Window.{name}", SRC)]


@pytest.mark.parametrize("make_result, exc", [(lambda: LookupError("raised"), LookupError),
                                               (BoolRaises, ZeroDivisionError)], ids=["raises", "truth-fails"])
def test_failing_is_state_override_answers_zero_with_the_exception_pending(vt, native_call, make_result, exc):
    w = blank(override("is_state", make_result()))
    value, pending = native_call(vt.is_state, w, ctypes.c_int(4), 0)
    assert value == 0 and type(pending) is exc
    assert names(package_entries(pending)) == [(f"{MODULE}.Window.is_state", SRC)]
    with pytest.raises(exc):
        vt.is_state(w, 4, 0)


def test_override_found_on_the_instance(vt, native_call):
    w = blank(SubWindow)
    calls = []
    w.is_state = lambda flag: "yes"
    w.set_state = calls.append
    w.clear_state = lambda flags: calls.append(-flags)
    w.focus = lambda: calls.append("focus")
    assert native_call(vt.is_state, w, ctypes.c_int(64), 0) == (1, None)
    vt.set_state(w, 66, 0)
    vt.clear_state(w, 66, 0)
    vt.focus(w, 0)
    assert calls == [66, -66, "focus"]


@pytest.mark.parametrize("name, args", [("is_state", (4,)), ("set_state", (4,)), ("clear_state", (4,)),
                                        ("focus", ())])
def test_override_that_is_not_callable_fails_the_slot(vt, name, args):
    w = blank(SubWindow)
    setattr(w, name, 5)
    with pytest.raises(TypeError):
        getattr(vt, name)(w, *args, 0)


def test_failing_override_lookup_fails_the_slot(vt, native_call):
    class Guarded(Window):
        def __getattribute__(self, name):
            if name in OVERRIDABLE:
                raise LookupError(name)
            return super().__getattribute__(name)

    w = blank(Guarded)
    value, pending = native_call(vt.is_state, w, ctypes.c_int(0), 0)
    assert value == 0 and type(pending) is LookupError
    for name in ("set_state", "clear_state"):
        with pytest.raises(LookupError, match=name):
            getattr(vt, name)(w, 0, 0)
    with pytest.raises(LookupError, match="focus"):
        vt.focus(w, 0)
    # skip_dispatch 1 asks raylib without looking: all of no bits are set
    assert native_call(vt.is_state, w, ctypes.c_int(0), 1) == (1, None)


def test_subclasses_without_their_own_method_run_the_built_in_body(vt, native_call):
    class Plain(Window):
        __slots__ = ()

    class Aliased(Window):
        is_state = Window.is_state

    for cls in (Window, SubWindow, Plain, Aliased):
        w = blank(cls)
        # raylib: all of no bits are set, and no window means no flags
        assert native_call(vt.is_state, w, ctypes.c_int(0), 0) == (1, None)
        assert native_call(vt.is_state, w, ctypes.c_int(64), 0) == (0, None)


def test_python_level_methods_never_dispatch(vt):
    seen = []
    w = blank(override("is_state", "x", seen))
    assert Window.is_state(w, 0) is True       # the built-in body: raylib's answer
    assert seen == []
    assert w.is_state(0) == "x"                # the subclass's own method, by attribute lookup
    assert len(seen) == 1


def test_override_calls_neither_leak_nor_over_release(vt):
    sentinel = object()
    checked = blank(override("is_state", sentinel))
    stated = blank(override("set_state", sentinel))
    focused = blank(override("focus", sentinel))

    class Raising(Window):
        def clear_state(self, flags):
            raise ValueError("x")               # a new exception each time: no traceback accumulates

    raising = blank(Raising)
    objs = [sentinel, checked, stated, focused, raising]
    before = [sys.getrefcount(o) for o in objs]
    for _ in range(1000):
        assert vt.is_state(checked, 4, 0) == 1
        vt.set_state(stated, 4, 0)
        vt.focus(focused, 0)
        with pytest.raises(ValueError):
            vt.clear_state(raising, 4, 0)
    assert [sys.getrefcount(o) for o in objs] == before


# --------------------------------------------------------------------- slots against a window


def test_every_plain_slot_against_a_real_window(display):
    reports = run_child("""
        import sys
        w = Window(320, 200, 'slots')
        frames(w)
        queries = ['is_ready', 'is_fullscreen', 'is_hidden', 'is_maximized', 'is_minimized', 'is_focused',
                   'is_resized']
        report([getattr(vt, q)(w) for q in queries])
        report([getattr(vt, q)(w) == int(getattr(raylib, 'IsWindow' + q[3:].capitalize())()) for q in queries])
        report([getattr(vt, n)(w) for n in ('get_width', 'get_height', 'get_render_width', 'get_render_height')],
               [raylib.GetScreenWidth(), raylib.GetScreenHeight(), raylib.GetRenderWidth(), raylib.GetRenderHeight()])
        handle = vt.get_handle(w)
        report(handle is not None and handle == raylib.GetWindowHandle())

        def fresh(slot, expected):
            # a new Vector2 whose only reference is the caller's, like any new local object
            v = slot(w)
            return type(v).__name__, xy(v) == xy(expected), sys.getrefcount(v) == sys.getrefcount(object())

        report(fresh(vt.get_position, raylib.GetWindowPosition()), fresh(vt.get_DPI_scale, raylib.GetWindowScaleDPI()),
               vt.get_position(w) is not vt.get_position(w))

        vt.set_position(w, 40, 30)
        frames(w)
        report(xy(vt.get_position(w)), xy(raylib.GetWindowPosition()))
        vt.set_size(w, 400, 300)
        frames(w)
        report(vt.get_width(w), vt.get_height(w), xy(w.size))
        vt.set_width(w, 500)
        frames(w)
        report(vt.get_width(w), vt.get_height(w))
        vt.set_height(w, 250)
        frames(w)
        report(vt.get_width(w), vt.get_height(w), (w.width, w.height))

        before = window_fields(w)
        vt.set_minsize(w, 100, 80)
        vt.set_maxsize(w, 900, 700)
        vt.set_opacity(w, 0.5)
        vt.set_title(w, 'through the table')
        vt.set_monitor(w, 0)
        vt.set_focused(w)
        frames(w)
        after = window_fields(w)
        report([a is b for a, b in zip(after[:4], before[:4])], after[4:] == before[4:], w.title, w.opacity,
               vt.is_ready(w))
    """, window=True)
    assert reports == [
        [1, 0, 0, 0, 0, 1, 0],
        [True] * 7,
        ([320, 200, 320, 200], [320, 200, 320, 200]),
        True,
        (("Vector2", True, True), ("Vector2", True, True), True),
        ((40.0, 30.0), (40.0, 30.0)),
        (400, 300, (400.0, 300.0)),
        (500, 300),
        (500, 250, (500, 250)),
        ([True] * 4, True, "slots", 1.0, 1),
    ]


def test_slots_keep_reference_counts_against_a_real_window(display):
    reports = run_child("""
        import sys
        w = Window(320, 200, 'counts')
        frames(w)
        title = 'a title made at run time'.upper()
        counts = sys.getrefcount(w), sys.getrefcount(title), [sys.getrefcount(f) for f in window_fields(w)[:3]]
        for _ in range(1000):
            vt.get_position(w)
            vt.get_DPI_scale(w)
            vt.is_ready(w)
            vt.get_width(w)
            vt.set_title(w, title)
            vt.set_size(w, 320, 200)
            vt.is_state(w, 4, 0)
            vt.set_state(w, 0, 1)
            vt.focus(w, 0)
        frames(w)
        report(counts == (sys.getrefcount(w), sys.getrefcount(title), [sys.getrefcount(f) for f in window_fields(w)[:3]]))
    """, window=True)
    assert reports == [True]


def test_overridable_slots_of_a_plain_window_reach_raylib(display):
    reports = run_child("""
        w = Window(320, 200, 'plain', WindowFlags.WINDOW_RESIZABLE)
        frames(w)
        report([vt.is_state(w, f, s) for s in (0, 1) for f in (4, 64, 4 | 64, -1, 0)])
        for skip in (0, 1):
            vt.set_state(w, WindowFlags.WINDOW_HIDDEN, skip)
            frames(w)
            hidden = vt.is_hidden(w), vt.is_state(w, 128, skip)
            vt.clear_state(w, 128, skip)
            frames(w)
            report(hidden, vt.is_hidden(w), vt.is_state(w, 128, skip))
        vt.focus(w, 0)
        vt.focus(w, 1)
        report(vt.is_ready(w))
        vt.close(w, 0)
        report(vt.is_ready(w))
        v = Window(330, 210, 'again')
        vt.close(v, 1)
        report(vt.is_ready(v))
    """, window=True)
    assert reports == [[1, 0, 0, 0, 1] * 2, ((1, 1), 0, 0), ((1, 1), 0, 0), 1, 0, 0]


def test_overrides_are_reached_with_skip_0_and_bypassed_with_skip_1(display):
    reports = run_child("""
        from support import package_entries
        calls = []

        class Overrides(Window):
            def is_state(self, flag):
                calls.append(('is_state', flag))
                return False
            def set_state(self, flags):
                calls.append(('set_state', flags))
            def clear_state(self, flags):
                calls.append(('clear_state', flags))
            def close(self):
                calls.append(('close',))
            def focus(self):
                calls.append(('focus',))

        w = Overrides(320, 200, 'overrides', WindowFlags.WINDOW_RESIZABLE)
        frames(w)
        report(vt.is_state(w, 4, 0), vt.is_state(w, 4, 1), calls)
        calls.clear()
        vt.set_state(w, 128, 0)
        frames(w)
        report(vt.is_hidden(w), calls)
        vt.set_state(w, 128, 1)
        frames(w)
        report(vt.is_hidden(w))
        vt.clear_state(w, 128, 0)
        frames(w)
        report(vt.is_hidden(w))
        vt.clear_state(w, 128, 1)
        frames(w)
        report(vt.is_hidden(w))
        vt.focus(w, 0)
        vt.focus(w, 1)
        vt.close(w, 0)
        report(vt.is_ready(w), calls)
        w.close()                               # the subclass's own method, by attribute lookup
        report(vt.is_ready(w), calls[-1])

        class Raising(Window):
            def close(self):
                raise LookupError('kept open')

        r = Raising.__new__(Raising)
        try:
            vt.close(r, 0)
        except LookupError as e:
            report(str(e), [(x.name, x.filename) for x in package_entries(e)], vt.is_ready(w))
        vt.close(r, 1)
        report(vt.is_ready(w))
    """, window=True)
    assert reports == [
        (0, 1, [("is_state", 4)]),
        (0, [("set_state", 128)]),
        1,
        1,
        0,
        (1, [("set_state", 128), ("clear_state", 128), ("focus",), ("close",)]),
        (1, ("close",)),
        ("kept open", [(f"{MODULE}.Window.close", SRC)], 1),
        0,
    ]


@pytest.mark.parametrize("calls", [
    "vt.set_title(w, 'after'); vt.set_position(w, 5, 5); vt.set_monitor(w, 0); vt.set_minsize(w, 1, 1)",
    "vt.set_maxsize(w, 900, 900); vt.set_size(w, 400, 300); vt.set_width(w, 10); vt.set_height(w, 10)",
    "vt.set_opacity(w, 0.5); vt.set_focused(w); vt.focus(w, 1); vt.set_state(w, 4, 1); vt.clear_state(w, 4, 1)",
    "[vt.is_ready(w), vt.is_fullscreen(w), vt.is_hidden(w), vt.is_maximized(w), vt.is_minimized(w), "
    "vt.is_focused(w), vt.is_resized(w), vt.is_state(w, 4, 1), vt.get_handle(w), vt.get_width(w), "
    "vt.get_height(w), vt.get_render_width(w), vt.get_render_height(w), vt.get_position(w), vt.get_DPI_scale(w)]",
], ids=["setters", "sizes", "states", "queries"])
def test_slots_after_close(display, calls):
    # raylib answers these without a window; begin_drawing, end_drawing and a second close are
    # checked with the window's other calls in test_core.py
    reports = run_child("""
        w = Window(320, 200, 'closing')
        frames(w)
        w.close()
    """, calls, """
        report(vt.is_ready(w))
        v = Window(330, 210, 'again')
        frames(v)
        report(vt.is_ready(v), (v.width, v.height))
    """, window=True)
    assert reports == [0, (1, (330, 210))]
