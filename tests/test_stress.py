"""Threads against shared objects with the interpreter's lock forced off.

Each scenario runs in a child interpreter started with -X gil=0: in this process the lock is
already back on, since importing the package turns it on. Eight threads hammer objects they all
share for VEXLAR_STRESS_SECONDS (1.5 s by default; 10 for a long run). A scenario passes when
the child exits cleanly, every exception raised is one its operation raises by design (never a
SystemError), every value read is one that some thread wrote (component by component: a vector
read while another thread writes it may be half old and half new), and the reference counts of the
shared objects and of sentinel items are back where they started once the threads are joined.
The same scenarios run with the lock on as well, where they must hold just the same.

`pytest -m stress` runs this file alone."""
import ast
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from support import CHILD_PRELUDE, REPORT

pytestmark = pytest.mark.stress

SECONDS = float(os.environ.get("VEXLAR_STRESS_SECONDS", "1.5"))
THREADS = 8

LOCKS = pytest.mark.parametrize("lock_off", [True, False], ids=["lock-off", "lock-on"])


# ------------------------------------------------------------------------- what every child runs

HARNESS = r'''
import ctypes, gc, math, random, re, sys, threading, time
from collections import Counter

from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4
from vexlar.rect.rect import Rect
from vexlar.color.color import Color
from vexlar.colors.colors import Colors, colors
import vexlar.parser.parser as parser_module
import vexlar.draw.draw as draw
from header import Rectangle, Vector2Record, table_structure
from support import Flt, IntLike, capsule_pointer, f32, method_table

# Asked after every import: a module that turned the lock back on would make the run prove nothing.
LOCK_AFTER_IMPORTS = sys._is_gil_enabled()


class ColorRecord(ctypes.Structure):
    _fields_ = [("r", ctypes.c_ubyte), ("g", ctypes.c_ubyte), ("b", ctypes.c_ubyte), ("a", ctypes.c_ubyte)]


def parser(key, signature, record):
    """A parser of __pyx_capi__ called as a native consumer calls it, answering its record's fields."""
    call = ctypes.PYFUNCTYPE(record, ctypes.py_object)(capsule_pointer(parser_module.__pyx_capi__[key], signature))
    names = [name for name, _ in record._fields_]
    return lambda obj: tuple(getattr(call(obj), name) for name in names)


parse_vector2 = parser("parse_vector2_like", b"struct Vector2 (PyObject *)", Vector2Record)
parse_rect = parser("parse_rect_like", b"struct Rectangle (PyObject *)", Rectangle)
parse_color = parser("parse_color_like", b"struct Color (PyObject *)", ColorRecord)

TABLES = {cls: method_table(cls, table_structure(cls.__name__)) for cls in (Vector2, Vector3, Vector4)}

# The interpreter's own call with a keyword dict handed over as it is: a call from Python copies
# the caller's dict first, a native caller does not.
call_with_dict = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.py_object, ctypes.py_object, ctypes.py_object)(
    ("PyObject_Call", ctypes.pythonapi))


def fresh(x):
    """A float object of its own, made at run time: one freed too early is then really freed."""
    return float(str(x))


def allows(*cases):
    """Marks an operation with the exceptions it raises by design: (type, the whole message as a
    pattern)."""
    def mark(op):
        op.allowed = cases
        return op
    return mark


def refuses(*cases):
    """Marks an operation that must fail every time, with one of these exceptions."""
    def mark(op):
        op.allowed, op.always_refused = cases, True
        return op
    return mark


def literal(text):
    return re.escape(text)


class Stress:
    def __init__(self):
        self.lock = threading.Lock()
        self.unexpected, self.wrong = [], []
        self.done, self.refused = Counter(), Counter()
        self.watched = []

    def watch(self, *named):
        """Objects whose reference counts must balance: (name, object) pairs."""
        self.watched.extend(named)

    def counts(self):
        return {name: sys.getrefcount(obj) for name, obj in self.watched}

    def _keep(self, into, entry):
        with self.lock:
            if len(into) < 25:
                into.append(entry)

    def expect(self, where, value, allowed):
        """`value` must be one of `allowed`."""
        if value not in allowed:
            self._keep(self.wrong, (where, repr(value)))

    def expect_each(self, where, values, allowed):
        """Every component of `values` must be one of `allowed`, each on its own."""
        for v in values:
            if type(v) not in (float, int) or v not in allowed:
                self._keep(self.wrong, (where, repr(values)))
                return

    def flag(self, where, value):
        self._keep(self.wrong, (where, repr(value)))

    def run(self, roles, restore=lambda: None):
        """Thread i picks at random among roles[i] until the time is up; then `restore` puts the
        shared containers back as they started, and the child reports."""
        assert len(roles) == THREADS
        before = self.counts()
        barrier = threading.Barrier(THREADS)
        # Operations that have not yet run to the end (or, if they must fail, failed). Some go
        # through only when the shared containers happen to have one length, which a slow build
        # with the lock on may not meet in the time given: then every thread goes on, up to four
        # times as long, until each has.
        pending = {op.__name__ for role in roles for op in role}

        def settled(op):
            if op.__name__ in pending:
                with self.lock:
                    pending.discard(op.__name__)

        def worker(i):
            rng = random.Random(i)
            ops = roles[i]
            done, refused = Counter(), Counter()
            barrier.wait()
            start = time.monotonic()
            end, last = start + SECONDS, start + 4 * SECONDS
            while (now := time.monotonic()) < end or (pending and now < last):
                op = rng.choice(ops)
                try:
                    op(rng)
                except BaseException as e:
                    # exact types: a SystemError is never among them
                    if any(type(e) is kind and re.fullmatch(pattern, str(e))
                           for kind, pattern in getattr(op, "allowed", ())):
                        refused[op.__name__] += 1
                        if getattr(op, "always_refused", False):
                            settled(op)
                    else:
                        self._keep(self.unexpected, (op.__name__, type(e).__name__, str(e)))
                else:
                    done[op.__name__] += 1
                    if getattr(op, "always_refused", False):
                        self._keep(self.wrong, (op.__name__, "went through"))
                    else:
                        settled(op)
            with self.lock:
                self.done.update(done)
                self.refused.update(refused)

        threads = [threading.Thread(target=worker, args=(i,)) for i in range(THREADS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        restore()
        gc.collect()
        after = self.counts()
        ops = {op for role in roles for op in role}
        # an operation that never went through (or, if it must fail, never failed) checked nothing
        idle = sorted(op.__name__ for op in ops
                      if not (self.refused if getattr(op, "always_refused", False) else self.done)[op.__name__])
        report({
            "lock": (LOCK_AFTER_IMPORTS, sys._is_gil_enabled()),
            "unexpected": self.unexpected,
            "wrong": self.wrong,
            "counts": [(name, before[name], after[name]) for name in before if before[name] != after[name]],
            "idle": idle,
            "done": dict(self.done),
            "refused": dict(self.refused),
        })


stress = Stress()
'''


