"""The kit for native consumers: vexlar.get_include() and vexlar.h with its parser helpers, and
the Cython declarations (.pxd) of the records, the types and the parsers.

Two real consumers are built once per session against the installed package, as another
package would build them: a C++ extension from vexlar.h and the Python headers only, and a
Cython module from the installed .pxd files through Cython's own generated import code. Each
makes objects through constructor slots, reads payloads, calls overridable slots with
skip_dispatch 0 and 1 on Python subclasses, and calls the three parsers. The C++ consumer hands
back each result with the exception left pending (None when there is none), as a native caller
sees them; the Cython one raises what Cython propagated."""

import importlib.util
import math
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import types
import warnings
from dataclasses import dataclass, field
from pathlib import Path

from vexlar.color.color import Color
from vexlar.core.core import Window
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4

import vexlar

import pytest

from header import HEADER_PATH, PACKAGE_PATH, PXD_PATHS, TABLES, c_type, read_layouts, read_pxd_classes
from support import f32

NATIVE = Path(__file__).parent / "native"
INSTALLED = Path(importlib.util.find_spec("vexlar").submodule_search_locations[0])
GIL_WARNING = "global interpreter lock"


# ------------------------------------------------------------------------- get_include and the tree


def test_get_include_is_the_installed_folder_of_the_header():
    folder = Path(vexlar.get_include())
    assert folder.is_absolute() and folder.parent == INSTALLED
    assert (folder / "vexlar.h").read_bytes() == HEADER_PATH.read_bytes()
    assert folder != HEADER_PATH.parent


def test_importing_the_package_loads_no_extension_module():
    code = ("import sys, vexlar; vexlar.get_include(); "
            "print(sorted(m for m in sys.modules if m.startswith('vexlar')))")
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert proc.stdout.strip() == "['vexlar']"


SOURCE_PXD = sorted(PACKAGE_PATH.rglob("*.pxd"))


def test_every_type_with_a_table_has_its_pxd_at_its_module_path():
    assert set(PXD_PATHS) == set(TABLES)
    assert {p.relative_to(PACKAGE_PATH).as_posix() for p in SOURCE_PXD} == {
        "records.pxd", "parser/parser.pxd", *(p.relative_to(PACKAGE_PATH).as_posix() for p in PXD_PATHS.values())}


@pytest.mark.parametrize("path", SOURCE_PXD, ids=lambda p: p.relative_to(PACKAGE_PATH).as_posix())
def test_the_installed_pxd_is_the_source_pxd(path):
    assert (INSTALLED / path.relative_to(PACKAGE_PATH)).read_bytes() == path.read_bytes()


# ------------------------------------------------------------------------ the .pxd against vexlar.h

# The parsers' capsule names, as vexlar.h publishes them.
SIGNATURES = {f"parse_{name.lower()}_like": text for name, text in
              re.findall(r'#define VEXLAR_PARSE_(\w+)_LIKE_SIGNATURE "(.*)"', HEADER_PATH.read_text())}

# The exception clause a slot must be declared with, by its result type in vexlar.h, so that
# Cython sees a failure: numbers and truth values fail as 0 with an exception pending, the raw
# pointer as NULL, records and nothing only by the exception. Object results (NULL) need none.
EXCEPTION_CLAUSES = {"int": "except? 0", "double": "except? 0", "void *": "except? NULL", "void": "except *"}
RECORDS = {"Vector2", "Vector3", "Rectangle", "Color", "vector4_t"}


def header_type(pxd_type):
    """The vexlar.h type a .pxd type stands for."""
    if pxd_type == "object":
        return "PyObject *"
    if pxd_type == "bint":
        return "int"
    if pxd_type.startswith("records."):
        return pxd_type.removeprefix("records.")
    if pxd_type in TABLES:
        return f"Vexlar{pxd_type} *"
    return pxd_type


