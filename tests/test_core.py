"""Window, raylib's one application window as a Python object: the module's namespace, the type's
rules, allocation, argument and property errors with their traceback entries, pickling refusal,
garbage collection, and a real window on the private X display (opening, reading back, resizing,
states, closing and reopening, and what raylib does with the calls made around them).

raylib keeps one window per process, so everything that opens, resizes or closes a window runs in
a child interpreter; what fails before raylib is reached runs here."""

from vexlar.core.core import Window, WindowFlags
from vexlar.vector2.vector2 import Vector2
from vexlar.vector4.vector4 import Vector4

import builtins
import contextlib
import copy
import gc
import pickle
import re
import shutil
import types
import weakref

import pytest

import vexlar.enums
from support import (INT_SUBCLASS_DEPRECATION, Boom, Idx, IntLike, IntSub, NoMarker, V2Sub, argtype,
                     assert_module_namespace, assert_pickling_guard_installed, assert_type_identity, count, exact,
                     multiple, package_entries, run_child, unexpected, window_fields)

MODULE = "vexlar.core.core"
SRC = "src/vexlar/core/core.cpp"
TYPE_NAME = f"{MODULE}.Window"
VECTOR2 = "vexlar.vector2.vector2.Vector2"
SET_TITLE = f"{MODULE}.Window.set_title"

Py_TPFLAGS_HEAPTYPE = 1 << 9
Py_TPFLAGS_BASETYPE = 1 << 10
Py_TPFLAGS_HAVE_GC = 1 << 14

PROPERTIES = ["opacity", "width", "height", "title", "size", "max_size", "min_size", "fullscreen", "maximized",
              "minimized", "should_close"]
WRITABLE = PROPERTIES[:-1]
METHODS = ["is_state", "set_state", "clear_state", "close", "focus"]

# The guard's message says the type has no default __reduce__.
GUARD_TEXT = "__reduce__"


class SubWindow(Window):
    pass


class StrSub(str):
    pass


class BoolRaises:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


class XYGives(Vector2):
    """A Vector2 whose `xy` copy is whatever it was made to give."""

    __slots__ = ("given",)

    def __new__(cls, given):
        self = super().__new__(cls, 1, 2)
        self.given = given
        return self

    def __init__(self, given):
        super().__init__(1, 2)

    @property
    def xy(self):
        return self.given


def blank(cls=Window):
    """A Window that has never opened a window: its operations that fail do so before raylib."""
    return cls.__new__(cls)


def xy(v):
    return (v.x, v.y)


def assert_one_entry(exc, name):
    """exc carries exactly one entry of the package, the function `name` of this module's source."""
    entries = package_entries(exc)
    assert [(e.name, e.filename) for e in entries] == [(f"{MODULE}.Window.{name}", SRC)]
    assert entries[0].lineno > 0


# ========================================================================================
# Module and type
# ========================================================================================


def test_module_namespace():
    assert_module_namespace(MODULE, {"Window": Window, "WindowFlags": vexlar.enums.WindowFlags,
                                     "contextmanager": contextlib.contextmanager})


@pytest.mark.parametrize("stand_in, exc, words", [
    ("sys.modules['vexlar.enums'] = None", "ModuleNotFoundError", "vexlar.enums"),
    ("sys.modules['vexlar.enums'] = types.ModuleType('vexlar.enums')", "ImportError", "WindowFlags"),
    ("sys.modules['contextlib'] = types.ModuleType('contextlib')", "ImportError", "contextmanager"),
], ids=["no-enums", "enums-without-WindowFlags", "contextlib-without-contextmanager"])
def test_failing_import_of_a_re_exported_name_fails_initialisation_and_a_retry_succeeds(stand_in, exc, words):
    # the names are taken as `from module import name` takes them: a missing one is an ImportError
    reports = run_child("""
        import contextlib, importlib, types
        import vexlar.enums
        real = {name: sys.modules[name] for name in ('vexlar.enums', 'contextlib')}
    """, stand_in, """
        try:
            import vexlar.core.core
        except Exception as e:
            entries, tb = [], e.__traceback__
            while tb is not None:
                code = tb.tb_frame.f_code
                if code.co_filename.startswith('src/vexlar/'):
                    entries.append((code.co_name, code.co_filename, tb.tb_lineno))
                tb = tb.tb_next
            report(type(e).__name__, str(e), entries, 'vexlar.core.core' in sys.modules)
        sys.modules.update(real)
        core = importlib.import_module('vexlar.core.core')
        report(core.WindowFlags is vexlar.enums.WindowFlags, core.contextmanager is contextlib.contextmanager,
               sorted(name for name in vars(core) if not name.startswith('__')),
               core.Window.__new__(core.Window).title, callable(core.Window.is_state))
    """)
    (name, message, entries, left), after = reports
    assert issubclass(getattr(builtins, name), getattr(builtins, exc))
    assert words in message
    assert entries == [(f"init {MODULE}", SRC, 1)]
    assert not left
    assert after == (True, True, ["Window", "WindowFlags", "contextmanager"], "", True)


