"""Properties drawn by hypothesis. The first half checks the value types against small reference
models written here in Python: singles rounded through struct, Vector4 in double, Color's byte
arithmetic. The second half feeds every constructor, property writer, item writer and parser hostile
arguments (None, huge ints, NaN, str and bytes, sequences whose length or items lie, conversions
that raise or change the list being read, subclasses of float, int, tuple and list that
misbehave) and runs the documented algorithm beside the real call on a fresh copy of the same
arguments: the real call must end exactly as the model does, with the same value or the same kind
of exception, never a SystemError or a crash, and a write that fails leaves the payload's bytes as
they were (except where components are documented to be written one at a time).

The examples are fixed (derandomised, no example database), so a run is repeatable and quick;
VEXLAR_PROPERTY_EXAMPLES sets the number of examples per property for a longer run."""
import ctypes
import math
import operator
import os
import struct
import warnings
from decimal import Decimal
from fractions import Fraction
from typing import NamedTuple

import pytest
from hypothesis import HealthCheck, event, given, settings
from hypothesis import strategies as st

from vexlar.color.color import Color
from vexlar.colors.colors import Colors
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4
import vexlar.parser.parser as parser_module

from support import (HEADER, POINTER, FloatSub, Foreign, IntSub, ListSub, NoMarker, TupleSub, api_function,
                     capsule_pointer, components, f32, same_bits)

settings.register_profile(
    "vexlar-properties",
    max_examples=int(os.environ.get("VEXLAR_PROPERTY_EXAMPLES", "100")),
    deadline=None,
    derandomize=True,
    database=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large, HealthCheck.filter_too_much],
)
PROFILE = settings.get_profile("vexlar-properties")

INF, NAN = math.inf, math.nan
FINITE = dict(allow_nan=False, allow_infinity=False)


class Vec(NamedTuple):
    """One of the three vector types, as the models need it."""

    type: type
    n: int
    narrow: object      # how a stored component rounds a double
    u: float            # unit roundoff of the stored precision
    tiny: float         # smallest positive subnormal of the stored precision
    width: int          # bits of a stored component

    @property
    def name(self):
        return self.type.__name__


VECTORS = [
    Vec(Vector2, 2, f32, 2.0**-24, 2.0**-149, 32),
    Vec(Vector3, 3, f32, 2.0**-24, 2.0**-149, 32),
    Vec(Vector4, 4, float, 2.0**-53, 5e-324, 64),
]
over_vectors = pytest.mark.parametrize("K", VECTORS, ids=[k.name for k in VECTORS])


def dense(bits, low, high):
    """Numbers with all `bits` significant bits in use, between 2**low and 2**high in magnitude:
    sums and products of two of them are seldom exact, unlike most of the floats that hypothesis
    favours."""
    return st.builds(lambda sign, m, e: math.ldexp(sign * m, e), st.sampled_from([1, -1]),
                     st.integers(2**(bits - 1) + 1, 2**bits - 1), st.integers(low - bits, high - bits))


def stored(K, **kw):
    """Numbers that a component of K holds exactly."""
    bits = 24 if K.width == 32 else 53
    lo, hi = kw.get("min_value", -INF), kw.get("max_value", INF)
    limit = min(-lo, hi)
    high = 20 if limit == INF else max(-100, math.frexp(limit)[1] - 1)
    return st.one_of(st.floats(width=K.width, **kw), dense(bits, high - 40, high))


def vectors_of(K, **kw):
    return st.tuples(*[stored(K, **kw)] * K.n)


PAYLOAD_SIZES = {Vector2: 8, Vector3: 12, Vector4: 32, Rect: 16, Color: 4}


def payload(obj):
    """The bytes of obj's record, where native code reads them."""
    size = next(size for cls, size in PAYLOAD_SIZES.items() if isinstance(obj, cls))
    return ctypes.string_at(id(obj) + HEADER + POINTER, size)


def same_values(got, want):
    """Equal tuples of numbers; floats with the same bits (NaN matches NaN, zeros by sign)."""
    return len(got) == len(want) and all(
        same_bits(g, w) if isinstance(w, float) else (type(g) is type(w) and g == w) for g, w in zip(got, want))


def open_nan(got, want):
    """As same_values, except that a component the model makes NaN may hold anything: under the
    fast floating-point build NaN results of arithmetic are not fixed."""
    return len(got) == len(want) and all(math.isnan(w) or same_bits(g, w) for g, w in zip(got, want))


# ------------------------------------------------------------------- IEEE arithmetic in Python

def ieee_div(a, b):
    """a / b with IEEE results for a zero divisor (Python raises instead)."""
    if b == 0:
        if a == 0 or math.isnan(a):
            return NAN
        return math.copysign(INF, a) * math.copysign(1.0, b)
    return a / b


def recip(s):
    return ieee_div(1.0, s)


def ffloor(x):
    """C floor: zeros, infinities and NaN stay as they are."""
    return x if x == 0 or not math.isfinite(x) else float(math.floor(x))


def round_half_away(x):
    """C round: halves away from zero, the sign kept (-0.3 gives -0.0); exact for every double."""
    if not math.isfinite(x):
        return x
    a = abs(x)
    r = math.floor(a)
    if a - r >= 0.5:
        r += 1
    return math.copysign(float(r), x)


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


# ------------------------------------------------------- conversions, as the interpreter makes them

_as_double = api_function("PyFloat_AsDouble", ctypes.c_double, ctypes.py_object)
_sequence_check = api_function("PySequence_Check", ctypes.c_int, ctypes.py_object)


def as_double(o):
    """The interpreter's float conversion (a float subclass is read directly, anything else
    through __float__ or __index__), with its own exceptions."""
    return _as_double(o)


def as_f32(o):
    return f32(as_double(o))


INT_SUBCLASS_DEPRECATION = ("__int__ returned non-int (type {}).  The ability to return an instance of a strict "
                            "subclass of int is deprecated, and may be removed in a future version of Python.")


def as_c_int(o):
    """The package's int conversion: an int (or subclass) by value, anything else through its
    __int__, into the 32-bit range."""
    if isinstance(o, int):
        v = int.__int__(o)
    else:
        convert = getattr(type(o), "__int__", None)
        if convert is None:
            raise TypeError("an integer is required")
        v = convert(o)
        if type(v) is not int:
            if not isinstance(v, int):
                raise TypeError(f"__int__ returned non-int (type {type(v).__name__})")
            warnings.warn(INT_SUBCLASS_DEPRECATION.format(type(v).__name__), DeprecationWarning)
            v = int.__int__(v)
    if not -2**31 <= v < 2**31:
        raise OverflowError("value too large to convert to int")
    return v


def as_index(i):
    """Index conversion: an int (or subclass) by value, anything else through __index__, into a
    machine-size integer."""
    v = operator.index(i)
    if not -2**63 <= v < 2**63:
        raise OverflowError("cannot fit 'int' into an index-sized integer")
    return v


# -------------------------------------------------------------- outcomes of models and real calls


class Either(Exception):
    """Raised by a model where the rules leave the choice between several exception types."""

    def __init__(self, *types):
        super().__init__(types)
        self.types = types


class Outcome(NamedTuple):
    error: object       # None, an exception type, or a tuple of types that are all right
    state: object       # what the receiver or the result holds afterwards (a tuple of numbers)


def observe(call, state):
    """How call() ends: the type of its exception (None when it returns), then state(result)."""
    result = None
    try:
        result = call()
    except Either as e:
        return Outcome(e.types, state(result))
    except SystemError as e:      # never a right outcome
        pytest.fail(f"SystemError: {e}")
    except Exception as e:
        return Outcome(type(e), state(result))
    return Outcome(None, state(result))


def matches(got, want):
    if isinstance(want.error, tuple):
        if got.error not in want.error:
            return False
    elif got.error is not want.error:
        return False
    if want.state is None or got.state is None:
        return want.state is got.state
    return same_values(got.state, want.state)


def assert_outcome(got, allowed):
    # what the examples ended in, for --hypothesis-show-statistics
    event(got.error.__name__ if got.error else "value")
    assert any(matches(got, want) for want in allowed), f"got {got}, the rules allow {allowed}"
    if got.error is not None:
        assert issubclass(got.error, (TypeError, ValueError, OverflowError, IndexError, AttributeError,
                                      Hostile, DeprecationWarning)), got


# ============================================================================== reference models

# ------------------------------------------------------------------------------- vector arithmetic

def by_vector(symbol, K, c, d):
    """One operation of two stored components, in the stored precision."""
    if symbol == "+":
        return c + d
    if symbol == "-":
        return c - d
    if symbol == "*":
        return c * d
    if symbol == "/":
        return ieee_div(c, d)
    return ffloor(K.narrow(ieee_div(c, d)))


def by_scalar(symbol, c, s):
    """A stored component with a scalar in double: the divisions multiply by the reciprocal."""
    if symbol == "*":
        return c * s
    if symbol == "/":
        return c * recip(s)
    return ffloor(c * recip(s))


OPERATORS = {"+": operator.add, "-": operator.sub, "*": operator.mul, "/": operator.truediv,
             "//": operator.floordiv}