# ---------------------------------------------------------------------------------- scenarios

VECTORS = r'''
# Setters store values of S, odd multiples of 0.5. In-place += and -= of 8 and *= -1 keep every
# component an odd multiple of 0.5 whatever the interleaving; anything else was never written.
S = [0.5, 1.5, 2.5, -0.5, -3.5, 6.5]
WRITTEN = set(S)
SUMS = {a + b for a in S for b in S}
pool = [fresh(x) for x in S]
AXES = {Vector2: "xy", Vector3: "xyz", Vector4: "xyzw"}
SWIZZLES = {cls: [n for n in dir(cls) if len(n) > 1 and set(n) <= set(AXES[cls])] for cls in AXES}
STEP = {cls: cls(*[8.0] * len(AXES[cls])) for cls in AXES}
FLIP = {cls: cls(*[-1.0] * len(AXES[cls])) for cls in AXES}

PLAIN = [cls(*[0.5] * len(AXES[cls])) for cls in AXES]     # setters only
ARITH = [cls(*[1.5] * len(AXES[cls])) for cls in AXES]     # setters and in-place arithmetic
EVERY = PLAIN + ARITH
SWIZZLED = [v for v in EVERY if SWIZZLES[type(v)]]


def on_lattice(c):
    return type(c) is float and math.isfinite(c) and abs(c) < 2.0 ** 20 and (2 * c) % 2 == 1


def expect(where, v, values):
    """`values` were read from shared vector v (or from what it answered)."""
    if any(v is p for p in PLAIN):
        stress.expect_each(where, values, WRITTEN)
    elif not all(on_lattice(c) for c in values):
        stress.flag(where, values)


def components(v):
    return tuple(getattr(v, axis) for axis in AXES[type(v)])


def set_component(rng):
    v = rng.choice(EVERY)
    setattr(v, rng.choice(AXES[type(v)]), rng.choice(pool))


def set_item(rng):
    v = rng.choice(EVERY)
    v[rng.randrange(len(AXES[type(v)]))] = rng.choice(pool)


def add_in_place(rng):
    v = w = rng.choice(ARITH)
    v += STEP[type(w)]
    if v is not w:
        stress.flag("+= answered another object", v)


def subtract_in_place(rng):
    v = w = rng.choice(ARITH)
    v -= STEP[type(w)]
    if v is not w:
        stress.flag("-= answered another object", v)


def multiply_in_place(rng):
    v = w = rng.choice(ARITH)
    v *= FLIP[type(w)]
    if v is not w:
        stress.flag("*= answered another object", v)


def read_components(rng):
    for v in EVERY:
        expect(f"{type(v).__name__} components", v, components(v))


def read_items(rng):
    for v in EVERY:
        expect(f"{type(v).__name__} items", v, tuple(v[i] for i in range(len(AXES[type(v)]))))


def read_swizzle(rng):
    v = rng.choice(SWIZZLED)
    name = rng.choice(SWIZZLES[type(v)])
    s = getattr(v, name)
    expect(f"{type(v).__name__}.{name}", v, components(s))


def read_tuple_and_copy(rng):
    v = rng.choice(EVERY)
    expect(f"{type(v).__name__}.get_tuple", v, v.get_tuple())
    expect(f"{type(v).__name__}.copy", v, components(v.copy()))
    expect(f"list({type(v).__name__})", v, list(v))


def add_shared(rng):
    a, b = rng.choice(PLAIN), rng.choice(PLAIN)
    if type(a) is type(b):
        stress.expect_each(f"{type(a).__name__} + shared", components(a + b), SUMS)


stress.watch(*[(f"pool[{i}]", x) for i, x in enumerate(pool)],
             *[(f"plain {type(v).__name__}", v) for v in PLAIN], *[(f"arith {type(v).__name__}", v) for v in ARITH],
             *[(f"step {cls.__name__}", v) for cls, v in STEP.items()],
             *[(f"flip {cls.__name__}", v) for cls, v in FLIP.items()])
WRITE = [set_component, set_item]
ARITHMETIC = [add_in_place, subtract_in_place, multiply_in_place, set_component]
READ = [read_components, read_items, read_swizzle, read_tuple_and_copy, add_shared]
stress.run([WRITE, WRITE, ARITHMETIC, ARITHMETIC, READ, READ, READ, READ])
'''