def test_static_subclassable_gc_type_without_dict_or_weak_references():
    w = blank()
    assert_type_identity(Window, TYPE_NAME, w)
    assert not Window.__flags__ & Py_TPFLAGS_HEAPTYPE
    assert Window.__flags__ & Py_TPFLAGS_BASETYPE
    assert Window.__flags__ & Py_TPFLAGS_HAVE_GC
    assert Window.__dictoffset__ == 0 and Window.__weakrefoffset__ == 0
    assert gc.is_tracked(w)
    assert not hasattr(w, "__dict__")
    with pytest.raises(AttributeError):
        w.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(w)
    with pytest.raises(TypeError):
        Window.extra = 1


def test_fields_are_not_visible_from_python():
    for name in ("_size", "_min_size", "_max_size", "_title", "_flags", "_opacity"):
        assert not hasattr(blank(), name)
        assert name not in dir(Window)


def test_python_subclasses():
    class Slotted(Window):
        __slots__ = ("other",)

    s = blank(SubWindow)
    assert type(s) is SubWindow and isinstance(s, Window)
    s.extra = 1                                 # a Python subclass brings its own dictionary
    assert s.extra == 1 and gc.is_tracked(s)
    t = blank(Slotted)
    t.other = t
    assert not hasattr(t, "__dict__")
    assert window_fields(s)[3:] == window_fields(t)[3:] == ("", 0, 1.0)


def test_prints_compares_and_hashes_by_identity():
    a, b = blank(), blank()
    for name in ("__repr__", "__str__", "__eq__", "__ne__", "__lt__", "__hash__"):
        assert name not in Window.__dict__
        assert getattr(Window, name) is getattr(object, name)
    assert re.fullmatch(r"<vexlar\.core\.core\.Window object at 0x[0-9a-f]+>", repr(a))
    assert str(a) == repr(a) == object.__repr__(a)
    assert a == a and a != b and not a == b
    assert hash(a) == object.__hash__(a)
    assert {a: 1, b: 2}[a] == 1
    with pytest.raises(TypeError):
        a < b


def test_properties_in_their_order():
    found = [k for k, v in Window.__dict__.items() if isinstance(v, types.GetSetDescriptorType)]
    assert found == PROPERTIES


@pytest.mark.parametrize("name, parameter", [("is_state", "flag"), ("set_state", "flags"), ("clear_state", "flags"),
                                             ("close", None), ("focus", None)])
def test_methods_are_function_objects_in_the_type(name, parameter):
    method = Window.__dict__[name]
    assert method.__name__ == name
    assert method.__qualname__ == f"Window.{name}"
    assert method.__module__ == MODULE
    code = method.__code__
    assert code.co_filename == SRC
    expected = (parameter,) if parameter else ()
    assert code.co_varnames[:code.co_argcount] in (expected, ("self", *expected))


# ========================================================================================
# Allocation
# ========================================================================================


@pytest.mark.parametrize("cls", [Window, SubWindow])
@pytest.mark.parametrize("args, kwargs", [
    ((), {}), ((1,), {"x": 2}), ((320, 200, "t", 4), {"flags": 5, "title": None}), (("a", b"b", None), {}),
])
def test_allocation_accepts_any_arguments_and_sets_the_defaults(cls, args, kwargs):
    w = cls.__new__(cls, *args, **kwargs)
    assert type(w) is cls
    size, min_size, max_size, title, flags, opacity = window_fields(w)
    assert type(size) is Vector2 and xy(size) == (0.0, 0.0)
    assert min_size is None and max_size is None
    assert type(title) is str and title == ""
    assert (flags, opacity) == (0, 1.0)
    assert w.title is title
    assert type(w.opacity) is float and w.opacity == 1.0
    assert w.max_size is None


def test_allocation_makes_a_new_size_object_each_time():
    a, b = blank(), blank()
    assert window_fields(a)[0] is not window_fields(b)[0]


def test_min_size_of_a_window_never_opened_has_no_copy_to_give():
    # the reader copies the stored limit through its `xy`, and nothing is stored yet
    with exact(AttributeError, "'NoneType' object has no attribute 'xy'") as excinfo:
        blank().min_size
    assert_one_entry(excinfo.value, "min_size.__get__")


def test_size_of_a_window_never_opened_is_the_stored_object_with_raylibs_zeros(display):
    reports = run_child("""
        w = Window.__new__(Window, 1, x=2)
        stored = window_fields(w)[0]
        report(w.size is stored, w.size is w.size, xy(w.size), (w.width, w.height), vt.is_ready(w))
    """, window=True)
    assert reports == [(True, True, (0.0, 0.0), (0, 0), 0)]


# ========================================================================================
# Construction errors: they all fail before raylib is reached
# ========================================================================================