IN_PLACE = {"+": operator.iadd, "-": operator.isub, "*": operator.imul}


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_operators_round_each_component_once(K, data):
    b = data.draw(vectors_of(K, **FINITE), "b")
    # multiples of b as the nearest stored numbers: their quotients fall just beside whole numbers
    multiples = st.tuples(*[st.integers(-50, 50)] * K.n).map(lambda ks: tuple(K.narrow(k * d) for k, d in zip(ks, b)))
    a = data.draw(st.one_of(vectors_of(K, **FINITE), multiples), "a")
    symbol = data.draw(st.sampled_from(list(OPERATORS)), "operator")
    left, right = K.type(*a), K.type(*b)
    want = tuple(K.narrow(by_vector(symbol, K, c, d)) for c, d in zip(a, b))
    got = OPERATORS[symbol](left, right)
    assert type(got) is K.type and got is not left and got is not right
    assert open_nan(components(got), want), (components(got), want)
    assert components(left) == a and components(right) == b
    if symbol in IN_PLACE:
        target = K.type(*a)
        assert IN_PLACE[symbol](target, right) is target
        assert open_nan(components(target), want)
        # the operand may be the vector itself: it is read before it is written
        target = K.type(*b)
        IN_PLACE[symbol](target, target)
        assert open_nan(components(target), tuple(K.narrow(by_vector(symbol, K, d, d)) for d in b))
    # sadd stores the sum of its operands, which may be the vector itself
    total = tuple(K.narrow(c + d) for c, d in zip(a, b))
    target = K.type()
    assert target.sadd(left, right) is None
    assert open_nan(components(target), total)
    target.sadd(target, target)
    assert open_nan(components(target), tuple(K.narrow(2 * c) for c in total))
    assert components(left) == a and components(right) == b


SCALARS = st.one_of(
    st.floats(**FINITE),
    st.integers(-2**70, 2**70),
    st.sampled_from([0, 1, -1, True, False, 2**53 + 1, 2**1023, 2**1024, -(2**1100)]),
    st.builds(FloatSub, st.floats(**FINITE)),
    st.builds(IntSub, st.integers(-1000, 1000)),
)


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_scalar_operators_work_in_double(K, data):
    a = data.draw(vectors_of(K, **FINITE), "a")
    s = data.draw(SCALARS, "scalar")
    symbol = data.draw(st.sampled_from(["*", "/", "//"]), "operator")
    v = K.type(*a)
    want = observe(lambda: tuple(K.narrow(by_scalar(symbol, c, as_double(s))) for c in a), lambda r: r)
    got = observe(lambda: OPERATORS[symbol](v, s), lambda r: None if r is None else components(r))
    assert got.error is want.error, (got, want)
    if want.error is None:
        assert open_nan(got.state, want.state), (got, want)
    assert components(v) == a


# ----------------------------------------------------------------- vector rounding and conversions

SIGN_AND_ROUNDING = {
    "round": round_half_away,
    "abs": lambda c: math.copysign(c, 1.0),
    "neg": lambda c: -c,
}


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_round_abs_neg_and_tuples(K, data):
    a = data.draw(vectors_of(K, allow_nan=False), "a")
    v = K.type(*a)
    before = payload(v)
    for stem, f in SIGN_AND_ROUNDING.items():
        want = tuple(f(c) for c in a)
        copy = getattr(v, f"get_{stem}")()
        assert type(copy) is K.type and copy is not v
        assert same_values(components(copy), want), (stem, components(copy), want)
        assert payload(v) == before
        target = K.type(*a)
        assert getattr(target, f"to_{stem}")() is target
        assert same_values(components(target), want), (stem, components(target), want)
    assert same_values(components(-v), tuple(-c for c in a))
    assert same_values(v.get_tuple(), a) and all(type(c) is float for c in v.get_tuple())
    for name, f in (("get_int_tuple", math.trunc), ("get_rounded_tuple", lambda c: int(round_half_away(c)))):
        ints = [f(c) if math.isfinite(c) else None for c in a]
        if all(i is not None and -2**31 <= i < 2**31 for i in ints):
            assert getattr(v, name)() == tuple(ints)
        else:
            # beyond 32 bits the companions refuse; Vector3 may refuse or saturate
            try:
                got = getattr(v, name)()
            except OverflowError:
                pass
            else:
                assert K.type is Vector3 and all(type(i) is int for i in got), got
    assert payload(v) == before


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_equality_hash_repr_and_copies(K, data):
    a = data.draw(vectors_of(K, allow_nan=False), "a")
    b = data.draw(st.one_of(vectors_of(K, allow_nan=False), st.just(a),
                            st.just(tuple(-c if c == 0 else c for c in a))), "b")
    v, w = K.type(*a), K.type(*b)
    assert (v == w) is (a == b) and (v != w) is (a != b)
    assert (v == a) is False and (v == list(a)) is False and (v != a) is True
    assert hash(v) == hash(tuple(a))
    assert repr(v) == str(v) == f"{K.name}({', '.join(repr(c) for c in a)})"
    for dup in (v.copy(), K.type(v), getattr(K.type, f"from_{K.name.lower()}")(v)):
        assert dup is not v and payload(dup) == payload(v)
    if K.type is Vector3:
        for name in ("xyz", "zyx", "xxy", "zzz", "yzx"):
            s = getattr(v, name)
            assert payload(s) == b"".join(payload(v)[4 * "xyz".index(c):][:4] for c in name)


# ------------------------------------------------------------------------- vector geometry

def within(got, exact, bound):
    return abs(got - exact) <= bound


def geometry_vectors(K):
    """Components well inside the stored range, where squares and sums neither overflow nor lose
    their precision to subnormals, and sometimes tiny or zero ones among them."""
    big, small = K.narrow(1e15), K.narrow(1e-3)
    component = st.one_of(stored(K, min_value=-big, max_value=big, **FINITE), st.sampled_from([0.0, -0.0, 1.0, -1.0]),
                          stored(K, min_value=-small, max_value=small))
    return st.tuples(*[component] * K.n)


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_length_dot_and_distances_within_their_precision(K, data):
    a = data.draw(geometry_vectors(K), "a")
    b = data.draw(geometry_vectors(K), "b")
    v, w = K.type(*a), K.type(*b)
    u, tiny = K.u, K.tiny
    # length: squares and their sum in the stored precision, then its root
    squares = [c * c for c in a]
    exact = math.sqrt(math.fsum(squares))
    assert within(v.length, exact, 4 * u * exact + 1e-20), (v.length, exact)
    # dot: products and sum in the stored precision (fused or not)
    products = [c * d for c, d in zip(a, b)]
    bound = (K.n + 1) * u * math.fsum(map(abs, products)) + K.n * tiny
    assert within(v.dot(w), math.fsum(products), bound), (v.dot(w), math.fsum(products))
    # distances: for Vector3 the differences in single, their squares and sum in double
    if K.type is Vector3:
        diffs = [f32(c - d) for c, d in zip(a, b)]
        d2 = math.fsum(d * d for d in diffs)
        assert within(v.distance_squared_to(w), d2, 3 * 2.0**-53 * d2)
        assert within(v.distance_to(w), math.sqrt(d2), 3 * 2.0**-53 * math.sqrt(d2))
    else:
        d2 = math.fsum((c - d) ** 2 for c, d in zip(a, b))
        assert within(v.distance_squared_to(w), d2, 4 * (K.n + 1) * u * d2 + 1e-300)
        assert within(v.distance_to(w), math.sqrt(d2), 4 * (K.n + 1) * u * math.sqrt(d2) + 1e-150)
    assert components(v) == a and components(w) == b


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_normalisation_gives_a_unit_vector(K, data):
    a = data.draw(st.one_of(geometry_vectors(K), st.just((-0.0,) * K.n), st.just((0.0,) * K.n)), "a")
    v = K.type(*a)
    s = math.fsum(c * c for c in a)
    got = v.get_normalized()
    assert got is not v and components(v) == a
    if s == 0:
        assert same_values(components(got), (0.0,) * K.n)
    elif s > 1e-30:
        unit = [c / math.sqrt(s) for c in a]
        for g, e in zip(components(got), unit):
            assert within(g, e, 4 * K.u * abs(e) + 2.0**-140), (components(got), unit)
            assert g == 0 or math.copysign(1, g) == math.copysign(1, e)
    else:
        return
    assert v.to_normalized() is v and payload(v) == payload(got)


@PROFILE
@given(a=vectors_of(VECTORS[1], **FINITE))
def test_vector3_length_overflows_with_its_single_square_sum(a):
    v = Vector3(*a)
    s = math.fsum(c * c for c in a)
    if s > 3.5e38:
        assert v.length == INF
        assert components(v.get_normalized()) == (0.0, 0.0, 0.0)
    elif s < 3.3e38:
        assert within(v.length, math.sqrt(s), 4 * 2.0**-24 * math.sqrt(s) + 1e-20)


@PROFILE
@given(a=geometry_vectors(VECTORS[1]), b=geometry_vectors(VECTORS[1]))
def test_vector3_cross_product_within_single_precision(a, b):
    v, w = Vector3(*a), Vector3(*b)
    got = v.cross(w)
    assert type(got) is Vector3
    for i, g in enumerate(components(got)):
        j, k = (i + 1) % 3, (i + 2) % 3
        p, q = a[j] * b[k], a[k] * b[j]
        assert within(g, math.fsum([p, -q]), 2 * 2.0**-24 * (abs(p) + abs(q)) + 2.0**-148), (i, components(got))
    assert components(v) == a and components(w) == b


# ------------------------------------------------------------------------------------------ Rect

singles = st.floats(width=32)
finite_singles = st.floats(width=32, **FINITE)


