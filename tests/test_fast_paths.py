"""The framework's fast paths, each held to what the slower path it stands in for gave: traceback
entries made from one kept frame per failure site, the IndexError raised from kept arguments, the
spare objects a thread keeps of each value type, Rect reading exact Vector2 and Vector4 objects
from their payload, and the direct path of method calls with every argument given by position.

Where the slow path can still be reached (a subclass, a keyword call, a list instead of a tuple)
the two are run side by side and must agree; where sharing or reuse could leak from one use into
the next (one exception into another, a dropped object into a new one, one thread into another),
the next use is checked in full."""

from vexlar.color.color import Color
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4

import ast
import copy
import ctypes
import functools
import gc
import itertools
import math
import operator
import os
import pickle
import random
import signal
import subprocess
import sys
import textwrap
import traceback
import weakref

import pytest

from support import (CHILD_PRELUDE, HEADER, REPORT, Flt, Idx, SubColor, SubRect, TupleSub, V2Sub, V4Sub, argtype,
                     count, exact, package_entries, same_bits, table_address)

INF, NAN = math.inf, math.nan

VECTOR_OUT_OF_RANGE = "Vector index out of range"
RECT_OUT_OF_RANGE = "Rect index out of range"

# How many freed objects of one type a thread keeps for reuse. The tests only need to go past it.
SPARES = 64


def failure(call):
    """The exception that call() raises."""
    try:
        call()
    except Exception as e:
        return e
    raise AssertionError("the call did not fail")


def tracebacks(exc):
    """The traceback objects of exc, outermost first."""
    tb, found = exc.__traceback__, []
    while tb is not None:
        found.append(tb)
        tb = tb.tb_next
    return found


def package_tracebacks(exc):
    return [tb for tb in tracebacks(exc) if tb.tb_frame.f_code.co_filename.startswith("src/vexlar/")]


def entry_line(entry):
    """How traceback.format_exception introduces an entry."""
    return f'File "{entry.filename}", line {entry.lineno}, in {entry.name}'


# ========================================================================================
# Traceback entries from one frame per failure site
# ========================================================================================

# (failing call, exception type, qualified name of the failing function, module folder)
SITES = {
    "Vector3.__getitem__": (lambda: Vector3(1, 2, 3)[3], IndexError, "vexlar.vector3.vector3.Vector3.__getitem__",
                            "vector3"),
    "Vector2.__getitem__": (lambda: Vector2(1, 2)[-1], IndexError, "vexlar.vector2.vector2.Vector2.__getitem__",
                            "vector2"),
    "Vector4.__setitem__": (lambda: Vector4().__setitem__(4, 1.0), IndexError,
                            "vexlar.vector4.vector4.Vector4.__setitem__", "vector4"),
    "Rect.__getitem__": (lambda: Rect()[4], IndexError, "vexlar.rect.rect.Rect.__getitem__", "rect"),
    "Vector3.dot": (lambda: Vector3().dot(5), TypeError, "vexlar.vector3.vector3.Vector3.dot", "vector3"),
    "Vector3.__init__": (lambda: Vector3(1, 2), TypeError, "vexlar.vector3.vector3.Vector3.__init__", "vector3"),
    "Rect.x.__set__": (lambda: setattr(Rect(), "x", "a"), TypeError, "vexlar.rect.rect.Rect.x.__set__", "rect"),
    "Rect.collide_point": (lambda: Rect().collide_point(5), ValueError, "vexlar.rect.rect.Rect.collide_point",
                           "rect"),
    "Color.fade": (lambda: Color(1, 2, 3).fade("x"), TypeError, "vexlar.color.color.Color.fade", "color"),
}
over_sites = pytest.mark.parametrize("site", SITES)


def assert_entries_name(entries, name, folder):
    assert entries, "no traceback entry of the package"
    for entry in entries:
        assert entry.name == name
        assert entry.filename.startswith(f"src/vexlar/{folder}/{folder}.")
        assert entry.lineno > 0


@over_sites
def test_every_failure_gets_a_traceback_of_its_own_with_equal_entries(site):
    call, kind, name, folder = SITES[site]
    first, second = failure(call), failure(call)
    assert type(first) is type(second) is kind
    assert first is not second
    assert first.__traceback__ is not second.__traceback__
    # no traceback object is shared between the two, only what the entries show
    assert not {id(tb) for tb in tracebacks(first)} & {id(tb) for tb in tracebacks(second)}
    entries = package_entries(first)
    assert_entries_name(entries, name, folder)
    assert package_entries(second) == entries
    for tb in package_tracebacks(first) + package_tracebacks(second):
        code = tb.tb_frame.f_code
        assert code.co_name == code.co_qualname == name
        assert tb.tb_lineno == entries[0].lineno


@over_sites
def test_clearing_the_frames_of_one_failure_leaves_later_entries_intact(site):
    call, kind, name, folder = SITES[site]
    first = failure(call)
    entries = package_entries(first)
    traceback.clear_frames(first.__traceback__)
    for tb in package_tracebacks(first):
        tb.tb_frame.clear()
    # the cleared failure still tells where it happened
    assert package_entries(first) == entries
    later = failure(call)
    assert type(later) is kind
    assert package_entries(later) == entries
    for exc in (first, later):
        text = "".join(traceback.format_exception(exc))
        assert all(entry_line(entry) in text for entry in entries), text
    # raised again, the later failure keeps the same entries below the new ones
    try:
        raise later
    except kind as again:
        assert package_entries(again) == entries
        assert traceback.extract_tb(again.__traceback__)[-1].name == name


def test_each_failure_site_keeps_an_entry_of_its_own():
    innermost = {site: package_tracebacks(failure(call))[-1] for site, (call, *_) in SITES.items()}
    names = {site: tb.tb_frame.f_code.co_name for site, tb in innermost.items()}
    assert names == {site: name for site, (_, _, name, _) in SITES.items()}
    assert len({id(tb.tb_frame.f_code) for tb in innermost.values()}) == len(SITES)
    # and a failure at a site after all the others still names its own function
    for site, (call, _, name, _) in SITES.items():
        assert package_tracebacks(failure(call))[-1].tb_frame.f_code.co_name == name


@pytest.mark.parametrize("call, name, levels", [
    # the body fails inside the slot that the method calls: the slot's entry, then the method's
    (lambda: Rect(0, 0, 10, 10).collide_point(5), "collide_point", 2),
    (lambda: Rect(0, 0, 10, 10).collide_point(("a", 1)), "collide_point", 2),
    (lambda: Rect(0, 0, 10, 10).collide_point(point=5), "collide_point", 2),
    (lambda: Rect.collide_point(Rect(), 5), "collide_point", 2),
    (lambda: Rect(0, 0, 10, 10).collide_point_vector2(None), "collide_point_vector2", 2),
    # refused while the arguments are matched, before the slot runs
    (lambda: Rect(0, 0, 10, 10).collide_point(), "collide_point", 1),
    (lambda: Rect(0, 0, 10, 10).collide_point_tuple([1, 2]), "collide_point_tuple", 1),
])
def test_nested_failures_keep_one_entry_per_level(call, name, levels):
    exc = failure(call)
    entries = package_entries(exc)
    assert [e.name for e in entries] == [f"vexlar.rect.rect.Rect.{name}"] * levels
    assert len({id(tb) for tb in package_tracebacks(exc)}) == levels
    text = "".join(traceback.format_exception(exc))
    assert text.count(entry_line(entries[0])) == levels