RECT = r'''
# Sizes are stored only as written; a position is written either as it is or through an anchor
# (right, centerx, ...), from the size read at that moment. Each field read is then in a small set
# computed here, whatever the interleaving.
SIZES = [1.0, 2.0, 4.0]
PLACES = [0.0, 0.5, 3.0, -2.0]
W = {f32(w) for w in SIZES}
X = {f32(p) for p in PLACES} | {f32(p - w) for p in PLACES for w in SIZES} | {f32(p - w / 2) for p in PLACES for w in SIZES}
FAR = {f32(x + w) for x in X for w in W}
MID = {f32(x + w / 2) for x in X for w in W}
sizes = [fresh(w) for w in SIZES]
places = [fresh(p) for p in PLACES]
R = Rect(0.0, 0.0, 1.0, 1.0)
OTHER = Rect(0.0, 0.0, 2.0, 2.0)
PIN = Vector2(0.0, 0.0)         # a centre, itself written while it is read
FIELDS = [(name, X) for name in ("x", "y", "left", "top")] + [(name, W) for name in ("w", "h", "width", "height")] \
    + [(name, FAR) for name in ("right", "bottom")] + [(name, MID) for name in ("centerx", "centery")]


def set_position(rng):
    setattr(R, rng.choice(["x", "y", "left", "top"]), rng.choice(places))


def set_size(rng):
    setattr(R, rng.choice(["w", "h", "width", "height"]), rng.choice(sizes))


def set_anchor(rng):
    setattr(R, rng.choice(["right", "bottom", "centerx", "centery"]), rng.choice(places))


def set_center(rng):
    p, q = rng.choice(places), rng.choice(places)
    R.center = rng.choice([(p, q), [p, q], Vector2(p, q), PIN])


def move_pin(rng):
    setattr(PIN, rng.choice("xy"), rng.choice(places))


def set_item(rng):
    i = rng.randrange(4)
    R[i] = rng.choice(places if i < 2 else sizes)


def read_fields(rng):
    for name, allowed in FIELDS:
        stress.expect_each(f"Rect.{name}", (getattr(R, name),), allowed)


def read_center(rng):
    c = R.center
    if type(c) is not Vector2:
        stress.flag("Rect.center", c)
    stress.expect_each("Rect.center", (c.x, c.y), MID)


def read_whole(rng):
    x, y, w, h = R.get_tuple()
    stress.expect_each("Rect.get_tuple position", (x, y), X)
    stress.expect_each("Rect.get_tuple size", (w, h), W)
    v = R.get_vector4()
    stress.expect_each("Rect.get_vector4 position", (v.x, v.y), X)
    stress.expect_each("Rect.get_vector4 size", (v.z, v.w), W)
    stress.expect_each("Rect items", (R[0], R[1]), X)
    stress.expect_each("Rect items", (R[2], R[3]), W)


def read_through_copies(rng):
    x, y, w, h = Rect(R).get_tuple()
    stress.expect_each("Rect(shared)", (x, y, w, h), X | W)
    x, y, w, h = parse_rect(R)
    stress.expect_each("parse_rect_like(shared) position", (x, y), X)
    stress.expect_each("parse_rect_like(shared) size", (w, h), W)


def collide(rng):
    for result in (R.collide_rect(OTHER), OTHER.collide_rect(R), R.collide_rect_rect(OTHER), R.collide_point((0.5, 0.5))):
        stress.expect("Rect collision", type(result), {bool})


stress.watch(("R", R), ("OTHER", OTHER), ("PIN", PIN), *[(f"sizes[{i}]", x) for i, x in enumerate(sizes)],
             *[(f"places[{i}]", x) for i, x in enumerate(places)])
WRITE = [set_position, set_size, set_anchor, set_center, set_item, move_pin]
READ = [read_fields, read_center, read_whole, read_through_copies, collide]
stress.run([WRITE, WRITE, WRITE, READ, READ, READ, READ, READ])
'''

COLOR = r'''
# Writes outside 0..255 clamp, so every channel read is one of CHANNELS.
CHANNELS = {0, 17, 128, 255}
written = [0, 17, 128, 255, 300, -4, IntLike(17), IntLike(128), IntLike(1000)]
NORMALIZED = {c / 255 for c in CHANNELS}
NAMES = ["r", "g", "b", "a", "red", "green", "blue", "alpha"]
C = Color(0, 17, 128, 255)
OTHER = Color(0, 17, 128, 255)
# One iterator over C at a time, stepped and closed by several threads at once; each walk holds C
# until it ends, so C's count shows a walk that released it twice or never.
WALK = [None]


def set_channel(rng):
    setattr(C, rng.choice(NAMES), rng.choice(written))


def read_channels(rng):
    stress.expect_each("Color channels", tuple(getattr(C, name) for name in NAMES), CHANNELS)


def read_packed(rng):
    n = C.to_int()          # raylib's packing, a signed 32-bit int
    stress.expect_each("Color.to_int", tuple((n & 0xFFFFFFFF).to_bytes(4, "big")), CHANNELS)
    stress.expect_each("parse_color_like(shared)", parse_color(C), CHANNELS)


def read_normalized(rng):
    v = C.normalize()
    stress.expect_each("Color.normalize", (v.x, v.y, v.z, v.w), NORMALIZED)


def compare(rng):
    stress.expect("Color.equal", type(C.equal(OTHER)), {bool})
    stress.expect("Color.equal", type(OTHER.equal(C)), {bool})


def unpack(rng):
    stress.expect_each("list(Color)", list(C), CHANNELS)


def start_walk(rng):
    WALK[0] = iter(C)


def step_walk(rng):
    walk = WALK[0]
    if walk is not None:
        value = next(walk, None)
        if value is not None:
            stress.expect_each("next(shared iterator)", (value,), CHANNELS)


def close_walk(rng):
    walk = WALK[0]
    if walk is not None:
        walk.close()


def restore():
    WALK[0] = None


stress.watch(("C", C), ("OTHER", OTHER), *[(f"written[{i}]", x) for i, x in enumerate(written) if type(x) is IntLike])
WRITE = [set_channel]
READ = [read_channels, read_packed, read_normalized, compare, unpack]
WALKS = [start_walk, close_walk] + [step_walk] * 6
stress.run([WRITE, WRITE, WALKS, WALKS, READ, READ, READ, READ], restore)
'''