INIT_ERRORS = [
    ((), {}, TypeError, count(3, "at least", 0)),
    ((1,), {}, TypeError, count(3, "at least", 1)),
    ((1, 2), {}, TypeError, count(3, "at least", 2)),
    ((1, 2, "t", 0, 5), {}, TypeError, count(4, "at most", 5)),
    ((1, 2, "t", 0, 5), {"bogus": 1}, TypeError, count(4, "at most", 5)),
    ((1, 2, "t"), {"bogus": 1}, TypeError, unexpected("bogus")),
    ((1,), {"bogus": 1}, TypeError, unexpected("bogus")),
    ((1, 2, "t", 0), {"Flags": 1}, TypeError, unexpected("Flags")),
    ((1, 2, "t"), {"width": 3}, TypeError, multiple("width")),
    ((1, 2, "t", 0), {"flags": 3}, TypeError, multiple("flags")),
    ((), {"width": 1, "title": "t"}, TypeError, count(3, "at least", 1)),
    ((), {"height": 1, "title": "t", "flags": 0}, TypeError, count(3, "at least", 0)),
    ((1, 2, b"t"), {}, TypeError, argtype("title", "bytes", "str")),
    ((1, 2, StrSub("t")), {}, TypeError, argtype("title", "StrSub", "str")),
    ((1, 2), {"title": 5}, TypeError, argtype("title", "int", "str")),
    (("1", 2, "t"), {}, TypeError, "an integer is required"),
    ((1, None, "t"), {}, TypeError, "an integer is required"),
    ((1, 2, "t", "4"), {}, TypeError, "an integer is required"),
    ((1, 2, "t"), {"flags": Idx(4)}, TypeError, "an integer is required"),
    ((2**31, 2, "t"), {}, OverflowError, "value too large to convert to int"),
    ((1, -2**31 - 1, "t"), {}, OverflowError, "value too large to convert to int"),
    ((1, 2, "t", 2**31), {}, OverflowError, "value too large to convert to int"),
    ((Boom(), 2, "t"), {}, ZeroDivisionError, "boom"),
    # width, then height, then flags are converted before the title is looked at
    (("1", 2**31, b"t"), {}, TypeError, "an integer is required"),
    ((1, 2**31, b"t", "x"), {}, OverflowError, "value too large to convert to int"),
    ((1, 2, b"t", "x"), {}, TypeError, "an integer is required"),
    ((1, 2, b"t", 2**31), {}, OverflowError, "value too large to convert to int"),
    ((1, 2, None), {}, AttributeError, "'NoneType' object has no attribute 'encode'"),
    ((IntLike(IntSub(4)), 2, "t"), {}, DeprecationWarning, INT_SUBCLASS_DEPRECATION),
]


def construct(*args, **kwargs):
    return Window(*args, **kwargs)


def initialise(*args, **kwargs):
    return blank().__init__(*args, **kwargs)


@pytest.mark.parametrize("call", [construct, initialise])
@pytest.mark.parametrize("args, kwargs, exc, message", INIT_ERRORS)
def test_construction_errors(call, args, kwargs, exc, message):
    with exact(exc, message) as excinfo:
        call(*args, **kwargs)
    assert_one_entry(excinfo.value, "__init__")


@pytest.mark.parametrize("args", [(2**70, 2, "t"), (1, 2, "t", -2**70)])
def test_huge_numbers_overflow_with_the_interpreters_message(args):
    with pytest.raises(OverflowError) as excinfo:
        Window(*args)
    assert_one_entry(excinfo.value, "__init__")


def test_unencodable_title_refuses_construction():
    with pytest.raises(UnicodeEncodeError) as excinfo:
        Window(1, 2, "a\ud800")
    assert excinfo.value.reason == "surrogates not allowed"
    assert_one_entry(excinfo.value, "__init__")


def test_failed_construction_keeps_the_title_stored_before_the_failure():
    w = blank()
    size = window_fields(w)[0]
    with pytest.raises(AttributeError):
        w.__init__(1, 2, None)
    assert w.title is None
    with pytest.raises(UnicodeEncodeError):
        w.__init__(1, 2, "a\ud800")
    assert w.title == "a\ud800"
    # a title of the wrong type fails before anything is stored
    with pytest.raises(TypeError):
        w.__init__(1, 2, b"bytes")
    assert w.title == "a\ud800"
    assert window_fields(w)[0] is size
    assert window_fields(w)[1:3] == (None, None)
    assert window_fields(w)[4:] == (0, 1.0)


def test_failed_constructions_open_no_window_and_keep_their_flags(display):
    reports = run_child("""
        w = Window.__new__(Window)
        for args in [(320, 200, None, WindowFlags.WINDOW_RESIZABLE), (320, 200, "a\\ud800", 8), (320, 200, b"t", 16)]:
            try:
                w.__init__(*args)
            except (AttributeError, UnicodeEncodeError, TypeError) as e:
                report(type(e).__name__, window_fields(w)[3:5], vt.is_ready(w))
    """, window=True)
    assert reports == [("AttributeError", (None, 4), 0), ("UnicodeEncodeError", ("a\ud800", 8), 0),
                       ("TypeError", ("a\ud800", 8), 0)]


# ========================================================================================
# Method errors: they too fail before raylib is reached
# ========================================================================================

