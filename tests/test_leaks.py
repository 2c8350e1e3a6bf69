"""Leak check of the whole package: every constructor, method, property, operator and protocol
slot of every type, every slot of the published C method tables and every parser function,
called over and over on its success path and on its failure paths. After a warm-up, the calls
run in a loop with the interpreter's count of allocated memory blocks compared before and after,
and the reference counts of everything the calls were handed (the items of lists, tuples and
dicts included) too.

The cases are keyed by the names the types publish: the members come from each type's
dictionary and the slots from vexlar.h, so a member or slot added without cases fails the
coverage tests instead of going unchecked."""
import ctypes
import gc
import importlib.util
import math
import operator
import sys
import sysconfig
import types
from itertools import repeat
from typing import NamedTuple

import pytest

import vexlar.draw.draw as draw_module
import vexlar.input.input as input_module
import vexlar.parser.parser as parser_module
from vexlar.color.color import Color
from vexlar.colors.colors import Colors
from vexlar.core.core import Window
from vexlar.draw.draw import Frame
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4

from header import TABLES, Rectangle, Vector2Record, overridable, table_structure
from support import (Boom, FloatSub, Flt, Foreign, Idx, IntLike, ListSub, NoMarker, SubColor, SubRect, TupleSub,
                     V2Sub, V4Sub, api_function, capsule_pointer, method_table, numbers)

WARMUP = 200    # calls before measuring: freelists, caches and lazily made objects settle
LOOPS = 2000    # measured calls of each case

# Blocks that may appear over a measured loop without any call leaking, beyond what the
# measuring itself allocates (which the empty loop measures). The interpreter may settle an
# object into one of its caches (a type's attribute cache entry, a freelist's page) on any call;
# that happens a few times per loop at most, and in an ordinary build not at all: every case of
# this file measures 0 there. Under the sanitizers the interpreter's allocator settles a few
# blocks more (3 over a loop seen). A call that leaks even one block per call gives LOOPS, far
# above this.
SLACK = 8

VALUES = (1.5, -2.25, 3.125, 0.5)

EXTENSION = sysconfig.get_config_var("EXT_SUFFIX")


# ====================================================================================== the check


class Case(NamedTuple):
    """One call, made by the loop as fn(*args, **kwargs)."""

    label: str
    fn: object
    args: tuple
    kwargs: dict
    raises: object = None       # exception type(s) every call must raise; None: each returns
    failing: bool = False       # a failure path (raised, or reported where raising is impossible)

    def runner(self):
        fn, args, kwargs, expected, label = self.fn, self.args, self.kwargs, self.raises, self.label
        if expected is None:
            def run():
                fn(*args, **kwargs)
        else:
            def run():
                try:
                    fn(*args, **kwargs)
                except expected:
                    return
                raise AssertionError(f"{label}: returned instead of raising {expected}")
        return run

    def handed(self):
        """Every object the call is handed: arguments, keyword values, and their items."""
        found, pending = [], [*self.args, *self.kwargs.values()]
        while pending:
            o = pending.pop()
            found.append(o)
            if isinstance(o, (list, tuple)):
                pending.extend(o)
            elif isinstance(o, dict):
                pending.extend(o.values())
        return found


def ok(label, fn, *args, **kwargs):
    return Case(label, fn, args, kwargs)


def bad(exc, label, fn, *args, **kwargs):
    return Case(label, fn, args, kwargs, exc, True)


def reported(label, fn, *args, **kwargs):
    """A failure the package reports to sys.unraisablehook instead of raising."""
    return Case(label, fn, args, kwargs, None, True)


class Measured(NamedTuple):
    blocks: int     # blocks allocated over the measured loop that were still there after it
    changed: list   # (case label, object, count before, count after) of every count that moved


def measure(cases, loops=LOOPS, warmup=WARMUP):
    """Runs every case `warmup` times, then `loops` times between two counts of the allocated
    blocks, each after a full collection, and of the references to what the cases are handed.
    Counting after the warm-up lets a call keep what it is meant to keep (a value stored by a
    property), once."""
    runs = [case.runner() for case in cases]
    for _ in repeat(None, warmup):
        for run in runs:
            run()
    watched = [(case.label, o) for case in cases for o in case.handed()]
    # The collection also runs the releases the free-threaded interpreter defers (of a replaced
    # __dict__, say), which would otherwise show as counts still to fall.
    gc.collect()
    before = [sys.getrefcount(o) for _, o in watched]
    start = sys.getallocatedblocks()
    for _ in repeat(None, loops):
        for run in runs:
            run()
    gc.collect()
    blocks = sys.getallocatedblocks() - start
    after = [sys.getrefcount(o) for _, o in watched]
    return Measured(blocks, [(label, o, b, a) for (label, o), b, a in zip(watched, before, after) if a != b])


_overhead = []


def overhead():
    """The blocks the measuring itself leaves (its own result objects): an empty loop's."""
    if not _overhead:
        _overhead.append(max(measure([]).blocks for _ in range(3)))
    return _overhead[0]


def short(o):
    text = repr(o)
    return text if len(text) <= 60 else text[:57] + "..."


def findings(measured, loops, label=None):
    excess = measured.blocks - overhead()
    found = []
    if excess > SLACK:
        found.append(f"{label or 'the calls together'}: {excess} blocks kept over {loops} calls "
                     f"({excess / loops:.2f} per call)")
    for case_label, o, b, a in measured.changed:
        found.append(f"{case_label}: reference count of {type(o).__name__} {short(o)} went {b} -> {a} "
                     f"({(a - b) / loops:+.2f} per call)")
    return found


def leaks(cases, loops=LOOPS, warmup=WARMUP):
    """What leaks among the cases, worded for the report: empty when nothing does. The cases run
    as one loop; when that loop keeps memory or moves a count, each case is measured alone, so
    that the report names the leaking calls."""
    measured = measure(cases, loops, warmup)
    if measured.blocks - overhead() > SLACK and not measured.changed:
        measured = measure(cases, loops, warmup)          # a cache settling late does not repeat
    if measured.blocks - overhead() <= SLACK and not measured.changed:
        return []
    found = []
    for case in cases:
        found += findings(measure([case], loops, warmup), loops, case.label)
    if found or measured.changed:
        return found or findings(measured, loops)
    # Blocks that no single case keeps: a leak grows with the number of calls, blocks the
    # interpreter settles now and then (seen under the sanitizer build) do not.
    twice = measure(cases, 2 * loops, warmup)
    if twice.blocks - overhead() > max(SLACK, 1.5 * (measured.blocks - overhead())) or twice.changed:
        return findings(twice, 2 * loops)
    return []


# ============================================================================= stand-in arguments


class BoolRaises:
    def __bool__(self):
        raise ZeroDivisionError("no truth")


class MarkerRaises:
    """Fails the lookup of any attribute it does not have."""

    def __getattr__(self, name):
        raise ZeroDivisionError(name)


class SubtractsTo:
    """Subtracts to a fixed object."""

    def __init__(self, result):
        self.result = result

    def __sub__(self, other):
        return self.result


class BadV2(Vector2):
    @property
    def x(self):
        raise ZeroDivisionError("x")


class BadV4(Vector4):
    @property
    def x(self):
        raise ZeroDivisionError("x")


class SubWindow(Window):
    pass


class Empties:
    """Empties the list it is an item of whenever Python code of it runs (a conversion, a
    comparison, an addition): a reader that borrowed the list's items would go on with freed ones."""

    def __init__(self, items):
        self.items = items

    def _emptied(self, result):
        self.items.clear()
        return result

    def __float__(self):
        return self._emptied(1.0)

    def __int__(self):
        return self._emptied(1)

    def __le__(self, other):
        return self._emptied(True)

    __ge__ = __lt__ = __gt__ = __le__

    def __add__(self, other):
        return self._emptied(10.0)


def emptying(n):
    """A new list of n numbers whose first item empties it; the cases make one per call (the
    list and its first item hold each other, which the collection before each count frees)."""
    items = [None, *numbers(*range(2, n + 1))]
    items[0] = Empties(items)
    return items


def fresh(*values):
    """Floats made now, so that each case holds objects of its own."""
    return tuple(numbers(*values))


# ======================================================================= Python-level members


class Sig(NamedTuple):
    """How a method is called: factories of argument tuples (the receiver first for instance
    methods) that succeed, and (exception, factory) pairs that fail. The failures every method
    has (missing, extra, doubled and unknown arguments, a foreign or no receiver) are made from
    its signature, the names of its parameters from its code object."""

    ok: list
    bad: list = []
    keywords: bool = True       # its parameters may be given by name