@pytest.mark.parametrize("table", list(TABLES))
def test_the_pxd_declares_the_header_table_in_slot_order(table):
    """Names, order, receivers, overridability, C types and exception clauses of every C method,
    and the payload fields, against vexlar.h: Cython calls the methods by position and reads the
    fields by offset, so a single difference calls the wrong slot or reads the wrong bytes."""
    declared = read_pxd_classes(PXD_PATHS[table].read_text())[table]
    slots = TABLES[table]
    assert [m.name for m in declared.methods] == [s.name for s in slots]
    for m, s in zip(declared.methods, slots):
        receiver = bool(s.params) and s.params[0].name == "self"
        overridable = bool(s.params) and s.params[-1].name == "skip_dispatch"
        assert (m.static, m.kind) == (not receiver, "cpdef" if overridable else "cdef"), m.name
        params = [(p.name, f"Vexlar{table} *" if p.name == "self" else header_type(p.type)) for p in m.params]
        if overridable:
            params.append(("skip_dispatch", "int"))
        assert (header_type(m.result), params) == (s.result, [(p.name, p.type) for p in s.params]), m.name
        want = "except *" if s.result in RECORDS else EXCEPTION_CLAUSES.get(s.result, "")
        assert m.exception == want, m.name
    payload = read_layouts(HEADER_PATH.read_text())[table][1:]   # after the table pointer
    assert [(name, header_type(t)) for name, t in declared.fields] == payload


def test_the_parser_pxd_declares_the_published_functions():
    text = (PACKAGE_PATH / "parser/parser.pxd").read_text()
    found = re.findall(r"^cdef\s+(\S+)\s+(\w+)\((\w+) \w+\)\s*(.*)$", text, re.M)
    assert found == [("records.Vector2", "parse_vector2_like", "object", "except *"),
                     ("records.Color", "parse_color_like", "object", "except *"),
                     ("records.Rectangle", "parse_rect_like", "object", "except *")]


def test_the_records_are_declared_as_structs():
    """Cython names a struct type "struct Vector2", the text the parser capsules are named by;
    a ctypedef would make it "Vector2" and Cython's signature check would refuse the parsers."""
    text = (PACKAGE_PATH / "records.pxd").read_text()
    assert 'cdef extern from "vexlar.h":' in text
    assert sorted(re.findall(r"^\s+cdef struct (\w+):", text, re.M)) == sorted(RECORDS)
    assert "ctypedef" not in re.sub(r"#[^\n]*", "", text)


# --------------------------------------------------------------------------- building the consumers


@dataclass(frozen=True)
class Consumer:
    name: str
    module: object
    generated: str = field(default="", repr=False)   # the C Cython generated, for the Cython consumer


def tool(name):
    path = shutil.which(name)
    if path is None:
        pytest.skip(f"no {name} to build a native consumer with")
    return path


def run(command, cwd):
    # without PYTHONPATH, so that nothing but the installed package can supply the .pxd files
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"} | {"LC_ALL": "C"}
    proc = subprocess.run(command, cwd=cwd, capture_output=True, text=True, env=env)
    if proc.returncode != 0:
        pytest.fail(f"{shlex.join(map(str, command))} failed:\n{proc.stdout}{proc.stderr}")


def compile_flags():
    """Where a consumer finds Python.h and vexlar.h: the interpreter's headers and get_include()."""
    return [f"-I{sysconfig.get_paths()['include']}", f"-I{vexlar.get_include()}", "-shared", "-fPIC", "-O0"]


def load(name, path):
    """Import the built module from its file. Loading it may re-enable the interpreter's lock
    with a RuntimeWarning, as the package's own modules do; any other warning is a fault."""
    spec = importlib.util.spec_from_file_location(name, path)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        module = importlib.util.module_from_spec(spec)
        sys.modules[name] = module
        spec.loader.exec_module(module)
    unexpected = [str(w.message) for w in caught if not (w.category is RuntimeWarning and GIL_WARNING in str(w.message))]
    assert unexpected == []
    return module


@pytest.fixture(scope="session")
def cpp_consumer(tmp_path_factory):
    folder = tmp_path_factory.mktemp("kit_cpp")
    target = folder / f"kit_cpp{sysconfig.get_config_var('EXT_SUFFIX')}"
    run([tool("g++"), "-std=c++20", "-Wall", "-Wextra", "-Werror", *compile_flags(), "-o", target, NATIVE / "kit.cpp"],
        folder)
    return Consumer("cpp", load("kit_cpp", target))