# ========================================================================================
# IndexError from kept arguments
# ========================================================================================

# (object, index, message, qualified name of the failing item reader or writer)
OUT_OF_RANGE = {
    "Vector2[2]": (lambda: Vector2(1, 2), 2, VECTOR_OUT_OF_RANGE, "vexlar.vector2.vector2.Vector2.__getitem__"),
    "Vector3[3]": (lambda: Vector3(1, 2, 3), 3, VECTOR_OUT_OF_RANGE, "vexlar.vector3.vector3.Vector3.__getitem__"),
    "Vector3[-1]": (lambda: Vector3(1, 2, 3), -1, VECTOR_OUT_OF_RANGE,
                    "vexlar.vector3.vector3.Vector3.__getitem__"),
    "Vector4[4]": (lambda: Vector4(1, 2, 3, 4), 4, VECTOR_OUT_OF_RANGE, "vexlar.vector4.vector4.Vector4.__getitem__"),
    "Rect[4]": (lambda: Rect(1, 2, 3, 4), 4, RECT_OUT_OF_RANGE, "vexlar.rect.rect.Rect.__getitem__"),
    "Rect[-1]": (lambda: Rect(1, 2, 3, 4), -1, RECT_OUT_OF_RANGE, "vexlar.rect.rect.Rect.__getitem__"),
}
over_out_of_range = pytest.mark.parametrize("case", OUT_OF_RANGE)


def out_of_range_reads_and_writes(case):
    """The failing item read and the failing item write of the case, with their function names."""
    make, index, message, reader = OUT_OF_RANGE[case]
    obj = make()
    writer = reader.replace("__getitem__", "__setitem__")
    return [(lambda: obj[index], reader), (lambda: obj.__setitem__(index, 1.0), writer)], message


@over_out_of_range
def test_out_of_range_raises_a_plain_index_error(case):
    calls, message = out_of_range_reads_and_writes(case)
    for call, name in calls:
        e = failure(call)
        assert type(e) is IndexError
        assert e.args == (message,)
        assert str(e) == message
        assert repr(e) == f"IndexError({message!r})"
        assert e.__cause__ is None and e.__context__ is None and not e.__suppress_context__
        assert not hasattr(e, "__notes__")
        assert [entry.name for entry in package_entries(e)] == [name]
        restored = pickle.loads(pickle.dumps(e))
        assert type(restored) is IndexError and restored.args == (message,)


@over_out_of_range
def test_index_error_raised_while_handling_another_chains_to_it(case):
    calls, message = out_of_range_reads_and_writes(case)
    for call, _ in calls:
        handled = KeyError("handled")
        try:
            try:
                raise handled
            except KeyError:
                call()
        except IndexError as e:
            assert e.__context__ is handled
            assert e.__cause__ is None and not e.__suppress_context__
            text = "".join(traceback.format_exception(e))
            assert "During handling of the above exception, another exception occurred" in text
            assert text.rstrip().endswith(f"IndexError: {message}")
        else:
            pytest.fail("no IndexError")
    # explicit chaining takes too
    try:
        try:
            calls[0][0]()
        except IndexError as inner:
            raise RuntimeError("outer") from inner
    except RuntimeError as outer:
        assert type(outer.__cause__) is IndexError and outer.__cause__.args == (message,)


@over_out_of_range
def test_each_index_error_is_an_object_of_its_own(case):
    calls, message = out_of_range_reads_and_writes(case)
    call = calls[0][0]
    first, second = failure(call), failure(call)
    assert first is not second
    first.args = ("changed",)
    first.add_note("a note")
    first.extra = 1
    first.__traceback__ = None
    third = failure(call)
    for e in (second, third):
        assert e.args == (message,) and str(e) == message
        assert not hasattr(e, "__notes__") and not hasattr(e, "extra")
        assert package_entries(e)
    assert str(first) == "changed"


SEQUENCE_OBJECTS = {
    "Vector2": (lambda: Vector2(1.5, -2.5), [1.5, -2.5]),
    "Vector3": (lambda: Vector3(1.5, -2.5, 3.0), [1.5, -2.5, 3.0]),
    "Vector4": (lambda: Vector4(1.5, -2.5, 3.0, 0.25), [1.5, -2.5, 3.0, 0.25]),
    "Rect": (lambda: Rect(1.5, -2.5, 3.0, 0.25), [1.5, -2.5, 3.0, 0.25]),
}

ITERATIONS = {
    "list": list,
    "tuple": lambda o: list(tuple(o)),
    "for": lambda o: [x for x in o],
    "unpacking": lambda o: [*o],
    "star-call": lambda o: (lambda *a: list(a))(*o),
    "enumerate": lambda o: [x for _, x in enumerate(o)],
    "zip": lambda o: [x for x, _ in zip(o, itertools.count())],
    "map": lambda o: list(map(float, o)),
    "sorted": lambda o: sorted(o, key=lambda x: 0),
    "iter-next": lambda o: list(iter(o)),
    "in": lambda o: [x for x in o if x in o],
}


@pytest.mark.parametrize("how", ITERATIONS)
@pytest.mark.parametrize("kind", SEQUENCE_OBJECTS)
def test_iteration_over_items_ends_cleanly(kind, how):
    make, items = SEQUENCE_OBJECTS[kind]
    obj = make()
    assert ITERATIONS[how](obj) == items
    assert 7.0 not in obj
    # the IndexError that ends the iteration touches nothing of an exception being handled
    handled = KeyError("handled")
    try:
        raise handled
    except KeyError:
        assert ITERATIONS[how](obj) == items
        assert sys.exception() is handled
        assert handled.__context__ is None and handled.__traceback__ is not None
    assert sys.exception() is None


def test_ending_iterations_many_times_keeps_reference_counts_and_memory():
    v2, v3, v4, r = Vector2(1, 2), Vector3(1, 2, 3), Vector4(1, 2, 3, 4), Rect(1, 2, 3, 4)
    vector_args, rect_args = failure(lambda: v3[3]).args, failure(lambda: r[4]).args
    watched = [v2, v3, v4, r, vector_args, rect_args, vector_args[0], rect_args[0]]

    def loop(n):
        for _ in range(n):
            a, b = v2
            a, b, c = v3
            a, b, c, d = v4
            a, b, c, d = r
            if 9.0 in v3 or 9.0 in r:
                raise AssertionError("found")

    loop(200)
    gc.collect()
    before, blocks = [sys.getrefcount(o) for o in watched], sys.getallocatedblocks()
    loop(10_000)
    gc.collect()
    assert [sys.getrefcount(o) for o in watched] == before
    assert sys.getallocatedblocks() - blocks < 16


# ========================================================================================
# Spare objects of the value types
# ========================================================================================