def method_cases(cls, name, sig):
    raw = cls.__dict__[name]
    static = isinstance(raw, staticmethod)
    fn = raw.__func__ if static else raw
    code = fn.__code__
    named = code.co_varnames[:code.co_argcount][0 if static else 1:]

    def split():
        args = sig.ok[0]()
        return (args[:0], args) if static else (args[:1], args[1:])

    def called(make):
        args = make()
        return f"{name}{short(args)}", fn, *args

    cases = [ok(*called(make)) for make in sig.ok]
    cases += [bad(exc, *called(make)) for exc, make in sig.bad]
    receiver, given = split()
    cases.append(bad(TypeError, f"{name}: an extra argument", fn, *receiver, *given, object()))
    receiver, given = split()
    cases.append(bad(TypeError, f"{name}: an unknown keyword", fn, *receiver, *given, leakcheck=object()))
    if named:
        receiver, given = split()
        by_name = dict(zip(named, given))
        if sig.keywords:
            cases.append(ok(f"{name}: by keyword", fn, *receiver, **by_name))
        else:
            cases.append(bad(TypeError, f"{name}: by keyword", fn, *receiver, **by_name))
        receiver, given = split()
        cases.append(bad(TypeError, f"{name}: an argument missing", fn, *receiver, *given[:-1]))
        receiver, given = split()
        cases.append(bad(TypeError, f"{name}: an argument given twice", fn, *receiver, *given,
                         **{named[0]: given[0]}))
    if not static:
        receiver, given = split()
        cases.append(bad(TypeError, f"{name}: a foreign receiver", fn, object(), *given))
        cases.append(bad(TypeError, f"{name}: no receiver", fn))
    return cases


def property_cases(name, make, good=(), refused=(), deletion="refused"):
    """Reading; writing each of `good`; writing each (exception, value) of `refused`; deleting
    ("refused" with NotImplementedError, "allowed"). Without good or refused values the property
    is read-only, and writing and deleting fail."""
    cases = [ok(f"{name}: read", getattr, make(), name)]
    if not good and not refused:
        return cases + [bad(AttributeError, f"{name}: write", setattr, make(), name, object()),
                        bad(AttributeError, f"{name}: delete", delattr, make(), name)]
    cases += [ok(f"{name} = {short(v)}", setattr, make(), name, v) for v in good]
    cases += [bad(exc, f"{name} = {short(v)}", setattr, make(), name, v) for exc, v in refused]
    if deletion == "allowed":
        cases.append(ok(f"{name}: delete", delattr, make(), name))
    else:
        cases.append(bad(NotImplementedError, f"{name}: delete", delattr, make(), name))
    return cases


def comparison_cases(make, other, refused_with=None):
    """== and != with an object of the type, None and an int (`refused_with` when the type
    refuses it); the orderings, which no type of the package has: the slot answers NotImplemented
    and the operator fails."""
    cases = {}
    for name, op in [("__eq__", operator.eq), ("__ne__", operator.ne)]:
        cases[name] = [ok(f"{name} same type", op, make(), other()), ok(f"{name} None", op, make(), None)]
        if refused_with is None:
            cases[name].append(ok(f"{name} int", op, make(), 5))
        else:
            cases[name].append(bad(refused_with, f"{name} int", op, make(), 5))
    for name, op in [("__lt__", operator.lt), ("__le__", operator.le), ("__gt__", operator.gt),
                     ("__ge__", operator.ge)]:
        cases[name] = [ok(f"{name} slot", getattr(type(make()), name), make(), other()),
                       bad(TypeError, f"{name} operator", op, make(), other())]
    return cases


def initialise(o, *args, **kwargs):
    """o.__init__(...): the type's tp_init, with an argument tuple and a keyword dict."""
    o.__init__(*args, **kwargs)


def allocation_cases(cls, *args, **kwargs):
    return [ok("__new__", cls.__new__, cls), ok("__new__ with arguments", cls.__new__, cls, *args, **kwargs),
            bad(TypeError, "__new__ of another type", cls.__new__, int),
            bad(TypeError, "__new__ without a type", cls.__new__)]


def pickling_cases(make):
    return {"__reduce__": [bad(TypeError, "__reduce__", lambda o: o.__reduce__(), make())],
            "__setstate__": [bad(TypeError, "__setstate__", lambda o, s: o.__setstate__(s), make(), (1, 2))]}


def item_cases(make, n):
    return {
        "__len__": [ok("len", len, make())],
        "__getitem__": [ok("[0]", operator.getitem, make(), 0), ok(f"[{n - 1}]", operator.getitem, make(), n - 1),
                        ok("[Idx(1)]", operator.getitem, make(), Idx(1)),
                        bad(IndexError, f"[{n}]", operator.getitem, make(), n),
                        bad(IndexError, "[-1]", operator.getitem, make(), -1),
                        bad(TypeError, "['a']", operator.getitem, make(), "a"),
                        bad(OverflowError, "[2**70]", operator.getitem, make(), 2**70)],
        "__setitem__": [ok("[0] = float", operator.setitem, make(), 0, fresh(2.5)[0]),
                        ok(f"[{n - 1}] = Flt", operator.setitem, make(), n - 1, Flt(0.5)),
                        bad(IndexError, f"[{n}] = 1.0", operator.setitem, make(), n, fresh(1.0)[0]),
                        bad(TypeError, "[0] = 'a'", operator.setitem, make(), 0, "a"),
                        bad(ZeroDivisionError, "[0] = Boom", operator.setitem, make(), 0, Boom()),
                        bad(TypeError, "['a'] = 1.0", operator.setitem, make(), "a", fresh(1.0)[0])],
        "__delitem__": [bad(NotImplementedError, "del [0]", operator.delitem, make(), 0),
                        bad(NotImplementedError, "del ['a']", operator.delitem, make(), "a")],
    }


# ------------------------------------------------------------------------------------- vectors


class VectorKind(NamedTuple):
    type: type
    n: int
    sub: type           # a Python subclass, None for a final type
    bad_sub: type       # a subclass whose x fails, None for a final type


VECTORS = {Vector2: VectorKind(Vector2, 2, V2Sub, BadV2), Vector3: VectorKind(Vector3, 3, None, None),
           Vector4: VectorKind(Vector4, 4, V4Sub, BadV4)}
SWIZZLE = set("xyzw")