def fields(r):
    """The record of a Rect (or subclass), not what a subclass's properties say."""
    return tuple(Rect.__dict__[name].__get__(r) for name in ("x", "y", "width", "height"))


@PROFILE
@given(f=st.tuples(*[finite_singles] * 4))
def test_rect_reads(f):
    x, y, w, h = f
    r = Rect(*f)
    assert (r.x, r.y, r.w, r.h) == (r.left, r.top, r.width, r.height) == f
    assert (r.get_width(), r.get_height()) == (w, h)
    assert same_values((r.right, r.bottom), (f32(x + w), f32(y + h)))
    assert same_values((r.centerx, r.centery), (x + w * 0.5, y + h * 0.5))
    center = r.center
    assert type(center) is Vector2 and same_values(components(center), (f32(x + w * 0.5), f32(y + h * 0.5)))
    assert same_values(tuple(r), f) and same_values(tuple(r[i] for i in range(4)), f) and len(r) == 4
    assert same_values(r.get_tuple(), f)
    v4 = r.get_vector4()
    assert type(v4) is Vector4 and same_values(components(v4), f)
    assert repr(r) == str(r) == f"Rect(position={x!r}, size={w!r})"


@PROFILE
@given(f=st.tuples(*[finite_singles] * 4), value=st.one_of(st.floats(**FINITE), st.integers(-2**60, 2**60)),
       name=st.sampled_from(["right", "bottom", "centerx", "centery"]))
def test_rect_anchor_writers_move_the_rectangle(f, value, name):
    x, y, w, h = f
    r = Rect(*f)
    setattr(r, name, value)
    want = {
        "right": (f32(value - w), y, w, h),
        "bottom": (x, f32(value - h), w, h),
        "centerx": (f32(value - w * 0.5), y, w, h),
        "centery": (x, f32(value - h * 0.5), w, h),
    }[name]
    assert same_values(fields(r), want)


@PROFILE
@given(f=st.tuples(*[singles] * 4), b=st.one_of(st.tuples(*[singles] * 4), st.tuples(*[st.sampled_from([0.0, -0.0, 1.0])] * 4)))
def test_rect_equality_is_field_by_field(f, b):
    # numeric equality, item by item (a tuple would take a NaN as equal to itself)
    equal = all(p == q for p, q in zip(f, b))
    assert (Rect(*f) == Rect(*b)) is equal and (Rect(*f) != Rect(*b)) is not equal
    assert (Rect(*f) == Rect(*f)) is not any(math.isnan(p) for p in f)
    assert (Rect(*f) == f) is False and (Rect(*f) == list(f)) is False


COORDINATES = st.one_of(st.floats(), st.integers(-3, 6).map(float), st.integers(-2**70, 2**70), st.integers(-3, 6),
                        st.sampled_from([2**1024, -(2**1024), True]))
# small whole numbers make shared edges and corners common
RECT_FIELDS = st.one_of(st.tuples(*[st.integers(-3, 3).map(float)] * 4),
                        st.tuples(*[dense(24, -8, 12)] * 2, *[dense(24, -8, 12).map(abs)] * 2),
                        st.tuples(*[st.one_of(singles, st.integers(-3, 3).map(float))] * 4))


def contains(f, px, py):
    """The dispatching point test: both coordinates as doubles, all edges inclusive, the
    receiver's sums in single."""
    x, y, w, h = f
    return px >= x and px <= f32(x + w) and py >= y and py <= f32(y + h)


def contains_py(f, p):
    """The typed point tests: Python comparisons of the items as they are (ints exactly)."""
    x, y, w, h = f
    return x <= p[0] <= f32(x + w) and y <= p[1] <= f32(y + h)


def edges(f):
    """Points on and just beside the right or bottom edge, where the receiver's sums in single
    and in double disagree, with the other coordinate inside."""
    x, y, w, h = f
    near_x = st.sampled_from([x + w, f32(x + w), math.nextafter(f32(x + w), INF), math.nextafter(x, -INF)])
    near_y = st.sampled_from([y + h, f32(y + h), math.nextafter(f32(y + h), INF), math.nextafter(y, -INF)])
    return st.one_of(st.tuples(near_x, st.sampled_from([y, f32(y + h)])),
                     st.tuples(st.sampled_from([x, f32(x + w)]), near_y))


@PROFILE
@given(data=st.data())
def test_rect_point_collisions(data):
    f = data.draw(RECT_FIELDS, "rect")
    for p in data.draw(st.lists(st.one_of(st.tuples(COORDINATES, COORDINATES), edges(f), edges(f)), min_size=4,
                                max_size=4), "points"):
        assert_point_collisions(f, p)


def assert_point_collisions(f, p):
    r = Rect(*f)
    want = observe(lambda: contains(f, as_double(p[0]), as_double(p[1])), lambda res: res)
    for form in (tuple, list, TupleSub, ListSub):
        assert observe(lambda: r.collide_point(form(p)), lambda res: res) == want, form
    if want.error is None:
        assert r.collide_point(Vector2(*p)) is contains(f, f32(float(p[0])), f32(float(p[1])))
    want = contains_py(f, p)
    assert r.collide_point_tuple(tuple(p)) is want
    assert r.collide_point_list(list(p)) is want
    assert r.collide_point_list(list(p) + ["ignored"]) is want


def overlaps(f, o):
    """The dispatching rectangle test: the receiver's sums in single, the other's in double."""
    x, y, w, h = f
    ox, oy, ow, oh = o
    return ox + ow > x and f32(x + w) > ox and oy + oh > y and f32(y + h) > oy


def overlaps_py(f, o):
    """The typed forms: Python objects and Python arithmetic, the receiver's sums in single."""
    x, y, w, h = f
    return x < o[0] + o[2] and o[0] < f32(x + w) and y < o[1] + o[3] and o[1] < f32(y + h)


def neighbours(f):
    """Rectangles that begin or end at one of f's edges, or a step of a double or of a single
    beside it, and overlap f along the other axis: there the edges' sums in single and in double,
    and strict and inclusive comparisons, give different answers."""
    x, y, w, h = f

    def beside(v):
        return st.sampled_from([v, math.nextafter(v, INF), math.nextafter(v, -INF), f32(v),
                                math.nextafter(f32(v), INF), math.nextafter(f32(v), -INF)])
    size = st.sampled_from([1.0, 0.5, 3.0])
    # a size much smaller than the edge's coordinate: the single before the edge plus it is
    # rarely a single
    small = dense(24, -6, -2).map(abs)
    return st.one_of(
        st.builds(lambda ox, ow: (ox, y, ow, h), beside(x + w), size),
        st.builds(lambda oy, oh: (x, oy, w, oh), beside(y + h), size),
        st.builds(lambda end, ow: (end - ow, y, ow, h), beside(x), size),
        st.builds(lambda end, oh: (x, end - oh, w, oh), beside(y), size),
        st.builds(lambda ow: (f32(x - ow), y, ow, h), small),
        st.builds(lambda oh: (x, f32(y - oh), w, oh), small),
    )


def assert_rect_collisions(f, o, extra):
    r, other = Rect(*f), Rect(*o)
    x, y, w, h = f
    ro = ox, oy, ow, oh = fields(other)
    in_single = x < f32(ox + ow) and ox < f32(x + w) and y < f32(oy + oh) and oy < f32(y + h)
    assert r.collide_rect_rect(other) is in_single
    assert r.collide_rect(other) is overlaps(f, ro)
    want = overlaps(f, o)
    for form in (lambda: Vector4(*o), lambda: o, lambda: list(o), lambda: TupleSub(o)):
        assert r.collide_rect(form()) is want
    assert r.collide_rect_vector4(Vector4(*o)) is overlaps_py(f, o)
    items = o if extra is None else o + (extra,)
    assert r.collide_rect_tuple(tuple(items)) is overlaps_py(f, o)
    assert r.collide_rect_list(list(items)) is overlaps_py(f, o)


@PROFILE
@given(data=st.data())
def test_rect_rectangle_collisions(data):
    f = data.draw(RECT_FIELDS, "rect")
    extra = data.draw(st.one_of(st.none(), COORDINATES), "extra item")
    assert_rect_collisions(f, data.draw(RECT_FIELDS, "other"), extra)
    # and several rectangles at f's edges
    for o in data.draw(st.lists(neighbours(f), min_size=8, max_size=8), "neighbours"):
        assert_rect_collisions(f, o, extra)


# ----------------------------------------------------------------------------------------- Color

CHANNEL_VALUES = st.one_of(st.integers(-20, 280), st.integers(-2**40, 2**40), st.floats(min_value=-1e3, max_value=1e3),
                           st.sampled_from([2**31 - 1, -(2**31), 2**31, -(2**31) - 1, 1e10, INF, NAN, True]))
BYTES = st.integers(0, 255)
RECORDS = st.tuples(BYTES, BYTES, BYTES, BYTES)


def channels(c):
    return (c.r, c.g, c.b, c.a)


@PROFILE
@given(values=st.lists(CHANNEL_VALUES, min_size=3, max_size=4), keywords=st.booleans())
def test_color_construction_converts_and_clamps(values, keywords):
    want = observe(lambda: tuple(clamp(as_c_int(v)) for v in values) + (255,) * (4 - len(values)), lambda r: r)
    if keywords:
        call = lambda: Color(**dict(zip("rgba", values)))
    else:
        call = lambda: Color(*values)
    got = observe(call, lambda c: None if c is None else channels(c))
    assert got == want
    if got.error is None:
        c = call()
        r, g, b, a = want.state
        assert (c.red, c.green, c.blue, c.alpha) == want.state
        assert repr(c) == str(c) == f"Color({r}, {g}, {b}, {a})"
        assert list(c) == list(want.state) and len(c) == 4
        assert c.to_int() == struct.unpack(">i", bytes(want.state))[0]