METHOD_ERRORS = [
    ("close", (1,), {}, TypeError, count(0, "exactly", 1, "close")),
    ("close", (), {"x": 1}, TypeError, unexpected("x", "close")),
    ("focus", (1,), {}, TypeError, count(0, "exactly", 1, "focus")),
    ("focus", (), {"now": True}, TypeError, unexpected("now", "focus")),
    ("is_state", (), {"flags": 64}, TypeError, unexpected("flags", "is_state")),
    ("is_state", (64,), {"flag": 64}, TypeError, multiple("flag", "is_state")),
    ("set_state", (), {"flag": 64}, TypeError, unexpected("flag", "set_state")),
    ("clear_state", (64,), {"flags": 64}, TypeError, multiple("flags", "clear_state")),
]
for _name in ("is_state", "set_state", "clear_state"):
    METHOD_ERRORS += [
        (_name, (), {}, TypeError, count(1, "exactly", 0, _name)),
        (_name, (1, 2), {}, TypeError, count(1, "exactly", 2, _name)),
        (_name, ("64",), {}, TypeError, "an integer is required"),
        (_name, (None,), {}, TypeError, "an integer is required"),
        (_name, (Idx(64),), {}, TypeError, "an integer is required"),
        (_name, (2**32,), {}, OverflowError, "value too large to convert to int"),
        (_name, (2**31,), {}, OverflowError, "value too large to convert to int"),
        (_name, (-2**31 - 1,), {}, OverflowError, "value too large to convert to int"),
        (_name, (Boom(),), {}, ZeroDivisionError, "boom"),
        (_name, (IntLike("7"),), {}, TypeError, "__int__ returned non-int (type str)"),
        (_name, (IntLike(IntSub(4)),), {}, DeprecationWarning, INT_SUBCLASS_DEPRECATION),
    ]


@pytest.mark.parametrize("name, args, kwargs, exc, message", METHOD_ERRORS)
def test_method_errors(name, args, kwargs, exc, message):
    with exact(exc, message) as excinfo:
        getattr(blank(), name)(*args, **kwargs)
    assert_one_entry(excinfo.value, name)


@pytest.mark.parametrize("name", METHODS)
def test_methods_called_through_the_type_need_a_window(name):
    with exact(TypeError, f"{name}() needs an argument"):
        getattr(Window, name)()


@pytest.mark.parametrize("call", [lambda: Window.is_state(5, 64), lambda: Window.is_state("w", flag=64),
                                  lambda: Window.set_state(Vector2(1, 2), 64), lambda: Window.focus(None)])
def test_methods_refuse_a_receiver_that_is_not_a_window(call):
    with pytest.raises(TypeError):
        call()


def test_is_state_answers_bools_without_a_window():
    # raylib answers state queries from its flags, which are all clear while no window was opened
    w = blank()
    for flag in (64, WindowFlags.WINDOW_RESIZABLE, -1, -2**31, 2**31 - 1, True, 4.9, IntLike(4)):
        assert w.is_state(flag) is False
    assert w.is_state(0) is True                # raylib: all of no bits are set
    assert w.is_state(flag=64) is False
    assert Window.is_state(w, flag=WindowFlags.WINDOW_RESIZABLE) is False


# ========================================================================================
# Property errors
# ========================================================================================

PROPERTY_ERRORS = [
    ("width", "a", TypeError, "an integer is required"),
    ("width", 2**31, OverflowError, "value too large to convert to int"),
    ("width", Boom(), ZeroDivisionError, "boom"),
    ("height", None, TypeError, "an integer is required"),
    ("height", -2**31 - 1, OverflowError, "value too large to convert to int"),
    ("opacity", "0.5", TypeError, None),
    ("opacity", None, TypeError, None),
    ("opacity", Boom(), ZeroDivisionError, "boom"),
    ("title", 5, TypeError, "Expected str, got int"),
    ("title", b"t", TypeError, "Expected str, got bytes"),
    ("title", StrSub("t"), TypeError, "Expected str, got StrSub"),
    ("size", 5, AttributeError, None),
    ("size", NoMarker(1), AttributeError, None),
    ("size", NoMarker("a", 1), ValueError, None),
    ("size", NoMarker(1, None), TypeError, None),
    ("size", NoMarker(2**31, 1), OverflowError, "value too large to convert to int"),
    ("size", NoMarker(1, -2**31 - 1.0), OverflowError, "value too large to convert to int"),
    ("min_size", (640, 480), TypeError, argtype("size", "tuple", VECTOR2)),
    ("max_size", [640, 480], TypeError, argtype("size", "list", VECTOR2)),
    ("min_size", Vector4(1, 2, 3, 4), TypeError, argtype("size", "vexlar.vector4.vector4.Vector4", VECTOR2)),
    ("max_size", NoMarker(1, 2), TypeError, argtype("size", "NoMarker", VECTOR2)),
    ("min_size", None, AttributeError, "'NoneType' object has no attribute 'xy'"),
    ("min_size", XYGives(5), TypeError, f"Cannot convert int to {VECTOR2}"),
    ("max_size", XYGives(Vector4(1, 2, 3, 4)), TypeError, f"Cannot convert vexlar.vector4.vector4.Vector4 to {VECTOR2}"),
    ("max_size", None, AttributeError, "'NoneType' object has no attribute 'xy'"),
    ("fullscreen", BoolRaises(), ZeroDivisionError, "no truth"),
    ("maximized", BoolRaises(), ZeroDivisionError, "no truth"),
    ("minimized", BoolRaises(), ZeroDivisionError, "no truth"),
]


@pytest.mark.parametrize("name, value, exc, message", PROPERTY_ERRORS)
def test_property_write_errors_change_nothing(name, value, exc, message):
    w = blank()
    before = window_fields(w)
    with (exact(exc, message) if message else pytest.raises(exc)) as excinfo:
        setattr(w, name, value)
    assert_one_entry(excinfo.value, f"{name}.__set__")
    after = window_fields(w)
    assert all(a is b for a, b in zip(after[:4], before[:4])) and after[4:] == before[4:]