def vector_members(cls):
    K = VECTORS[cls]
    V, n = K.type, K.n

    def v(*c):
        return V(*fresh(*(c or VALUES))[:n])

    def comps(*c):
        return fresh(*(c or VALUES))[:n]

    other_kind = Vector3 if V is not Vector3 else Vector2
    members = {
        "__new__": allocation_cases(V, 1, 2, x=3),
        "__init__": [
            ok("V(components)", V, *comps()), ok("V()", V), ok("V(vector)", V, v()),
            ok("V(list)", V, list(comps())), ok("V(tuple)", V, comps()), ok("V(TupleSub)", V, TupleSub(comps())),
            ok("V(foreign vector)", V, Foreign(*comps())), ok("V(Flt...)", V, *[Flt(0.5)] * n),
            ok("v.__init__(components)", initialise, v(), *comps()),
            bad(TypeError, "V('a', ...)", V, "a", *comps()[1:]),
            bad(ZeroDivisionError, "V(Boom, ...)", V, Boom(), *comps()[1:]),
            bad(TypeError, "V(short list)", V, [1.0]), bad(TypeError, "V(list with 'a')", V, ["a"] * n),
            bad(TypeError, "V(too many)", V, *comps(), *comps()), bad(TypeError, "V(object)", V, object()),
            bad(TypeError, "V(vector without marker)", V, NoMarker(*comps())),
            bad(AttributeError, "V(foreign vector short)", V, Foreign(1.0)),
            bad(ZeroDivisionError, "V(marker lookup fails)", V, MarkerRaises()),
            bad(TypeError, "V(keyword)", V, x=1.0),
            bad(TypeError, "v.__init__('a')", initialise, v(), *["a"] * n),
        ],
        "__repr__": [ok("repr", repr, v())],
        "__hash__": [ok("hash", hash, v())],
        **comparison_cases(v, v),
        **item_cases(v, n),
        **pickling_cases(v),
        "__neg__": [ok("-v", operator.neg, v())],
        "__radd__": [ok("__radd__ slot", V.__radd__, v(), v()), bad(TypeError, "5 + v", operator.add, 5, v())],
        "__rsub__": [ok("__rsub__ slot", V.__rsub__, v(), v()), bad(TypeError, "5 - v", operator.sub, 5, v())],
        "__rmul__": [ok("__rmul__ slot", V.__rmul__, v(), 2), bad(TypeError, "2 * v", operator.mul, 2, v())],
        "__rtruediv__": [ok("__rtruediv__ slot", V.__rtruediv__, v(), 2),
                         bad(TypeError, "2 / v", operator.truediv, 2, v())],
        "__rfloordiv__": [ok("__rfloordiv__ slot", V.__rfloordiv__, v(), 2),
                          bad(TypeError, "2 // v", operator.floordiv, 2, v())],
    }
    for name, op in [("__iadd__", operator.iadd), ("__isub__", operator.isub), ("__imul__", operator.imul)]:
        members[name] = [ok(f"{name} vector", op, v(), v()), bad(TypeError, f"{name} int", op, v(), 5),
                         bad(TypeError, f"{name} other vector type", op, v(), other_kind())]
    for axis in "xyzw"[:n]:
        members[axis] = property_cases(axis, v, good=[fresh(2.5)[0], 7, Flt(0.25), FloatSub(1.5), 2**70],
                                       refused=[(TypeError, "a"), (ZeroDivisionError, Boom()),
                                                (OverflowError, 2**1100)])
    for name, value in V.__dict__.items():
        if type(value).__name__ == "getset_descriptor" and len(name) > 1 and set(name) <= SWIZZLE:
            members[name] = property_cases(name, v)
    members["length"] = property_cases("length", v)

    huge = lambda: (v(1e30, 1, 1, 1),)              # noqa: E731
    one = lambda: (v(),)                             # noqa: E731
    two = lambda: (v(), v())                         # noqa: E731
    refuse_other = [(TypeError, lambda: (v(), comps())), (TypeError, lambda: (v(), other_kind()))]
    scalar_ops = Sig([two, lambda: (v(), fresh(2.5)[0]), lambda: (v(), 3), lambda: (v(), "a")],
                     [(OverflowError, lambda: (v(), 2**1100))], keywords=False)
    methods = {
        f"from_vector{n}": Sig([one], [(TypeError, lambda: (comps(),))]),
        "from_tuple": Sig([lambda: (comps(),), lambda: ((*comps(), 9.0),)],
                          [(TypeError, lambda: (list(comps()),)), (ValueError, lambda: ((1.0,),)),
                           (TypeError, lambda: (("a",) * n,)), (ZeroDivisionError, lambda: ((Boom(),) * n,))]),
        "from_list": Sig([lambda: (list(comps()),)],
                         [(TypeError, lambda: (comps(),)), (ValueError, lambda: ([1.0],)),
                          (TypeError, lambda: (["a"] * n,)), (ZeroDivisionError, lambda: ([Boom()] * n,)),
                          (TypeError, lambda: (ListSub(comps()),))]),
        "from_ints": Sig([lambda: tuple(range(7, 7 + n)), lambda: (IntLike(4),) * n, lambda: comps()],
                         [(TypeError, lambda: ("a",) * n), (ZeroDivisionError, lambda: (Boom(),) * n),
                          (OverflowError, lambda: (2**40,) * n)]),
        "from_floats": Sig([comps, lambda: (Flt(0.5),) * n],
                           [(TypeError, lambda: ("a",) * n), (ZeroDivisionError, lambda: (Boom(),) * n)]),
        {2: "from_xy", 3: "from_xyz", 4: "from_xyzw"}[n]: Sig([comps], [(TypeError, lambda: ("a",) * n)]),
        "copy": Sig([one]), "__copy__": Sig([one]),
        "__deepcopy__": Sig([lambda: (v(), {})]),
        "__add__": Sig([two], refuse_other, keywords=False),
        "__sub__": Sig([two], refuse_other, keywords=False),
        "__mul__": scalar_ops, "__truediv__": scalar_ops, "__floordiv__": scalar_ops,
        "sadd": Sig([lambda: (v(), v(), v())], [(TypeError, lambda: (v(), v(), comps()))]),
        "get_int_tuple": Sig([one], [(OverflowError, huge)]),
        "get_rounded_tuple": Sig([one], [(OverflowError, huge)]),
        **{name: Sig([one]) for name in ("get_tuple", "to_round", "get_round", "to_abs", "get_abs", "to_neg",
                                         "get_neg", "to_normalized", "get_normalized")},
        **{name: Sig([two], refuse_other) for name in ("distance_to", "distance_squared_to", "dot", "cross")},
    }
    for name, sig in methods.items():
        if name in V.__dict__:
            members[name] = method_cases(V, name, sig)
    # The operators reach the same bodies through the type's number slots.
    for name, op in [("__add__", operator.add), ("__sub__", operator.sub)]:
        members[name] += [ok(f"{name} operator", op, v(), v()), bad(TypeError, f"{name} operator int", op, v(), 5)]
    for name, op in [("__mul__", operator.mul), ("__truediv__", operator.truediv),
                     ("__floordiv__", operator.floordiv)]:
        members[name] += [ok(f"{name} operator vector", op, v(), v()),
                          ok(f"{name} operator float", op, v(), fresh(0.5)[0]),
                          bad(TypeError, f"{name} operator str", op, v(), "a"),
                          bad(OverflowError, f"{name} operator huge int", op, v(), 2**1100)]
    members["__init__"].append(bad(TypeError, "V(list that empties itself)", lambda: V(emptying(n))))
    members["from_list"].append(bad(ValueError, "from_list(list that empties itself)",
                                    lambda: V.from_list(emptying(n))))
    members["from_ints"].append(bad(TypeError, "from_ints(1, 'a', ...)", V.from_ints, 1, *["a"] * (n - 1)))
    members["from_floats"].append(bad(TypeError, "from_floats(1.0, 'a', ...)", V.from_floats, 1.0, *["a"] * (n - 1)))
    members["__getitem__"].append(bad(TypeError, "[Idx('a')]", operator.getitem, v(), Idx("a")))
    if K.sub is not None:
        members["__init__"] += [ok("subclass(components)", K.sub, *comps()),
                                bad(TypeError, "subclass('a')", K.sub, *["a"] * n),
                                bad(TypeError, "subclass(keyword)", K.sub, x=1.0),
                                ok("V(subclass whose x fails: its payload is copied)", V, K.bad_sub(*comps()))]
    return members


# ---------------------------------------------------------------------------------------- Rect


def rect_members(cls):
    def r(*c):
        return Rect(*fresh(*(c or (1, 2, 30, 40))))

    def quad():
        return fresh(5, 6, 7, 8)

    def pair():
        return fresh(5, 6)

    members = {
        "__new__": allocation_cases(Rect, 1, 2, x=3),
        "__init__": [
            ok("Rect(4 numbers)", Rect, *quad()), ok("Rect()", Rect), ok("Rect(Vector2)", Rect, Vector2(*pair())),
            ok("Rect(Rect)", Rect, r()), ok("Rect(Vector4)", Rect, Vector4(*quad())),
            ok("Rect(list)", Rect, list(quad())),
            ok("Rect(tuple)", Rect, quad()), ok("Rect(Vector2, Vector2)", Rect, Vector2(*pair()), Vector2(*pair())),
            ok("Rect(tuple, list)", Rect, pair(), list(pair())), ok("SubRect(4 numbers)", SubRect, *quad()),
            ok("r.__init__(4 numbers)", initialise, r(), *quad()),
            bad(TypeError, "Rect(3 numbers)", Rect, *quad()[:3]), bad(TypeError, "Rect('a', ...)", Rect, "a", 1, 2, 3),
            bad(ZeroDivisionError, "Rect(Boom, ...)", Rect, Boom(), 1, 2, 3),
            bad(ValueError, "Rect(short list)", Rect, [1.0, 2.0]), bad(ValueError, "Rect(5)", Rect, 5),
            bad(TypeError, "Rect(list with 'a')", Rect, ["a", 1, 2, 3]),
            bad(ValueError, "Rect(pair, 5)", Rect, pair(), 5), bad(ValueError, "Rect(5, pair)", Rect, 5, pair()),
            bad(ZeroDivisionError, "Rect(Vector2 whose x fails)", Rect, BadV2(*pair())),
            bad(ZeroDivisionError, "Rect(Vector4 whose x fails)", Rect, BadV4(*quad())),
            bad(TypeError, "Rect(keyword)", Rect, x=1.0),
            bad(TypeError, "SubRect('a', ...)", SubRect, "a", 1, 2, 3),
            bad(TypeError, "SubRect(keyword)", SubRect, x=1.0),
            bad(TypeError, "r.__init__(keyword)", initialise, r(), x=1.0),
        ],
        "__repr__": [ok("repr", repr, r())],
        **comparison_cases(r, r),
        **item_cases(r, 4),
        **pickling_cases(r),
    }
    numeric = dict(good=[fresh(2.5)[0], 7, Flt(0.25), 2**70], refused=[(TypeError, "a"), (ZeroDivisionError, Boom())])
    for name in ("x", "left", "y", "top", "w", "width", "h", "height"):
        members[name] = property_cases(name, r, **numeric)
    for name in ("right", "bottom", "centerx", "centery"):
        members[name] = property_cases(name, r, good=[fresh(2.5)[0], 7, FloatSub(2.5), SubtractsTo(fresh(4.5)[0])],
                                       refused=[(TypeError, "a"), (TypeError, Boom()), (TypeError, SubtractsTo("x")),
                                                (OverflowError, 2**1100)])
    members["center"] = property_cases(
        "center", r, good=[Vector2(*pair()), pair(), list(pair()), V2Sub(*pair())],
        refused=[(TypeError, 5), (TypeError, ("a", 1)), (IndexError, (1.0,)), (ZeroDivisionError, BadV2(*pair())),
                 (ZeroDivisionError, [Boom(), 1])])

    one = lambda: (r(),)                            # noqa: E731
    methods = {
        "get_width": Sig([one]), "get_height": Sig([one]), "get_vector4": Sig([one]), "get_tuple": Sig([one]),
        "collide_point": Sig([lambda: (r(), pair()), lambda: (r(), list(pair())), lambda: (r(), Vector2(*pair())),
                              lambda: (r(), TupleSub(pair()))],
                             [(ValueError, lambda: (r(), "ab")), (ValueError, lambda: (r(), (1.0,))),
                              (TypeError, lambda: (r(), ("a", 1))),
                              (ZeroDivisionError, lambda: (r(), BadV2(*pair())))]),
        "collide_point_vector2": Sig([lambda: (r(), Vector2(*pair())), lambda: (r(), V2Sub(*pair()))],
                                     [(TypeError, lambda: (r(), pair())), (AttributeError, lambda: (r(), None)),
                                      (ZeroDivisionError, lambda: (r(), BadV2(*pair())))]),
        "collide_rect": Sig([lambda: (r(), r()), lambda: (r(), Vector4(*quad())), lambda: (r(), quad()),
                             lambda: (r(), list(quad()))],
                            [(ValueError, lambda: (r(), 5)), (ValueError, lambda: (r(), pair())),
                             (TypeError, lambda: (r(), ("a", 1, 2, 3))),
                             (ZeroDivisionError, lambda: (r(), BadV4(*quad())))]),
        "collide_rect_vector4": Sig([lambda: (r(), Vector4(*quad()))],
                                    [(TypeError, lambda: (r(), r())), (AttributeError, lambda: (r(), None)),
                                     (ZeroDivisionError, lambda: (r(), BadV4(*quad())))]),
        "collide_rect_rect": Sig([lambda: (r(), r()), lambda: (r(), SubRect(*quad()))],
                                 [(TypeError, lambda: (r(), None)), (TypeError, lambda: (r(), Vector4(*quad())))]),
    }
    for kind, shape, wrong in [("tuple", tuple, list), ("list", list, tuple)]:
        methods[f"collide_point_{kind}"] = Sig(
            [lambda shape=shape: (r(), shape(pair())), lambda shape=shape: (r(), shape((fresh(1.5)[0], 2**70)))],
            [(TypeError, lambda wrong=wrong: (r(), wrong(pair()))),
             (ValueError, lambda shape=shape: (r(), shape((1.0,)))),
             (TypeError, lambda shape=shape: (r(), shape(("a", 1)))), (TypeError, lambda: (r(), None))])
        methods[f"collide_rect_{kind}"] = Sig(
            [lambda shape=shape: (r(), shape(quad()))],
            [(TypeError, lambda wrong=wrong: (r(), wrong(quad()))),
             (ValueError, lambda shape=shape: (r(), shape(pair()))),
             (TypeError, lambda shape=shape: (r(), shape(("a", 1, 2, 3)))),
             (TypeError, lambda shape=shape: (r(), shape((1, 2, "a", 3))))])
    for name, sig in methods.items():
        members[name] = method_cases(Rect, name, sig)
    members["__init__"] += [bad(ValueError, "Rect(list that empties itself)", lambda: Rect(emptying(4))),
                            bad(ValueError, "Rect(list that empties itself, pair)", lambda: Rect(emptying(2), pair()))]
    members["center"].append(bad(IndexError, "center = list that empties itself",
                                 lambda o: setattr(o, "center", emptying(2)), r()))
    for name, n in [("collide_point", 2), ("collide_point_list", 2), ("collide_rect", 4), ("collide_rect_list", 4)]:
        members[name].append(bad(ValueError, f"{name}(list that empties itself)",
                                 lambda o, name=name, n=n: getattr(o, name)(emptying(n)), r()))
    return members