V2 = Vector2(1.5, -2.25)
W2 = Vector2(0.5, 0.25)
V3 = Vector3(1.5, -2.25, 3.125)
W3 = Vector3(0.5, 0.25, -1.0)
V4 = Vector4(1.5, -2.25, 3.125, -0.5)
W4 = Vector4(0.5, 0.25, -1.0, 2.0)
R0 = Rect(1.0, 2.0, 3.0, 4.0)
WHITE = Color(255, 255, 255, 255)

SENTINEL = -7777.25
SENTINEL_CHANNELS = (201, 202, 203, 204)


def values(o):
    return (o.r, o.g, o.b, o.a) if isinstance(o, Color) else o.get_tuple()


def method_table_of(o):
    """The method-table pointer stored in o, right after the object header."""
    return ctypes.c_void_p.from_address(id(o) + HEADER).value


def spoil():
    """Frees more objects of every value type than a thread keeps, each holding values that no
    creation path writes and a blanked method-table pointer, with subclass instances between."""
    junk = []
    for i in range(2 * SPARES):
        junk += [Vector2(SENTINEL, SENTINEL), Vector3(SENTINEL, SENTINEL, SENTINEL),
                 Vector4(SENTINEL, SENTINEL, SENTINEL, SENTINEL), Rect(SENTINEL, SENTINEL, SENTINEL, SENTINEL),
                 Color(*SENTINEL_CHANNELS)]
        if i % 3 == 0:
            junk += [V2Sub(SENTINEL, SENTINEL), SubRect(SENTINEL, 0, 0, 0), SubColor(*SENTINEL_CHANNELS)]
    for o in junk:
        if type(o) in (Vector2, Vector3, Vector4, Rect, Color):
            ctypes.c_void_p.from_address(id(o) + HEADER).value = None
    del junk