@pytest.mark.parametrize("name, index", [("min_size", 1), ("max_size", 2)])
@pytest.mark.parametrize("value", [Vector2(1e10, 5), Vector2(5, -1e10), V2Sub(3e9, 3e9)])
def test_limit_that_does_not_fit_an_int_is_stored_before_the_failure(name, index, value):
    # the copy is stored first, then the components are converted for raylib
    w = blank()
    with exact(OverflowError, "value too large to convert to int") as excinfo:
        setattr(w, name, value)
    assert_one_entry(excinfo.value, f"{name}.__set__")
    stored = window_fields(w)[index]
    assert isinstance(stored, Vector2) and stored is not value
    assert xy(stored) == xy(value)


@pytest.mark.parametrize("name, index", [("min_size", 1), ("max_size", 2)])
def test_limit_with_a_nan_component_fails_after_storing(name, index):
    w = blank()
    with pytest.raises(ValueError) as excinfo:
        setattr(w, name, Vector2(float("nan"), 5))
    assert_one_entry(excinfo.value, f"{name}.__set__")
    assert window_fields(w)[index] is not None


@pytest.mark.parametrize("name", WRITABLE)
def test_writable_properties_cannot_be_deleted(name):
    w = blank()
    before = window_fields(w)
    with exact(NotImplementedError, "__del__") as excinfo:
        delattr(w, name)
    entries = package_entries(excinfo.value)
    assert len(entries) == 1 and entries[0].filename == SRC
    assert entries[0].name in (f"{TYPE_NAME}.{name}.__set__", f"{TYPE_NAME}.{name}.__del__")
    assert all(a is b for a, b in zip(window_fields(w)[:4], before[:4]))


@pytest.mark.parametrize("change", [lambda w: setattr(w, "should_close", True), lambda w: delattr(w, "should_close")],
                         ids=["write", "delete"])
def test_should_close_is_read_only(change):
    with pytest.raises(AttributeError, match="should_close"):
        change(blank())


@pytest.mark.parametrize("value, exc, text", [
    (None, AttributeError, "'NoneType' object has no attribute 'encode'"),
    ("a\ud800", UnicodeEncodeError, "surrogates not allowed"),
])
def test_title_that_cannot_be_applied_is_reported_and_stored(monkeypatch, capfd, value, exc, text):
    seen = []
    monkeypatch.setattr("sys.unraisablehook", seen.append)
    w = blank()
    w.title = value
    assert w.title is value
    assert [u.exc_type for u in seen] == [exc]
    assert text in str(seen[0].exc_value)
    assert SET_TITLE in (seen[0].err_msg or "") or seen[0].object == SET_TITLE
    assert text in capfd.readouterr().err


# ========================================================================================
# Pickling
# ========================================================================================


@pytest.mark.parametrize("cls", [Window, SubWindow])
@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_pickling_is_refused(cls, protocol):
    with pytest.raises(TypeError, match=re.escape(GUARD_TEXT)):
        pickle.dumps(blank(cls), protocol)


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy])
def test_copying_is_refused(copier):
    with pytest.raises(TypeError, match=re.escape(GUARD_TEXT)):
        copier(blank())


def test_guard_methods():
    w = blank()
    with pytest.raises(TypeError, match=re.escape(GUARD_TEXT)) as reduce_info:
        w.__reduce__()
    with pytest.raises(TypeError, match=re.escape(GUARD_TEXT)) as setstate_info:
        w.__setstate__(("t", 1.0))
    assert str(reduce_info.value) == str(setstate_info.value)
    with pytest.raises(TypeError, match=r"takes exactly 1 positional argument \(0 given\)$"):
        w.__setstate__()
    with pytest.raises(TypeError):
        w.__reduce__(1)
    assert window_fields(w)[3:] == ("", 0, 1.0)


def test_guard_is_installed_under_the_pickling_names():
    assert_pickling_guard_installed(Window)


# ========================================================================================
# Garbage collection
# ========================================================================================


def test_traversal_visits_the_size_objects_but_not_the_title():
    w = blank()
    with pytest.raises(UnicodeEncodeError):
        w.__init__(1, 2, "held but not visited \ud800")
    size, _, _, title, _, _ = window_fields(w)
    referents = gc.get_referents(w)
    assert any(r is size for r in referents)
    assert not any(r is title for r in referents)


def test_windows_in_reference_cycles_are_collected():
    finalised = []

    class Linked(Window):
        __slots__ = ("other",)

    class Finalised(Linked):
        __slots__ = ()

        def __del__(self):
            finalised.append(self.other is self)

    a = blank(Linked)
    a.other = a
    b, c = blank(Finalised), blank(Finalised)
    b.other, c.other = c, b
    d = blank(Finalised)
    d.other = d
    del a, b, c, d
    gc.collect()
    assert sorted(finalised) == [False, False, True]
    assert not any(type(o) in (Linked, Finalised) for o in gc.get_objects())


# ========================================================================================
# A real window
# ========================================================================================