# --------------------------------------------------------------------------------------- Color


def color_members(cls):
    def c(*ch):
        return Color(*(ch or (10, 20, 30, 40)))


    members = {
        "__new__": allocation_cases(Color, 1, 2, x=3),
        "__init__": [
            ok("Color(r, g, b)", Color, 1, 2, 3), ok("Color(r, g, b, a)", Color, 1, 2, 3, 4),
            ok("Color by keyword", Color, 1, 2, b=3, a=4),
            ok("Color(clamped, float, IntLike)", Color, 300, -5, 2.9, IntLike(4)),
            ok("SubColor(r, g, b)", SubColor, 1, 2, 3), ok("c.__init__(r, g, b)", initialise, c(), 4, 5, 6),
            bad(TypeError, "Color('a', ...)", Color, "a", 2, 3),
            bad(ZeroDivisionError, "Color(Boom, ...)", Color, Boom(), 2, 3),
            bad(OverflowError, "Color(2**40, ...)", Color, 2**40, 2, 3), bad(TypeError, "Color(r, g)", Color, 1, 2),
            bad(TypeError, "Color(5 numbers)", Color, 1, 2, 3, 4, 5),
            bad(TypeError, "Color(unknown keyword)", Color, 1, 2, 3, x=1),
            bad(TypeError, "Color(r twice)", Color, 1, 2, 3, r=1),
            bad(TypeError, "SubColor('a', ...)", SubColor, "a", 2, 3),
            bad(TypeError, "c.__init__('a', ...)", initialise, c(), "a", 5, 6),
            ok("c.__init__ by keyword", initialise, c(), 4, 5, b=6, a=7),
            ok("SubColor by keyword", SubColor, 1, 2, b=3),
            bad(TypeError, "c.__init__(unknown keyword)", initialise, c(), 4, 5, 6, x=1),
            bad(TypeError, "SubColor(r twice)", SubColor, 1, 2, 3, r=1),
            bad(TypeError, "SubColor(b missing)", SubColor, 1, 2, a=3),
        ],
        "__repr__": [ok("repr", repr, c())],
        "__iter__": [ok("list(c)", list, c()), ok("next(iter(c))", lambda o: next(iter(o)), c())],
        "__len__": [ok("len", len, c())],
        **comparison_cases(c, c, refused_with=TypeError),
        **pickling_cases(c),
    }
    for name in ("r", "g", "b", "a", "red", "green", "blue", "alpha"):
        members[name] = property_cases(name, c, good=[7, 300, -5, fresh(2.9)[0], IntLike(4)],
                                       refused=[(TypeError, "a"), (ZeroDivisionError, Boom()), (OverflowError, 2**40),
                                                (TypeError, IntLike("7"))])
    one = lambda: (c(),)                            # noqa: E731
    methods = {
        "from_normalized": Sig([lambda: (Vector4(*fresh(1, 0.5, 0.2, 1)),),
                                lambda: (V4Sub(*fresh(-1, 2, math.nan, 0)),)],
                               [(TypeError, lambda: (Vector2(),)), (TypeError, lambda: (fresh(1, 1, 1, 1),))]),
        "tint": Sig([lambda: (c(), c()), lambda: (c(), SubColor(1, 2, 3))], [(TypeError, lambda: (c(), 5))]),
        "normalize": Sig([one]),
        "equal": Sig([lambda: (c(), c())], [(TypeError, lambda: (c(), 5)), (TypeError, lambda: (c(), None))]),
        "fade": Sig([lambda: (c(), fresh(0.5)[0]), lambda: (c(), math.nan), lambda: (c(), 2), lambda: (c(), Flt(0.25))],
                    [(TypeError, lambda: (c(), "a")), (ZeroDivisionError, lambda: (c(), Boom()))]),
        "to_int": Sig([one]),
    }
    for name, sig in methods.items():
        members[name] = method_cases(Color, name, sig)
    return members


COLOR_ITERATOR = type(iter(Color(0, 0, 0)))


def color_iterator_members(cls):
    def walked():
        it = iter(Color(1, 2, 3))
        list(it)
        return it

    def closed():
        it = iter(Color(1, 2, 3))
        it.close()
        return it

    def begun():
        return iter(Color(1, 2, 3))

    return {
        "__iter__": [ok("iter(iterator)", iter, begun())],
        "__next__": [ok("next(fresh iterator)", lambda o: next(iter(o)), Color(4, 5, 6)),
                     ok("whole walk", list, Color(4, 5, 6)),
                     bad(StopIteration, "next(walked)", next, walked()),
                     bad(StopIteration, "next(closed)", next, closed())],
        "close": [ok("close(fresh)", lambda o: iter(o).close(), Color(4, 5, 6)),
                  ok("close(closed)", COLOR_ITERATOR.close, closed()),
                  ok("close(walked)", COLOR_ITERATOR.close, walked()),
                  bad(TypeError, "close(argument)", COLOR_ITERATOR.close, begun(), 1)],
        "__name__": property_cases("__name__", begun),
        "__qualname__": property_cases("__qualname__", begun),
    }


# -------------------------------------------------------------------------------------- Colors

PALETTE_NAME_START = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


class SubColors(Colors):
    pass


def colors_members(cls):
    members = {
        "__new__": allocation_cases(Colors, 1, x=2),
        "__init__": [ok("Colors()", Colors), ok("palette.__init__()", initialise, Colors()),
                     bad(TypeError, "Colors(1)", Colors, 1), bad(TypeError, "Colors(keyword)", Colors, a=1),
                     bad(TypeError, "palette.__init__(1)", initialise, Colors(), 1),
                     bad(TypeError, "palette.__init__(keyword)", initialise, Colors(), a=1),
                     ok("subclass()", SubColors), bad(TypeError, "subclass(keyword)", SubColors, a=1)],
    }
    # Every palette entry follows one rule: a Color, a subclass's or None is stored, anything else
    # refused, deletion stores None.
    for name, value in Colors.__dict__.items():
        if type(value).__name__ == "getset_descriptor" and name[0] in PALETTE_NAME_START:
            palette = Colors()
            members[name] = property_cases(name, lambda palette=palette: palette,
                                           good=[Color(1, 2, 3), SubColor(4, 5, 6), None],
                                           refused=[(TypeError, 5), (TypeError, Vector4())], deletion="allowed")
    return members


# -------------------------------------------------------------------------------------- Window


