"""vexlar.parser.parser as native code outside the package uses it: the three functions fetched from
the capsules of `__pyx_capi__` under their signature texts and called with the interpreter lock
held, each returning a raylib record by value. A small C caller, built once per session, shows
what ctypes alone hides: the record a failing call returns, with its exception still pending, and
thousands of calls in a row without any Python object made between them."""
import vexlar.parser.parser as parser_module
from vexlar.color.color import Color
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4

import array
import ctypes
import gc
import math
import struct
import sys
import tracemalloc
import warnings
import weakref
from typing import NamedTuple

import pytest

from header import Rectangle, Vector2Record
from support import (HEADER, INT_SUBCLASS_DEPRECATION, POINTER, Boom, Flt, FloatSub, Idx, IntLike, IntSub, ListSub,
                     SubColor, SubRect, TupleSub, V2Sub, api_function, assert_failing_slot_keeps_counts,
                     assert_module_namespace, assert_slot_keeps_counts, capsule_is_valid, capsule_name,
                     capsule_pointer, counts, exact, f32, numbers, package_entries, same_bits)

MODULE = "vexlar.parser.parser"
SRC = "src/vexlar/parser/parser.cpp"
CAPI = parser_module.__pyx_capi__


class ColorRecord(ctypes.Structure):
    """raylib's Color, passed by value."""

    _fields_ = [("r", ctypes.c_ubyte), ("g", ctypes.c_ubyte), ("b", ctypes.c_ubyte), ("a", ctypes.c_ubyte)]


class Parser(NamedTuple):
    key: str            # the name in __pyx_capi__
    signature: bytes    # the capsule's name
    record: type        # the ctypes record it returns
    layout: str         # struct format of that record
    kind: str           # suffix of the C caller's functions


PARSERS = {
    "vector2": Parser("parse_vector2_like", b"struct Vector2 (PyObject *)", Vector2Record, "2f", "vector2"),
    "color": Parser("parse_color_like", b"struct Color (PyObject *)", ColorRecord, "4B", "color"),
    "rect": Parser("parse_rect_like", b"struct Rectangle (PyObject *)", Rectangle, "4f", "rect"),
}
KINDS = list(PARSERS)
over_parsers = pytest.mark.parametrize("kind", KINDS)

def function_address(p):
    return capsule_pointer(CAPI[p.key], p.signature)


class Native:
    """The three parsers as a native caller sees them."""

    def __init__(self, lib):
        self.direct, self.callers, self.loops, self.addresses = {}, {}, {}, {}
        for kind, p in PARSERS.items():
            address = function_address(p)
            self.addresses[kind] = address
            self.direct[kind] = ctypes.PYFUNCTYPE(p.record, ctypes.py_object)(address)
            self.callers[kind] = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.py_object,
                                                   ctypes.POINTER(p.record))((f"call_{kind}", lib))
            self.loops[kind] = ctypes.PYFUNCTYPE(ctypes.c_long, ctypes.c_void_p, ctypes.py_object,
                                                 ctypes.c_long)((f"loop_{kind}", lib))

    def call(self, kind, obj):
        """(bytes of the returned record, the exception left pending or None)."""
        record = PARSERS[kind].record.from_buffer_copy(b"\xa5" * ctypes.sizeof(PARSERS[kind].record))
        try:
            pending = self.callers[kind](self.addresses[kind], obj, ctypes.byref(record))
        except Exception as e:      # whatever the parser left pending, warnings turned errors included
            return bytes(record), e
        assert pending == 0
        return bytes(record), None

    def loop(self, kind, obj, n):
        return self.loops[kind](self.addresses[kind], obj, n)


@pytest.fixture(scope="module")
def native(parser_caller):
    return Native(parser_caller)


def parsed(native, kind, obj):
    """The record parsed from obj, as its fields; no exception may be pending. Also checks that
    the direct ctypes call gives the same bits."""
    bits, pending = native.call(kind, obj)
    assert pending is None, f"{kind} of {obj!r} failed: {pending!r}"
    direct = native.direct[kind](obj)
    assert bytes(direct) == bits
    return struct.unpack(PARSERS[kind].layout, bits)


def failure(native, kind, obj):
    """The exception parsing obj leaves pending, after checking the failure convention: the zero
    record, and the one traceback entry of the function itself."""
    bits, pending = native.call(kind, obj)
    assert pending is not None, f"{kind} of {obj!r} did not fail"
    assert bits == bytes(len(bits)), f"record returned with the failure: {bits.hex()}"
    assert [(e.name, e.filename) for e in package_entries(pending)] == [(f"{MODULE}.{PARSERS[kind].key}", SRC)]
    return pending