@PROFILE
@given(a=RECORDS, b=st.one_of(RECORDS, st.just(None)))
def test_color_equality_and_normalize(a, b):
    b = a if b is None else b
    c, d = Color(*a), Color(*b)
    assert (c == d) is (a == b) and (c != d) is (a != b) and c.equal(d) is (a == b)
    n = c.normalize()
    assert type(n) is Vector4 and components(n) == tuple(v * (1 / 255) for v in a)
    back = Color.from_normalized(n)
    assert channels(back) == tuple(math.trunc(255.0 * (v * (1 / 255))) for v in a)


def from_normalized_channel(d):
    p = 255.0 * d
    if math.isnan(p) or math.isinf(p) or not -2**31 <= math.trunc(p) < 2**31:
        return 0
    return clamp(math.trunc(p))


@PROFILE
@given(d=st.tuples(*[st.one_of(st.floats(), st.floats(min_value=-0.1, max_value=1.1))] * 4))
def test_color_from_normalized(d):
    c = Color.from_normalized(Vector4(*d))
    assert type(c) is Color
    assert channels(c) == tuple(from_normalized_channel(x) for x in d)


def faded(alpha):
    t = f32(alpha)
    t = t if t < 1.0 else 1.0
    t = t if t > 0.0 else 0.0
    return math.trunc(t * 255.0)


@PROFILE
@given(rec=RECORDS, alpha=st.one_of(st.floats(), st.floats(min_value=-0.1, max_value=1.1), st.integers(-2, 2)))
def test_color_fade(rec, alpha):
    c = Color(*rec)
    assert c.fade(alpha) is None
    assert channels(c) == rec[:3] + (faded(alpha),)


class ColorRecord(ctypes.Structure):
    _fields_ = [("r", ctypes.c_ubyte), ("g", ctypes.c_ubyte), ("b", ctypes.c_ubyte), ("a", ctypes.c_ubyte)]


@pytest.fixture(scope="module")
def raylib():
    lib = ctypes.CDLL("libraylib.so.600")
    lib.ColorTint.restype = ColorRecord
    lib.ColorTint.argtypes = [ColorRecord, ColorRecord]
    return lib


@PROFILE
@given(a=RECORDS, b=RECORDS)
def test_color_tint_is_raylibs(raylib, a, b):
    c, t = Color(*a), Color(*b)
    got = c.tint(t)
    assert type(got) is Color and got is not c
    want = raylib.ColorTint(ColorRecord(*a), ColorRecord(*b))
    assert channels(got) == (want.r, want.g, want.b, want.a)
    assert channels(c) == a and channels(t) == b
    # a zero channel on either side gives a zero channel
    assert all(g == 0 for g, x, y in zip(channels(got), a, b) if x == 0 or y == 0)


# ============================================================================= hostile arguments


class Hostile(Exception):
    """What the stand-ins below raise from their own methods."""


def raising(name):
    def method(self, *args):
        raise Hostile(name)
    method.__name__ = name
    return method


# Every number protocol and the arithmetic and comparisons that the package may run on an item.
TRAPS = ["__float__", "__int__", "__index__", "__add__", "__radd__", "__sub__", "__rsub__", "__lt__", "__le__",
         "__gt__", "__ge__"]


class Raises:
    """A plain object whose every conversion fails."""

    __float__ = raising("__float__")
    __int__ = raising("__int__")
    __index__ = raising("__index__")


# float and int subclasses whose own methods all fail: a reader that takes their value directly,
# as the float conversion does for a float subclass, still sees a number.
RaisingFloat = type("RaisingFloat", (float,), {name: raising(name) for name in TRAPS})
RaisingInt = type("RaisingInt", (int,), {name: raising(name) for name in TRAPS})


class TwoFacedFloat(float):
    """Holds one value and claims others through its Python-level methods."""

    def __float__(self):
        return 666.0

    def __int__(self):
        return 777

    def __index__(self):
        return 1

    def __sub__(self, other):
        return 555.0


class TwoFacedInt(int):
    def __float__(self):
        return 666.0

    def __int__(self):
        return 777

    def __index__(self):
        return 2

    def __sub__(self, other):
        return 555


class FloatReturns:
    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


class IndexReturns:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class IntReturns:
    def __init__(self, value):
        self.value = value

    def __int__(self):
        return self.value


class SubReturns:
    """Has no number conversion, but answers a subtraction with `value`."""

    def __init__(self, value):
        self.value = value

    def __sub__(self, other):
        return self.value


class Mutates:
    """Converts to `value`, but first changes the list it was read from (once)."""

    def __init__(self, how, value):
        self.how, self.value, self.owner = how, value, None

    def act(self):
        owner, self.owner = self.owner, None
        if owner is not None:
            self.how(owner)

    def __float__(self):
        self.act()
        return float(self.value)

    def __index__(self):
        self.act()
        return int(self.value)

    def __int__(self):
        self.act()
        return int(self.value)


class MutatesWhenCompared(float):
    """A float that changes the list it was read from when added or compared (once)."""

    owner = None

    def act(self):
        owner, self.owner = self.owner, None
        if owner is not None:
            list.clear(owner)


for _name in ("__add__", "__radd__", "__lt__", "__le__", "__gt__", "__ge__"):
    def _method(self, other, _base=getattr(float, _name)):
        self.act()
        return _base(self, other)
    setattr(MutatesWhenCompared, _name, _method)


# Ways of changing a list under its reader: items referenced by the list alone die with it.
MUTATIONS = {
    "clear": list.clear,
    "drop-last": lambda lst: list.__delitem__(lst, -1) if list.__len__(lst) else None,
    "append": lambda lst: list.append(lst, 7.0),
    "insert-front": lambda lst: list.insert(lst, 0, 99.0),
    "replace-all": lambda lst: list.__setitem__(lst, slice(None), [42.0 + i for i in range(list.__len__(lst))]),
}


class Recipe:
    """A hostile argument, built afresh for every use: the model and the real call each get their
    own, since some change what they are read from."""

    def __init__(self, label, build):
        self.label, self.build = label, build

    def __repr__(self):
        return self.label


def fresh(x):
    return x.build() if isinstance(x, Recipe) else x


def recipe(label, build):
    return Recipe(label, build)


def _mutates(how, value):
    return recipe(f"Mutates({how}, {value!r})", lambda: Mutates(MUTATIONS[how], value))


ITEM_RECIPES = [
    recipe("None", lambda: None),
    recipe("'1.5'", lambda: "1.5"),
    recipe("b'12'", lambda: b"12"),
    recipe("bytearray(b'1')", lambda: bytearray(b"1")),
    recipe("1j", lambda: 1j),
    recipe("object()", object),
    recipe("Fraction(7, 2)", lambda: Fraction(7, 2)),
    recipe("Decimal('-2.75')", lambda: Decimal("-2.75")),
    recipe("Raises()", Raises),
    recipe("RaisingFloat(1.5)", lambda: RaisingFloat(1.5)),
    recipe("RaisingInt(3)", lambda: RaisingInt(3)),
    recipe("TwoFacedFloat(2.5)", lambda: TwoFacedFloat(2.5)),
    recipe("TwoFacedFloat(nan)", lambda: TwoFacedFloat(NAN)),
    recipe("TwoFacedInt(7)", lambda: TwoFacedInt(7)),
    recipe("FloatSub(-0.0)", lambda: FloatSub(-0.0)),
    recipe("IntSub(2**40)", lambda: IntSub(2**40)),
    recipe("FloatReturns(1.25)", lambda: FloatReturns(1.25)),
    recipe("FloatReturns(3)", lambda: FloatReturns(3)),
    recipe("FloatReturns(FloatSub(2.0))", lambda: FloatReturns(FloatSub(2.0))),
    recipe("FloatReturns(inf)", lambda: FloatReturns(INF)),
    recipe("IndexReturns(5)", lambda: IndexReturns(5)),
    recipe("IndexReturns(2**1030)", lambda: IndexReturns(2**1030)),
    recipe("IndexReturns(IntSub(4))", lambda: IndexReturns(IntSub(4))),
    recipe("IndexReturns(1.5)", lambda: IndexReturns(1.5)),
    recipe("IntReturns(9)", lambda: IntReturns(9)),
    recipe("IntReturns(2**40)", lambda: IntReturns(2**40)),
    recipe("IntReturns(IntSub(6))", lambda: IntReturns(IntSub(6))),
    recipe("IntReturns(2.5)", lambda: IntReturns(2.5)),
    recipe("SubReturns(4.5)", lambda: SubReturns(4.5)),
    recipe("SubReturns('x')", lambda: SubReturns("x")),
    recipe("MutatesWhenCompared(3.0)", lambda: MutatesWhenCompared(3.0)),
] + [_mutates(how, value) for how in MUTATIONS for value in (1.5, 300)]

EDGE_NUMBERS = [2**31 - 1, 2**31, -(2**31), -(2**31) - 1, 2**63, 2**64, 2**1023, 2**1024, -(2**1100), 10**400,
                NAN, INF, -INF, -0.0, 5e-324, 1e39, 3.4028235677973366e38, True, False]