def window_members(cls):
    """Without a window: raylib answers from its idle state and ignores the changes, so every
    call below runs the package's own code and nothing of raylib's that needs a display."""
    def w():
        return Window.__new__(Window)

    def limited():
        o = w()
        o.min_size = Vector2(10, 20)
        return o

    def pair():
        return Vector2(*fresh(30, 40))

    members = {
        "__new__": allocation_cases(Window, 1, 2, "t", flags=4),
        # construction succeeds only by opening a window: only its failures run here
        "__init__": [bad(TypeError, "Window(title bytes)", Window, 1, 2, b"t"),
                     bad(TypeError, "Window('1', ...)", Window, "1", 2, "t"),
                     bad(OverflowError, "Window(2**31, ...)", Window, 2**31, 2, "t"),
                     bad(ZeroDivisionError, "Window(Boom, ...)", Window, Boom(), 2, "t"),
                     bad(TypeError, "Window()", Window), bad(TypeError, "Window(5 arguments)", Window, 1, 2, "t", 0, 5),
                     bad(TypeError, "Window(unknown keyword)", Window, 1, 2, "t", bogus=1),
                     bad(TypeError, "Window(width twice)", Window, 1, 2, "t", width=3),
                     bad(AttributeError, "w.__init__(title None)", initialise, w(), 1, 2, None),
                     bad(UnicodeEncodeError, "w.__init__(unencodable title)", initialise, w(), 1, 2, "a\ud800"),
                     bad(TypeError, "w.__init__(flags 'x')", initialise, w(), 1, 2, "t", "x"),
                     bad(AttributeError, "SubWindow(title None)", SubWindow, 1, 2, None),
                     bad(AttributeError, "w.__init__(title None by keyword)", initialise, w(), 1, 2, title=None),
                     bad(TypeError, "SubWindow(title bytes by keyword)", SubWindow, 1, height=2, title=b"t")],
        **pickling_cases(w),
        "opacity": property_cases("opacity", w, good=[fresh(0.5)[0], 1, Flt(0.25)],
                                  refused=[(TypeError, "a"), (ZeroDivisionError, Boom())]),
        "title": property_cases("title", w, good=["t", "a\ud800", None],
                                refused=[(TypeError, 5), (TypeError, b"t")]),
        "size": property_cases("size", w, good=[pair(), NoMarker(*fresh(3, 4)), V2Sub(5, 6)],
                               refused=[(AttributeError, 5), (ValueError, NoMarker("a", 1)),
                                        (TypeError, NoMarker(1, None)), (OverflowError, NoMarker(2**31, 1))]),
        "should_close": property_cases("should_close", w),
    }
    for name in ("width", "height"):
        members[name] = property_cases(name, w, good=[300, fresh(200.5)[0], IntLike(100)],
                                       refused=[(TypeError, "a"), (OverflowError, 2**31), (ZeroDivisionError, Boom())])
    for name in ("min_size", "max_size"):
        members[name] = property_cases(name, limited, good=[pair(), V2Sub(5, 6)],
                                       refused=[(TypeError, (640, 480)), (AttributeError, None),
                                                (ValueError, Vector2(math.nan, 5)), (OverflowError, Vector2(1e10, 5))])
    members["min_size"].append(bad(AttributeError, "min_size: read, none stored", getattr, w(), "min_size"))
    for name in ("fullscreen", "maximized", "minimized"):
        # only clearing: setting these without a window would leave raylib's idle state changed
        members[name] = property_cases(name, w, good=[False, 0, []], refused=[(ZeroDivisionError, BoolRaises())])
    flag = lambda: (w(), 4)                         # noqa: E731
    flag_refused = [(TypeError, lambda: (w(), "a")), (OverflowError, lambda: (w(), 2**32)),
                    (ZeroDivisionError, lambda: (w(), Boom()))]
    methods = {"is_state": Sig([flag, lambda: (w(), 0), lambda: (w(), IntLike(4))], flag_refused),
               "set_state": Sig([flag], flag_refused), "clear_state": Sig([flag], flag_refused),
               "close": Sig([lambda: (w(),)]), "focus": Sig([lambda: (w(),)])}
    for name, sig in methods.items():
        members[name] = method_cases(Window, name, sig)
    return members


# -------------------------------------------------------------------- the package's function types

# Each module has its own function type for its methods: the type, the class whose method
# stands for it here, and how to make a receiver for that method.
def frame_members(cls):
    """Without a window a frame cannot begin; ending it then does nothing."""
    def f():
        return draw_module.frame(Window.__new__(SubWindow))
    enter = cls.__dict__["__enter__"]
    return {
        "__enter__": [bad(RuntimeError, "__enter__ without a window", enter, f()),
                      bad(TypeError, "__enter__: an extra argument", enter, f(), object()),
                      bad(TypeError, "__enter__: an unknown keyword", enter, f(), leakcheck=object()),
                      bad(TypeError, "__enter__: a foreign receiver", enter, object()),
                      bad(TypeError, "__enter__: no receiver", enter)],
        "__exit__": method_cases(cls, "__exit__", Sig(ok=[lambda: (f(), None, None, None),
                                                          lambda: (f(), KeyError, KeyError("k"), None)])),
    }


RECEIVERS = {Vector2: lambda: Vector2(1, 2), Vector3: lambda: Vector3(1, 2, 3), Vector4: lambda: Vector4(1, 2, 3, 4),
             Rect: lambda: Rect(0, 0, 5, 5), Color: lambda: Color(1, 2, 3), Window: lambda: Window.__new__(Window),
             Frame: lambda: draw_module.frame(Window.__new__(Window))}
# The method a function type's own cases call, where the first without parameters cannot succeed,
# with the arguments after the receiver.
FUNCTION_CALLS = {Frame: ("__exit__", (None, None, None))}
FUNCTION_OWNERS = {}


def function_members(cls):
    """On a method without parameters of the class the function type was found in (its own
    tests use it too): every write stores the value already there."""
    owner = FUNCTION_OWNERS[cls]
    name, extra = FUNCTION_CALLS.get(owner, (None, ()))
    f = owner.__dict__[name] if name else next(value for value in owner.__dict__.values()
                                               if type(value) is cls and value.__code__.co_argcount == 1)
    receiver = RECEIVERS[owner]()

    def keep(name):
        return getattr(f, name)

    def set_and_delete(o, name, value):
        setattr(o, name, value)
        delattr(o, name)

    members = {
        "__repr__": [ok("repr", repr, f)],
        "__call__": [ok("call", f, receiver, *extra), bad(TypeError, "call without receiver", f),
                     bad(TypeError, "call with a foreign receiver", f, object(), *extra)],
        "__getattribute__": [ok("read __name__", getattr, f, "__name__"),
                             bad(AttributeError, "read a missing attribute", getattr, f, "leakcheck_missing")],
        "__setattr__": [ok("write __doc__ back", setattr, f, "__doc__", keep("__doc__")),
                        ok("write and delete an attribute", set_and_delete, f, "leakcheck", object()),
                        bad(AttributeError, "write __code__", setattr, f, "__code__", None)],
        "__delattr__": [ok("delete a written attribute", set_and_delete, f, "leakcheck", object()),
                        bad(AttributeError, "delete a missing attribute", delattr, f, "leakcheck_missing")],
        "__get__": [ok("bind", cls.__get__, f, receiver, owner), ok("through the type", cls.__get__, f, None, owner),
                    bad(TypeError, "__get__(None, None)", cls.__get__, f, None, None),
                    bad(TypeError, "__get__()", cls.__get__, f)],
    }
    for name in ("__name__", "__qualname__"):
        members[name] = property_cases(name, lambda: f, good=[keep(name)], refused=[(TypeError, None), (TypeError, 5)])
    for name in ("__module__", "__doc__"):
        members[name] = [ok(f"{name}: read", getattr, f, name), ok(f"{name} = same", setattr, f, name, keep(name)),
                         bad(NotImplementedError, f"{name}: delete", delattr, f, name)]
    for name in ("__kwdefaults__", "__annotations__"):
        members[name] = property_cases(name, lambda: f, good=[keep(name)], refused=[(TypeError, 5), (TypeError, "a")])
    members["__dict__"] = [ok("__dict__: read", getattr, f, "__dict__"),
                           ok("__dict__ = same", setattr, f, "__dict__", keep("__dict__")),
                           bad(TypeError, "__dict__ = 5", setattr, f, "__dict__", 5),
                           bad(TypeError, "__dict__: delete", delattr, f, "__dict__")]
    for name in ("__defaults__", "__globals__", "__closure__", "__code__"):
        members[name] = property_cases(name, lambda: f)
    return members


# ================================================================================== the coverage

MEMBER_TABLES = {Vector2: vector_members, Vector3: vector_members, Vector4: vector_members, Rect: rect_members,
                 Color: color_members, COLOR_ITERATOR: color_iterator_members, Colors: colors_members,
                 Window: window_members, Frame: frame_members}

# Members whose only failure is running out of memory (or the interpreter's own check of the
# receiver, before the package is reached).
CANNOT_FAIL = {"__repr__", "__hash__", "__len__", "__neg__", "__iter__",
               # vectors and Rect answer == and != for any other object
               *((cls, name) for cls in (Vector2, Vector3, Vector4, Rect) for name in ("__eq__", "__ne__"))}