def packed(kind, values):
    """The record's bytes for `values`, floats rounded to single as the record stores them."""
    if kind == "color":
        return struct.pack("4B", *values)
    return struct.pack(PARSERS[kind].layout, *(f32(v) for v in values))


PAYLOAD_SIZES = {Vector2: 8, Rect: 16, Color: 4}


def snapshot(obj):
    """What must not change when obj is parsed: a record's bytes, or the identities of the items."""
    for cls, size in PAYLOAD_SIZES.items():
        if isinstance(obj, cls):
            return ctypes.string_at(id(obj) + HEADER + POINTER, size)
    if isinstance(obj, bytearray):
        return bytes(obj)
    if isinstance(obj, (tuple, list)):
        return [id(item) for item in obj]
    if isinstance(obj, Seq):
        return [id(item) for item in obj.items]
    return None


# The interpreter's own conversion errors, asked of the interpreter, so that the tests expect
# exactly what a conversion of that item raises.
_as_double = api_function("PyFloat_AsDouble", ctypes.c_double, ctypes.py_object)
_as_int = api_function("PyLong_AsInt", ctypes.c_int, ctypes.py_object)


def interpreter_error(convert, item):
    try:
        convert(item)
    except Exception as e:
        return type(e), str(e)
    raise AssertionError(f"{item!r} converts")


def float_error(item):
    return interpreter_error(_as_double, item)


# ----------------------------------------------------------------------------- stand-in sequences


class Seq:
    """A sequence through the item protocol only (no __iter__): its sequence form is a new list."""

    def __init__(self, *items, length=None):
        self.items = list(items)
        self.length = length

    def __len__(self):
        return len(self.items) if self.length is None else self.length

    def __getitem__(self, i):
        return self.items[i]


class NotIterable(Seq):
    __iter__ = None


class IterationFails(Seq):
    def __getitem__(self, i):
        if i == 1:
            raise ZeroDivisionError("item 1")
        return self.items[i]


class IterFails(Seq):
    def __iter__(self):
        raise RuntimeError("no iterator today")


class ListIteratingOther(list):
    """A list subclass whose iteration yields other values than its stored items."""

    def __init__(self, stored, iterated):
        super().__init__(stored)
        self.iterated = iterated

    def __iter__(self):
        return iter(self.iterated)


class Logged:
    """Records each conversion in a shared log."""

    def __init__(self, log, name, value):
        self.log, self.name, self.value = log, name, value

    def __int__(self):
        self.log.append(self.name)
        return self.value

    def __float__(self):
        self.log.append(self.name)
        return float(self.value)


def generator():
    yield 1
    yield 2


# ------------------------------------------------------------------------------- the namespace


def test_namespace_holds_only_the_capsule_table():
    assert_module_namespace(MODULE, {"__pyx_capi__": CAPI})
    assert type(CAPI) is dict
    assert sorted(CAPI) == sorted(p.key for p in PARSERS.values())
    assert not [name for name, value in vars(parser_module).items() if isinstance(value, type) or callable(value)]


@over_parsers
def test_each_capsule_answers_only_to_its_signature(kind):
    p = PARSERS[kind]
    capsule = CAPI[p.key]
    assert type(capsule).__name__ == "PyCapsule"
    assert capsule_name(capsule) == p.signature
    assert capsule_is_valid(capsule, p.signature) == 1
    address = function_address(p)
    assert address and address == capsule_pointer(parser_module.__pyx_capi__[p.key], p.signature)
    others = [q.signature for q in PARSERS.values() if q is not p]
    others += [p.signature.replace(b" (", b"("), p.signature + b" ", p.signature.upper(), b"", None]
    for wrong in others:
        assert capsule_is_valid(capsule, wrong) == 0
        with exact(ValueError, "PyCapsule_GetPointer called with incorrect name"):
            capsule_pointer(capsule, wrong)


def test_the_three_functions_are_distinct():
    assert len({function_address(p) for p in PARSERS.values()}) == 3


# --------------------------------------------------------------------------- the own exact types


def write_payload(obj, bits):
    ctypes.memmove(id(obj) + HEADER + POINTER, bits, len(bits))
    assert snapshot(obj) == bits


PAYLOADS = {
    "vector2": (lambda: Vector2(0, 0), [
        struct.pack("2f", 1.5, -2),
        struct.pack("2f", -0.0, math.inf),
        struct.pack("<2I", 0x7F800001, 0xFFC12345),    # signalling NaN, NaN with a payload
        struct.pack("<2I", 0x00000001, 0x807FFFFF),    # subnormals
        struct.pack("2f", -math.inf, 3.4028234663852886e38),
    ]),
    "rect": (lambda: Rect(0, 0, 0, 0), [
        struct.pack("4f", 1, 2, 3, 4),
        struct.pack("4f", -0.0, math.inf, -math.inf, f32(0.1)),
        struct.pack("<4I", 0x7F800001, 0xFFC12345, 0x7FC00000, 0x80000001),
    ]),
    "color": (lambda: Color(0, 0, 0), [bytes([0, 1, 254, 255]), bytes([128, 127, 0, 0]), bytes([255]) * 4]),
}