PALETTE = r'''
def channels(c):
    return (c.r, c.g, c.b, c.a)


NAMES = [n for n in dir(Colors) if n[:1].isupper()]
DEFAULT = {n: channels(getattr(colors, n)) for n in NAMES}
CHANGED = ["Red", "Blue", "Lime", "Gold"]
# Colours of each changed name's own, so that an entry read under another name shows.
replacements = {n: [Color(40 * i + 1, 40 * j + 3, 99, 201) for j in range(4)] for i, n in enumerate(CHANGED)}
ALLOWED = {n: {DEFAULT[n]} | {channels(c) for c in replacements.get(n, [])} for n in NAMES}
RED_R = {r for r, _, _, _ in ALLOWED["Red"]}
BASE = Color(1, 2, 3)
NONE_ENTRY = [(AttributeError, literal("'NoneType' object has no attribute 'r'"))]


def reinitialise(rng):
    colors.__init__()


def replace(rng):
    n = rng.choice(CHANGED)
    setattr(colors, n, rng.choice(replacements[n]))


def delete(rng):
    delattr(colors, rng.choice(CHANGED))


def construct(rng):
    palette = Colors()
    for n in rng.sample(NAMES, 8):
        stress.expect(f"Colors().{n}", channels(getattr(palette, n)), {DEFAULT[n]})


@allows(*NONE_ENTRY)
def read_red(rng):
    stress.expect("colors.Red.r", colors.Red.r, RED_R)


def read_entry(rng):
    n = rng.choice(CHANGED if rng.random() < 0.5 else NAMES)
    c = getattr(colors, n)
    if c is None:
        stress.expect(f"colors.{n} deleted", n, CHANGED)
    else:
        stress.expect(f"colors.{n}", channels(c), ALLOWED[n])


@allows((TypeError, literal("Argument 'other' has incorrect type (expected vexlar.color.color.Color, got NoneType)")))
def compare(rng):
    n = rng.choice(CHANGED)
    stress.expect("Color.equal(entry)", type(BASE.equal(getattr(colors, n))), {bool})


@allows((TypeError, literal("color-like argument must be Color, or any sequence, got NoneType.")))
def parse_entry(rng):
    n = rng.choice(CHANGED)
    stress.expect(f"parse_color_like(colors.{n})", parse_color(getattr(colors, n)), ALLOWED[n])


stress.watch(("colors", colors), ("BASE", BASE),
             *[(f"replacement {n} {j}", c) for n, cs in replacements.items() for j, c in enumerate(cs)])
READ = [read_red, read_entry, compare, parse_entry]
stress.run([[reinitialise], [replace], [delete, replace], [construct, replace], READ, READ, READ, READ],
           restore=colors.__init__)
'''