# Members that never succeed here, and why.
NEVER_SUCCEED = {
    "__reduce__": "pickling is refused",
    "__setstate__": "pickling is refused",
    "__delitem__": "items cannot be deleted",
    (Window, "__init__"): "construction opens a window, which needs a display",
    (Frame, "__enter__"): "a frame begins only in an open window, which needs a display",
}


def extension_modules():
    """The package's extension modules that are loaded (conftest.py loads them all)."""
    return sorted((m for name, m in list(sys.modules.items())
                   if name.startswith("vexlar.") and str(getattr(m, "__file__", "")).endswith(EXTENSION)),
                  key=lambda m: m.__name__)


def package_types():
    """Every type a module of the package defines, and the package's types its members are
    instances of (the function type of the methods), then those reached only through a call."""
    found = []
    for module in extension_modules():
        for value in vars(module).values():
            if isinstance(value, type) and value.__module__ == module.__name__ and value not in found:
                found.append(value)
    for cls in list(found):
        for value in cls.__dict__.values():
            t = type(getattr(value, "__func__", value))
            if t.__module__.split(".")[0] == "vexlar" and t not in found:
                found.append(t)
                FUNCTION_OWNERS[t] = cls
                MEMBER_TABLES[t] = function_members
    found.append(COLOR_ITERATOR)
    return found


def type_label(cls):
    owner = FUNCTION_OWNERS.get(cls)
    return f"{cls.__name__}({owner.__name__})" if owner else cls.__name__


def public_members(cls):
    """The names of cls's dictionary that hold package code reachable from Python (a None entry,
    like a missing docstring or a refused hash, holds none; the method table is checked slot by
    slot)."""
    return [name for name, value in cls.__dict__.items() if value is not None and name != "__pyx_vtable__"]


TYPES = package_types()
MEMBERS = [(cls, name) for cls in TYPES for name in public_members(cls)]

_member_tables = {}


def members_of(cls):
    if cls not in _member_tables:
        _member_tables[cls] = MEMBER_TABLES[cls](cls)
    return _member_tables[cls]


def test_every_module_and_type_is_found():
    assert {m.__name__ for m in extension_modules()} >= {
        "vexlar.vector2.vector2", "vexlar.vector3.vector3", "vexlar.vector4.vector4", "vexlar.rect.rect",
        "vexlar.color.color", "vexlar.colors.colors", "vexlar.core.core", "vexlar.parser.parser", "vexlar.draw.draw",
        "vexlar.input.input"}
    assert set(TYPES) == set(MEMBER_TABLES), "a type without a table of cases, or a table for no type"


def test_every_member_has_cases_for_its_paths():
    gaps = []
    for cls, name in MEMBERS:
        cases = members_of(cls).get(name, [])
        if not cases:
            gaps.append(f"{type_label(cls)}.{name}: no cases")
            continue
        if not any(not c.failing for c in cases) and name not in NEVER_SUCCEED and (cls, name) not in NEVER_SUCCEED:
            gaps.append(f"{type_label(cls)}.{name}: no success path")
        if not any(c.failing for c in cases) and name not in CANNOT_FAIL and (cls, name) not in CANNOT_FAIL:
            gaps.append(f"{type_label(cls)}.{name}: no failure path")
    for cls in TYPES:
        stale = set(members_of(cls)) - set(public_members(cls))
        if stale:
            gaps.append(f"{type_label(cls)}: cases for members it does not have: {sorted(stale)}")
    assert not gaps, "\n".join(gaps)


# ======================================================================================= C slots

CLASSES = {cls.__name__: cls for cls in TYPES if "__pyx_vtable__" in cls.__dict__}
SUBCLASSABLE = 1 << 10


def result_type(c_type):
    """The package type an object slot answers with ("VexlarVector4 *"); None for any object."""
    return CLASSES.get(c_type.removeprefix("Vexlar").removesuffix(" *"))


def overriding(cls, table, answer):
    """A subclass of cls that overrides every overridable slot of `table` in Python, answering
    answer(slot)(...)."""
    return type(f"{cls.__name__}Overriding", (cls,), {s.name: answer(s) for s in TABLES[table]
                                                     if s.name in overridable(table)})


def answering(s):
    """An override answering what the slot's result type takes."""
    kind = result_type(s.result)

    def method(self, *args):
        if kind is not None:
            return kind()
        return {"void": None, "double": 2.5, "int": 1}.get(s.result, ("answered",))
    return method


def raising(s):
    def method(self, *args):
        raise ValueError(f"{s.name} refused")
    return method


def misanswering(s):
    def method(self, *args):
        return BoolRaises()
    return method


def guarded(cls, table):
    """A subclass of cls whose lookup of any overridable slot's name fails."""
    names = set(overridable(table))

    def __getattribute__(self, name):
        if name in names:
            raise LookupError(name)
        return cls.__getattribute__(self, name)
    return type(f"{cls.__name__}Guarded", (cls,), {"__getattribute__": __getattribute__})


def not_callable(cls, table):
    return type(f"{cls.__name__}NotCallable", (cls,), {name: 5 for name in overridable(table)})


def overridable_cases(vt, table, cls, slot, make_args):
    """The slot with skip_dispatch 1 and 0 on the type itself; on a Python subclass, the override
    answering, raising, and answering what the slot cannot take (a void slot or one answering any
    object takes anything)."""
    s = next(s for s in TABLES[table] if s.name == slot)
    fn = getattr(vt, slot)
    cases = [ok(f"{slot}: skip 1", fn, *make_args(cls), 1), ok(f"{slot}: skip 0", fn, *make_args(cls), 0)]
    if cls.__flags__ & SUBCLASSABLE:
        plain = type(f"{cls.__name__}Plain", (cls,), {})
        on_instance = make_args(plain)
        # the instance and its bound method hold each other: the collection frees them
        setattr(on_instance[0], slot, types.MethodType(answering(s), on_instance[0]))
        cases += [ok(f"{slot}: subclass without override", fn, *make_args(plain), 0),
                  ok(f"{slot}: override on the instance", fn, *on_instance, 0),
                  ok(f"{slot}: override answers", fn, *make_args(overriding(cls, table, answering)), 0),
                  bad(ValueError, f"{slot}: override raises", fn, *make_args(overriding(cls, table, raising)), 0),
                  bad(LookupError, f"{slot}: override lookup fails", fn, *make_args(guarded(cls, table)), 0),
                  bad(TypeError, f"{slot}: override not callable", fn, *make_args(not_callable(cls, table)), 0)]
        misanswered = make_args(overriding(cls, table, misanswering))
        if s.result in ("void", "PyObject *"):
            cases.append(ok(f"{slot}: override answers anything", fn, *misanswered, 0))
        else:
            cases.append(bad((TypeError, ZeroDivisionError), f"{slot}: override answers what the slot cannot take",
                             fn, *misanswered, 0))
    return cases


def vector_slots(table, vt):
    cls = CLASSES[table]
    n = VECTORS[cls].n

    def v(kind=cls, *c):
        return kind(*fresh(*(c or VALUES))[:n])

    def comps():
        return fresh(*VALUES)[:n]

    plain = {
        "new": [ok("new", vt.new, *VALUES[:n])],
        "cfrom_ints": [ok("cfrom_ints", vt.cfrom_ints, *range(-2, n - 2))],
        "cfrom_floats": [ok("cfrom_floats", vt.cfrom_floats, *VALUES[:n])],
        "cfrom_struct": [ok("cfrom_struct", vt.cfrom_struct, Vector2Record(1.5, 2.5))] if n == 2 else [],
        {2: "cfrom_xy", 3: "cfrom_xyz", 4: "cfrom_xyzw"}[n]: [
            ok("cfrom components", getattr(vt, {2: "cfrom_xy", 3: "cfrom_xyz", 4: "cfrom_xyzw"}[n]), *VALUES[:n])],
        f"cfrom_vector{n}": [ok("cfrom_vector", getattr(vt, f"cfrom_vector{n}"), v())],
        "c_get_tuple": [ok("c_get_tuple", vt.c_get_tuple, v())],
        "_sadd": [ok("_sadd", vt._sadd, v(), v(), v())],
        **{name: [ok(name, getattr(vt, name), v(), v())] for name in ("_add", "_sub", "_iadd", "_isub", "_imul")},
    }
    for kind, shape in [("list", list), ("tuple", tuple)]:
        fn = getattr(vt, f"cfrom_{kind}")
        plain[f"cfrom_{kind}"] = [
            ok(f"cfrom_{kind}", fn, shape(comps())), ok(f"cfrom_{kind} longer", fn, shape((*comps(), 9.0))),
            bad(ValueError, f"cfrom_{kind} short", fn, shape((1.0,))),
            bad(TypeError, f"cfrom_{kind} with 'a'", fn, shape(("a",) * n)),
            bad(ZeroDivisionError, f"cfrom_{kind} with Boom", fn, shape((Boom(),) * n)),
            bad(TypeError, f"cfrom_{kind} of an int", fn, 5)]
    plain["cfrom_list"].append(bad(ValueError, "cfrom_list(list that empties itself)",
                                   lambda: vt.cfrom_list(emptying(n))))
    args = {name: (lambda kind: (v(kind),)) for name in overridable(table)}
    args.update({name: (lambda kind: (v(kind), v())) for name in ("distance_to", "distance_squared_to", "dot", "cross")
                 if name in args})
    args["sadd"] = lambda kind: (v(kind), v(), v())
    slots = {name: overridable_cases(vt, table, cls, name, make) for name, make in args.items()}
    for name in ("get_int_tuple", "get_rounded_tuple"):
        slots[name].append(bad(OverflowError, f"{name}: beyond an int", getattr(vt, name), v(cls, 1e30, 1, 1, 1), 1))
    return {**{k: c for k, c in plain.items() if c}, **slots}