@pytest.mark.parametrize("kind, bits", [(k, b) for k, (_, payloads) in PAYLOADS.items() for b in payloads],
                         ids=[f"{k}-{b.hex()}" for k, (_, payloads) in PAYLOADS.items() for b in payloads])
def test_own_exact_type_returns_its_record_bit_for_bit(native, kind, bits):
    obj = PAYLOADS[kind][0]()
    write_payload(obj, bits)
    got, pending = native.call(kind, obj)
    assert pending is None
    # a signalling NaN would come back quietened had it been read as a number
    assert got == bits
    assert bytes(native.direct[kind](obj)) == bits
    assert snapshot(obj) == bits


# --------------------------------------------------------------------------------------- vector2

VECTOR2_CASES = [
    ("int-tuple", lambda: (1, 2), (1.0, 2.0)),
    ("float-list", lambda: [1.5, 2.5], (1.5, 2.5)),
    ("beyond-single", lambda: (1e39, 0), (math.inf, 0.0)),
    ("beyond-single-negative", lambda: [-1e39, 3.4028235677973366e38], (-math.inf, math.inf)),
    ("rounded-signed", lambda: (0.1, -0.0), (0.1, -0.0)),
    ("nan", lambda: (math.nan, -math.inf), (math.nan, -math.inf)),
    ("big-int", lambda: (2**40 + 1, -(2**70)), (2.0**40, -(2.0**70))),
    ("bool", lambda: (True, False), (1.0, 0.0)),
    ("protocols", lambda: (Flt(0.25), Idx(3)), (0.25, 3.0)),
    ("subclasses", lambda: [FloatSub(1.25), IntSub(7)], (1.25, 7.0)),
    ("range", lambda: range(2), (0.0, 1.0)),
    ("bytes", lambda: b"\x01\x02", (1.0, 2.0)),
    ("array", lambda: array.array("d", [0.5, 1e39]), (0.5, math.inf)),
    ("tuple-subclass", lambda: TupleSub((3, 4)), (3.0, 4.0)),
    ("list-subclass", lambda: ListSub([5, 6]), (5.0, 6.0)),
    ("vector2-subclass", lambda: V2Sub(1.5, -2.5), (1.5, -2.5)),
    ("custom", lambda: Seq(Flt(8.0), 9), (8.0, 9.0)),
    # the sequence form's length counts, not what __len__ claims
    ("custom-lying-length", lambda: Seq(1, 2, length=7), (1.0, 2.0)),
    # a subclass goes through its iteration, not its stored items
    ("list-subclass-iterates", lambda: ListIteratingOther([1, 2], [7, 8]), (7.0, 8.0)),
]

V2_TYPE = "vector2-like argument must be Vector2, or any sequence, got {}."
V2_LENGTH = "{} for vector2-like argument must have only 2 elements."

VECTOR2_FAILURES = [
    ("long-tuple", lambda: (1, 2, 3), ValueError, V2_LENGTH.format("tuple")),
    ("empty-tuple", lambda: (), ValueError, V2_LENGTH.format("tuple")),
    ("short-list", lambda: [1], ValueError, V2_LENGTH.format("list")),
    ("long-list", lambda: [1, 2, 3], ValueError, V2_LENGTH.format("list")),
    ("tuple-subclass", lambda: TupleSub((1, 2, 3)), ValueError, V2_LENGTH.format("sequence")),
    ("list-subclass", lambda: ListSub([1]), ValueError, V2_LENGTH.format("sequence")),
    ("range", lambda: range(3), ValueError, V2_LENGTH.format("sequence")),
    ("vector3", lambda: Vector3(1, 2, 3), ValueError, V2_LENGTH.format("sequence")),
    ("vector4", lambda: Vector4(1, 2, 3, 4), ValueError, V2_LENGTH.format("sequence")),
    ("rect", lambda: Rect(1, 2, 3, 4), ValueError, V2_LENGTH.format("sequence")),
    ("str", lambda: "ab", *float_error("a")),
    ("str-item", lambda: ("1", 2), *float_error("1")),
    ("none-item", lambda: [1, None], *float_error(None)),
    ("index-only-str", lambda: (1, Idx("x")), *float_error(Idx("x"))),
    ("huge-int", lambda: (2**1024, 0), *float_error(2**1024)),
    ("raising-item", lambda: (1, Boom()), ZeroDivisionError, "boom"),
    ("none", lambda: None, TypeError, V2_TYPE.format("NoneType")),
    ("dict", lambda: {0: 1, 1: 2}, TypeError, V2_TYPE.format("dict")),
    ("set", lambda: {1, 2}, TypeError, V2_TYPE.format("set")),
    ("int", lambda: 5, TypeError, V2_TYPE.format("int")),
    ("generator", generator, TypeError, V2_TYPE.format("generator")),
    ("color", lambda: Color(1, 2, 3, 4), TypeError, V2_TYPE.format("Color")),
    ("color-subclass", lambda: SubColor(1, 2, 3, 4), TypeError, V2_TYPE.format("SubColor")),
    ("not-iterable", lambda: NotIterable(1, 2), TypeError, "expected sequence"),
    ("iteration-fails", lambda: IterationFails(1, 2), ZeroDivisionError, "item 1"),
    ("iter-fails", lambda: IterFails(1, 2), RuntimeError, "no iterator today"),
]