PLAIN = st.one_of(st.floats(), st.integers(-300, 300), st.integers(-2**70, 2**70), st.sampled_from(EDGE_NUMBERS))
# plain numbers twice as often as the stand-ins, so that whole argument lists often convert
ITEMS = st.one_of(PLAIN, PLAIN, st.sampled_from(ITEM_RECIPES))


# ----------------------------------------------------------------------------- hostile sequences


class ClaimsLength(list):
    def __init__(self, items, claim):
        super().__init__(items)
        self.claim = claim

    def __len__(self):
        return self.claim


class TupleClaimsLength(tuple):
    def __new__(cls, items, claim):
        t = super().__new__(cls, items)
        t.claim = claim
        return t

    def __len__(self):
        return self.claim


class Reversed(list):
    """Answers item i with the item stored at the other end."""

    def __getitem__(self, i):
        return list.__getitem__(self, list.__len__(self) - 1 - operator.index(i))


class GetitemRaises(list):
    __getitem__ = raising("__getitem__")


class LenRaises(list):
    __len__ = raising("__len__")


class IteratesOther(list):
    """Iterates over other values than it stores."""

    def __iter__(self):
        return iter([8.0] * (list.__len__(self) + 1))


SEQUENCE_FORMS = {
    "list": list, "tuple": tuple, "ListSub": ListSub, "TupleSub": TupleSub, "Reversed": Reversed,
    "GetitemRaises": GetitemRaises, "LenRaises": LenRaises, "IteratesOther": IteratesOther,
}


def build_sequence(form, items, claim):
    items = [fresh(i) for i in items]
    if form == "ClaimsLength":
        seq = ClaimsLength(items, claim)
    elif form == "TupleClaimsLength":
        seq = TupleClaimsLength(items, claim)
    else:
        seq = SEQUENCE_FORMS[form](items)
    if isinstance(seq, list):
        for item in items:
            if isinstance(item, (Mutates, MutatesWhenCompared)):
                item.owner = seq
    return seq


def sequences(n, items=ITEMS):
    """Sequence recipes: often n items, which the reader wants, and often plain lists and tuples."""
    forms = st.one_of(st.sampled_from(["list", "tuple"]), st.sampled_from(list(SEQUENCE_FORMS)),
                      st.sampled_from(["ClaimsLength", "TupleClaimsLength"]))
    contents = st.one_of(st.lists(items, min_size=n, max_size=n), st.lists(items, max_size=6))
    claims = st.one_of(st.just(n), st.integers(0, 6), st.sampled_from([-1, 2**64]))

    def make(form, contents, claim):
        label = f"{form}({contents!r}{f', claims {claim}' if 'Claims' in form else ''})"
        return recipe(label, lambda: build_sequence(form, contents, claim))
    return st.builds(make, forms, contents, claims)


def mutating_lists(n):
    """Lists (or plain list subclasses) of n numbers, one of which changes the list when it is
    converted."""
    def make(form, values, at, how):
        label = f"{form.__name__}({values!r}, item {at} is Mutates({how}))"

        def build():
            items = list(values)
            items[at] = Mutates(MUTATIONS[how], values[at])
            seq = form(items)
            items[at].owner = seq
            return seq
        return recipe(label, build)
    return st.builds(make, st.sampled_from([list, list, ListSub]),
                     st.lists(st.one_of(st.integers(-300, 300), st.floats(-1e3, 1e3)), min_size=n, max_size=n),
                     st.integers(0, n - 1), st.sampled_from(list(MUTATIONS)))


# ------------------------------------------------------------------ hostile vectors and records


class ForeignMissingZ:
    clamp_magnitude_ip = None
    x = y = 1.0


class MarkerLookupRaises:
    def __getattr__(self, name):
        raise Hostile(name)


class LyingVector2(Vector2):
    x = property(lambda self: 91.0)
    y = property(lambda self: TwoFacedFloat(92.0))


class RaisingVector2(Vector2):
    x = property(raising("x"))


class LyingVector4(Vector4):
    x = property(lambda self: 81.0)
    w = property(lambda self: Raises())


class LyingRect(Rect):
    """Claims other fields, items and length than its record holds."""

    x = property(lambda self: 71.0)
    width = property(lambda self: 72.0)

    def __getitem__(self, i):
        if not 0 <= i < 4:
            raise IndexError(i)     # iteration through the item protocol ends here
        return 73.0 + i

    def __len__(self):
        return 9


class LyingColor(Color):
    r = property(lambda self: 61)


OBJECT_RECIPES = ITEM_RECIPES + [
    recipe("Foreign(Raises(), 2, 3, 4)", lambda: Foreign(Raises(), 2, 3, 4)),
    recipe("Foreign(1, TwoFacedFloat(2.5), 3, 4)", lambda: Foreign(1, TwoFacedFloat(2.5), 3, 4)),
    recipe("NoMarker(1, 2, 3, 4)", lambda: NoMarker(1, 2, 3, 4)),
    recipe("ForeignMissingZ()", ForeignMissingZ),
    recipe("MarkerLookupRaises()", MarkerLookupRaises),
    recipe("Vector2(1.5, -2)", lambda: Vector2(1.5, -2)),
    recipe("Vector3(1, 2, 3.5)", lambda: Vector3(1, 2, 3.5)),
    recipe("Vector4(0.1, 2, 3, 1e300)", lambda: Vector4(0.1, 2, 3, 1e300)),
    recipe("Rect(1, 2, 3, 4.5)", lambda: Rect(1, 2, 3, 4.5)),
    recipe("Color(1, 2, 3, 4)", lambda: Color(1, 2, 3, 4)),
    recipe("range(3)", lambda: range(3)),
    recipe("{0: 1.0, 1: 2.0}", lambda: {0: 1.0, 1: 2.0}),
    recipe("'12'", lambda: "12"),
    recipe("iter([1, 2])", lambda: iter([1.0, 2.0])),
]

# the package's own types, subclassed to claim other values than their records hold
SUBCLASS_RECIPES = [
    recipe("LyingVector2(1, 2)", lambda: LyingVector2(1, 2)),
    recipe("RaisingVector2(1, 2)", lambda: RaisingVector2(1, 2)),
    recipe("LyingVector4(0.1, 0.2, 0.3, 0.4)", lambda: LyingVector4(0.1, 0.2, 0.3, 0.4)),
    recipe("LyingRect(1, 2, 3, 4)", lambda: LyingRect(1, 2, 3, 4)),
    recipe("LyingColor(1, 2, 3, 4)", lambda: LyingColor(1, 2, 3, 4)),
]

# one argument: a number, a sequence, a vector-like object or any stand-in
ARGUMENTS = st.one_of(ITEMS, st.sampled_from(OBJECT_RECIPES), st.sampled_from(SUBCLASS_RECIPES))


# ------------------------------------------------------------------------------- sequence reading


class Reading(NamedTuple):
    """One way a reader may take items from a list or tuple (or subclass) that its own
    conversions may change."""

    length: str         # "claimed": len(), a subclass's __len__ honoured; "stored": the storage's own
    items: str          # "claimed": seq[i], a subclass's __getitem__ honoured; "stored": the storage's own
    order: str          # "interleaved": fetch, convert, fetch, ...; "fetch-first": all items, then conversions
    shrink: bool        # whether a list shortened by a conversion may be reported as the wrong length
    length_error: type  # what the reader raises for the wrong length


def readings(length=("claimed", "stored"), items=("claimed", "stored"), order=("interleaved", "fetch-first"),
             shrink=True, length_error=ValueError):
    return [Reading(a, b, c, shrink, length_error) for a in length for b in items for c in order]


def shrunk(reading):
    """A list that a conversion shortened was read past its new end: subscription says so with an
    IndexError; a reader that checks the length again may report the wrong length instead."""
    return Either(IndexError, reading.length_error)


def seq_len(seq, how):
    if how == "claimed":
        return len(seq)
    return (list if isinstance(seq, list) else tuple).__len__(seq)


def seq_item(seq, i, reading):
    base = list if isinstance(seq, list) else tuple
    plain = reading.items == "stored" or type(seq).__getitem__ is base.__getitem__
    if reading.shrink and plain and isinstance(seq, list) and i >= list.__len__(seq):
        raise shrunk(reading)
    return seq[i] if reading.items == "claimed" else base.__getitem__(seq, i)


def read_converted(seq, n, reading, convert):
    """Items 0 .. n-1 of seq, each converted."""
    if reading.order == "fetch-first":
        items = [seq_item(seq, i, reading) for i in range(n)]
        return [convert(item) for item in items]
    return [convert(seq_item(seq, i, reading)) for i in range(n)]


def built(recipes):
    return [fresh(r) for r in recipes]


def allowed_for_receiver(model, old, recipes, variants):
    """The outcomes model(state, arguments, variant) allows a call on a receiver holding `old`:
    the model changes its copy of the state as the call would."""
    outcomes = []
    for variant in variants:
        box = list(old)
        outcomes.append(observe(lambda: model(box, built(recipes), variant), lambda r: tuple(box)))
    return outcomes


def allowed_results(model, recipes, variants):
    return [observe(lambda: model(built(recipes), variant), lambda r: r) for variant in variants]