SEQUENCES = r'''
# Lists and a holder of tuples, changed by two mutating threads (each list has exactly one) while
# the others read them through every reader of sequences: items stored anew are fresh objects, so
# an item taken without a reference of its own is really freed.
VALUES = [1.0, 2.0, 3.0, 5.0, 8.0, 13.0]
WRITTEN = set(VALUES)
CHANNEL_VALUES = [10, 20, 30, 255]
sentinels = [fresh(v) for v in VALUES]
channel_sentinels = [IntLike(v) for v in CHANNEL_VALUES]


def number(rng):
    k = rng.random()
    if k < 0.4:
        return fresh(rng.choice(VALUES))
    if k < 0.7:
        return Flt(fresh(rng.choice(VALUES)))
    return rng.choice(sentinels)


def channel(rng):
    return IntLike(rng.choice(CHANNEL_VALUES)) if rng.random() < 0.5 else rng.choice(channel_sentinels)


L = sentinels[:4]                     # a rect, or a vector of 2 to 4
A = sentinels[:2]                     # pairs: Rect(A, B), points
B = sentinels[2:4]
LC = channel_sentinels[:]             # a colour
T = [tuple(sentinels[:4])]            # the shared tuple is T[0]
STARTS = [(L, list(L)), (A, list(A)), (B, list(B)), (LC, list(LC)), (T, list(T))]
BOX = Rect(0.0, 0.0, 9.0, 9.0)
# (list, how its items are made, the length its readers want)
FIRST = [(L, number, 4), (LC, channel, 4)]
SECOND = [(A, number, 2), (B, number, 2)]


def mutations(targets):
    def append(rng):
        lst, make, n = rng.choice(targets)
        if len(lst) <= n + 1:
            lst.append(make(rng))

    def pop(rng):
        lst, make, n = rng.choice(targets)
        if lst:
            lst.pop()

    def store_first(rng):
        lst, make, n = rng.choice(targets)
        if lst:
            lst[0] = Flt(fresh(rng.choice(VALUES))) if make is number else make(rng)

    def store_any(rng):
        lst, make, n = rng.choice(targets)
        if lst:
            lst[rng.randrange(len(lst))] = fresh(rng.choice(VALUES)) if make is number else make(rng)

    def clear(rng):
        lst, make, n = rng.choice(targets)
        lst.clear()

    def replace_all(rng):
        lst, make, n = rng.choice(targets)
        lst[:] = [make(rng) for _ in range(rng.randint(n - 1, n + 1))]

    def insert_first(rng):
        lst, make, n = rng.choice(targets)
        if len(lst) <= n + 1:
            lst.insert(0, make(rng))

    def delete_first(rng):
        lst, make, n = rng.choice(targets)
        if lst:
            del lst[0]

    return [append, pop, store_first, store_any, clear, replace_all, insert_first, delete_first]


def replace_tuple(rng):
    T[0] = tuple(number(rng) for _ in range(rng.randint(2, 5)))


def components(result):
    if isinstance(result, (Vector2, Vector3, Vector4, Rect)):
        return result.get_tuple()
    return result


def reader(name, call, check, *allowed):
    def op(rng):
        check(name, call())
    op.__name__ = name
    op.allowed = allowed
    return op


def numbers(name, result):
    stress.expect_each(name, components(result), WRITTEN)


def channels(name, result):
    stress.expect_each(name, result, set(CHANNEL_VALUES) | {255})


def boolean(name, result):
    stress.expect(name, type(result), {bool})


def at_least(name, n):
    return (ValueError, rf"{name}\(\) needs at least {n} items \(\d+ given\)")


def sequence_of(cls, n):
    return (TypeError, rf"{cls}\(\) takes a sequence of length {n}, but got \d+")


RECT_SIZE = (ValueError, literal("list/tuple for rect must have 4 elements"))
RECT_SHAPE = (ValueError, literal("rect for collision must be a Rect, Vector4, tuple, or list of length 4"))
POINT_SHAPE = (ValueError, literal("Point must be a Vector2, tuple, or list of length 2"))
# The _list and _tuple collision forms compare items with Python's operators, which a Flt (a number only
# through __float__) does not support.
NO_OPERATORS = (TypeError, r"(unsupported operand type\(s\) for [-+]: |'[<>]=?' not supported between instances of )"
                           r"'(Flt|float)' and '(Flt|float)'")


def parsed(kind, what, count):
    return (ValueError, literal(f"{what} for {kind}-like argument must have only {count} elements."))


READERS = [
    reader("Rect(list)", lambda: Rect(L), numbers, RECT_SIZE),
    reader("Rect(list, list)", lambda: Rect(A, B), numbers,
           (ValueError, literal("First argument must be a Vector2 or list/tuple of length 2")),
           (ValueError, literal("Second argument must be a Vector2 or list/tuple of length 2"))),
    reader("collide_rect(list)", lambda: BOX.collide_rect(L), boolean, RECT_SHAPE),
    reader("collide_rect_list", lambda: BOX.collide_rect_list(L), boolean, RECT_SHAPE, NO_OPERATORS),
    reader("collide_point(list)", lambda: BOX.collide_point(A), boolean, POINT_SHAPE),
    reader("collide_point_list", lambda: BOX.collide_point_list(A), boolean, POINT_SHAPE, NO_OPERATORS),
    reader("Vector4.from_list", lambda: Vector4.from_list(L), numbers, at_least("from_list", 4)),
    reader("Vector3.from_list", lambda: Vector3.from_list(L), numbers, at_least("from_list", 3)),
    reader("Vector2.from_list", lambda: Vector2.from_list(A), numbers, at_least("from_list", 2)),
    reader("Vector3(list)", lambda: Vector3(L), numbers, sequence_of("Vector3", 3)),
    reader("Vector2(list)", lambda: Vector2(A), numbers, sequence_of("Vector2", 2)),
    reader("parse_rect_like(list)", lambda: parse_rect(L), numbers, parsed("rect", "list", "4")),
    reader("parse_vector2_like(list)", lambda: parse_vector2(A), numbers, parsed("vector2", "list", "2")),
    reader("parse_color_like(list)", lambda: parse_color(LC), channels, parsed("color", "list", "3-4")),
    *[reader(f"{cls.__name__}.cfrom_list slot", lambda vt=vt: vt.cfrom_list(L), numbers,
             at_least("cfrom_list", int(cls.__name__[-1]))) for cls, vt in TABLES.items()],
    reader("Rect(tuple)", lambda: Rect(T[0]), numbers, RECT_SIZE),
    reader("collide_rect(tuple)", lambda: BOX.collide_rect(T[0]), boolean, RECT_SHAPE),
    reader("collide_rect_tuple", lambda: BOX.collide_rect_tuple(T[0]), boolean, RECT_SHAPE, NO_OPERATORS),
    reader("collide_point(tuple)", lambda: BOX.collide_point(T[0]), boolean, POINT_SHAPE),
    reader("Vector3(tuple)", lambda: Vector3(T[0]), numbers, sequence_of("Vector3", 3)),
    reader("Vector4.from_tuple", lambda: Vector4.from_tuple(T[0]), numbers, at_least("from_tuple", 4)),
    reader("Vector2.from_tuple", lambda: Vector2.from_tuple(T[0]), numbers, at_least("from_tuple", 2)),
    reader("parse_rect_like(tuple)", lambda: parse_rect(T[0]), numbers, parsed("rect", "tuple", "4")),
    reader("parse_vector2_like(tuple)", lambda: parse_vector2(T[0]), numbers, parsed("vector2", "tuple", "2")),
    reader("Vector4.cfrom_tuple slot", lambda: TABLES[Vector4].cfrom_tuple(T[0]), numbers,
           at_least("cfrom_tuple", 4)),
]


def no_window(function):
    return (RuntimeError, literal(f"{function}() needs an open window"))


def named(function, param, kind, what, count):
    """A parser's length error as a drawing function names its argument."""
    return (ValueError, literal(f"{function}() argument '{param}': {what} for {kind}-like argument must have only "
                                f"{count} elements."))


# Drawing calls parse their arguments and then, there being no window, refuse: every call fails,
# after the lists were read as the parsers read them and any error renamed for the argument.
DRAWING = [
    refuses(no_window("rectangle"), named("rectangle", "rect", "rect", "list", "4"),
            named("rectangle", "color", "color", "list", "3-4"))(lambda rng: draw.rectangle(L, LC)),
    refuses(no_window("line"), named("line", "start", "vector2", "list", "2"),
            named("line", "end", "vector2", "list", "2"),
            named("line", "color", "color", "list", "3-4"))(lambda rng: draw.line(A, B, LC)),
    refuses(no_window("circle"), named("circle", "center", "vector2", "tuple", "2"),
            named("circle", "color", "color", "list", "3-4"))(lambda rng: draw.circle(T[0], 1.5, LC)),
]
for op, name in zip(DRAWING, ["draw.rectangle(list, list)", "draw.line(list, list, list)", "draw.circle(tuple)"]):
    op.__name__ = name
READERS += DRAWING


def restore():
    for shared, items in STARTS:
        shared[:] = items


stress.watch(*[(f"list {i}", shared) for i, (shared, _) in enumerate(STARTS)], ("BOX", BOX),
             *[(f"sentinels[{i}]", x) for i, x in enumerate(sentinels)],
             *[(f"channel_sentinels[{i}]", x) for i, x in enumerate(channel_sentinels)],
             *[(f"starting tuple", T[0])])
stress.run([mutations(FIRST), mutations(SECOND) + [replace_tuple] * 4] + [READERS] * 6, restore)
'''

