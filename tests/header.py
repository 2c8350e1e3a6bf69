"""The C method tables as vexlar.h declares them, for the tests that call slots through ctypes,
and the Cython declarations (.pxd) of the same types, read the same way.

Slot order and names come from the header itself, the declaration native callers compile
against: other modules call the slots by position, so the tests must index the tables exactly
as the header does. What stays on this side is how ctypes calls each slot (SIGNATURES, by slot
name); test_header.py checks it against the header's C types, and test_native_kit.py checks the
.pxd files against the header."""

import ctypes
import re
from pathlib import Path
from typing import NamedTuple

HEADER_PATH = Path(__file__).parents[1] / "src/vexlar/shared/vexlar.h"
PACKAGE_PATH = HEADER_PATH.parents[1]

# The Cython declarations of each table's type, at the module path of the module that defines it.
PXD_PATHS = {
    "Vector2": PACKAGE_PATH / "vector2/vector2.pxd", "Vector3": PACKAGE_PATH / "vector3/vector3.pxd",
    "Vector4": PACKAGE_PATH / "vector4/vector4.pxd", "Rect": PACKAGE_PATH / "rect/rect.pxd",
    "Color": PACKAGE_PATH / "color/color.pxd", "Window": PACKAGE_PATH / "core/core.pxd",
}


# ----------------------------------------------------------------------------- reading the header


class Param(NamedTuple):
    type: str       # C type text, spaced as "PyObject *"
    name: str


class CSlot(NamedTuple):
    name: str       # the Python-side name: the header spells `new` as `new_`
    c_name: str     # the member's name in the header
    result: str     # C type text
    params: tuple   # of Param


def c_type(text):
    """C type text in one spelling: words separated by spaces, then " *" per indirection."""
    out = ""
    for token in re.findall(r"\w+|\*", text):
        if token == "*":
            out += "*" if out.endswith("*") else " *"
        else:
            out += (" " if out else "") + token
    return out


def _without_comments(text):
    return re.sub(r"//[^\n]*", "", re.sub(r"/\*.*?\*/", "", text, flags=re.S))


def _struct_bodies(text):
    """(name, body) of every `typedef struct Name { body } Name;` of the header."""
    return [(m.group(1), m.group(2))
            for m in re.finditer(r"typedef\s+struct\s+(\w+)\s*\{(.*?)\}\s*\1\s*;", _without_comments(text), re.S)]


_MEMBER = re.compile(r"(?P<result>[\w\s*]+?)\s*\(\s*\*\s*(?P<name>\w+)\s*\)\s*\((?P<params>[^()]*)\)")


def _param(text):
    m = re.fullmatch(r"(.*?[\s*])(\w+)", text.strip())
    if m is None:
        raise ValueError(f"cannot read the parameter {text!r}: give it a type and a name")
    return Param(c_type(m.group(1)), m.group(2))


def read_tables(text):
    """{"Vector2": [CSlot, ...], ...}: every `Vexlar<T>Table` of the header, slots in order."""
    tables = {}
    for struct, body in _struct_bodies(text):
        m = re.fullmatch(r"Vexlar(\w+)Table", struct)
        if m is None:
            continue
        slots = []
        for member in filter(None, (part.strip() for part in body.split(";"))):
            d = _MEMBER.fullmatch(member)
            if d is None:
                raise ValueError(f"{struct}: {member!r} is not a function pointer member")
            params = d.group("params").strip()
            params = () if params in ("", "void") else tuple(_param(p) for p in params.split(","))
            c_name = d.group("name")
            slots.append(CSlot("new" if c_name == "new_" else c_name, c_name,
                               c_type(d.group("result")), params))
        tables[m.group(1)] = slots
    return tables


def read_records(text):
    """{"Vector2": [(field, C type), ...], ...}: the plain records (structs without function
    pointers) the header defines, fields in order."""
    records = {}
    for struct, body in _struct_bodies(text):
        if struct.startswith("Vexlar"):
            continue
        fields = []
        for member in filter(None, (part.strip() for part in body.split(";"))):
            m = re.fullmatch(r"([\w\s]+?)\s+(\w+(?:\s*,\s*\w+)*)", member)
            if m is None:
                raise ValueError(f"{struct}: cannot read the field declaration {member!r}")
            fields += [(name.strip(), c_type(m.group(1))) for name in m.group(2).split(",")]
        records[struct] = fields
    return records