def assert_receiver_call(obj, call, state, allowed, all_at_once=True):
    """call() on obj ends as one of the allowed outcomes; when it fails and writes all at once, the
    record's bytes are as they were."""
    before = payload(obj)
    got = observe(call, lambda r: state(obj))
    assert_outcome(got, allowed)
    if got.error is not None and all_at_once:
        assert payload(obj) == before, "a failed call changed the record"
    return got


# The vector constructors: the length a list claims, its own item access, each item converted and
# stored before the next is fetched. A list that a conversion shortened may be reported as
# the wrong length, with the constructor's TypeError, instead of by subscription.
ONE_BY_ONE = readings(("claimed",), ("claimed",), ("interleaved",), length_error=TypeError)
# Exact lists and tuples, read in their storage, items fetched one by one or all first.
EXACT_SEQUENCE = readings(("stored",), ("stored",))

INDICES = st.one_of(
    st.integers(-5, 6),
    st.sampled_from([2**40, 2**63 - 1, 2**63, -(2**63) - 1, 2**100, True, False, 1.0, -0.0, "1", None]),
    st.sampled_from([recipe("IndexReturns(1)", lambda: IndexReturns(1)),
                     recipe("IndexReturns(2**70)", lambda: IndexReturns(2**70)),
                     recipe("IndexReturns(IntSub(1))", lambda: IndexReturns(IntSub(1))),
                     recipe("IndexReturns(1.0)", lambda: IndexReturns(1.0)),
                     recipe("Raises()", Raises), recipe("TwoFacedInt(3)", lambda: TwoFacedInt(3)),
                     recipe("RaisingInt(1)", lambda: RaisingInt(1)), recipe("IntSub(2)", lambda: IntSub(2)),
                     recipe("slice(0, 1)", lambda: slice(0, 1))]),
)


# -------------------------------------------------------------------------------------- vectors

def vector_init(K, box, args, reading):
    """Vector __init__: components converted and stored one at a time, so a conversion that fails
    leaves those before it written."""
    n = K.n
    if not args:
        box[:] = [0.0] * n
    elif len(args) == n:
        for i, a in enumerate(args):
            box[i] = K.narrow(as_double(a))
    elif len(args) != 1:
        raise TypeError("argument count")
    elif isinstance(args[0], K.type):
        box[:] = [K.type.__dict__[axis].__get__(args[0]) for axis in "xyzw"[:n]]
    elif hasattr(args[0], "clamp_magnitude_ip"):
        for i, axis in enumerate("xyzw"[:n]):
            box[i] = K.narrow(as_double(getattr(args[0], axis)))
    elif isinstance(args[0], (list, tuple)):
        seq = args[0]
        if seq_len(seq, reading.length) != n:
            raise TypeError("sequence length")
        for i in range(n):
            box[i] = K.narrow(as_double(seq_item(seq, i, reading)))
    else:
        raise TypeError("invalid constructor argument")


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_constructor_takes_hostile_arguments(K, data):
    old = data.draw(vectors_of(K), "old")
    args = data.draw(st.one_of(st.lists(ITEMS, min_size=K.n, max_size=K.n), st.tuples(sequences(K.n)).map(list),
                               st.tuples(mutating_lists(K.n)).map(list), st.tuples(ARGUMENTS).map(list),
                               st.tuples(st.sampled_from(SUBCLASS_RECIPES)).map(list),
                               st.lists(ITEMS, max_size=5)), "args")
    v = K.type(*old)
    allowed = allowed_for_receiver(lambda box, a, r: vector_init(K, box, a, r), old, args, ONE_BY_ONE)
    assert_receiver_call(v, lambda: v.__init__(*built(args)), components, allowed, all_at_once=False)


def vector_static(K, name, args, reading):
    n = K.n
    if name in ("from_tuple", "from_list"):
        if len(args) != 1 or type(args[0]) is not (tuple if name == "from_tuple" else list):
            raise TypeError("argument")
        if seq_len(args[0], "stored") < n:
            raise Either(ValueError, IndexError)
        return tuple(map(K.narrow, read_converted(args[0], n, reading, as_double)))
    if name == "from_vector":
        if len(args) != 1 or not isinstance(args[0], K.type):
            raise TypeError("argument")
        return tuple(K.type.__dict__[axis].__get__(args[0]) for axis in "xyzw"[:n])
    if len(args) != n:
        raise TypeError("argument count")
    if name == "from_ints":
        return tuple(K.narrow(float(as_c_int(a))) for a in args)
    return tuple(K.narrow(as_double(a)) for a in args)


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_static_constructors_take_hostile_arguments(K, data):
    name = data.draw(st.sampled_from(["from_tuple", "from_list", "from_vector", "from_ints", "from_floats",
                                      "from_components"]), "name")
    if name in ("from_tuple", "from_list", "from_vector"):
        args = [data.draw(st.one_of(sequences(K.n), mutating_lists(K.n), ARGUMENTS), "argument")]
    else:
        args = data.draw(st.one_of(st.lists(ITEMS, min_size=K.n, max_size=K.n), st.lists(ITEMS, max_size=5)), "args")
    method = {"from_vector": f"from_{K.name.lower()}", "from_components": "from_" + "xyzw"[:K.n]}.get(name, name)
    allowed = allowed_results(lambda a, r: vector_static(K, name, a, r), args, EXACT_SEQUENCE)
    got = observe(lambda: getattr(K.type, method)(*built(args)),
                  lambda r: None if r is None else (components(r) if type(r) is K.type else ("not", r)))
    assert_outcome(got, allowed)


def vector_write(K, target, box, args, reading):
    kind, where = target
    value, = args
    if kind == "attribute":
        box["xyzw".index(where)] = K.narrow(as_double(value))
        return
    i = as_index(fresh(where))
    converted = K.narrow(as_double(value))
    if not 0 <= i < K.n:
        raise IndexError("Vector index out of range")
    box[i] = converted


def item_read(n, values, index):
    i = as_index(index)
    if not 0 <= i < n:
        raise IndexError("index out of range")
    return (values[i],)


def targets(names):
    return st.one_of(st.tuples(st.just("attribute"), st.sampled_from(names)), st.tuples(st.just("item"), INDICES))


def assert_item_read(obj, n, target):
    """Reading the item that a write addressed ends as the index rules say."""
    kind, where = target
    if kind == "item":
        now = tuple(obj)
        want = observe(lambda: item_read(n, now, fresh(where)), lambda r: r)
        assert_outcome(observe(lambda: (obj[fresh(where)],), lambda r: r), [want])


def write(obj, target, value):
    kind, where = target
    if kind == "attribute":
        return lambda: setattr(obj, where, fresh(value))
    return lambda: operator.setitem(obj, fresh(where), fresh(value))


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_writers_take_hostile_values(K, data):
    old = data.draw(vectors_of(K), "old")
    value = data.draw(ARGUMENTS, "value")
    target = data.draw(targets("xyzw"[:K.n]), "target")
    v = K.type(*old)
    allowed = allowed_for_receiver(lambda box, a, r: vector_write(K, target, box, a, r), old, [value], ONE_BY_ONE)
    assert_receiver_call(v, write(v, target, value), components, allowed)
    assert_item_read(v, K.n, target)


@PROFILE
@over_vectors
@given(data=st.data())
def test_vector_operators_take_hostile_operands(K, data):
    a = data.draw(vectors_of(K, **FINITE), "a")
    other = data.draw(ARGUMENTS, "operand")
    symbol = data.draw(st.sampled_from(["+", "-", "*", "/", "//", "+=", "-=", "*="]), "operator")
    v = K.type(*a)
    before = payload(v)
    w = fresh(other)
    try:
        got = {"+=": operator.iadd, "-=": operator.isub, "*=": operator.imul}.get(symbol, OPERATORS.get(symbol))(v, w)
    except SystemError as e:
        pytest.fail(f"SystemError: {e}")
    except (TypeError, OverflowError, Hostile) as e:
        # only scalars and vectors of the same type count; a scalar's conversion may fail
        scalar = symbol in ("*", "/", "//") and isinstance(w, (int, float))
        assert not isinstance(w, K.type)
        assert scalar or type(e) is TypeError, e
        assert payload(v) == before
        return
    if isinstance(w, K.type):
        return
    assert symbol in ("*", "/", "//") and isinstance(w, (int, float)), (symbol, w)
    # a scalar: the interpreter's float conversion, or for an int subclass its value
    candidates = [as_double(w)] if not isinstance(w, int) else [float(int.__int__(w))]
    try:
        candidates.append(as_double(fresh(other)))
    except Exception:
        pass
    assert any(open_nan(components(got), tuple(K.narrow(by_scalar(symbol[0:2].strip("="), c, s)) for c in a))
               for s in candidates), (components(got), candidates)
    assert payload(v) == before


# ----------------------------------------------------------------------------------------- Rect

def pair(arg, reading, which):
    """Position or size of the two-argument Rect constructor."""
    if isinstance(arg, Vector2):
        return [as_f32(arg.x), as_f32(arg.y)]
    if isinstance(arg, (list, tuple)) and seq_len(arg, reading.length) == 2:
        return [f32(c) for c in read_converted(arg, 2, reading, as_double)]
    raise ValueError(f"{which} argument must be a Vector2 or list/tuple of length 2")