@pytest.fixture(scope="session")
def cython_consumer(tmp_path_factory):
    """Cythonized in a folder of its own, so that Cython finds the .pxd files where any other
    package's build finds them: in the installed package on sys.path."""
    folder = tmp_path_factory.mktemp("kit_cython")
    shutil.copy(NATIVE / "kit_cython.pyx", folder)
    run([sys.executable, "-m", "cython", "-3", "--fast-fail", "kit_cython.pyx", "-o", "kit_cython.c"], folder)
    target = folder / f"kit_cython{sysconfig.get_config_var('EXT_SUFFIX')}"
    run([tool("cc"), *compile_flags(), "-o", target, "kit_cython.c"], folder)
    return Consumer("cython", load("kit_cython", target), (folder / "kit_cython.c").read_text())


@pytest.fixture(params=["cpp", "cython"])
def kit(request):
    return request.getfixturevalue(f"{request.param}_consumer")


def outcome(kit, function, *args):
    """(result, exception) of a consumer's call: the C++ one answers both, the result being the
    slot's own (0, the zero record, or None for NULL, when it failed); the Cython one raises,
    and its result is then None."""
    if kit.name == "cpp":
        return getattr(kit.module, function)(*args)
    try:
        return getattr(kit.module, function)(*args), None
    except Exception as e:
        return None, e


def same_exception(found, expected):
    return type(found) is type(expected) and found.args == expected.args


# ------------------------------------------------------------- what Cython generated from the .pxd


def cython_type(text):
    """A C type of Cython's generated code in vexlar.h's spelling: its object structs as the
    Vexlar layouts, its record structs by their typedef names."""
    text = re.sub(r"struct __pyx_obj_[0-9a-z_]+_([A-Z]\w*) \*", r"Vexlar\1 *", text.replace("__pyx_skip_dispatch", ""))
    return c_type(re.sub(r"\bstruct (\w+)", r"\1", text))


def cython_tables(generated):
    """{"Rect": [(name, result, [parameter types]), ...]}: the method tables Cython declared."""
    tables = {}
    for m in re.finditer(r"struct __pyx_vtabstruct_[0-9a-z_]+_([A-Z]\w*) \{(.*?)\};", generated, re.S):
        tables[m.group(1)] = [
            (d.group("name").removeprefix("__pyx_"), cython_type(d.group("result")),
             [cython_type(p) for p in d.group("params").split(",") if p.strip() not in ("", "void")])
            for d in re.finditer(r"^\s*(?P<result>[^;(]*?)\s*\(\*(?P<name>\w+)\)\((?P<params>[^()]*)\);",
                                 m.group(2), re.M)]
    return tables


@pytest.mark.parametrize("table", list(TABLES))
def test_cython_lays_out_each_table_as_the_header_does(cython_consumer, table):
    """Field by field: the table Cython generated from the .pxd is the one vexlar.h declares."""
    generated = cython_tables(cython_consumer.generated)[table]
    assert generated == [(s.name, s.result, [p.type for p in s.params]) for s in TABLES[table]]


def test_cython_asks_for_the_parsers_under_the_published_signatures(cython_consumer):
    """The signature texts Cython derived from the .pxd, which its import compares with the
    capsules' names: the published ones."""
    assert "__Pyx_ImportFunction" in cython_consumer.generated
    assert list(SIGNATURES) == ["parse_vector2_like", "parse_color_like", "parse_rect_like"]
    for signature in SIGNATURES.values():
        assert signature in cython_consumer.generated


def test_cython_imports_every_type_with_its_size_check(cython_consumer):
    """Cython refuses an imported type whose instances are smaller than its declaration of them
    and warns of larger ones; the module loaded without a warning (load() fails on any), so each
    declared layout is exactly the size of the real one."""
    checks = re.findall(r'"([A-Z]\w*)",[^;]*?__Pyx_ImportType_CheckSize_(\w+?)_', cython_consumer.generated)
    assert {name: check for name, check in checks} == dict.fromkeys(TABLES, "Warn")


# ---------------------------------------------------------------------------------- through both