def read_layouts(text):
    """{"Rect": [(field, C type), ...], ...}: the object layouts of the header (the structs that
    start with PyObject_HEAD), fields after the header in order, an array's size kept in its type."""
    layouts = {}
    for m in re.finditer(r"struct\s+Vexlar(\w+)\s*\{\s*PyObject_HEAD(.*?)\}", _without_comments(text), re.S):
        fields = []
        for member in filter(None, (part.strip() for part in m.group(2).split(";"))):
            d = re.fullmatch(r"(?P<type>[\w\s*]+?)\s*(?P<name>\w+)\s*(?P<size>\[\w+\])?", member)
            if d is None:
                raise ValueError(f"Vexlar{m.group(1)}: cannot read the field declaration {member!r}")
            fields.append((d.group("name"), c_type(d.group("type")) + (d.group("size") or "")))
        layouts[m.group(1)] = fields
    return layouts


TABLES = read_tables(HEADER_PATH.read_text())


def overridable(table):
    """The names of the slots of `table` that end in a skip_dispatch parameter, in slot order."""
    return [s.name for s in TABLES[table] if s.params and s.params[-1].name == "skip_dispatch"]


# ------------------------------------------------------------------- reading the .pxd files


class PxdMethod(NamedTuple):
    name: str
    kind: str           # "cdef", or "cpdef" for an overridable method
    static: bool        # declared @staticmethod: no receiver
    result: str         # Cython type text, spaced as "void *"
    params: tuple       # of Param with Cython types; the receiver is Param("", "self")
    exception: str      # the exception clause as written ("except? 0"), "" when there is none


class PxdClass(NamedTuple):
    fields: list        # of (name, Cython type), in order
    methods: list       # of PxdMethod, in order


_PXD_CLASS = re.compile(r"cdef\s+class\s+(\w+)\s*(?:\([\w.\s]*\))?\s*:")
_PXD_TYPE = r"[\w.]+(?:\s*\*)*"
_PXD_METHOD = re.compile(rf"(?P<kind>cpdef|cdef)\s+(?P<result>{_PXD_TYPE})\s*(?P<name>\w+)\s*"
                         r"\((?P<params>[^()]*)\)\s*(?P<exception>.*)")
_PXD_FIELD = re.compile(rf"cdef\s+(?P<type>{_PXD_TYPE})\s*(?P<name>\w+)")


def _pxd_type(text):
    return re.sub(r"\s*\*", " *", text.strip())


def _pxd_param(text):
    if text.strip() == "self":
        return Param("", "self")
    m = re.fullmatch(rf"({_PXD_TYPE})\s*(\w+)", text.strip())
    if m is None:
        raise ValueError(f"cannot read the parameter {text!r}: give it a type and a name")
    return Param(_pxd_type(m.group(1)), m.group(2))


def read_pxd_classes(text):
    """{"Rect": PxdClass, ...}: every `cdef class` of a .pxd with its fields and C methods in
    declaration order, the order Cython lays its table out in. Anything else inside a class body
    is refused, so that nothing is silently skipped."""
    classes, current, static = {}, None, False
    for line in text.splitlines():
        code = line.split("#", 1)[0].rstrip()
        if not code.strip():
            continue
        if not code[0].isspace():
            m = _PXD_CLASS.fullmatch(code)
            current = classes.setdefault(m.group(1), PxdClass([], [])) if m else None
            continue
        if current is None:
            continue
        code = code.strip()
        if code == "@staticmethod":
            static = True
        elif m := _PXD_METHOD.fullmatch(code):
            params = tuple(_pxd_param(p) for p in m.group("params").split(",") if p.strip())
            current.methods.append(PxdMethod(m.group("name"), m.group("kind"), static, _pxd_type(m.group("result")),
                                             params, " ".join(m.group("exception").split())))
            static = False
        elif m := _PXD_FIELD.fullmatch(code):
            current.fields.append((m.group("name"), _pxd_type(m.group("type"))))
        else:
            raise ValueError(f"cannot read the class member {code!r}")
    return classes


# ------------------------------------------------------------------- how ctypes calls each slot

O, D, I, F = ctypes.py_object, ctypes.c_double, ctypes.c_int, ctypes.c_float


class Vector2Record(ctypes.Structure):
    """raylib's Vector2, passed by value."""

    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]


class Rectangle(ctypes.Structure):
    """raylib's Rectangle, passed by value."""

    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float), ("width", ctypes.c_float), ("height", ctypes.c_float)]