def rect_init(box, args, reading):
    """Rect __init__: every value converted before the record is written once."""
    if not args:
        values = [0.0] * 4
    elif len(args) == 4:
        values = [as_f32(a) for a in args]
    elif len(args) == 2:
        values = pair(args[0], reading, "First") + pair(args[1], reading, "Second")
    elif len(args) != 1:
        raise TypeError("Rect expected 0, 1, 2, or 4 arguments")
    elif isinstance(args[0], Vector2):
        values = [0.0, 0.0, as_f32(args[0].x), as_f32(args[0].y)]
    elif isinstance(args[0], Rect):
        values = list(fields(args[0]))
    elif isinstance(args[0], Vector4):
        values = [as_f32(getattr(args[0], axis)) for axis in "xyzw"]
    elif isinstance(args[0], (list, tuple)):
        if seq_len(args[0], reading.length) != 4:
            raise ValueError("list/tuple for rect must have 4 elements")
        values = [f32(c) for c in read_converted(args[0], 4, reading, as_double)]
    else:
        raise ValueError("Rect takes Vector2, Rect, Vector4, or list/tuple of length 4")
    box[:] = values


# items fetched and converted in order, through a subclass's own item access; which length a
# subclass that lies about it is judged by is left open
RECT_READINGS = readings(("claimed", "stored"), ("claimed",), ("interleaved",))


@PROFILE
@given(data=st.data())
def test_rect_constructor_takes_hostile_arguments(data):
    old = data.draw(st.tuples(*[singles] * 4), "old")
    pairs = st.one_of(sequences(2), ARGUMENTS)
    args = data.draw(st.one_of(st.lists(ITEMS, min_size=4, max_size=4), st.tuples(sequences(4)).map(list),
                               st.tuples(mutating_lists(4)).map(list), st.tuples(ARGUMENTS).map(list),
                               st.tuples(st.sampled_from(SUBCLASS_RECIPES)).map(list),
                               st.tuples(pairs, pairs).map(list), st.tuples(mutating_lists(2), pairs).map(list),
                               st.lists(ITEMS, max_size=5)), "args")
    r = Rect(*old)
    allowed = allowed_for_receiver(rect_init, old, args, RECT_READINGS)
    assert_receiver_call(r, lambda: r.__init__(*built(args)), fields, allowed)


def subscript(value, i, reading):
    if isinstance(value, (list, tuple)):
        return seq_item(value, i, reading)
    return value[i]


FIELD_OF = {"x": 0, "left": 0, "y": 1, "top": 1, "w": 2, "width": 2, "h": 3, "height": 3}


def rect_write(target, box, args, reading):
    kind, where = target
    value, = args
    x, y, w, h = box
    if kind == "item":
        i = as_index(fresh(where))
        converted = as_f32(value)
        if not 0 <= i < 4:
            raise IndexError("Rect index out of range")
        box[i] = converted
    elif where in FIELD_OF:
        box[FIELD_OF[where]] = as_f32(value)
    elif where == "right":
        box[0] = as_f32(value - w)
    elif where == "bottom":
        box[1] = as_f32(value - h)
    elif where == "centerx":
        box[0] = as_f32(value - w * 0.5)
    elif where == "centery":
        box[1] = as_f32(value - h * 0.5)
    else:
        if isinstance(value, Vector2):
            cx, cy = as_double(value.x), as_double(value.y)
        elif reading.order == "fetch-first":
            a, b = subscript(value, 0, reading), subscript(value, 1, reading)
            cx, cy = as_double(a), as_double(b)
        else:
            cx = as_double(subscript(value, 0, reading))
            cy = as_double(subscript(value, 1, reading))
        box[0], box[1] = f32(cx - w * 0.5), f32(cy - h * 0.5)


RECT_TARGETS = {
    "fields": st.tuples(st.just("attribute"), st.sampled_from(list(FIELD_OF))),
    "anchors": st.tuples(st.just("attribute"), st.sampled_from(["right", "bottom", "centerx", "centery"])),
    "center": st.just(("attribute", "center")),
    "items": st.tuples(st.just("item"), INDICES),
}
ANCHOR_VALUES = st.sampled_from([recipe(f"SubReturns({v!r})", lambda v=v: SubReturns(v))
                                 for v in (4.5, "x", FloatSub(1.5), 2**1024, None)])


@PROFILE
@pytest.mark.parametrize("group", list(RECT_TARGETS))
@given(data=st.data())
def test_rect_writers_take_hostile_values(group, data):
    old = data.draw(st.tuples(*[st.one_of(finite_singles, st.integers(-3, 3).map(float))] * 4), "old")
    target = data.draw(RECT_TARGETS[group], "target")
    value = data.draw(st.one_of(ARGUMENTS, ANCHOR_VALUES, sequences(2), mutating_lists(2)), "value")
    r = Rect(*old)
    allowed = allowed_for_receiver(lambda box, a, v: rect_write(target, box, a, v), old, [value],
                                   readings(("claimed",), ("claimed",)))
    assert_receiver_call(r, write(r, target, value), fields, allowed)
    assert_item_read(r, 4, target)


# ------------------------------------------------------------------------------ Rect collisions

def point_dispatch(f, args, reading):
    p, = args
    if isinstance(p, Vector2):
        attributes = (lambda: p.x, lambda: p.y)
        if reading.order == "fetch-first":
            px, py = [as_double(v) for v in [get() for get in attributes]]
        else:
            px, py = [as_double(get()) for get in attributes]
    elif isinstance(p, (list, tuple)) and seq_len(p, reading.length) == 2:
        px, py = read_converted(p, 2, reading, as_double)
    else:
        raise ValueError("Point must be a Vector2, tuple, or list of length 2")
    return contains(f, px, py)


def rect_dispatch(f, args, reading):
    o, = args
    if isinstance(o, Rect):
        values = fields(o)
    elif isinstance(o, Vector4):
        if reading.order == "fetch-first":
            values = [as_double(v) for v in [getattr(o, axis) for axis in "xyzw"]]
        else:
            values = [as_double(getattr(o, axis)) for axis in "xyzw"]
    elif isinstance(o, (list, tuple)) and seq_len(o, reading.length) == 4:
        values = read_converted(o, 4, reading, as_double)
    else:
        raise ValueError("rect for collision must be a Rect, Vector4, tuple, or list of length 4")
    return overlaps(f, values)


def short():
    return Either(ValueError, IndexError, TypeError)


class Fetch:
    """Items of the typed collision forms, fetched as one variant of the rules does: `checked`
    refuses a sequence shorter than what the test may read before anything else, `once` fetches
    each item at its first use (else at every use)."""

    def __init__(self, seq, needed, checked, once):
        self.seq, self.once, self.seen = seq, once, {}
        base = list if isinstance(seq, list) else tuple
        self.base = base
        if checked and base.__len__(seq) < needed:
            raise short()

    def __call__(self, i):
        if self.once and i in self.seen:
            return self.seen[i]
        if i >= self.base.__len__(self.seq):
            raise short()
        self.seen[i] = self.base.__getitem__(self.seq, i)
        return self.seen[i]


TYPED_READINGS = [(checked, once) for checked in (False, True) for once in (False, True)]


def typed_point(f, expected, args, variant):
    p, = args
    if p is None:
        raise (AttributeError if expected is Vector2 else TypeError)("None")
    if not (isinstance(p, Vector2) if expected is Vector2 else type(p) is expected):
        raise TypeError("Argument 'point' has incorrect type")
    x, y, w, h = f
    get = (lambda i: getattr(p, "xy"[i])) if expected is Vector2 else Fetch(p, 2, *variant)
    if not x <= get(0):
        return False
    if not get(0) <= f32(x + w):
        return False
    if not y <= get(1):
        return False
    return bool(get(1) <= f32(y + h))


def typed_rect(f, expected, args, variant):
    o, = args
    x, y, w, h = f
    if expected is Rect:
        if o is None:
            raise Either(TypeError, AttributeError, ValueError)
        if not isinstance(o, Rect):
            raise TypeError("Argument 'other' has incorrect type")
        ox, oy, ow, oh = fields(o)
        return x < f32(ox + ow) and ox < f32(x + w) and y < f32(oy + oh) and oy < f32(y + h)
    if o is None:
        raise (AttributeError if expected is Vector4 else TypeError)("None")
    if not (isinstance(o, Vector4) if expected is Vector4 else type(o) is expected):
        raise TypeError("Argument 'other' has incorrect type")
    if expected is Vector4:
        get = lambda i: getattr(o, "xyzw"[i])
    else:
        get = Fetch(o, 4, *variant)
    if not x < get(0) + get(2):
        return False
    if not get(0) < f32(x + w):
        return False
    if not y < get(1) + get(3):
        return False
    return bool(get(1) < f32(y + h))


COLLISIONS = {
    "collide_point": (point_dispatch, readings()),
    "collide_rect": (rect_dispatch, readings()),
    "collide_point_vector2": (lambda f, a, v: typed_point(f, Vector2, a, v), TYPED_READINGS[:1]),
    "collide_point_tuple": (lambda f, a, v: typed_point(f, tuple, a, v), TYPED_READINGS),
    "collide_point_list": (lambda f, a, v: typed_point(f, list, a, v), TYPED_READINGS),
    "collide_rect_rect": (lambda f, a, v: typed_rect(f, Rect, a, v), TYPED_READINGS[:1]),
    "collide_rect_vector4": (lambda f, a, v: typed_rect(f, Vector4, a, v), TYPED_READINGS[:1]),
    "collide_rect_tuple": (lambda f, a, v: typed_rect(f, tuple, a, v), TYPED_READINGS),
    "collide_rect_list": (lambda f, a, v: typed_rect(f, list, a, v), TYPED_READINGS),
}
COLLISION_ITEMS = st.one_of(PLAIN, st.sampled_from([0.0, 1.0, 5.0, 10.0]), st.sampled_from(ITEM_RECIPES))