def rect_slots(table, vt):
    def r(kind=Rect):
        return kind(*fresh(1, 2, 30, 40))

    def quad():
        return fresh(5, 6, 7, 8)

    def pair():
        return fresh(5, 6)

    fetched = {  # (argument makers that succeed, (exception, argument) pairs that fail)
        "collide_point": ([pair, lambda: list(pair()), lambda: Vector2(*pair())],
                          [(ValueError, "ab"), (ValueError, (1.0,)), (TypeError, ("a", 1)),
                           (ZeroDivisionError, BadV2(1, 2))]),
        "collide_point_vector2": ([lambda: Vector2(*pair())],
                                  [(ZeroDivisionError, BadV2(1, 2)), (AttributeError, None)]),
        "collide_point_tuple": ([pair], [(ValueError, (1.0,)), (TypeError, ("a", 1)), (TypeError, None)]),
        "collide_point_list": ([lambda: list(pair())], [(ValueError, [1.0]), (TypeError, ["a", 1])]),
        "collide_rect": ([r, quad, lambda: list(quad()), lambda: Vector4(*quad())],
                         [(ValueError, 5), (ValueError, (1.0, 2.0)), (TypeError, ("a", 1, 2, 3))]),
        "collide_rect_vector4": ([lambda: Vector4(*quad())], [(ZeroDivisionError, BadV4(1, 2, 3, 4))]),
        "collide_rect_rect": ([r, lambda: SubRect(*quad())], [(TypeError, None), (TypeError, Vector4())]),
        "collide_rect_tuple": ([quad], [(ValueError, (1.0, 2.0)), (TypeError, ("a", 1, 2, 3))]),
        "collide_rect_list": ([lambda: list(quad())], [(ValueError, [1.0, 2.0]), (TypeError, [1, 2, "a", 3])]),
    }
    slots = {"new": [ok("new", vt.new, Rectangle(1, 2, 3, 4))]}
    for name in overridable(table):
        if name in fetched:
            good, refused = fetched[name]
            fn = getattr(vt, name)
            slots[name] = overridable_cases(vt, table, Rect, name, lambda kind, make=good[0]: (r(kind), make()))
            slots[name] += [ok(f"{name}: another form", fn, r(), make(), 1) for make in good[1:]]
            slots[name] += [bad(exc, f"{name}: {short(arg)}", fn, r(), arg, 1) for exc, arg in refused]
            if name in ("collide_point", "collide_point_list", "collide_rect", "collide_rect_list"):
                n = 2 if "point" in name else 4
                slots[name].append(bad(ValueError, f"{name}: list that empties itself",
                                       lambda o, fn=fn, n=n: fn(o, emptying(n), 1), r()))
        else:
            slots[name] = overridable_cases(vt, table, Rect, name, lambda kind: (r(kind),))
    return slots


def color_slots(table, vt):
    def c(kind=Color):
        return kind(10, 20, 30, 40)

    return {
        "new": [ok("new", vt.new, 1, 2, 3, 4), ok("new clamped", vt.new, -5, 300, 2**31 - 1, -2**31)],
        "c_equal": [ok("c_equal", vt.c_equal, c(), c())],
        "c_normalize": [ok("c_normalize", vt.c_normalize, c())],
        "c_tint": [ok("c_tint", vt.c_tint, c(), c())],
        "fade": overridable_cases(vt, table, Color, "fade", lambda kind: (c(kind), 0.5)),
        "to_int": overridable_cases(vt, table, Color, "to_int", lambda kind: (c(kind),)),
    }


def window_slots(table, vt):
    """Without a window, as the members of Window are checked."""
    def w(kind=Window):
        return kind.__new__(kind)

    arguments = {"set_title": ("title",), "set_position": (10, 20), "set_monitor": (0,), "set_minsize": (10, 20),
                 "set_maxsize": (900, 800), "set_size": (300, 200), "set_width": (300,), "set_height": (200,),
                 "set_opacity": (0.5,)}
    slots = {}
    for s in TABLES[table]:
        if s.name in overridable(table):
            flags = (4,) if len(s.params) == 3 else ()
            slots[s.name] = overridable_cases(vt, table, Window, s.name, lambda kind, flags=flags: (w(kind), *flags))
        else:
            slots[s.name] = [ok(s.name, getattr(vt, s.name), w(), *arguments.get(s.name, ()))]
    slots["set_title"] += [reported("set_title: None", vt.set_title, w(), None),
                           reported("set_title: unencodable", vt.set_title, w(), "a\ud800")]
    return slots


SLOT_TABLES = {"Vector2": vector_slots, "Vector3": vector_slots, "Vector4": vector_slots, "Rect": rect_slots,
               "Color": color_slots, "Window": window_slots}
SLOTS = [(table, s.name) for table in TABLES for s in TABLES[table]]

_slot_tables = {}


def slots_of(table):
    if table not in _slot_tables:
        _slot_tables[table] = SLOT_TABLES[table](table, method_table(CLASSES[table], table_structure(table)))
    return _slot_tables[table]


def must_fail_somewhere(table, slot):
    """A slot has a failure path when a Python override can fail it (an overridable slot of a type
    Python may subclass) or when it reads a Python object it is handed (a PyObject * parameter
    past the receiver). Others fail only when memory runs out."""
    s = next(s for s in TABLES[table] if s.name == slot)
    overriding_possible = slot in overridable(table) and CLASSES[table].__flags__ & SUBCLASSABLE
    return bool(overriding_possible or any(p.type == "PyObject *" for p in s.params[1:]))


def test_every_slot_has_cases_for_its_paths():
    assert set(SLOT_TABLES) == set(TABLES) == set(CLASSES), "a method table without cases, or cases for none"
    gaps = []
    for table, slot in SLOTS:
        cases = slots_of(table).get(slot, [])
        if not any(not c.failing for c in cases):
            gaps.append(f"{table}.{slot}: no success path")
        if must_fail_somewhere(table, slot) and not any(c.failing for c in cases):
            gaps.append(f"{table}.{slot}: no failure path")
    for table in TABLES:
        stale = set(slots_of(table)) - {s.name for s in TABLES[table]}
        if stale:
            gaps.append(f"{table}: cases for slots it does not have: {sorted(stale)}")
    assert not gaps, "\n".join(gaps)


# ===================================================================================== parsers


class ColorRecord(ctypes.Structure):
    _fields_ = [("r", ctypes.c_ubyte), ("g", ctypes.c_ubyte), ("b", ctypes.c_ubyte), ("a", ctypes.c_ubyte)]


PARSER_SIGNATURES = {"parse_vector2_like": (b"struct Vector2 (PyObject *)", Vector2Record),
                     "parse_color_like": (b"struct Color (PyObject *)", ColorRecord),
                     "parse_rect_like": (b"struct Rectangle (PyObject *)", Rectangle)}


class OddlyNamed(type):
    """Names its classes with something else than a str."""

    @property
    def __name__(cls):
        return 5


class OddName(metaclass=OddlyNamed):
    pass