# (creation, exact type, values) for every way the package makes a value object
CREATIONS = {
    "Vector2()": (lambda: Vector2(), Vector2, (0.0, 0.0)),
    "Vector2(x, y)": (lambda: Vector2(3, 4), Vector2, (3.0, 4.0)),
    "Vector2.__new__": (lambda: Vector2.__new__(Vector2), Vector2, (0.0, 0.0)),
    "Vector2 +": (lambda: V2 + W2, Vector2, (2.0, -2.0)),
    "Vector2 -": (lambda: V2 - W2, Vector2, (1.0, -2.5)),
    "Vector2 neg": (lambda: -V2, Vector2, (-1.5, 2.25)),
    "Vector2 * scalar": (lambda: V2 * 2.0, Vector2, (3.0, -4.5)),
    "Vector2 copy": (lambda: V2.copy(), Vector2, (1.5, -2.25)),
    "Vector2 get_neg": (lambda: V2.get_neg(), Vector2, (-1.5, 2.25)),
    "Vector2 swizzle": (lambda: V2.yx, Vector2, (-2.25, 1.5)),
    "Vector2.from_xy": (lambda: Vector2.from_xy(5, 6), Vector2, (5.0, 6.0)),
    "Vector2.from_tuple": (lambda: Vector2.from_tuple((7, 8)), Vector2, (7.0, 8.0)),
    "Rect.center": (lambda: R0.center, Vector2, (2.5, 4.0)),
    "Vector3()": (lambda: Vector3(), Vector3, (0.0, 0.0, 0.0)),
    "Vector3(x, y, z)": (lambda: Vector3(1, 2, 3), Vector3, (1.0, 2.0, 3.0)),
    "Vector3(tuple)": (lambda: Vector3((4, 5, 6)), Vector3, (4.0, 5.0, 6.0)),
    "Vector3(list)": (lambda: Vector3([7, 8, 9]), Vector3, (7.0, 8.0, 9.0)),
    "Vector3(vector)": (lambda: Vector3(V3), Vector3, (1.5, -2.25, 3.125)),
    "Vector3.__new__": (lambda: Vector3.__new__(Vector3), Vector3, (0.0, 0.0, 0.0)),
    "Vector3 +": (lambda: V3 + W3, Vector3, (2.0, -2.0, 2.125)),
    "Vector3 -": (lambda: V3 - W3, Vector3, (1.0, -2.5, 4.125)),
    "Vector3 neg": (lambda: -V3, Vector3, (-1.5, 2.25, -3.125)),
    "Vector3 * scalar": (lambda: V3 * 2.0, Vector3, (3.0, -4.5, 6.25)),
    "Vector3 * vector": (lambda: V3 * W3, Vector3, (0.75, -0.5625, -3.125)),
    "Vector3 / scalar": (lambda: V3 / 2, Vector3, (0.75, -1.125, 1.5625)),
    "Vector3 // scalar": (lambda: V3 // 1, Vector3, (1.0, -3.0, 3.0)),
    "Vector3 copy": (lambda: V3.copy(), Vector3, (1.5, -2.25, 3.125)),
    "Vector3 copy.copy": (lambda: copy.copy(V3), Vector3, (1.5, -2.25, 3.125)),
    "Vector3 copy.deepcopy": (lambda: copy.deepcopy(V3), Vector3, (1.5, -2.25, 3.125)),
    "Vector3 get_neg": (lambda: V3.get_neg(), Vector3, (-1.5, 2.25, -3.125)),
    "Vector3 get_abs": (lambda: V3.get_abs(), Vector3, (1.5, 2.25, 3.125)),
    "Vector3 cross": (lambda: V3.cross(W3), Vector3, (1.46875, 3.0625, 1.5)),
    "Vector3 swizzle": (lambda: V3.zyx, Vector3, (3.125, -2.25, 1.5)),
    "Vector3.from_xyz": (lambda: Vector3.from_xyz(1, 2, 3), Vector3, (1.0, 2.0, 3.0)),
    "Vector3.from_ints": (lambda: Vector3.from_ints(4, 5, 6), Vector3, (4.0, 5.0, 6.0)),
    "Vector3.from_floats": (lambda: Vector3.from_floats(0.5, 1.5, 2.5), Vector3, (0.5, 1.5, 2.5)),
    "Vector3.from_tuple": (lambda: Vector3.from_tuple((1, 2, 3)), Vector3, (1.0, 2.0, 3.0)),
    "Vector3.from_list": (lambda: Vector3.from_list([3, 2, 1]), Vector3, (3.0, 2.0, 1.0)),
    "Vector3.from_vector3": (lambda: Vector3.from_vector3(W3), Vector3, (0.5, 0.25, -1.0)),
    "Vector4()": (lambda: Vector4(), Vector4, (0.0, 0.0, 0.0, 0.0)),
    "Vector4(x, y, z, w)": (lambda: Vector4(1, 2, 3, 4), Vector4, (1.0, 2.0, 3.0, 4.0)),
    "Vector4.__new__": (lambda: Vector4.__new__(Vector4), Vector4, (0.0, 0.0, 0.0, 0.0)),
    "Vector4 +": (lambda: V4 + W4, Vector4, (2.0, -2.0, 2.125, 1.5)),
    "Vector4 neg": (lambda: -V4, Vector4, (-1.5, 2.25, -3.125, 0.5)),
    "Vector4 copy": (lambda: V4.copy(), Vector4, (1.5, -2.25, 3.125, -0.5)),
    "Vector4.from_xyzw": (lambda: Vector4.from_xyzw(1, 2, 3, 4), Vector4, (1.0, 2.0, 3.0, 4.0)),
    "Rect.get_vector4": (lambda: R0.get_vector4(), Vector4, (1.0, 2.0, 3.0, 4.0)),
    "Color.normalize": (lambda: WHITE.normalize(), Vector4, (1.0, 1.0, 1.0, 1.0)),
    "Rect()": (lambda: Rect(), Rect, (0.0, 0.0, 0.0, 0.0)),
    "Rect(x, y, w, h)": (lambda: Rect(1, 2, 3, 4), Rect, (1.0, 2.0, 3.0, 4.0)),
    "Rect(position, size)": (lambda: Rect((5, 6), (7, 8)), Rect, (5.0, 6.0, 7.0, 8.0)),
    "Rect(list)": (lambda: Rect([1, 2, 3, 4]), Rect, (1.0, 2.0, 3.0, 4.0)),
    "Rect(rect)": (lambda: Rect(R0), Rect, (1.0, 2.0, 3.0, 4.0)),
    "Rect(Vector2)": (lambda: Rect(Vector2(3, 4)), Rect, (0.0, 0.0, 3.0, 4.0)),
    "Rect(Vector4)": (lambda: Rect(Vector4(1, 2, 3, 4)), Rect, (1.0, 2.0, 3.0, 4.0)),
    "Rect.__new__": (lambda: Rect.__new__(Rect), Rect, (0.0, 0.0, 0.0, 0.0)),
    "Color(r, g, b)": (lambda: Color(1, 2, 3), Color, (1, 2, 3, 255)),
    "Color(r, g, b, a)": (lambda: Color(1, 2, 3, 4), Color, (1, 2, 3, 4)),
    "Color.__new__": (lambda: Color.__new__(Color), Color, (0, 0, 0, 0)),
    "Color.tint": (lambda: WHITE.tint(Color(10, 20, 30, 40)), Color, (10, 20, 30, 40)),
    "Color.from_normalized": (lambda: Color.from_normalized(Vector4(1, 0, 1, 0)), Color, (255, 0, 255, 0)),
}


@pytest.mark.parametrize("creation", CREATIONS)
def test_new_objects_come_back_fully_initialised(creation):
    make, kind, expected = CREATIONS[creation]
    table = table_address(kind)
    spoil()
    # more than a thread keeps: the first ones reuse spares, the others are new memory
    made = [make() for _ in range(2 * SPARES)]
    for o in made:
        assert type(o) is kind
        got = values(o)
        assert len(got) == len(expected) and all(same_bits(g, e) for g, e in zip(got, expected)), got
        assert method_table_of(o) == table
        assert not gc.is_tracked(o)
    assert len({id(o) for o in made}) == len(made)
    o = made.pop()
    del made
    assert sys.getrefcount(o) == sys.getrefcount(object())


def test_reused_objects_are_independent():
    spoil()
    made = [V3 + W3 for _ in range(SPARES)]
    for i, v in enumerate(made):
        v.x = float(i)
    assert [v.get_tuple() for v in made] == [(float(i), -2.0, 2.125) for i in range(SPARES)]
    assert V3.get_tuple() == (1.5, -2.25, 3.125) and W3.get_tuple() == (0.5, 0.25, -1.0)


class Slim(Rect):
    """A subclass without dict or weak references: instances the same size as a Rect's."""

    __slots__ = ()


# (exact type, subclass, numbers the two are made from)
KINDS = [
    (Vector2, V2Sub, 2),
    (Vector4, V4Sub, 4),
    (Rect, SubRect, 4),
    (Rect, Slim, 4),
    (Color, SubColor, 4),
]


@pytest.mark.parametrize("exact_type, sub, n", KINDS, ids=[s.__name__ for _, s, _ in KINDS])
def test_subclass_instances_and_exact_objects_never_mix(exact_type, sub, n):
    rng = random.Random(n)
    finalised, watched = [], []
    live = []

    def numbers(i):
        return [(i * 7 + k) % 200 for k in range(n)]

    for i in range(6 * SPARES):
        if i % 2:
            o = sub(*numbers(i))
            if hasattr(o, "__dict__"):
                o.tag = ("tag", i)
                weakref.finalize(o, finalised.append, i)
                watched.append(i)
        else:
            o = exact_type(*numbers(i))
        live.append((i, o))
        # drop some at random, so that spares and new memory alternate
        if rng.random() < 0.4:
            del live[rng.randrange(len(live))]
    del o
    for i, o in live:
        want_type = sub if i % 2 else exact_type
        assert type(o) is want_type
        assert isinstance(o, exact_type)
        assert gc.is_tracked(o) == gc.is_tracked(want_type.__new__(want_type))
        if isinstance(o, Color):
            assert values(o) == tuple(numbers(i))
        else:
            assert values(o) == tuple(float(x) for x in numbers(i))
        if hasattr(o, "__dict__"):
            assert o.tag == ("tag", i)
    del live, o
    gc.collect()
    # every subclass instance died as one
    assert sorted(finalised) == watched


def test_one_thread_keeps_a_bounded_number_of_spares():
    def round_():
        kept = []
        for i in range(4 * SPARES):
            kept += [V2 + W2, V3 * 2.0, -V4, Rect(i, 0, 1, 1), Color(i % 256, 0, 0), Vector3(i, i, i)]
        del kept
        for _ in range(200):
            V3 + W3, -V2, R0.center, R0.get_vector4(), WHITE.tint(WHITE)

    for _ in range(3):
        round_()
    gc.collect()
    start = sys.getallocatedblocks()
    for _ in range(30):
        round_()
    gc.collect()
    assert sys.getallocatedblocks() - start < 16


# ---------------------------------------------------------------------------- threads

THREAD_CHILD = r'''
import gc, queue, sys, threading
from vexlar.color.color import Color
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4
from support import SubRect, V2Sub, package_entries

ROUNDS = 1500
problems, lock = [], threading.Lock()


def note(*what):
    with lock:
        if len(problems) < 20:
            problems.append(what)


def check(where, got, want):
    if got != want:
        note(where, got, want)


def use_and_drop(seed):
    """Makes, checks and drops objects of every value type, as a game's frame does."""
    for i in range(ROUNDS):
        a, b = float(i % 101) + 0.5, float(seed)
        v = Vector3(a, b, -a)
        check("Vector3 +", (v + v).get_tuple(), (2 * a, 2 * b, -2 * a))
        check("Vector3 neg", (-v).get_tuple(), (-a, -b, a))
        check("Vector3 *", (v * 0.5).get_tuple(), (a / 2, b / 2, -a / 2))
        check("Vector2 -", (Vector2(a, b) - Vector2(b, a)).get_tuple(), (a - b, b - a))
        check("Vector4 get_neg", Vector4(a, b, a, b).get_neg().get_tuple(), (-a, -b, -a, -b))
        r = Rect(a, b, 2.0, 4.0)
        check("Rect", r.get_tuple(), (a, b, 2.0, 4.0))
        check("Rect.center", r.center.get_tuple(), (a + 1.0, b + 2.0))
        check("Color", tuple(Color(i % 256, seed, 7)), (i % 256, seed, 7, 255))
        s = SubRect(a, b, 1.0, 1.0)
        s.tag = (seed, i)
        check("SubRect", (type(s), s.get_tuple(), s.tag), (SubRect, (a, b, 1.0, 1.0), (seed, i)))
        x, y, z = v
        check("unpacking", (x, y, z), (a, b, -a))
        try:
            v[3]
        except IndexError as e:
            check("IndexError", (type(e), e.args, [n.name for n in package_entries(e)]),
                  (IndexError, ("Vector index out of range",), ["vexlar.vector3.vector3.Vector3.__getitem__"]))
        else:
            note("v[3] went through")
        try:
            r.collide_point(5)
        except ValueError as e:
            check("entries", [n.name for n in package_entries(e)], ["vexlar.rect.rect.Rect.collide_point"] * 2)


handed = queue.Queue(maxsize=512)


def produce(seed):
    """Makes objects that other threads check and drop."""
    for i in range(ROUNDS):
        a = float(i % 101) + 0.5
        handed.put(((seed, i), Vector3(a, seed, i % 7), Rect(a, seed, 1, 2), Color(i % 256, seed, 1),
                    V2Sub(a, seed), Vector2(a, -a) + Vector2(1, 1)))


def consume():
    while (item := handed.get()) is not None:
        (seed, i), v, r, c, s, w = item
        a = float(i % 101) + 0.5
        check("handed Vector3", v.get_tuple(), (a, float(seed), float(i % 7)))
        check("handed Rect", r.get_tuple(), (a, float(seed), 1.0, 2.0))
        check("handed Color", tuple(c), (i % 256, seed, 1, 255))
        check("handed V2Sub", (type(s), s.get_tuple()), (V2Sub, (a, float(seed))))
        check("handed sum", w.get_tuple(), (a + 1.0, 1.0 - a))
        del item, v, r, c, s, w


workers = [threading.Thread(target=use_and_drop, args=(k,)) for k in range(6)]
producers = [threading.Thread(target=produce, args=(k,)) for k in range(3)]
consumers = [threading.Thread(target=consume) for _ in range(3)]
for t in workers + producers + consumers:
    t.start()
for t in producers:
    t.join()
for _ in consumers:
    handed.put(None)
for t in workers + consumers:
    t.join()
# threads came and went; this one goes on making objects
use_and_drop(99)
gc.collect()
report({"lock": sys._is_gil_enabled(), "problems": problems})
'''

LEAK_CHILD = r'''
import gc, sys, threading
from vexlar.color.color import Color
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4

THREADS, ROUNDS = {threads}, {rounds}


def use_and_drop():
    # all alive at once, then all freed: the thread is left with a full set of spares
    kept = [make(i) for i in range(2 * {spares})
            for make in (lambda i: Vector2(i, 1), lambda i: Vector3(i, 1, 2), lambda i: Vector4(i, 1, 2, 3),
                         lambda i: Rect(i, 1, 2, 3), lambda i: Color(i % 256, 1, 2))]
    del kept


def round_():
    threads = [threading.Thread(target=use_and_drop) for _ in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


for _ in range(3):
    round_()
gc.collect()
start = sys.getallocatedblocks()
for _ in range(ROUNDS):
    round_()
gc.collect()
report({{"lock": sys._is_gil_enabled(), "grown": sys.getallocatedblocks() - start}})
'''

MODES = {
    "lock-off": ["-X", "gil=0"],
    "lock-on": [],
    "lock-off-dev": ["-X", "gil=0", "-X", "dev"],
}


def run_in_child(code, flags, timeout=180):
    """Run code after the children's prelude in a new interpreter started with `flags`, and
    answer the one value it reported. A child that does not end cleanly fails the test."""
    env = {key: value for key, value in os.environ.items() if key != "PYTHON_GIL"}
    args = [sys.executable, "-W", "error", *flags, "-c", CHILD_PRELUDE + textwrap.dedent(code)]
    proc = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    if proc.returncode != 0:
        how = (f"killed by {signal.Signals(-proc.returncode).name}" if proc.returncode < 0
               else f"exit status {proc.returncode}")
        pytest.fail(f"the child ended with {how}\nstdout:\n{proc.stdout[-4000:]}\nstderr:\n{proc.stderr[-4000:]}",
                    pytrace=False)
    reports = [ast.literal_eval(line[len(REPORT):]) for line in proc.stdout.splitlines() if line.startswith(REPORT)]
    assert len(reports) == 1, proc.stdout[-4000:]
    return reports[0]


@pytest.mark.parametrize("mode", MODES)
def test_threads_that_make_drop_and_hand_over_objects(mode):
    result = run_in_child(THREAD_CHILD, MODES[mode])
    assert result["lock"] == ("gil=0" not in MODES[mode])
    assert result["problems"] == []


@pytest.mark.parametrize("mode", ["lock-off", "lock-on"])
def test_threads_that_end_give_back_their_spare_objects(mode):
    threads, rounds = 16, 20
    result = run_in_child(LEAK_CHILD.format(threads=threads, rounds=rounds, spares=SPARES), MODES[mode])
    # Each thread leaves up to SPARES objects of each of the five types when it ends. Kept for
    # good, they would add threads * rounds * 5 * SPARES blocks here; given back, nothing grows
    # with the number of threads that came and went.
    assert result["grown"] < threads * SPARES, (
        f"{result['grown']} blocks more after {threads * rounds} threads that ended")


# ========================================================================================
# Rect reading exact Vector2 and Vector4 objects
# ========================================================================================

BOX = (0.0, 0.0, 10.0, 10.0)

PAIRS = [
    (5.0, 5.0), (0.0, 0.0), (10.0, 10.0), (10.0, 0.0), (0.0, 10.0), (10.000001, 5.0), (-1e-45, 5.0),
    (-0.0, 0.0), (0.0, -0.0), (NAN, 5.0), (5.0, NAN), (INF, 5.0), (5.0, -INF), (3.4e38, -3.4e38),
    (1e39, 1.0), (0.1, 2.0 / 3.0), (1e-45, 1.0),
]

QUADS = [
    (2.0, 2.0, 1.0, 1.0), (10.0, 0.0, 5.0, 5.0), (9.5, 0.0, 5.0, 5.0), (-5.0, -5.0, 5.0, 5.0),
    (-5.0, -5.0, 5.000001, 5.000001), (0.0, 0.0, 0.0, 0.0), (-0.0, -0.0, 10.0, 10.0), (NAN, 0.0, 10.0, 10.0),
    (0.0, 0.0, NAN, 10.0), (0.0, 0.0, 10.0, NAN), (-INF, -INF, INF, INF), (-INF, 0.0, INF, 10.0),
    (1e300, 1.0, 1e300, 1.0), (-1e300, -1e300, 1e300, 1e300), (0.1, 0.2, 0.3, 0.4), (5.0, 5.0, -1.0, 1e-300),
]


def fields_of(r):
    return (r.x, r.y, r.w, r.h)


def assert_same_fields(a, b):
    fa, fb = fields_of(a), fields_of(b)
    assert all(same_bits(x, y) for x, y in zip(fa, fb)), (fa, fb)


def centred(value):
    r = Rect(1.0, 2.0, 3.0, 5.0)
    r.center = value
    return r


@pytest.mark.parametrize("a, b", PAIRS)
def test_exact_vector2_reads_as_its_attributes_do(a, b):
    exact_v, sub_v = Vector2(a, b), V2Sub(a, b)   # the subclass is read through its attributes
    stored = (exact_v.x, exact_v.y)
    box = Rect(*BOX)
    assert_same_fields(Rect(exact_v), Rect(sub_v))
    assert_same_fields(Rect(exact_v), Rect(0.0, 0.0, *stored))
    assert_same_fields(Rect(exact_v, exact_v), Rect(sub_v, sub_v))
    assert_same_fields(Rect(exact_v, (1, 2)), Rect(stored, (1, 2)))
    assert_same_fields(Rect((1, 2), exact_v), Rect([1, 2], sub_v))
    inside = box.collide_point(exact_v)
    assert inside is box.collide_point(sub_v) is box.collide_point(stored) is box.collide_point(list(stored))
    assert inside is box.collide_point_vector2(exact_v)
    assert_same_fields(centred(exact_v), centred(sub_v))
    assert_same_fields(centred(exact_v), centred(list(stored)))
    assert fields_of(box) == BOX


@pytest.mark.parametrize("point, inside", [((0, 0), True), ((10, 10), True), ((10, 0), True), ((0, 10), True),
                                           ((5, 10.000001), False), ((-0.0, -0.0), True), ((NAN, 0), False)])
def test_exact_vector2_on_the_edges(point, inside):
    assert Rect(*BOX).collide_point(Vector2(*point)) is inside


@pytest.mark.parametrize("quad", QUADS)
def test_exact_vector4_reads_as_its_attributes_do(quad):
    exact_v, sub_v = Vector4(*quad), V4Sub(*quad)
    box = Rect(*BOX)
    assert_same_fields(Rect(exact_v), Rect(sub_v))
    assert_same_fields(Rect(exact_v), Rect(quad))
    overlap = box.collide_rect(exact_v)
    assert overlap is box.collide_rect(sub_v) is box.collide_rect(quad) is box.collide_rect(list(quad))
    assert overlap is box.collide_rect_vector4(exact_v)
    assert fields_of(box) == BOX


@pytest.mark.parametrize("quad, overlap", [((10, 0, 5, 5), False), ((9.5, 0, 5, 5), True), ((-5, -5, 5, 5), False),
                                           ((-5, -5, 5.5, 5.5), True), ((0, 10, 10, 1), False)])
def test_exact_vector4_touching_is_not_overlapping(quad, overlap):
    assert Rect(*BOX).collide_rect(Vector4(*quad)) is overlap


class Moved2(Vector2):
    """Answers its own x and y whatever it holds."""

    x = property(lambda self: 100.0)
    y = property(lambda self: -50.0)


class Moved4(Vector4):
    z = property(lambda self: 0.0)
    w = property(lambda self: 0.0)


class NoY(Vector2):
    @property
    def y(self):
        raise LookupError("no y")


class NoW(Vector4):
    @property
    def w(self):
        raise LookupError("no w")


@pytest.mark.parametrize("use, expected", [
    (lambda: fields_of(Rect(Moved2(1, 2))), (0.0, 0.0, 100.0, -50.0)),
    (lambda: fields_of(Rect(Moved2(1, 2), Moved2(3, 4))), (100.0, -50.0, 100.0, -50.0)),
    (lambda: Rect(*BOX).collide_point(Moved2(5, 5)), False),
    (lambda: Rect(0, -60, 200, 100).collide_point(Moved2(500, 500)), True),
    (lambda: fields_of(centred(Moved2(0, 0))), (98.5, -52.5, 3.0, 5.0)),
    (lambda: fields_of(Rect(Moved4(1, 2, 3, 4))), (1.0, 2.0, 0.0, 0.0)),
    (lambda: Rect(*BOX).collide_rect(Moved4(-3, -3, 5, 5)), False),
    (lambda: Rect(*BOX).collide_rect(Moved4(1, 1, 5, 5)), True),
])
def test_vector_subclasses_answer_through_their_own_attributes(use, expected):
    assert use() == expected


@pytest.mark.parametrize("use", [
    lambda r: Rect(NoY(1, 2)),
    lambda r: Rect((1, 2), NoY(3, 4)),
    lambda r: r.collide_point(NoY(5, 5)),
    lambda r: setattr(r, "center", NoY(5, 5)),
    lambda r: Rect(NoW(1, 2, 3, 4)),
    lambda r: r.collide_rect(NoW(1, 1, 1, 1)),
])
def test_vector_subclass_attribute_errors_propagate(use):
    r = Rect(*BOX)
    with pytest.raises(LookupError) as excinfo:
        use(r)
    assert fields_of(r) == BOX
    names = [tb.tb_frame.f_code.co_name for tb in tracebacks(excinfo.value)]
    assert names[-1] in ("y", "w")
    assert any(n.startswith("vexlar.rect.rect.Rect.") for n in names)


class Items(TupleSub):
    """A tuple subclass whose items are not what it holds."""

    def __getitem__(self, i):
        return (30.0, 40.0)[i]


@pytest.mark.parametrize("value, expected", [
    ((30, 40), (28.5, 37.5)),
    ((30, 40, 99), (28.5, 37.5)),
    ((30.5, 40, "ignored"), (29.0, 37.5)),
    ((Flt(30.0), Idx(40)), (28.5, 37.5)),
    ((-0.0, NAN), (-1.5, NAN)),
    ((INF, -INF), (INF, -INF)),
    (Items((1, 2)), (28.5, 37.5)),
    (Items(()), (28.5, 37.5)),
    (Items((1, 2, 3)), (28.5, 37.5)),
    (TupleSub((30, 40)), (28.5, 37.5)),
])
def test_center_write_from_tuples(value, expected):
    r = centred(value)
    got = (r.x, r.y)
    assert all(same_bits(g, e) for g, e in zip(got, expected)), got
    assert (r.w, r.h) == (3.0, 5.0)
    if type(value) is tuple:
        # the subscripted way, through a list, gives the same
        assert_same_fields(r, centred(list(value)))


@pytest.mark.parametrize("value, exc, message", [
    ((30,), IndexError, "tuple index out of range"),
    ((), IndexError, "tuple index out of range"),
    (TupleSub((30,)), IndexError, "tuple index out of range"),
    ((30, "a"), TypeError, None),
    (("a", 30), TypeError, None),
    ((None, None, None), TypeError, None),
    ((30, [40]), TypeError, None),
])
def test_center_write_from_unusable_tuples(value, exc, message):
    r = Rect(1.0, 2.0, 3.0, 5.0)
    with pytest.raises(exc) as excinfo:
        r.center = value
    assert type(excinfo.value) is exc
    if message is not None:
        assert str(excinfo.value) == message
    assert [e.name for e in package_entries(excinfo.value)] == ["vexlar.rect.rect.Rect.center.__set__"]
    assert fields_of(r) == (1.0, 2.0, 3.0, 5.0)


# ========================================================================================
# Method calls with every argument by position
# ========================================================================================


def outcome(call):
    """What a call gives: its result, or its exception's type, message and package entries."""
    try:
        result = call()
    except Exception as e:
        return ("raised", type(e), str(e), [(n.name, n.lineno) for n in package_entries(e)])
    return ("returned", type(result), values(result) if hasattr(result, "get_tuple") or isinstance(result, Color)
            else result)


def direct(name, nargs):
    """A function that calls receiver.<name>(...) as compiled code does, with nargs arguments."""
    params = ", ".join(f"a{i}" for i in range(nargs))
    return eval(f"lambda receiver{', ' if params else ''}{params}: receiver.{name}({params})")


def routes(cls, name, params):
    """Every way a program reaches method `name` of cls with receiver and positional arguments."""
    method = getattr(cls, name)
    keywords = lambda args: dict(zip(params, args))
    return {
        "attribute call": lambda r, *args: direct(name, len(args))(r, *args),
        "bound method": lambda r, *args: getattr(r, name)(*args),
        "through the type": lambda r, *args: method(r, *args),
        "partial": lambda r, *args: functools.partial(method, r)(*args),
        "partial of bound": lambda r, *args: functools.partial(getattr(r, name), *args)(),
        "methodcaller": lambda r, *args: operator.methodcaller(name, *args)(r),
        "map": lambda r, *args: next(map(method, [r], *[[a] for a in args])),
        "by keyword": lambda r, *args: getattr(r, name)(**keywords(args)),
        "through the type by keyword": lambda r, *args: method(r, **keywords(args)),
    }


class OwnRect(Rect):
    pass


def internal_name(t):
    return t.__name__ if t.__module__ == "builtins" else f"{t.__module__}.{t.__name__}"


# (type, method, parameter names, receiver, arguments, expected outcome: a value, or (exception, message))
CALLS = {
    "collide_point tuple": (Rect, "collide_point", ["point"], lambda: Rect(*BOX), ((5, 5),), True),
    "collide_point Vector2": (Rect, "collide_point", ["point"], lambda: Rect(*BOX), (Vector2(50, 5),), False),
    "collide_point subclass receiver": (Rect, "collide_point", ["point"], lambda: OwnRect(*BOX), ([10, 10],), True),
    "collide_point bad shape": (Rect, "collide_point", ["point"], lambda: Rect(*BOX), (5,),
                                (ValueError, "Point must be a Vector2, tuple, or list of length 2")),
    "collide_point bad item": (Rect, "collide_point", ["point"], lambda: Rect(*BOX), (("a", 1),),
                               (TypeError, None)),
    "collide_rect Rect": (Rect, "collide_rect", ["other"], lambda: Rect(*BOX), (Rect(2, 2, 1, 1),), True),
    "collide_rect_rect typed": (Rect, "collide_rect_rect", ["other"], lambda: Rect(*BOX), (OwnRect(2, 2, 1, 1),),
                                True),
    "collide_rect_rect None": (Rect, "collide_rect_rect", ["other"], lambda: Rect(*BOX), (None,),
                               (TypeError, argtype("other", "NoneType", "vexlar.rect.rect.Rect"))),
    "collide_point_tuple subclass": (Rect, "collide_point_tuple", ["point"], lambda: Rect(*BOX),
                                     (TupleSub((1, 2)),), (TypeError, argtype("point", "TupleSub", "tuple"))),
    "get_width": (Rect, "get_width", [], lambda: Rect(1, 2, 3, 4), (), 3.0),
    "Vector3.dot": (Vector3, "dot", ["other"], lambda: Vector3(1, 2, 3), (Vector3(4, 5, 6),), 32.0),
    "Vector3.dot typed": (Vector3, "dot", ["other"], lambda: Vector3(1, 2, 3), (5,),
                          (TypeError, argtype("other", "int"))),
    "Vector3.sadd": (Vector3, "sadd", ["new_vec", "old_vec"], lambda: Vector3(1, 2, 3),
                     (Vector3(1, 1, 1), Vector3(2, 2, 2)), None),
    "Vector3.sadd typed second": (Vector3, "sadd", ["new_vec", "old_vec"], lambda: Vector3(1, 2, 3),
                                  (Vector3(), 1), (TypeError, argtype("old_vec", "int"))),
    "Vector2.dot subclass receiver": (Vector2, "dot", ["other"], lambda: V2Sub(1, 2), (Vector2(3, 4),), 11.0),
    "Vector4.distance_to": (Vector4, "distance_to", ["other"], lambda: Vector4(1, 1, 1, 1),
                            (Vector4(3, 3, 3, 3),), 4.0),
    "Color.tint": (Color, "tint", ["tint"], lambda: SubColor(255, 255, 255, 255), (Color(1, 2, 3, 4),),
                   (1, 2, 3, 4)),
    "Color.tint typed": (Color, "tint", ["tint"], lambda: Color(1, 2, 3), (5,),
                         (TypeError, argtype("tint", "int", "vexlar.color.color.Color"))),
    "Color.fade": (Color, "fade", ["alpha"], lambda: Color(1, 2, 3), (0.5,), None),
    "Color.fade conversion": (Color, "fade", ["alpha"], lambda: Color(1, 2, 3), ("x",), (TypeError, None)),
}


@pytest.mark.parametrize("case", CALLS)
def test_every_call_route_gives_the_same_outcome(case):
    cls, name, params, make, args, expected = CALLS[case]
    seen = {}
    for route, call in routes(cls, name, params).items():
        receiver = make()
        seen[route] = (outcome(lambda: call(receiver, *args)), values(receiver))
    first = next(iter(seen.values()))
    assert all(s == first for s in seen.values()), seen
    (kind, *rest), _ = first
    if isinstance(expected, tuple) and len(expected) == 2 and isinstance(expected[0], type):
        exc, message = expected
        assert kind == "raised" and rest[0] is exc
        if message is not None:
            assert rest[1] == message
        assert rest[2] and all(n == f"{cls.__module__}.{cls.__name__}.{name}" for n, _ in rest[2])
    else:
        assert kind == "returned"
        assert rest[1] == expected


@pytest.mark.parametrize("method, receiver, args, kwargs", [
    (Rect.collide_rect, 5, (Rect(),), {"other": Rect()}),
    (Rect.collide_point, Vector4(), ((1, 1),), {"point": (1, 1)}),
    (Rect.get_width, (0, 0, 1, 1), (), None),
    (Vector2.dot, Rect(), (Vector2(),), {"other": Vector2()}),
    (Vector3.dot, None, (Vector3(),), {"other": Vector3()}),
    (Color.fade, Vector4(), (0.5,), {"alpha": 0.5}),
])
def test_a_foreign_receiver_is_refused_alike_on_every_route(method, receiver, args, kwargs):
    owner = {"Rect": Rect, "Vector2": Vector2, "Vector3": Vector3, "Color": Color}[method.__qualname__.split(".")[0]]
    message = (f"descriptor '{method.__name__}' for '{internal_name(owner)}' objects doesn't apply to a "
               f"'{internal_name(type(receiver))}' object")
    calls = [lambda: method(receiver, *args), lambda: functools.partial(method, receiver)(*args),
             lambda: next(map(method, [receiver], *[[a] for a in args]))]
    if kwargs is not None:
        calls.append(lambda: method(receiver, **kwargs))
    outcomes = [outcome(call) for call in calls]
    assert all(o == outcomes[0] for o in outcomes), outcomes
    kind, exc, text, entries = outcomes[0]
    assert (kind, exc, text) == ("raised", TypeError, message)
    assert [n for n, _ in entries] == [f"{internal_name(owner)}.{method.__name__}"]


@pytest.mark.parametrize("given", [0, 2])
def test_argument_counts_are_refused_alike_on_every_route(given):
    box = Rect(*BOX)
    args = [(1, 1)] * given
    message = count(1, "exactly", given, "collide_point")
    calls = [lambda: box.collide_point(*args), lambda: Rect.collide_point(box, *args),
             lambda: functools.partial(Rect.collide_point, box)(*args),
             lambda: operator.methodcaller("collide_point", *args)(box),
             lambda: functools.partial(box.collide_point, *args)()]
    for call in calls:
        with exact(TypeError, message) as excinfo:
            call()
        assert [e.name for e in package_entries(excinfo.value)] == ["vexlar.rect.rect.Rect.collide_point"]
    with exact(TypeError, "collide_point() needs an argument"):
        functools.partial(Rect.collide_point)()


def test_a_subclass_override_is_called_by_name_and_skipped_through_the_type():
    class Overriding(Rect):
        def collide_point(self, point):
            return ("override", point)

    class OverridingVector(Vector2):
        def dot(self, other):
            return -1.0

    r = Overriding(*BOX)
    assert r.collide_point((50, 50)) == ("override", (50, 50))
    assert functools.partial(r.collide_point)((50, 50)) == ("override", (50, 50))
    assert operator.methodcaller("collide_point", (1, 1))(r) == ("override", (1, 1))
    # the type's own method runs the built-in body, on any route
    assert Rect.collide_point(r, (50, 50)) is False
    assert Rect.collide_point(r, (5, 5)) is True
    assert functools.partial(Rect.collide_point, r)((5, 5)) is True
    assert Rect.collide_point(r, point=(5, 5)) is True
    v = OverridingVector(1, 2)
    assert v.dot(Vector2(3, 4)) == -1.0
    assert Vector2.dot(v, Vector2(3, 4)) == 11.0
    assert Vector2(3, 4).dot(v) == 11.0


# ---------------------------------------------------------------------------------------------
# Small int indices read in place, equality of exact vectors, rectangle against rectangle
# ---------------------------------------------------------------------------------------------

class IntSub(int):
    pass


@pytest.mark.parametrize("obj, size, message", [
    (Vector2(1, 2), 2, VECTOR_OUT_OF_RANGE),
    (Vector3(1, 2, 3), 3, VECTOR_OUT_OF_RANGE),
    (Vector4(1, 2, 3, 4), 4, VECTOR_OUT_OF_RANGE),
    (Rect(1, 2, 3, 4), 4, RECT_OUT_OF_RANGE),
])
def test_every_kind_of_index_reads_and_writes_as_the_index_protocol_does(obj, size, message):
    values = list(obj)
    for key in [0, size - 1, True, False, IntSub(1), Idx(1), -1, size, -2**62, 2**62]:
        i = operator.index(key)
        if 0 <= i < size:
            assert obj[key] == values[i]
            obj[key] = 7.5
            assert obj[i] == 7.5
            obj[i] = values[i]
        else:
            with exact(IndexError, message):
                obj[key]
            with exact(IndexError, message):
                obj[key] = 1.0
    for key in [2**63, -2**63 - 1, 10**30]:
        with pytest.raises(OverflowError):
            obj[key]
    for key in [1.0, "1", slice(0, 1), None]:
        with pytest.raises(TypeError):
            obj[key]
    assert list(obj) == values


@pytest.mark.parametrize("make", [Vector2, Vector3, Vector4], ids=lambda t: t.__name__)
def test_equality_of_exact_vectors_and_of_subclasses_agree(make):
    n = {Vector2: 2, Vector3: 3, Vector4: 4}[make]
    sub = {Vector2: V2Sub, Vector4: V4Sub}.get(make)   # Vector3 takes no subclasses
    cases = [((1.0,) * n, (1.0,) * n), ((1.0,) * n, (1.0,) * (n - 1) + (2.0,)), ((0.0,) * n, (-0.0,) * n),
             ((INF,) * n, (INF,) * n), ((1e-45,) * n, (0.0,) * n)]
    for a, b in cases:
        expected = make(*a) == make(*b)
        assert expected == all(x == y for x, y in zip(make(*a), make(*b)))
        for left, right in [(make, make)] + ([(make, sub), (sub, make), (sub, sub)] if sub else []):
            assert (left(*a) == right(*b)) is expected
            assert (left(*a) != right(*b)) is (not expected)
    assert (make(*(1.0,) * n) == (1.0,) * n) is False
    assert (make(*(1.0,) * n) != "x") is True


def f32(x):
    return ctypes.c_float(x).value


def overlap_reference(r, o, argument_sums_in_double):
    """The rule on the stored singles: each starts before the other ends; a NaN anywhere, in a field
    or in an edge sum, makes it False."""
    x, y, w, h = (f32(v) for v in r)
    ox, oy, ow, oh = (f32(v) for v in o)
    right, bottom = f32(x + w), f32(y + h)
    o_right, o_bottom = (ox + ow, oy + oh) if argument_sums_in_double else (f32(ox + ow), f32(oy + oh))
    edges = (x, y, right, bottom, ox, oy, o_right, o_bottom)
    if any(math.isnan(e) for e in edges):
        return False
    return o_right > x and right > ox and o_bottom > y and bottom > oy


SPECIAL = [0.0, -0.0, 1.0, 0.5 + 2**-24, -1.0, 1e38, 3e38, INF, -INF, NAN]


def test_rectangles_against_rectangles_follow_the_rule_for_special_values():
    rng = random.Random(1234)
    boxes = [tuple(rng.choice(SPECIAL) for _ in range(4)) for _ in range(400)]
    boxes += [(0, 0, 10, 10), (10, 0, 10, 10), (0, 10, 10, 10), (INF, 0, -INF, 1), (0, -INF, 1, INF)]
    for r, o in itertools.product(boxes[::7] + boxes[-5:], boxes):
        a, b = Rect(*r), Rect(*o)
        assert a.collide_rect(b) is overlap_reference(r, o, True), (r, o)
        assert a.collide_rect(SubRect(*o)) is overlap_reference(r, o, True), (r, o)
        assert a.collide_rect_rect(b) is overlap_reference(r, o, False), (r, o)
        assert a.collide_rect_rect(SubRect(*o)) is overlap_reference(r, o, False), (r, o)