@PROFILE
@given(data=st.data())
def test_rect_collisions_take_hostile_arguments(data):
    f = data.draw(RECT_FIELDS, "rect")
    name = data.draw(st.sampled_from(list(COLLISIONS)), "method")
    n = 2 if "point" in name else 4
    arg = data.draw(st.one_of(sequences(n, COLLISION_ITEMS), mutating_lists(n), ARGUMENTS, st.just(None)),
                    "argument")
    model, variants = COLLISIONS[name]
    r = Rect(*f)
    answer = lambda res: None if res is None else (res,)
    allowed = [observe(lambda: model(f, built([arg]), v), answer) for v in variants]
    got = observe(lambda: getattr(r, name)(fresh(arg)), answer)
    assert_outcome(got, allowed)
    assert got.error is not None or type(got.state[0]) is bool
    assert same_values(fields(r), f)


# ---------------------------------------------------------------------------------------- Color

def color_init(box, args, reading):
    """Color __init__: r, g, b, a converted in order, clamped, the record written once."""
    if not 3 <= len(args) <= 4:
        raise TypeError("argument count")
    values = [clamp(as_c_int(a)) for a in args]
    box[:] = values + [255] * (4 - len(values))


def color_write(target, box, args, reading):
    kind, where = target
    value, = args
    if where == "fade":
        box[3] = faded(as_double(value))
    else:
        box["rgba".index(where[0])] = clamp(as_c_int(value))


@PROFILE
@given(data=st.data())
def test_color_constructor_and_writers_take_hostile_values(data):
    old = data.draw(RECORDS, "old")
    c = Color(*old)
    if data.draw(st.booleans(), "constructor"):
        args = data.draw(st.one_of(st.lists(ITEMS, min_size=3, max_size=4), st.lists(ITEMS, max_size=6)), "args")
        keywords = len(args) in (3, 4) and data.draw(st.booleans(), "keywords")
        if keywords:
            call = lambda: c.__init__(**dict(zip("rgba", built(args))))
        else:
            call = lambda: c.__init__(*built(args))
        assert_receiver_call(c, call, channels, allowed_for_receiver(color_init, old, args, [None]))
    else:
        target = ("attribute", data.draw(st.sampled_from(["r", "g", "b", "a", "red", "green", "blue", "alpha", "fade"]),
                                         "attribute"))
        value = data.draw(ARGUMENTS, "value")
        call = (lambda: c.fade(fresh(value))) if target[1] == "fade" else write(c, target, value)
        allowed = allowed_for_receiver(lambda box, a, v: color_write(target, box, a, v), old, [value], [None])
        assert_receiver_call(c, call, channels, allowed)


def color_operation(name, rec, args, variant):
    other, = args
    if name == "from_normalized":
        if other is None:
            raise Either(TypeError, AttributeError, ValueError)
        if not isinstance(other, Vector4):
            raise TypeError("Argument 'vector' has incorrect type")
        return tuple(from_normalized_channel(Vector4.__dict__[axis].__get__(other)) for axis in "xyzw")
    if other is None:
        if name == "==" and variant == "answer":
            return False
        if name == "!=" and variant == "answer":
            return True
        raise Either(TypeError, AttributeError, ValueError)
    if not isinstance(other, Color):
        raise TypeError("Argument has incorrect type")
    them = tuple(Color.__dict__[ch].__get__(other) for ch in "rgba")
    if name == "tint":
        return ("tint", rec, them)
    return (rec == them) is (name != "!=")


@PROFILE
@pytest.mark.parametrize("name", ["from_normalized", "tint", "equal", "==", "!="])
@given(rec=RECORDS,
       other=st.one_of(ARGUMENTS, st.just(None), st.builds(Vector4, st.floats(), st.floats(), st.floats(), st.floats()),
                       st.builds(LyingVector4, *[st.floats(-0.5, 1.5)] * 4), st.builds(LyingColor, *[BYTES] * 4)))
def test_color_operations_take_hostile_operands(raylib, rec, name, other):
    c = Color(*rec)
    allowed = allowed_results(lambda a, v: color_operation(name, rec, a, v), [other], ["answer", "refuse"])
    call = {"from_normalized": lambda o: Color.from_normalized(o), "tint": c.tint, "equal": c.equal,
            "==": lambda o: c == o, "!=": lambda o: c != o}[name]
    got = observe(lambda: call(fresh(other)), lambda r: r)
    if got.error is None and name in ("from_normalized", "tint"):
        assert type(got.state) is Color
        if name == "tint":
            them = allowed[0].state[2]
            want = raylib.ColorTint(ColorRecord(*rec), ColorRecord(*them))
            allowed = [Outcome(None, (want.r, want.g, want.b, want.a))]
        got = got._replace(state=channels(got.state))
    elif got.error is None:
        assert type(got.state) is bool
        got, allowed = got._replace(state=(got.state,)), [w._replace(state=None if w.error else (w.state,))
                                                         for w in allowed]
    assert_outcome(got, allowed)
    assert channels(c) == rec


PALETTE_NAMES = ["AliceBlue", "Red", "Blank", "YellowGreen"]


@PROFILE
@given(name=st.sampled_from(PALETTE_NAMES), value=st.one_of(ARGUMENTS, st.just(None)))
def test_palette_entries_take_only_colours(name, value):
    palette = Colors()
    before = getattr(palette, name)
    v = fresh(value)
    if v is None or isinstance(v, Color):
        setattr(palette, name, v)
        assert getattr(palette, name) is v
    else:
        with pytest.raises(TypeError, match="^Cannot convert "):
            setattr(palette, name, v)
        assert getattr(palette, name) is before and channels(before) == channels(getattr(Colors(), name))


# -------------------------------------------------------------------------------------- parsers

class ParserKind(NamedTuple):
    key: str
    signature: bytes
    layout: str
    own: type
    lengths: tuple


PARSERS = {
    "vector2": ParserKind("parse_vector2_like", b"struct Vector2 (PyObject *)", "2f", Vector2, (2,)),
    "color": ParserKind("parse_color_like", b"struct Color (PyObject *)", "4B", Color, (3, 4)),
    "rect": ParserKind("parse_rect_like", b"struct Rectangle (PyObject *)", "4f", Rect, (4,)),
}


@pytest.fixture(scope="module")
def parse(parser_caller):
    """parse(kind, obj) -> (exception left pending or None, the record's fields), called as a
    native caller calls the function from its capsule: the record is kept even when the call
    fails."""
    lib = parser_caller
    calls = {}
    for kind, p in PARSERS.items():
        size = struct.calcsize(p.layout)
        address = capsule_pointer(parser_module.__pyx_capi__[p.key], p.signature)
        caller = ctypes.PYFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
            (f"call_{kind}", lib))
        calls[kind] = (address, caller, size)

    def call(kind, obj):
        address, caller, size = calls[kind]
        out = ctypes.create_string_buffer(b"\xa5" * size, size)
        try:
            # ctypes raises the exception that the call left pending
            caller(address, obj, out)
        except Exception as e:
            return e, out.raw
        return None, out.raw
    return call


def parse_model(kind, args, reading):
    """The parsers' rules: the exact own type, exact tuples and lists read in place, any other
    sequence materialised as by PySequence_Fast, then a fixed count of conversions."""
    p = PARSERS[kind]
    obj, = args
    if type(obj) is p.own:
        return struct.unpack(p.layout, payload(obj))
    if type(obj) in (tuple, list):
        seq = obj
    elif _sequence_check(obj):
        try:
            iterator = iter(obj)
        except TypeError:
            raise TypeError("expected sequence") from None
        seq = list(iterator)
        reading = reading._replace(shrink=False)
    else:
        raise TypeError(f"{kind}-like argument must be ...")
    n = type(seq).__len__(seq)
    if n not in p.lengths:
        raise ValueError(f"{kind}-like argument must have {p.lengths} elements")
    if kind != "color":
        return tuple(f32(c) for c in read_converted(seq, n, reading, as_double))
    values = [clamp(v) for v in read_converted(seq, n, reading, as_c_int)]
    return tuple(values + [255] * (4 - n))


@PROFILE
@pytest.mark.parametrize("kind", list(PARSERS))
@given(data=st.data())
def test_parsers_take_hostile_arguments(parse, kind, data):
    n = PARSERS[kind].lengths[-1]
    obj = data.draw(st.one_of(sequences(n), sequences(3) if kind == "color" else mutating_lists(n), mutating_lists(n),
                              ARGUMENTS), "argument")
    allowed = allowed_results(lambda a, v: parse_model(kind, a, v), [obj],
                              readings(("stored",), ("stored",), ("interleaved", "fetch-first")))
    argument = fresh(obj)
    keep = payload(argument) if isinstance(argument, tuple(PAYLOAD_SIZES)) else None
    error, record = parse(kind, argument)
    if error is not None:
        assert record == bytes(len(record)), "a failed parse returned a record"
    got = Outcome(None if error is None else type(error),
                  None if error is not None else struct.unpack(PARSERS[kind].layout, record))
    assert_outcome(got, allowed)
    if keep is not None:
        assert payload(argument) == keep