@pytest.mark.parametrize("make, expected", [c[1:] for c in VECTOR2_CASES], ids=[c[0] for c in VECTOR2_CASES])
def test_vector2_like(native, make, expected):
    obj = make()
    before = snapshot(obj)
    got = parsed(native, "vector2", obj)
    want = struct.unpack("2f", packed("vector2", expected))
    assert all(same_bits(g, w) for g, w in zip(got, want)), (got, want)
    assert snapshot(obj) == before


# -------------------------------------------------------------------------------------- color

COLOR_CASES = [
    ("clamped", lambda: (300, -5, 128), (255, 0, 128, 255)),
    ("truncated", lambda: [1.9, 2.9, 3.9, 4.9], (1, 2, 3, 4)),
    ("alpha-clamped", lambda: (0, 0, 0, -1), (0, 0, 0, 0)),
    ("negative-floats", lambda: (-1.9, 255.9, 256, -0.5), (0, 255, 255, 0)),
    ("int32-limits", lambda: (2**31 - 1, -(2**31), 0), (255, 0, 0, 255)),
    ("bytes", lambda: bytes([1, 2, 3]), (1, 2, 3, 255)),
    ("bytearray", lambda: bytearray([4, 5, 6, 7]), (4, 5, 6, 7)),
    ("range", lambda: range(3), (0, 1, 2, 255)),
    ("protocols", lambda: (True, False, IntLike(7), IntSub(9)), (1, 0, 7, 9)),
    ("tuple-subclass", lambda: TupleSub((10, 20, 30)), (10, 20, 30, 255)),
    ("list-subclass", lambda: ListSub([10, 20, 30, 40]), (10, 20, 30, 40)),
    ("rect", lambda: Rect(1.5, 2, 300, -4), (1, 2, 255, 0)),
    ("vector3", lambda: Vector3(1.5, 300, -2), (1, 255, 0, 255)),
    ("custom", lambda: Seq(IntLike(1), 2.5, 3), (1, 2, 3, 255)),
]

C_TYPE = "color-like argument must be Color, or any sequence, got {}."
C_LENGTH = "{} for color-like argument must have only 3-4 elements."
INTEGER_REQUIRED = (TypeError, "an integer is required")
TOO_LARGE = (OverflowError, "value too large to convert to int")