class Items:
    """A sequence through the item protocol only: its sequence form is a new list."""

    def __init__(self, *items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class ItemFails(Items):
    def __getitem__(self, i):
        if i == 1:
            raise ZeroDivisionError("item 1")
        return self.items[i]


def parser_cases(key):
    signature, record = PARSER_SIGNATURES[key]
    fn = ctypes.PYFUNCTYPE(record, ctypes.py_object)(capsule_pointer(parser_module.__pyx_capi__[key], signature))
    if key == "parse_vector2_like":
        good = [Vector2(1, 2), fresh(1, 2), list(fresh(1, 2)), V2Sub(1, 2), Items(*fresh(1, 2)), TupleSub(fresh(1, 2)),
                ListSub(fresh(1, 2))]
        refused = [(TypeError, 5), (ValueError, fresh(1, 2, 3)), (ValueError, [1.0]), (TypeError, ("a", 1)),
                   (ZeroDivisionError, [Boom(), 1]), (ZeroDivisionError, ItemFails(1, 2)), (ValueError, Items(1.0))]
    elif key == "parse_color_like":
        good = [Color(1, 2, 3), (1, 2, 3), [1, 2, 3, 4], b"\x01\x02\x03", Items(1, 2, 3, IntLike(4))]
        refused = [(TypeError, 5), (TypeError, SubColor(1, 2, 3)), (ValueError, (1, 2)), (ValueError, [1, 2, 3, 4, 5]),
                   (TypeError, ("a", 2, 3)),
                   (ZeroDivisionError, [Boom(), 2, 3]), (ZeroDivisionError, ItemFails(1, 2, 3)),
                   (OverflowError, (2**40, 1, 2))]
    else:
        good = [Rect(1, 2, 3, 4), fresh(1, 2, 3, 4), list(fresh(1, 2, 3, 4)), Vector4(1, 2, 3, 4), SubRect(1, 2, 3, 4),
                ListSub(fresh(1, 2, 3, 4))]
        refused = [(TypeError, 5), (TypeError, None), (ValueError, (1.0, 2.0)), (ValueError, [1, 2, 3, 4, 5]),
                   (TypeError, ("a", 1, 2, 3)), (ZeroDivisionError, ItemFails(1, 2, 3, 4))]
    n = {"parse_vector2_like": 2, "parse_color_like": 3, "parse_rect_like": 4}[key]
    return ([ok(f"{key}({short(a)})", fn, a) for a in good]
            + [bad(exc, f"{key}({short(a)})", fn, a) for exc, a in refused]
            + [bad(ValueError, f"{key}(list that empties itself)", lambda: fn(emptying(n))),
               bad(TypeError, f"{key}(object whose type's name is no str)", fn, OddName())])


def test_every_parser_has_cases():
    assert set(parser_module.__pyx_capi__) == set(PARSER_SIGNATURES)


# ============================================================================ module-level functions

FUNCTION_MODULES = [draw_module, input_module]


def module_functions():
    return [(m, name) for m in FUNCTION_MODULES for name, value in vars(m).items()
            if callable(value) and not isinstance(value, type)]


def function_cases(module, name):
    """Without a window: drawing is refused after its arguments converted, and every argument
    error is renamed for its function and parameter (a new exception in place of the parser's or
    the conversion's) or noted; timing and input answer from raylib's idle state."""
    fn = getattr(module, name)
    red = (255, 0, 0)
    refused = {
        # the last argument errors of each drawing function, then the missing window
        "clear": [(TypeError, ("abc",)), (ValueError, ((1, 2),)), (OverflowError, ((0, 0, 2**31),)),
                  (ZeroDivisionError, ((Boom(), 1, 2),)), (RuntimeError, (Color(1, 2, 3),))],
        "rectangle": [(TypeError, (5, red)), (ValueError, ((1, 2, 3), red)), (TypeError, ((1, 2, 3, 4), None)),
                      (RuntimeError, (Rect(1, 2, 3, 4), Color(1, 2, 3)))],
        "rectangle_lines": [(TypeError, ((1, 2, 3, 4), red, "1")), (RuntimeError, ((1, 2, 3, 4), red, 2.5))],
        "circle": [(TypeError, ({}, 1, red)), (ZeroDivisionError, ((1, 2), Boom(), red)),
                   (RuntimeError, (Vector2(1, 2), 3.0, red))],
        "line": [(ValueError, ((1, 2), [1, 2, 3], red)), (RuntimeError, ((1, 2), (3, 4), red, 2.0))],
        "text": [(TypeError, (b"t", (1, 2), 20, red)), (ValueError, ("a\0b", (1, 2), 20, red)),
                 (UnicodeEncodeError, ("\ud800", (1, 2), 20, red)), (RuntimeError, ("score", (1, 2), 20, red))],
        "fps": [(TypeError, (None,)), (RuntimeError, ((1, 2),))],
        "frame": [(TypeError, ((1, 2),))],
        "set_target_fps": [(TypeError, ("60",))],
        "screenshot": [(TypeError, (5,)), (ValueError, ("a\0b.png",)), (RuntimeError, ("shot.bmp",))],
        "key_down": [(TypeError, ("a",)), (OverflowError, (2**40,))],
        "key_pressed": [(TypeError, (None,))],
        "mouse_pressed": [(TypeError, (1.5j,))],
    }
    good = {
        "frame": [(Window.__new__(Window),), (Window.__new__(SubWindow),)],
        "set_target_fps": [(60,), (0,)],
        "frame_time": [()],
        "key_down": [(65,), (-1,), (10**6,)],
        "key_pressed": [(32,)],
        "mouse_pressed": [(0,)],
        "mouse_position": [()],
    }
    cases = [ok(f"{name}{short(args)}", fn, *args) for args in good.get(name, [])]
    cases += [bad(exc, f"{name}{short(args)}", fn, *args) for exc, args in refused.get(name, [])]
    cases.append(bad(TypeError, f"{name}: an extra argument", fn, *range(5)))
    return cases


def test_every_module_function_has_cases():
    assert {name for _, name in module_functions()} == {
        "clear", "rectangle", "rectangle_lines", "circle", "line", "text", "fps", "frame", "set_target_fps",
        "frame_time", "screenshot", "key_down", "key_pressed", "mouse_pressed", "mouse_position"}
    for module, name in module_functions():
        assert len(function_cases(module, name)) > 1, name


# ===================================================================================== the tests


@pytest.fixture(scope="module")
def quiet_raylib():
    """raylib logs a warning for some window calls made without a window; errors only while
    they loop (its default level, INFO, afterwards: the package never changes it)."""
    package = importlib.util.find_spec("vexlar").submodule_search_locations[0]
    raylib = ctypes.CDLL(f"{package}/../vexlar.libs/libraylib.so.600")
    raylib.SetTraceLogLevel(5)          # LOG_ERROR
    yield
    raylib.SetTraceLogLevel(3)          # LOG_INFO


@pytest.fixture(scope="module", autouse=True)
def collections_skip_older_objects():
    """Every measurement starts with a full collection; the objects that exist before the first
    (the interpreter's, the test session's) are set aside, which cuts its time by two thirds.
    What the calls make is collected as before."""
    gc.collect()
    gc.freeze()
    yield
    gc.unfreeze()


@pytest.fixture
def reports_discarded(monkeypatch):
    """Window reports a title it cannot hand to raylib instead of raising: it prints the error
    (through sys.excepthook) and hands it to sys.unraisablehook. The reports of the loops go
    nowhere, so that no output buffer grows between two counts."""
    seen = [0]

    def discard(*report):
        seen[0] += 1
    monkeypatch.setattr(sys, "unraisablehook", discard)
    monkeypatch.setattr(sys, "excepthook", discard)
    return seen


def check(cases, reports):
    problems = leaks(cases)
    assert not problems, "\n".join(problems)
    if any(c.failing and c.raises is None for c in cases):
        assert reports[0] > 0, "the failures to be reported were not"


@pytest.mark.parametrize("cls, name", MEMBERS, ids=[f"{type_label(cls)}.{name}" for cls, name in MEMBERS])
def test_member_keeps_no_memory_and_no_reference(cls, name, quiet_raylib, reports_discarded):
    cases = members_of(cls).get(name)
    if not cases:
        pytest.fail(f"{type_label(cls)}.{name} has no cases (see test_every_member_has_cases_for_its_paths)")
    check(cases, reports_discarded)


@pytest.mark.parametrize("table, slot", SLOTS, ids=[f"{t}.{s}" for t, s in SLOTS])
def test_slot_keeps_no_memory_and_no_reference(table, slot, quiet_raylib, reports_discarded):
    cases = slots_of(table).get(slot)
    if not cases:
        pytest.fail(f"slot {table}.{slot} has no cases (see test_every_slot_has_cases_for_its_paths)")
    check(cases, reports_discarded)


@pytest.mark.parametrize("module, name", module_functions(), ids=[f"{m.__name__}.{n}" for m, n in module_functions()])
def test_module_function_keeps_no_memory_and_no_reference(module, name, quiet_raylib):
    problems = leaks(function_cases(module, name))
    assert not problems, "\n".join(problems)


@pytest.mark.parametrize("key", sorted(PARSER_SIGNATURES))
def test_parser_keeps_no_memory_and_no_reference(key):
    problems = leaks(parser_cases(key))
    assert not problems, "\n".join(problems)


# ============================================================================ the check can fail

HOARD = []


def hoarding_copy(v):
    HOARD.append(v.copy())


def test_the_check_reports_kept_memory_and_names_the_call():
    try:
        problems = leaks([ok("clean copy", Vector2.copy, Vector2(1, 2)),
                          ok("hoarding copy", hoarding_copy, Vector2(1, 2)),
                          bad(TypeError, "clean failure", Vector2.dot, Vector2(1, 2), (1, 2))])
    finally:
        HOARD.clear()
    assert len(problems) == 1, problems
    assert problems[0].startswith("hoarding copy: ")
    per_call = float(problems[0].split("(")[1].split(" per call")[0])
    assert per_call >= 1.0                          # at least the Vector2 each call keeps


def test_the_check_reports_a_reference_taken_from_an_argument():
    incref = api_function("Py_IncRef", None, ctypes.py_object)
    decref = api_function("Py_DecRef", None, ctypes.py_object)
    victim, bystander = Vector2(1, 2), Vector2(3, 4)
    start = sys.getrefcount(victim)
    try:
        problems = leaks([ok("clean", Vector2.dot, bystander, Vector2(5, 6)),
                          ok("taking", lambda v, w: incref(v), victim, bystander)], loops=300, warmup=20)
    finally:
        for _ in range(sys.getrefcount(victim) - start):
            decref(victim)
    assert sys.getrefcount(victim) == start
    assert len(problems) == 1, problems
    assert problems[0].startswith("taking: reference count of Vector2 Vector2(1.0, 2.0) went ")
    assert problems[0].endswith("(+1.00 per call)")


def test_the_check_passes_the_interpreters_own_calls():
    assert leaks([ok("tuple", tuple, [1, 2]), bad(ValueError, "int('a')", int, "a")]) == []