def test_opening_reads_back_size_title_limits_opacity_and_states(display):
    reports = run_child("""
        w = Window(320, 200, 'vexlar test')
        frames(w)
        report(vt.is_ready(w), raylib.IsWindowReady())
        report([(v, type(v).__name__) for v in (w.width, w.height)], w.title, window_fields(w)[3:5])
        size = w.size
        report(type(size).__name__, xy(size), size is w.size, size is window_fields(w)[0])
        lo, hi = w.min_size, w.max_size
        report(type(lo).__name__, type(hi).__name__, xy(lo), xy(hi))
        report(w.min_size is not lo, w.max_size is hi, lo is not window_fields(w)[1], hi is window_fields(w)[2],
               lo is not hi, hi is not size, lo is not size)
        report([(name, getattr(w, name), type(getattr(w, name)).__name__)
                for name in ("fullscreen", "maximized", "minimized", "should_close")])
        report(w.is_state(WindowFlags.WINDOW_RESIZABLE), w.is_state(WindowFlags.WINDOW_HIDDEN), w.opacity)
    """, window=True)
    assert reports == [
        (1, True),
        ([(320, "int"), (200, "int")], "vexlar test", ("vexlar test", 0)),
        ("Vector2", (320.0, 200.0), True, True),
        ("Vector2", "Vector2", (320.0, 200.0), (320.0, 200.0)),
        (True,) * 7,
        [("fullscreen", False, "bool"), ("maximized", False, "bool"), ("minimized", False, "bool"),
         ("should_close", False, "bool")],
        (False, False, 1.0),
    ]


def test_size_object_is_refreshed_in_place_after_a_resize(display):
    reports = run_child("""
        from support import NoMarker, V2Sub
        w = Window(320, 200, 'resize')
        size = w.size
        w.width = 400
        frames(w)
        before = xy(size)                      # the writer leaves the stored object alone
        again = w.size
        report(before, again is size, xy(size), (w.width, w.height), vt.get_width(w))
        for value in ["w.height = 300", "w.size = Vector2(640, 480)", "w.size = NoMarker('500', 300.7)",
                      "w.size = V2Sub(321.9, 222.5)", "w.width = 333.9", "w.size = Vector2(350.5, 250.99)"]:
            exec(value)
            frames(w)
            report(xy(w.size), (w.width, w.height), (raylib.GetScreenWidth(), raylib.GetScreenHeight()))
        report(w.size is size, window_fields(w)[0] is size)
    """, window=True)
    assert reports == [
        ((320.0, 200.0), True, (400.0, 200.0), (400, 200), 400),
        ((400.0, 300.0), (400, 300), (400, 300)),
        ((640.0, 480.0), (640, 480), (640, 480)),
        ((500.0, 300.0), (500, 300), (500, 300)),
        ((321.0, 222.0), (321, 222), (321, 222)),
        ((333.0, 222.0), (333, 222), (333, 222)),
        ((350.0, 250.0), (350, 250), (350, 250)),
        (True, True),
    ]


def test_limits_title_and_opacity_writes(display):
    reports = run_child("""
        from support import Flt, Idx, V2Sub
        w = Window(320, 200, 'limits')
        lo, hi = Vector2(100.5, 80), V2Sub(900, 700.5)
        w.min_size = lo
        w.max_size = hi
        frames(w)
        report(xy(w.min_size), xy(w.max_size), w.min_size is not w.min_size, w.max_size is w.max_size,
               window_fields(w)[1] is not lo, window_fields(w)[2] is not hi, xy(window_fields(w)[1]))
        lo.x = 1
        report(xy(w.min_size))                  # the stored limit is a copy of what was written
        opacities = []
        for value in (0.5, 0.3, 1, Flt(0.25), Idx(3), 2.0, -1.5):
            w.opacity = value
            opacities.append((w.opacity, type(w.opacity).__name__))
        report(opacities)
        titles = []
        for value in ('renamed', '', 'vexlar \\u2713 t\\u00e9st'):
            w.title = value
            frames(w, 1)
            titles.append(w.title is value)
        report(titles, vt.is_ready(w))
    """, window=True)
    assert reports == [
        ((100.5, 80.0), (900.0, 700.5), True, True, True, True, (100.5, 80.0)),
        (100.5, 80.0),
        [(0.5, "float"), (0.3, "float"), (1.0, "float"), (0.25, "float"), (3.0, "float"), (2.0, "float"),
         (-1.5, "float")],
        ([True, True, True], 1),
    ]


def window_names_script():
    """Child code defining names(): the UTF-8 titles of the child's top-level windows, as the X
    server holds them."""
    return """
        import os, subprocess
        def names():
            env = dict(os.environ, LANG='C.UTF-8', LC_ALL='C.UTF-8')
            tree = subprocess.run(['xwininfo', '-root', '-children'], capture_output=True, text=True, env=env).stdout
            found = []
            for line in tree.splitlines():
                if line.strip().startswith('0x'):
                    out = subprocess.run(['xprop', '-id', line.split()[0], '-notype', '_NET_WM_PID', '_NET_WM_NAME'],
                                         capture_output=True, env=env).stdout.decode().splitlines()
                    if f'_NET_WM_PID = {os.getpid()}' in out:
                        found += [p.split(' = ', 1)[1][1:-1] for p in out if p.startswith('_NET_WM_NAME = "')]
            return found
    """