def f32s(*values):
    return tuple(f32(v) for v in values)


MADE = [
    ("vector2_from_struct", (0.1, -2.25), Vector2, f32s(0.1, -2.25)),
    ("vector3_from_xyz", (1, 0.1, -3), Vector3, f32s(1, 0.1, -3)),
    ("vector4_from_xyzw", (0.1, 2, -3, 1e300), Vector4, (0.1, 2.0, -3.0, 1e300)),
    ("rect_new", (1, 2.5, 0.1, 4), Rect, f32s(1, 2.5, 0.1, 4)),
    ("color_new", (300, -1, 128, 7), Color, (255, 0, 128, 7)),
]


@pytest.mark.parametrize("function, args, cls, payload", MADE, ids=[m[0] for m in MADE])
def test_constructor_slots_make_objects_whose_payloads_read_back(kit, function, args, cls, payload):
    made = getattr(kit.module, function)(*args)
    assert type(made) is cls
    assert kit.module.payload(made) == payload
    assert kit.module.payload(cls(*payload)) == payload   # one the package made, read the same way


def test_payloads_of_subclass_instances_and_windows(kit):
    class Sub(Rect):
        pass

    assert kit.module.payload(Sub(1, 2, 3, 4)) == (1.0, 2.0, 3.0, 4.0)
    size, min_size, max_size, title, flags, opacity = kit.module.payload(Window.__new__(Window))
    assert (type(size), kit.module.payload(size)) == (Vector2, (0.0, 0.0))
    assert (min_size, max_size, title, flags, opacity) == (None, None, "", 0, 1.0)


class WideRect(Rect):
    def get_width(self):
        return 99.0


class MissingRect(Rect):
    def collide_point(self, point):
        return False


class FailingRect(Rect):
    def get_width(self):
        raise KeyError("width")

    def collide_point(self, point):
        raise KeyError("point")


class CodedColor(Color):
    def to_int(self):
        return 7


class ZeroColor(Color):
    def to_int(self):
        return 0


class FailingColor(Color):
    def to_int(self):
        raise KeyError("to_int")

    def fade(self, alpha):
        raise KeyError("fade")


class TextColor(Color):
    def to_int(self):
        return "seven"


BUILT_IN_INT = 0x01020304

# (function, receiver class, arguments, answer with skip_dispatch 0, answer with 1); an answer
# that is an exception is the one the call must leave pending.
SLOT_CALLS = [
    ("rect_get_width", WideRect, (), 99.0, 3.0),
    ("rect_get_width", FailingRect, (), KeyError("width"), 3.0),
    ("rect_collide_point", MissingRect, ((2, 3),), 0, 1),
    ("rect_collide_point", FailingRect, ((2, 3),), KeyError("point"), 1),
    ("rect_collide_point", Rect, ("xyz",), ValueError("Point must be a Vector2, tuple, or list of length 2"),
     ValueError("Point must be a Vector2, tuple, or list of length 2")),
    ("color_to_int", CodedColor, (), 7, BUILT_IN_INT),
    ("color_to_int", ZeroColor, (), 0, BUILT_IN_INT),   # a zero answer is not a failure
    ("color_to_int", FailingColor, (), KeyError("to_int"), BUILT_IN_INT),
    ("color_to_int", TextColor, (), TypeError("an integer is required"), BUILT_IN_INT),
]


@pytest.mark.parametrize("skip", [0, 1])
@pytest.mark.parametrize("function, cls, args, dispatched, built_in", SLOT_CALLS,
                         ids=[f"{c[0]}-{c[1].__name__}" for c in SLOT_CALLS])
def test_overridable_slots_honour_an_override_only_with_skip_0(kit, function, cls, args, dispatched, built_in, skip):
    receiver = cls(1, 2, 3, 4)
    result, pending = outcome(kit, function, receiver, *args, skip)
    expected = built_in if skip else dispatched
    if isinstance(expected, Exception):
        assert same_exception(pending, expected), pending
        assert result in (0, None)
    else:
        assert (result, pending) == (expected, None)