COLOR_FAILURES = [
    ("short-tuple", lambda: (1, 2), ValueError, C_LENGTH.format("tuple")),
    ("long-tuple", lambda: (1, 2, 3, 4, 5), ValueError, C_LENGTH.format("tuple")),
    ("short-list", lambda: [1, 2], ValueError, C_LENGTH.format("list")),
    ("long-list", lambda: [1, 2, 3, 4, 5], ValueError, C_LENGTH.format("list")),
    ("tuple-subclass", lambda: TupleSub((1, 2)), ValueError, C_LENGTH.format("sequence")),
    ("range", lambda: range(5), ValueError, C_LENGTH.format("sequence")),
    ("vector2", lambda: Vector2(1, 2), ValueError, C_LENGTH.format("sequence")),
    ("str", lambda: "abc", *INTEGER_REQUIRED),
    ("str-item", lambda: (0, "7", 0), *INTEGER_REQUIRED),
    ("none-item", lambda: [0, 0, None], *INTEGER_REQUIRED),
    ("index-only", lambda: (Idx(1), 2, 3), *INTEGER_REQUIRED),
    ("beyond-int32", lambda: (0, 0, 2**31), *TOO_LARGE),
    ("below-int32", lambda: (0, 0, -(2**31) - 1), *TOO_LARGE),
    ("float-beyond-int32", lambda: [1e10, 0, 0], *TOO_LARGE),
    ("huge-int", lambda: (0, 2**70, 0), *interpreter_error(_as_int, 2**70)),
    ("infinity", lambda: (0, 0, math.inf), *interpreter_error(int, math.inf)),
    ("nan", lambda: (0, 0, math.nan), *interpreter_error(int, math.nan)),
    ("int-returns-str", lambda: (IntLike("5"), 0, 0), TypeError, "__int__ returned non-int (type str)"),
    ("raising-item", lambda: (0, 0, 0, Boom()), ZeroDivisionError, "boom"),
    ("none", lambda: None, TypeError, C_TYPE.format("NoneType")),
    ("dict", lambda: {0: 1, 1: 2, 2: 3}, TypeError, C_TYPE.format("dict")),
    ("float", lambda: 1.5, TypeError, C_TYPE.format("float")),
    ("color-subclass", lambda: SubColor(1, 2, 3, 4), TypeError, C_TYPE.format("SubColor")),
    ("not-iterable", lambda: NotIterable(1, 2, 3), TypeError, "expected sequence"),
    ("iteration-fails", lambda: IterationFails(1, 2, 3), ZeroDivisionError, "item 1"),
]


@pytest.mark.parametrize("make, expected", [c[1:] for c in COLOR_CASES], ids=[c[0] for c in COLOR_CASES])
def test_color_like(native, make, expected):
    obj = make()
    before = snapshot(obj)
    assert parsed(native, "color", obj) == expected
    assert snapshot(obj) == before


def test_color_channel_from_an_int_subclass_returned_by_int_warns(native):
    with pytest.warns(DeprecationWarning) as caught:
        got = parsed(native, "color", (IntLike(IntSub(5)), 0, 0))
    assert got == (5, 0, 0, 255)
    # once by the C caller, once by the direct call
    assert [str(w.message) for w in caught] == [INT_SUBCLASS_DEPRECATION] * 2


def test_color_channel_deprecation_as_error_is_the_failure(native):
    with warnings.catch_warnings():
        warnings.simplefilter("error", DeprecationWarning)
        e = failure(native, "color", (0, IntLike(IntSub(5)), 0))
    assert type(e) is DeprecationWarning and str(e) == INT_SUBCLASS_DEPRECATION


# --------------------------------------------------------------------------------------- rect

RECT_CASES = [
    ("int-tuple", lambda: (1, 2, 3, 4), (1, 2, 3, 4)),
    ("float-list", lambda: [0.1, -0.0, 1e39, -1e39], (0.1, -0.0, math.inf, -math.inf)),
    ("protocols", lambda: (Flt(1.5), Idx(2), True, 2**40 + 1), (1.5, 2, 1, 2.0**40)),
    ("rect-subclass", lambda: SubRect(1.5, 2, 3, 4), (1.5, 2, 3, 4)),
    ("vector4", lambda: Vector4(0.1, 2, 3, 4), (0.1, 2, 3, 4)),
    ("range", lambda: range(4), (0, 1, 2, 3)),
    ("tuple-subclass", lambda: TupleSub((5, 6, 7, 8)), (5, 6, 7, 8)),
    ("custom", lambda: Seq(1, FloatSub(2.5), IntSub(3), 4), (1, 2.5, 3, 4)),
]

R_TYPE = "rect_like argument must be Rect, tuple, or list, got {}"
R_LENGTH = "{} for rect-like argument must have only 4 elements."

RECT_FAILURES = [
    ("int", lambda: 5, TypeError, R_TYPE.format("int")),
    ("none", lambda: None, TypeError, R_TYPE.format("NoneType")),
    ("color", lambda: Color(1, 2, 3, 4), TypeError, R_TYPE.format("Color")),
    ("str-item", lambda: (1, 2, 3, "4"), *float_error("4")),
    ("raising-item", lambda: [Boom(), 2, 3, 4], ZeroDivisionError, "boom"),
    ("short-tuple", lambda: (1, 2, 3), ValueError, R_LENGTH.format("tuple")),
    ("long-list", lambda: [1, 2, 3, 4, 5], ValueError, R_LENGTH.format("list")),
    ("vector2", lambda: Vector2(1, 2), ValueError, R_LENGTH.format("sequence")),
    ("vector3", lambda: Vector3(1, 2, 3), ValueError, R_LENGTH.format("sequence")),
    ("tuple-subclass", lambda: TupleSub((1, 2, 3)), ValueError, R_LENGTH.format("sequence")),
    ("str", lambda: "abcd", *float_error("a")),
    ("not-iterable", lambda: NotIterable(1, 2, 3, 4), TypeError, "expected sequence"),
]