@pytest.mark.skipif(not (shutil.which("xwininfo") and shutil.which("xprop")), reason="needs xwininfo and xprop")
def test_titles_reach_the_window_system_as_utf8(display):
    reports = run_child(window_names_script(), """
        import sys
        sys.unraisablehook = lambda u: None
        w = Window(320, 200, 'vexlar \\u2713 t\\u00e9st')
        frames(w)
        report(names())
        w.title = 'renamed \\u00e9'
        frames(w)
        report(names())
        vt.set_title(w, 'through the table')
        frames(w)
        report(names(), w.title)
        w.title = None                          # reported, not applied
        frames(w)
        report(names(), w.title)
    """, window=True)
    assert reports == [["vexlar \u2713 t\u00e9st"], ["renamed \u00e9"], (["through the table"], "renamed \u00e9"),
                       (["through the table"], None)]


def test_flags_given_at_construction_and_the_state_methods(display):
    reports = run_child("""
        from support import IntLike
        w = Window(320.9, 200.2, 'flags', WindowFlags.WINDOW_RESIZABLE)
        frames(w)
        report((w.width, w.height), window_fields(w)[4])
        report([w.is_state(f) for f in (WindowFlags.WINDOW_RESIZABLE, 4, 4.9, IntLike(4), 4 | 64, 64, 128)],
               w.is_state(flag=4), Window.is_state(w, 4), type(w.is_state(4)).__name__)
        report([w.is_state(f) == raylib.IsWindowState(f) for f in (-1, -4, -2**31, 2**31 - 1)])
        report(w.set_state(WindowFlags.WINDOW_HIDDEN), vt.is_hidden(w), w.is_state(128), raylib.IsWindowHidden())
        report(w.clear_state(flags=128), vt.is_hidden(w), w.is_state(128))
        report(w.set_state(flags=128.7), vt.is_hidden(w), Window.clear_state(w, 128), vt.is_hidden(w))
        report(w.clear_state(4), w.is_state(4), w.set_state(4), w.is_state(4))
        report(w.focus(), Window.focus(w), vt.is_ready(w))
        w.close()
        v = Window(300, 150, 'keywords', flags=WindowFlags.WINDOW_UNDECORATED | WindowFlags.WINDOW_RESIZABLE)
        frames(v)
        report(window_fields(v)[4], v.is_state(8), v.is_state(12), (v.width, v.height))
    """, window=True)
    assert reports == [
        ((320, 200), 4),
        ([True, True, True, True, False, False, False], True, True, "bool"),
        [True, True, True, True],
        (None, 1, True, True),
        (None, 0, False),
        (None, 1, None, 0),
        (None, False, None, True),
        (None, None, 1),
        (12, True, True, (300, 150)),
    ]


def test_close_then_reopen(display):
    reports = run_child("""
        w = Window(320, 200, 'first')
        frames(w)
        report(w.close(), vt.is_ready(w), w.should_close)
        v = Window(330, 210, 'second')
        frames(v)
        report(vt.is_ready(w), xy(w.size), xy(v.size), (w.width, w.height), w.title, v.title)
        v.close()
        old = w.size
        w.__init__(340, 220, 'third')           # reopening through the same object
        frames(w)
        report(vt.is_ready(w), w.size is old, xy(w.size), xy(w.min_size), xy(w.max_size), w.title)
        report(w.fullscreen, w.should_close)
        w.close()
        report(vt.is_ready(w))
    """, window=True)
    assert reports == [
        (None, 0, True),
        (1, (330.0, 210.0), (330.0, 210.0), (330, 210), "first", "second"),
        (1, False, (340.0, 220.0), (340.0, 220.0), (340.0, 220.0), "third"),
        (False, False),
        0,
    ]


def test_releasing_windows_leaves_raylibs_window_open(display):
    reports = run_child("""
        class Linked(Window):
            __slots__ = ('other',)

        class Tracked(Window):
            __slots__ = ()

        class Back(Vector2):
            # its xy is itself, so a window that takes it as a limit stores it, and its `window`
            # closes a cycle through the window's own fields
            __slots__ = ('window',)

            @property
            def xy(self):
                return self

        probe = Window.__new__(Window)
        w = Window(320, 200, 'kept')
        frames(w)
        del w                                   # the last reference
        report(vt.is_ready(probe), probe.width)
        # A second window while the first is open: raylib makes it current. (Closing the first
        # and opening again needs a display that re-creates GL contexts, which a bare root lacks.)
        a = Linked(330, 210, 'cycle')
        a.other = a
        frames(a)
        b = Tracked.__new__(Tracked)
        lo, hi = Back(100, 80), Back(900, 700)
        b.min_size, b.max_size = lo, hi
        lo.window = hi.window = b
        held = gc.get_referents(b)
        report(window_fields(b)[1] is lo, window_fields(b)[2] is hi, any(r is lo for r in held),
               any(r is hi for r in held))
        del a, b, lo, hi, held
        gc.collect()
        report([type(o).__name__ for o in gc.get_objects() if type(o) in (Linked, Tracked, Back)], vt.is_ready(probe))
        frames(probe)
        report(vt.is_ready(probe), (probe.width, probe.height))
    """, window=True)
    assert reports == [(1, 320), (True, True, True, True), ([], 1), (1, (330, 210))]