def _vector(n, own):
    """The slots of a vector of n components. `own` are those particular to the type."""
    components = (D,) * n
    return {
        "new": (O, components), **own, "cfrom_list": (O, (O,)), "cfrom_ints": (O, (I,) * n),
        "cfrom_floats": (O, (F,) * n), "cfrom_tuple": (O, (O,)), f"cfrom_vector{n}": (O, (O,)),
        "_add": (O, (O, O)), "_sub": (O, (O, O)),
        "_iadd": (None, (O, O)), "_isub": (None, (O, O)), "_imul": (None, (O, O)),
        "_sadd": (None, (O, O, O)), "sadd": (None, (O, O, O, I)),
        "get_tuple": (O, (O, I)), "c_get_tuple": (O, (O,)),
        "to_round": (O, (O, I)), "get_round": (O, (O, I)), "to_abs": (O, (O, I)), "get_abs": (O, (O, I)),
        "to_neg": (O, (O, I)), "get_neg": (O, (O, I)),
        "get_int_tuple": (O, (O, I)), "get_rounded_tuple": (O, (O, I)),
        "copy": (O, (O, I)), "to_normalized": (O, (O, I)), "get_normalized": (O, (O, I)),
        "distance_to": (D, (O, O, I)), "distance_squared_to": (D, (O, O, I)), "dot": (D, (O, O, I)),
    }


# (result, arguments) per slot name, for each table the tests call. Objects go as py_object:
# object results are new references, which ctypes takes over.
SIGNATURES = {
    "Vector2": _vector(2, {"cfrom_struct": (O, (Vector2Record,)), "cfrom_xy": (O, (D, D))}),
    "Vector3": _vector(3, {"cfrom_xyz": (O, (D, D, D)), "cross": (O, (O, O, I))}),
    "Vector4": _vector(4, {"cfrom_xyzw": (O, (D, D, D, D))}),
    "Rect": {
        "new": (O, (Rectangle,)),
        "get_width": (O, (O, I)), "get_height": (O, (O, I)),
        **{name: (I, (O, O, I)) for name in (
            "collide_point", "collide_point_vector2", "collide_point_tuple", "collide_point_list",
            "collide_rect", "collide_rect_vector4", "collide_rect_rect", "collide_rect_tuple", "collide_rect_list")},
        "get_vector4": (O, (O, I)), "get_tuple": (O, (O, I)),
    },
    "Color": {
        "new": (O, (I, I, I, I)),
        "c_equal": (I, (O, O)),
        "c_normalize": (O, (O,)),
        "c_tint": (O, (O, O)),
        "fade": (None, (O, F, I)),
        "to_int": (I, (O, I)),
    },
    "Window": {
        **{name: (I, (O,)) for name in (
            "is_ready", "is_fullscreen", "is_hidden", "is_maximized", "is_minimized", "is_focused", "is_resized",
            "get_width", "get_height", "get_render_width", "get_render_height")},
        "set_title": (None, (O, O)),
        "set_position": (None, (O, I, I)), "set_monitor": (None, (O, I)),
        "set_minsize": (None, (O, I, I)), "set_maxsize": (None, (O, I, I)), "set_size": (None, (O, I, I)),
        "set_width": (None, (O, I)), "set_height": (None, (O, I)),
        "set_opacity": (None, (O, D)), "set_focused": (None, (O,)),
        "get_handle": (ctypes.c_void_p, (O,)),
        "get_position": (O, (O,)), "get_DPI_scale": (O, (O,)),
        "begin_drawing": (None, (O,)), "end_drawing": (None, (O,)),
        "is_state": (I, (O, I, I)), "set_state": (None, (O, I, I)), "clear_state": (None, (O, I, I)),
        "close": (None, (O, I)), "focus": (None, (O, I)),
    },
}


def slots(table):
    """[(name, ctypes result, ctypes arguments), ...] of `table`, in the header's slot order."""
    signatures = SIGNATURES[table]
    missing = [s.name for s in TABLES[table] if s.name not in signatures]
    if missing:
        raise LookupError(f"{table}: no ctypes signature for the header's slots {missing}")
    return [(s.name, *signatures[s.name]) for s in TABLES[table]]


def table_structure(table):
    """A ctypes structure of `table`'s slots, in the header's order, as a C caller declares it."""
    return type(f"{table}Table", (ctypes.Structure,),
                {"_fields_": [(name, ctypes.PYFUNCTYPE(result, *args)) for name, result, args in slots(table)]})