@pytest.mark.parametrize("make, expected", [c[1:] for c in RECT_CASES], ids=[c[0] for c in RECT_CASES])
def test_rect_like(native, make, expected):
    obj = make()
    before = snapshot(obj)
    got = parsed(native, "rect", obj)
    assert struct.pack("4f", *got) == packed("rect", expected)
    assert snapshot(obj) == before


# ----------------------------------------------------------------------------------- failures

FAILURES = ([("vector2", *c) for c in VECTOR2_FAILURES] + [("color", *c) for c in COLOR_FAILURES]
            + [("rect", *c) for c in RECT_FAILURES])


@pytest.mark.parametrize("kind, make, error, message", [c[:1] + c[2:] for c in FAILURES],
                         ids=[f"{c[0]}-{c[1]}" for c in FAILURES])
def test_failure(native, kind, make, error, message):
    obj = make()
    before = snapshot(obj)
    e = failure(native, kind, obj)
    assert type(e) is error and str(e) == message
    assert snapshot(obj) == before
    # the same exception reaches a caller through ctypes' own call
    with exact(error, message):
        native.direct[kind](obj)


@pytest.mark.parametrize("kind, obj", [
    ("vector2", None), ("color", (1, 2)), ("rect", 5), ("vector2", {1, 2}),
])
def test_type_and_length_errors_are_plain_instances_with_the_message_only(native, kind, obj):
    e = failure(native, kind, obj)
    assert len(e.args) == 1 and type(e.args[0]) is str
    assert e.__cause__ is None and e.__context__ is None


@over_parsers
def test_success_leaves_nothing_pending_after_a_failure(native, kind):
    failure(native, kind, None)
    good = {"vector2": (1, 2), "color": (1, 2, 3), "rect": (1, 2, 3, 4)}[kind]
    assert native.call(kind, good)[1] is None


# ---------------------------------------------------------------------- order of the conversions


@pytest.mark.parametrize("kind, n", [("vector2", 2), ("color", 4), ("color", 3), ("rect", 4)])
@pytest.mark.parametrize("form", [tuple, list, lambda items: Seq(*items)], ids=["tuple", "list", "sequence"])
def test_items_convert_in_order(native, kind, n, form):
    log = []
    assert native.call(kind, form([Logged(log, i, i + 1) for i in range(n)]))[1] is None
    assert log == list(range(n))


@pytest.mark.parametrize("kind, n", [("vector2", 2), ("color", 4), ("rect", 4)])
@pytest.mark.parametrize("form", [tuple, list, lambda items: Seq(*items)], ids=["tuple", "list", "sequence"])
def test_a_failing_conversion_stops_the_rest(native, kind, n, form):
    log = []
    items = [Logged(log, i, i + 1) for i in range(n)]
    items[n - 2] = Boom()
    e = failure(native, kind, form(items))
    assert type(e) is ZeroDivisionError
    assert log == list(range(n - 2))


@pytest.mark.parametrize("items, error", [
    ((300, "x", 0), INTEGER_REQUIRED),
    ((-5, 0, 0, 2**31), TOO_LARGE),
    ([1000, 2000, 3000, None], INTEGER_REQUIRED),
    ((256, -1, 2**31 - 1, IntLike(2**31)), TOO_LARGE),
], ids=["str", "overflow", "none", "overflow-via-int"])
def test_every_channel_converts_before_any_is_clamped(native, items, error):
    e = failure(native, "color", items)
    assert (type(e), str(e)) == error


# ------------------------------------------------------------------------- the type's __name__


def instance_of_type_named(name):
    """An instance of a class whose type's __name__ is `name()`: its value, or the exception it
    raises."""

    class Meta(type):
        @property
        def __name__(cls):
            return name()

    class Odd(metaclass=Meta):
        pass

    return Odd()


class Formats:
    def __init__(self, result):
        self.result = result

    def __format__(self, spec):
        assert spec == ""
        return self.result()


def raises(error, message):
    def fail():
        raise error(message)
    return fail


TYPE_MESSAGES = {"vector2": V2_TYPE, "color": C_TYPE, "rect": R_TYPE}


@over_parsers
@pytest.mark.parametrize("name, text", [
    ("Named Anything", "Named Anything"),
    ("", ""),
    (42, "42"),
    (-1.5, "-1.5"),
    (None, "None"),
    (True, "True"),
    (Formats(lambda: "formatted"), "formatted"),
], ids=["str", "empty", "int", "float", "none", "bool", "format"])
def test_type_name_is_formatted_when_not_a_str(native, kind, name, text):
    e = failure(native, kind, instance_of_type_named(lambda: name))
    assert type(e) is TypeError and e.args == (TYPE_MESSAGES[kind].format(text),)