def test_a_failing_void_slot_leaves_its_exception_and_the_object_unchanged(kit):
    c = FailingColor(1, 2, 3, 4)
    result, pending = outcome(kit, "color_fade", c, 0.5, 0)
    assert (result, same_exception(pending, KeyError("fade"))) == (None, True)
    assert kit.module.payload(c) == (1, 2, 3, 4)
    assert outcome(kit, "color_fade", c, 0.5, 1) == (None, None)
    assert kit.module.payload(c) == (1, 2, 3, 127)


ZERO = {"vector2": (0.0, 0.0), "color": (0, 0, 0, 0), "rect": (0.0, 0.0, 0.0, 0.0)}
INF = math.inf

PARSES = [
    ("vector2", Vector2(0.1, -2.25), f32s(0.1, -2.25)),
    ("vector2", (0, 0), (0.0, 0.0)),
    ("vector2", [1e39, 2], (INF, 2.0)),
    ("vector2", None, TypeError("vector2-like argument must be Vector2, or any sequence, got NoneType.")),
    ("vector2", (1, 2, 3), ValueError("tuple for vector2-like argument must have only 2 elements.")),
    ("color", Color(1, 2, 3, 4), (1, 2, 3, 4)),
    ("color", (300, -5, 128), (255, 0, 128, 255)),
    ("color", [0, 0, 0, 0], (0, 0, 0, 0)),
    ("color", "abc", TypeError("an integer is required")),
    ("color", (0, 0, 2**31), OverflowError("value too large to convert to int")),
    ("rect", Rect(1, 2, 0.1, 4), f32s(1, 2, 0.1, 4)),
    ("rect", range(4), (0.0, 1.0, 2.0, 3.0)),
    ("rect", 5, TypeError("rect_like argument must be Rect, tuple, or list, got int")),
    ("rect", (1, 2, 3, "4"), TypeError("must be real number, not str")),
]


@pytest.mark.parametrize("parser, argument, expected", PARSES, ids=[f"{p[0]}-{p[1]!r}" for p in PARSES])
def test_the_parsers_answer_records_and_leave_their_exceptions(kit, parser, argument, expected):
    result, pending = outcome(kit, f"parse_{parser}", argument)
    if isinstance(expected, Exception):
        assert same_exception(pending, expected), pending
        assert result == (ZERO[parser] if kit.name == "cpp" else None)   # the zero record with the error
    else:
        assert (result, pending) == (expected, None)


HELPER_FAILURES = [
    ("parse_vector2_like", "struct Color (PyObject *)",
     ValueError("PyCapsule_GetPointer called with incorrect name")),
    ("parse_rect_like", "Rectangle (PyObject *)", ValueError("PyCapsule_GetPointer called with incorrect name")),
    ("parse_vector3_like", "struct Vector3 (PyObject *)",
     ImportError("vexlar.parser.parser does not export expected C function parse_vector3_like")),
]


@pytest.mark.parametrize("name, signature", SIGNATURES.items())
def test_the_header_helper_fetches_each_parser_under_its_signature(cpp_consumer, name, signature):
    assert cpp_consumer.module.import_parser(name, signature) is True


@pytest.mark.parametrize("name, signature, error", HELPER_FAILURES, ids=["other-record", "typedef-name", "unknown"])
def test_the_header_helper_refuses_other_signatures_and_names(cpp_consumer, name, signature, error):
    with pytest.raises(type(error)) as caught:
        cpp_consumer.module.import_parser(name, signature)
    assert caught.value.args == error.args


@pytest.mark.parametrize("stand_in, error", [
    (None, ImportError("import of vexlar.parser.parser halted; None in sys.modules")),
    (types.ModuleType("vexlar.parser.parser"),
     AttributeError("module 'vexlar.parser.parser' has no attribute '__pyx_capi__'")),
], ids=["no-module", "no-capi"])
def test_the_header_helper_passes_on_what_stops_it_earlier(cpp_consumer, monkeypatch, stand_in, error):
    monkeypatch.setitem(sys.modules, "vexlar.parser.parser", stand_in)
    with pytest.raises(type(error)) as caught:
        cpp_consumer.module.import_parser("parse_vector2_like", SIGNATURES["parse_vector2_like"])
    assert caught.value.args == error.args