KEYWORDS = r'''
# Dicts of keywords, each changed by one thread while the others call with them: from Python
# (`**d`, which copies the dict first) and, through the slot wrappers (__init__, __new__), as a
# native caller does, with the dict itself reaching the package. PyObject_Call of a vectorcall
# callee is left out: the interpreter unpacks that dict without taking its lock and crashes for
# any callee, a plain Python function included.
CHANNELS = [10, 20, 30, 255]
channel_objects = [IntLike(v) for v in CHANNELS]
FULL = dict(zip("rgba", channel_objects))
D = dict(FULL)
V = Vector3(1.0, 2.0, 3.0)
others = [Vector3(1.0, 0.0, 0.0), Vector3(0.0, -2.0, 4.0), Vector3(0.5, 0.5, 0.5)]
DOTS = {V.dot(w) for w in others}
DD = {"other": others[0]}
EXTRA = {}                  # keywords that no __init__ of a vector or Rect takes
SHARED = Color(10, 20, 30)
SHARED_VECTOR = Vector3(1.0, 2.0, 3.0)
SHARED_RECT = Rect(1.0, 2.0, 3.0, 4.0)


def fresh_key():
    return "".join(["bo", "gus"])       # a key of its own, freed when it leaves the dict


def change_channels(rng):
    k = rng.randrange(6)
    if k == 0:
        D[rng.choice("rgba")] = rng.choice(channel_objects)
    elif k == 1:
        D[rng.choice("rgba")] = IntLike(rng.choice(CHANNELS))
    elif k == 2:
        D.pop(rng.choice("rgba"), None)
    elif k == 3:
        D.clear()
        D.update(FULL)
    elif k == 4:
        D[fresh_key()] = IntLike(1)
    else:
        D.pop("bogus", None)


def change_other(rng):
    k = rng.randrange(5)
    if k == 0:
        DD["other"] = rng.choice(others)
    elif k == 1:
        DD["other"] = rng.choice(others).copy()
    elif k == 2:
        DD.pop("other", None)
    elif k == 3:
        DD[fresh_key()] = Vector3()
    else:
        DD.pop("bogus", None)


def change_extra(rng):
    if rng.random() < 0.5:
        EXTRA[fresh_key()] = fresh(1.0)
    else:
        EXTRA.clear()


COLOR_REFUSALS = ((TypeError, r"__init__\(\) takes at least 3 positional arguments \([0-2] given\)"),
                  (TypeError, literal("__init__() got an unexpected keyword argument 'bogus'")))
DOT_REFUSALS = ((TypeError, literal("dot() takes exactly 1 positional argument (0 given)")),
                (TypeError, literal("dot() got an unexpected keyword argument 'bogus'")))
NO_KEYWORDS = (TypeError, literal("__init__() got an unexpected keyword argument 'bogus'"))


def channels(c):
    return (c.r, c.g, c.b, c.a)


@allows(*COLOR_REFUSALS)
def construct(rng):
    stress.expect_each("Color(**d)", channels(Color(**D)), CHANNELS)


@allows(*COLOR_REFUSALS)
def initialise(rng):
    Color.__init__(SHARED, **D)
    stress.expect_each("Color.__init__(c, **d)", channels(SHARED), CHANNELS)


@allows(*COLOR_REFUSALS)
def initialise_natively(rng):
    call_with_dict(Color.__init__, (SHARED,), D)
    stress.expect_each("PyObject_Call(Color.__init__, (c,), d)", channels(SHARED), CHANNELS)


def allocate_natively(rng):
    stress.expect("PyObject_Call(Color.__new__, (Color,), d)", type(call_with_dict(Color.__new__, (Color,), D)), {Color})


@allows(*DOT_REFUSALS)
def dot(rng):
    stress.expect("Vector3.dot(v, **d)", Vector3.dot(V, **DD), DOTS)


@allows(*DOT_REFUSALS)
def bound_dot(rng):
    stress.expect("v.dot(**d)", V.dot(**DD), DOTS)


@allows(NO_KEYWORDS)
def initialise_vector_natively(rng):
    call_with_dict(Vector3.__init__, (SHARED_VECTOR, 1.0, 2.0, 3.0), EXTRA)
    stress.expect("PyObject_Call(Vector3.__init__, (v, ...), d)", SHARED_VECTOR.get_tuple(), {(1.0, 2.0, 3.0)})


@allows(NO_KEYWORDS)
def initialise_rect_natively(rng):
    call_with_dict(Rect.__init__, (SHARED_RECT, 1.0, 2.0, 3.0, 4.0), EXTRA)
    stress.expect("PyObject_Call(Rect.__init__, (r, ...), d)", SHARED_RECT.get_tuple(), {(1.0, 2.0, 3.0, 4.0)})


def restore():
    D.clear()
    D.update(FULL)
    DD.clear()
    DD["other"] = others[0]
    EXTRA.clear()


stress.watch(("D", D), ("DD", DD), ("EXTRA", EXTRA), ("V", V), ("SHARED", SHARED), ("SHARED_VECTOR", SHARED_VECTOR),
             ("SHARED_RECT", SHARED_RECT), *[(f"channel_objects[{i}]", x) for i, x in enumerate(channel_objects)],
             *[(f"others[{i}]", w) for i, w in enumerate(others)])
READ = [construct, initialise, initialise_natively, allocate_natively, dot, bound_dot, initialise_vector_natively,
        initialise_rect_natively]
stress.run([[change_channels], [change_other, change_extra]] + [READ] * 6, restore)
'''