@over_parsers
@pytest.mark.parametrize("name, error, message", [
    (raises(KeyError, "no name"), KeyError, "'no name'"),
    (raises(AttributeError, "no __name__"), AttributeError, "no __name__"),
    (lambda: Formats(raises(ZeroDivisionError, "cannot format")), ZeroDivisionError, "cannot format"),
    (lambda: Formats(lambda: 7), TypeError, "__format__ must return a str, not int"),
], ids=["lookup-raises", "lookup-attributeerror", "format-raises", "format-not-str"])
def test_a_failing_type_name_is_the_failure(native, kind, name, error, message):
    e = failure(native, kind, instance_of_type_named(name))
    assert type(e) is error and str(e) == message


# ----------------------------------------------------------------------------- reference counts

SUCCEEDING = {
    "vector2": [lambda: Vector2(1, 2), lambda: tuple(numbers(1.5, 2.5)), lambda: numbers(1.5, 2.5),
                lambda: (Flt(1.0), Idx(2)), lambda: TupleSub(numbers(3.5, 4.5))],
    "color": [lambda: Color(1, 2, 3, 4), lambda: tuple(numbers(1.5, 2.5, 3.5)), lambda: [IntLike(1), 2, 3, 4]],
    "rect": [lambda: Rect(1, 2, 3, 4), lambda: tuple(numbers(1, 2, 3, 4)), lambda: [Flt(1.0), 2.5, 3.5, Idx(4)],
             lambda: SubRect(1, 2, 3, 4)],
}
FAILING = {
    "vector2": [lambda: None, lambda: tuple(numbers(1, 2, 3)), lambda: [Flt(1.0), "x"], lambda: {0: 1, 1: 2},
                lambda: TupleSub(numbers(1, 2, 3))],
    "color": [lambda: SubColor(1, 2, 3), lambda: (IntLike(1), "x", 3), lambda: numbers(1, 2), lambda: (0, 0, 2**31)],
    "rect": [lambda: 5, lambda: (Flt(1.0), 2.0, 3.0, "4"), lambda: numbers(1, 2, 3)],
}


@pytest.mark.parametrize("kind, make", [(k, m) for k, makes in SUCCEEDING.items() for m in makes],
                         ids=[f"{k}-{i}" for k, makes in SUCCEEDING.items() for i in range(len(makes))])
def test_counts_unchanged_after_many_successes(native, kind, make):
    assert_slot_keeps_counts(native.direct[kind], (make(),), fresh=False)


@pytest.mark.parametrize("kind, make", [(k, m) for k, makes in FAILING.items() for m in makes],
                         ids=[f"{k}-{i}" for k, makes in FAILING.items() for i in range(len(makes))])
def test_counts_unchanged_after_many_failures(native, kind, make):
    assert_failing_slot_keeps_counts(native.direct[kind], (make(),), Exception)


SEQUENCE_FORMS = [
    ("vector2", True, lambda: Seq(*numbers(1.5, 2.5))),
    ("vector2", False, lambda: Seq(*numbers(1.5, 2.5, 3.5))),
    ("vector2", False, lambda: Seq(Flt(1.0), "x")),
    ("color", True, lambda: Seq(*numbers(1.5, 2.5, 3.5))),
    ("color", False, lambda: Seq(IntLike(1), IntLike(2), None)),
    ("color", False, lambda: IterationFails(*numbers(1, 2, 3))),
    ("rect", True, lambda: Seq(Flt(1.0), *numbers(2, 3, 4))),
    ("rect", False, lambda: Seq(*numbers(1, 2))),
]


@pytest.mark.parametrize("kind, succeeds, make", SEQUENCE_FORMS,
                         ids=[f"{k}-{'good' if ok else 'bad'}-{i}" for i, (k, ok, _) in enumerate(SEQUENCE_FORMS)])
def test_sequence_form_is_released(native, kind, succeeds, make):
    seq = make()
    objs = [seq, *seq.items]
    before = counts(objs)
    for _ in range(1000):
        bits, pending = native.call(kind, seq)
        assert (pending is None) == succeeds
        del pending
    assert counts(objs) == before


# ------------------------------------------------------------------------------ a shrinking list


class Shrinks:
    """An item whose conversion shrinks the list that holds it, dropping items that only that
    list references (itself too, when it empties the list)."""

    def __init__(self, how, value):
        self.how, self.value, self.owner = how, value, None

    def convert(self):
        owner, self.owner = self.owner, None
        self.how(owner)
        return self.value