def test_fullscreen_maximized_and_minimized(display):
    # Under Xvfb without a window manager raylib's fullscreen takes the whole screen, while
    # maximising and minimising ask a window manager that is not there.
    reports = run_child("""
        w = Window(320, 200, 'states')
        frames(w)
        monitor = raylib.GetCurrentMonitor()
        screen = (raylib.GetMonitorWidth(monitor), raylib.GetMonitorHeight(monitor))
        seen = []
        for value in (True, 1, [], None, 'yes', False):
            w.fullscreen = value
            frames(w)
            seen.append((w.fullscreen, vt.is_fullscreen(w), (w.width, w.height)))
        report(screen, seen)
        for name in ('maximized', 'minimized'):
            for value in (True, False, None, 'yes', []):
                setattr(w, name, value)
                frames(w)
                report(name, type(getattr(w, name)).__name__, vt.is_ready(w))
        w.minimized = False
        frames(w)
        report((w.width, w.height), w.fullscreen, vt.is_ready(w))
    """, window=True)
    screen, seen = reports[0]
    assert seen == [(True, 1, screen), (True, 1, screen), (False, 0, (320, 200)), (False, 0, (320, 200)),
                    (True, 1, screen), (False, 0, (320, 200))]
    assert reports[1:-1] == [(name, "bool", 1) for name in ("maximized", "minimized") for _ in range(5)]
    assert reports[-1] == ((320, 200), False, 1)


# ========================================================================================
# What raylib does with the calls around a window's life
# ========================================================================================


def test_second_window_while_one_is_open(display):
    # raylib opens a second window system window and makes it current; closing it closes both
    reports = run_child("""
        w = Window(320, 200, 'first')
        frames(w)
        v = Window(400, 250, 'second')
        frames(v)
        report(vt.is_ready(w), (w.width, w.height), xy(w.size), xy(v.size), w.title, v.title)
        w.width = 410
        frames(v)
        report((v.width, v.height))
        v.close()
        report(vt.is_ready(w), w.should_close)
        u = Window(300, 150, 'third')
        frames(u)
        report(vt.is_ready(u), (u.width, u.height))
    """, window=True)
    assert reports == [(1, (400, 250), (400.0, 250.0), (400.0, 250.0), "first", "second"), (410, 250), (0, True),
                       (1, (300, 150))]


def test_property_writes_and_method_calls_after_close(display):
    reports = run_child("""
        w = Window(320, 200, 'closing')
        frames(w)
        w.close()
        writes = ["w.width = 400", "w.height = 300", "w.size = Vector2(500, 400)", "w.title = 'after'",
                  "w.opacity = 0.5", "w.min_size = Vector2(10, 10)", "w.max_size = Vector2(900, 900)",
                  "w.fullscreen = True", "w.fullscreen = False", "w.maximized = True", "w.maximized = False",
                  "w.minimized = True", "w.minimized = False", "w.set_state(4)", "w.clear_state(4)", "w.focus()"]
        for code in writes:
            exec(code)
        report(vt.is_ready(w), w.should_close, w.title, w.opacity, xy(w.min_size), xy(w.max_size))
        report([(v, type(v).__name__) for v in (w.fullscreen, w.maximized, w.minimized)],
               w.is_state(4) is raylib.IsWindowState(4))
        v = Window(330, 210, 'again')
        frames(v)
        report(vt.is_ready(v), (v.width, v.height))
    """, window=True)
    assert reports == [
        (0, True, "after", 0.5, (10.0, 10.0), (900.0, 900.0)),
        ([(False, "bool")] * 3, True),
        (1, (330, 210)),
    ]


# Each would end the process inside raylib if passed straight on: raylib 6.0's CloseWindow,
# BeginDrawing and EndDrawing dereference the closed window's state. The window object must stay
# sound: nothing happens, the process goes on, and a new window opens afterwards.
AFTER_CLOSE = [
    ("close-twice", True, "w.close(); w.close()"),
    ("close-without-window", False, "Window.__new__(Window).close()"),
    ("close-slot-twice", True, "vt.close(w, 1); vt.close(w, 0); vt.close(w, 1)"),
    ("drawing-after-close", True, "w.close(); vt.begin_drawing(w); vt.end_drawing(w)"),
    ("end-drawing-after-close", True, "w.close(); vt.end_drawing(w)"),
    ("drawing-without-window", False, "n = Window.__new__(Window); vt.begin_drawing(n); vt.end_drawing(n)"),
]


@pytest.mark.parametrize("opens, calls", [case[1:] for case in AFTER_CLOSE], ids=[case[0] for case in AFTER_CLOSE])
def test_calls_without_an_open_window_leave_the_process_sound(display, opens, calls):
    reports = run_child("w = Window(320, 200, 'closing')\nframes(w)\n" if opens else "", calls, """
        report(vt.is_ready(Window.__new__(Window)))
        v = Window(330, 210, 'again')
        frames(v)
        report(vt.is_ready(v), (v.width, v.height))
    """, window=True)
    assert reports == [0, (1, (330, 210))]