METHODS = r'''
# Each method gets names, docs and annotations of its own, so a value read from another method's
# attribute, or one never written, shows.
FUNCTIONS = [Vector3.dot, Rect.collide_rect, Color.fade]
ORIGINAL = {id(f): (f.__name__, f.__qualname__, f.__doc__, f.__annotations__, f.__code__) for f in FUNCTIONS}


def text(*parts):
    return "".join(parts)      # made at run time, not a shared constant


names = {id(f): [text(f.__name__, "_", str(j)) for j in range(3)] for f in FUNCTIONS}
qualnames = {id(f): [text("Q", str(i), ".", str(j)) for j in range(3)] for i, f in enumerate(FUNCTIONS)}
docs = {id(f): [text("doc ", str(i), " ", str(j)) for j in range(3)] for i, f in enumerate(FUNCTIONS)}
annotations = {id(f): [{"other": text("A", str(i), str(j))} for j in range(3)] for i, f in enumerate(FUNCTIONS)}
tags = [text("tag", str(j)) for j in range(3)]
V = Vector3(1.0, 2.0, 3.0)


def set_name(rng):
    f = rng.choice(FUNCTIONS)
    f.__name__ = rng.choice(names[id(f)])


def set_qualname(rng):
    f = rng.choice(FUNCTIONS)
    f.__qualname__ = rng.choice(qualnames[id(f)])


def set_doc(rng):
    f = rng.choice(FUNCTIONS)
    f.__doc__ = rng.choice(docs[id(f)] + [None])


def set_annotations(rng):
    f = rng.choice(FUNCTIONS)
    f.__annotations__ = rng.choice(annotations[id(f)])


def set_tag(rng):
    rng.choice(FUNCTIONS).tag = rng.choice(tags)


@refuses((TypeError, literal("__name__ and __qualname__ must be set to a string object")),
         (TypeError, literal("__annotations__ must be set to a dict object")))
def set_wrong_types(rng):
    f = rng.choice(FUNCTIONS)
    if rng.random() < 0.5:
        setattr(f, rng.choice(["__name__", "__qualname__"]), rng.choice([5, None, V]))
    else:
        f.__annotations__ = rng.choice([5, "A", V])


def read_names(rng):
    f = rng.choice(FUNCTIONS)
    name, qualname = ORIGINAL[id(f)][:2]
    stress.expect("__name__", f.__name__, {name, *names[id(f)]})
    stress.expect("__qualname__", f.__qualname__, {qualname, *qualnames[id(f)]})
    stress.expect("repr", repr(f).split()[1], {qualname, *qualnames[id(f)]})


def read_doc(rng):
    f = rng.choice(FUNCTIONS)
    stress.expect("__doc__", f.__doc__, {ORIGINAL[id(f)][2], None, *docs[id(f)]})


def read_annotations(rng):
    f = rng.choice(FUNCTIONS)
    a = f.__annotations__
    if not (a == ORIGINAL[id(f)][3] or any(a is b for b in annotations[id(f)])):
        stress.flag("__annotations__", a)


def read_code_and_dict(rng):
    f = rng.choice(FUNCTIONS)
    code = f.__code__
    stress.expect("__code__", (type(code).__name__, code.co_filename, code.co_firstlineno),
                  {(type(c).__name__, c.co_filename, c.co_firstlineno) for c in [ORIGINAL[id(f)][4]]})
    d = f.__dict__
    stress.expect("__dict__", type(d), {dict})
    stress.expect("__dict__ tag", d.get("tag"), {None, *tags})


def call(rng):
    stress.expect("Vector3.dot(v, v)", Vector3.dot(V, V), {14.0})


def restore():
    for f in FUNCTIONS:
        f.__name__, f.__qualname__, f.__doc__, f.__annotations__ = ORIGINAL[id(f)][:4]
        f.__dict__.pop("tag", None)


stress.watch(("V", V), *[(f"tags[{j}]", t) for j, t in enumerate(tags)],
             *[(f"{kind} {i} {j}", x) for kind, table in (("name", names), ("qualname", qualnames), ("doc", docs),
                                                            ("annotations", annotations))
               for i, f in enumerate(FUNCTIONS) for j, x in enumerate(table[id(f)])])
WRITE = [set_name, set_qualname, set_doc, set_annotations, set_tag, set_wrong_types]
READ = [read_names, read_doc, read_annotations, read_code_and_dict, call]
stress.run([WRITE, WRITE, WRITE, READ, READ, READ, READ, READ], restore)
'''

WINDOW = r'''
from vexlar.core.core import Window

# A Window object that never opens a window (raylib allows one per process, and the tests run
# without a display here): its stored title, size limits and opacity are replaced while read.
W = Window.__new__(Window)
titles = ["".join(["title ", str(j)]) for j in range(4)]     # made at run time
PLACES = [10.0, 20.0, 30.0]
limits = [Vector2(a, b) for a in PLACES for b in PLACES]
PIN = Vector2(10.0, 20.0)           # a limit that is itself written while the window copies it
OPACITIES = [0.25, 0.5, 1.0]
W.title, W.min_size, W.max_size = titles[0], limits[0], limits[1]


def set_title(rng):
    W.title = rng.choice(titles)


def set_limit(rng):
    setattr(W, rng.choice(["min_size", "max_size"]), rng.choice(limits + [PIN]))


def move_pin(rng):
    setattr(PIN, rng.choice("xy"), rng.choice(PLACES))


def set_opacity(rng):
    W.opacity = rng.choice(OPACITIES)


def read_title(rng):
    title = W.title
    if not any(title is t for t in titles):
        stress.flag("Window.title", title)


def read_limits(rng):
    for name in ("min_size", "max_size"):
        v = getattr(W, name)
        stress.expect_each(f"Window.{name}", (v.x, v.y), PLACES)


def read_opacity(rng):
    stress.expect("Window.opacity", W.opacity, OPACITIES)


def restore():
    W.title, W.min_size, W.max_size = titles[0], limits[0], limits[1]


stress.watch(("W", W), ("PIN", PIN), *[(f"titles[{j}]", t) for j, t in enumerate(titles)],
             *[(f"limits[{j}]", v) for j, v in enumerate(limits)])
WRITE = [set_title, set_limit, move_pin, set_opacity]
READ = [read_title, read_limits, read_opacity]
stress.run([WRITE, WRITE, WRITE, READ, READ, READ, READ, READ], restore)
'''