class ShrinksByFloat(Shrinks):
    def __float__(self):
        return float(self.convert())


class ShrinksByIndex(Shrinks):
    def __index__(self):
        return int(self.convert())


class ShrinksByInt(Shrinks):
    def __int__(self):
        return int(self.convert())


def emptied(lst):
    lst.clear()


def last_dropped(lst):
    del lst[-1]


def tail_dropped(lst):
    del lst[1:]


SHRINKING = [
    ("vector2", 2, 0, ShrinksByFloat, emptied),
    ("vector2", 2, 0, ShrinksByIndex, emptied),
    ("vector2", 2, 0, ShrinksByFloat, last_dropped),
    ("color", 4, 0, ShrinksByInt, emptied),
    ("color", 3, 1, ShrinksByInt, emptied),
    ("color", 4, 2, ShrinksByInt, last_dropped),   # three items make a colour, but this list shrank while being read
    ("color", 4, 0, ShrinksByInt, tail_dropped),
    ("rect", 4, 0, ShrinksByFloat, emptied),
    ("rect", 4, 2, ShrinksByIndex, emptied),
    ("rect", 4, 1, ShrinksByFloat, tail_dropped),
]


@pytest.mark.parametrize("kind, n, at, hook, how", SHRINKING,
                         ids=[f"{k}-{n}-at{a}-{h.__name__}-{w.__name__}" for k, n, a, h, w in SHRINKING])
def test_a_list_that_shrinks_while_converting_is_the_list_length_error(native, kind, n, at, hook, how):
    # Every other item is referenced by the list alone, so reading one it dropped would read a
    # freed object.
    other = (lambda i: IntLike(i + 1)) if kind == "color" else (lambda i: Flt(float(i + 1)))
    lst = [other(i) for i in range(n)]
    lst[at] = hook(how, 1)
    lst[at].owner = lst
    watched = [weakref.ref(item) for item in lst]
    e = failure(native, kind, lst)
    expected = {"vector2": V2_LENGTH, "color": C_LENGTH, "rect": R_LENGTH}[kind].format("list")
    assert type(e) is ValueError and str(e) == expected
    del e
    gc.collect()
    # the items the list dropped are gone: the parser holds none of them any more
    assert [ref() is None for ref in watched] == [i >= len(lst) for i in range(n)]


# --------------------------------------------------------------- the fast paths allocate nothing

FAST_PATHS = [
    ("vector2", "own-type", lambda: Vector2(1.5, 2.5)),
    ("vector2", "float-tuple", lambda: (1.5, 2.5)),
    ("vector2", "small-int-tuple", lambda: (1, -2)),
    ("vector2", "list", lambda: [1.5, 2]),
    ("color", "own-type", lambda: Color(1, 2, 3, 4)),
    ("color", "4-tuple", lambda: (1, 2, 300, -4)),
    ("rect", "own-type", lambda: Rect(1, 2, 3, 4)),
    ("rect", "4-tuple", lambda: (1.5, 2, 3.25, 4)),
]


def blocks_and_peak(native, kind, obj, n):
    """(blocks left allocated, peak of traced memory above the start) around one call of the
    native loop of n parses."""
    tracemalloc.reset_peak()
    start = tracemalloc.get_traced_memory()[0]
    blocks = sys.getallocatedblocks()
    done = native.loop(kind, obj, n)
    after = sys.getallocatedblocks()
    peak = tracemalloc.get_traced_memory()[1]
    assert done == n
    return after - blocks, peak - start


@pytest.mark.parametrize("kind, make", [(k, m) for k, _, m in FAST_PATHS], ids=[f"{k}-{i}" for k, i, _ in FAST_PATHS])
def test_fast_paths_allocate_nothing(native, kind, make):
    obj = make()
    native.loop(kind, obj, 100)
    tracemalloc.start()
    try:
        # The call into the loop costs ctypes the same whatever the count: the loop of none
        # measures that, and ten thousand parses must add nothing to it, not even for a moment.
        empty = blocks_and_peak(native, kind, obj, 0)
        full = blocks_and_peak(native, kind, obj, 10_000)
        assert full == empty == blocks_and_peak(native, kind, obj, 0)
    finally:
        tracemalloc.stop()


def test_the_measure_sees_an_allocating_path(native):
    # the sequence form makes a list on every call: the same measure must notice it
    obj = range(2)
    native.loop("vector2", obj, 100)
    tracemalloc.start()
    try:
        empty = blocks_and_peak(native, "vector2", obj, 0)
        full = blocks_and_peak(native, "vector2", obj, 10_000)
    finally:
        tracemalloc.stop()
    assert full[1] > empty[1]