# A scenario with a fault of each kind planted, to show that each check can fail.
PLANTED = r'''
leaked = fresh(1.0)
once = threading.Lock()


def leak_once(rng):
    if once.acquire(blocking=False):
        ctypes.pythonapi.Py_IncRef(ctypes.py_object(leaked))


def misread(rng):
    stress.expect("planted", 2.0, {1.0})


def fail(rng):
    raise SystemError("planted")


@refuses((TypeError, "planted"))
def never_fails(rng):
    pass


stress.watch(("leaked", leaked))
stress.run([[leak_once, misread, fail, never_fails]] * THREADS)
'''

SCENARIOS = {"vectors": VECTORS, "rect": RECT, "color": COLOR, "palette": PALETTE, "sequences": SEQUENCES,
             "keywords": KEYWORDS, "methods": METHODS, "window": WINDOW}

# Nothing of the package is imported before the threads start; each thread imports the three
# modules, starting from a different one, so that first imports and the imports of their own
# dependencies overlap.
IMPORTS = r'''
import importlib, threading

MODULES = ["vexlar.colors.colors", "vexlar.rect.rect", "vexlar.parser.parser"]
barrier = threading.Barrier(THREADS)
seen, errors = [None] * THREADS, []


def worker(i):
    order = MODULES[i % 3:] + MODULES[:i % 3]
    barrier.wait()
    try:
        seen[i] = {name: id(importlib.import_module(name)) for name in order}
    except BaseException as e:
        errors.append((type(e).__name__, str(e)))


threads = [threading.Thread(target=worker, args=(i,)) for i in range(THREADS)]
for t in threads:
    t.start()
for t in threads:
    t.join()
final = {name: id(sys.modules[name]) for name in MODULES}
from vexlar.colors.colors import colors
from vexlar.rect.rect import Rect
report({"lock": sys._is_gil_enabled(), "errors": errors, "differing": [s for s in seen if s != final],
        "works": (colors.Red.r, Rect(1, 2, 3, 4).right)})
'''


# ------------------------------------------------------------------------------ the parent side


def run_stress(code, lock_off, seconds=SECONDS):
    """Run `code` after the prelude in a new interpreter, with the lock forced off or left to the
    modules (which turn it on), and answer the one value it reported."""
    code = CHILD_PRELUDE + f"THREADS = {THREADS}\nSECONDS = {seconds!r}\n" + textwrap.dedent(code)
    # a PYTHON_GIL of the caller's would decide the lock-on runs too
    env = {key: value for key, value in os.environ.items() if key != "PYTHON_GIL"}
    args = [sys.executable, "-W", "error", *(["-X", "gil=0"] if lock_off else []), "-c", code]
    timeout = 60 + 4 * seconds
    try:
        proc = subprocess.run(args, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired as e:
        pytest.fail(f"the child did not finish within {timeout} s (deadlocked?)\nstderr:\n{e.stderr}",
                    pytrace=False)
    if proc.returncode != 0:
        how = (f"killed by {signal.Signals(-proc.returncode).name}" if proc.returncode < 0
               else f"exit status {proc.returncode}")
        pytest.fail(f"the child ended with {how}\nstdout:\n{proc.stdout[-4000:]}\nstderr:\n{proc.stderr[-4000:]}",
                    pytrace=False)
    reports = [ast.literal_eval(line[len(REPORT):]) for line in proc.stdout.splitlines() if line.startswith(REPORT)]
    assert len(reports) == 1, proc.stdout[-4000:]
    return reports[0]


def assert_none(what, found):
    assert not found, what + ":\n" + "\n".join(map(repr, found))


@LOCKS
@pytest.mark.parametrize("scenario", list(SCENARIOS))
def test_threads_on_shared_objects(scenario, lock_off):
    result = run_stress(HARNESS + SCENARIOS[scenario], lock_off)
    # after the imports and still at the end: off when forced off, else turned on by the modules
    assert result["lock"] == (not lock_off, not lock_off)
    assert_none("exceptions no operation raises by design (operation, type, message)", result["unexpected"])
    assert_none("values no thread wrote (where, value)", result["wrong"])
    assert_none("reference counts not back (name, before, after)", result["counts"])
    assert_none("operations that never ran to the end, so checked nothing", result["idle"])


def test_each_check_can_fail():
    result = run_stress(HARNESS + PLANTED, lock_off=True, seconds=0.2)
    assert result["counts"] and result["counts"][0][0] == "leaked"
    assert result["counts"][0][2] == result["counts"][0][1] + 1
    assert ("planted", "2.0") in result["wrong"]
    assert ("never_fails", "went through") in result["wrong"]
    assert ("fail", "SystemError", "planted") in result["unexpected"]
    assert result["idle"] == ["fail", "never_fails"]


@LOCKS
def test_imports_race_in_fresh_interpreters(lock_off):
    """Fresh interpreters one after the other for the scenario's time, at least three."""
    deadline, runs = time.monotonic() + SECONDS, 0
    while runs < 3 or time.monotonic() < deadline:
        result = run_stress(IMPORTS, lock_off)
        assert result["lock"] is (not lock_off)
        assert result["errors"] == []
        assert result["differing"] == [], "threads ended with different module objects"
        assert result["works"] == (255, 4.0)
        runs += 1
