"""vexlar.h as the one declaration of the C method tables: the reader the tests take slot order
from, the ctypes signatures they call the slots with checked against the header's C types, and
C consumers compiling the header with its build-time checks."""

import ctypes
import importlib.util
import itertools
import os
import re
import shlex
import shutil
import subprocess
import sysconfig
from pathlib import Path

import pytest

from header import (HEADER_PATH, SIGNATURES, TABLES, CSlot, Param, Rectangle, Vector2Record, overridable,
                    read_records, read_tables, slots)

SLOT_COUNTS = {"Vector2": 31, "Vector3": 31, "Vector4": 30, "Rect": 14, "Color": 6, "Window": 31}

TEXT = HEADER_PATH.read_text()


# ------------------------------------------------------------------------------------ the reader


def test_the_reader_finds_every_table_with_its_slot_count():
    assert {table: len(found) for table, found in TABLES.items()} == SLOT_COUNTS
    for table, found in TABLES.items():
        assert len({s.c_name for s in found}) == len(found), table


def test_the_reader_takes_types_names_and_order_as_written():
    text = """
        /* a comment with (*parentheses)(int x); */
        typedef struct VexlarThingTable {
            VexlarThing *(*new_)(double x,
                                 double y);                    // spans two lines
            void(*  plain )( void );
            const char **(*names)(PyObject*list, int  skip_dispatch);
            void *(*handle)(VexlarThing *self);
        } VexlarThingTable;
        typedef struct NotATable { float x, y; unsigned char a; } NotATable;
    """
    assert read_tables(text) == {"Thing": [
        CSlot("new", "new_", "VexlarThing *", (Param("double", "x"), Param("double", "y"))),
        CSlot("plain", "plain", "void", ()),
        CSlot("names", "names", "const char **", (Param("PyObject *", "list"), Param("int", "skip_dispatch"))),
        CSlot("handle", "handle", "void *", (Param("VexlarThing *", "self"),)),
    ]}
    assert read_records(text) == {"NotATable": [("x", "float"), ("y", "float"), ("a", "unsigned char")]}


@pytest.mark.parametrize("member", ["int count", "int (*unnamed)(int)"])
def test_the_reader_refuses_what_it_cannot_read(member):
    """A member it cannot read would shift every later slot: the reader stops instead."""
    with pytest.raises(ValueError):
        read_tables(f"typedef struct VexlarThingTable {{ {member}; }} VexlarThingTable;")


def test_overridable_slots_are_those_ending_in_skip_dispatch():
    assert overridable("Color") == ["fade", "to_int"]
    assert overridable("Vector2") == overridable("Vector4") == [
        "sadd", "get_tuple", "to_round", "get_round", "to_abs", "get_abs", "to_neg", "get_neg", "get_int_tuple",
        "get_rounded_tuple", "copy", "to_normalized", "get_normalized", "distance_to", "distance_squared_to", "dot"]


def test_the_installed_header_is_the_source_header():
    """The tests read the header in the source tree and call the installed modules."""
    package = Path(importlib.util.find_spec("vexlar").submodule_search_locations[0])
    assert (package / "shared" / "vexlar.h").read_bytes() == HEADER_PATH.read_bytes()


# ----------------------------------------------------------- ctypes signatures against the header

# The records passed by value, as ctypes declares them.
RECORDS = {"Vector2": Vector2Record, "Rectangle": Rectangle}
SCALARS = {"double": ctypes.c_double, "float": ctypes.c_float, "int": ctypes.c_int, "void *": ctypes.c_void_p}


def ctypes_for(c):
    """How a C type of the header is passed through ctypes: a vexlar object or any Python object
    as py_object, numbers and raw pointers as themselves, records by value, no result as None."""
    if c == "void":
        return None
    if c == "PyObject *" or re.fullmatch(r"Vexlar\w+ \*", c):
        return ctypes.py_object
    return SCALARS.get(c) or RECORDS[c]


@pytest.mark.parametrize("table", list(SIGNATURES))
def test_ctypes_signatures_agree_with_the_header(table):
    header = TABLES[table]
    called = slots(table)
    assert set(SIGNATURES[table]) == {s.name for s in header}
    assert [name for name, _, _ in called] == [s.name for s in header]
    assert len(called) == SLOT_COUNTS[table]
    for (name, result, args), s in zip(called, header):
        assert result is ctypes_for(s.result), (name, s.result)
        assert args == tuple(ctypes_for(p.type) for p in s.params), (name, s.params)
    structure = type(table + "Table", (ctypes.Structure,),
                     {"_fields_": [(name, ctypes.PYFUNCTYPE(r, *a)) for name, r, a in called]})
    assert ctypes.sizeof(structure) == SLOT_COUNTS[table] * ctypes.sizeof(ctypes.c_void_p)


@pytest.mark.parametrize("name", list(RECORDS))
def test_records_passed_by_value_agree_with_the_header(name):
    fields = read_records(TEXT)[name]
    assert [(field, SCALARS[c]) for field, c in fields] == RECORDS[name]._fields_


def test_a_slot_without_a_signature_is_refused(monkeypatch):
    monkeypatch.setitem(SIGNATURES, "Color", {k: v for k, v in SIGNATURES["Color"].items() if k != "c_tint"})
    with pytest.raises(LookupError, match="c_tint"):
        slots("Color")


# ------------------------------------------------------------------------ C consumers of the header

C_FLAGS = ["-std=c11", "-fsyntax-only", "-Wall", "-Wextra", "-Werror"]


def slot_positions():
    """C checks that each slot sits where the reader found it: the tests' order is the compiler's."""
    return "".join(
        f'VEXLAR_STATIC_ASSERT(offsetof(Vexlar{table}Table, {s.c_name}) == {i} * sizeof(void (*)(void)), '
        f'"{table} slot {i} is {s.c_name}");\n'
        for table, found in TABLES.items() for i, s in enumerate(found))


def consumer(raylib_first=False):
    return ('#include "raylib.h"\n' if raylib_first else "") + '#include "vexlar.h"\n' + slot_positions()


@pytest.fixture(scope="session")
def compile_c(tmp_path_factory):
    """compile_c(source, *flags, headers=folder of vexlar.h) -> the finished compiler process.

    Checks a C11 file against the interpreter's headers and vexlar.h, as a C consumer builds it."""
    compiler = shutil.which("cc")
    if compiler is None:
        pytest.skip("no C compiler to check the header with")
    folder = tmp_path_factory.mktemp("header")
    numbers = itertools.count()

    def run(source, *flags, headers=HEADER_PATH.parent):
        path = folder / f"consumer{next(numbers)}.c"
        path.write_text(source)
        command = [compiler, *C_FLAGS, f"-I{sysconfig.get_paths()['include']}", *flags, f"-I{headers}", str(path)]
        return subprocess.run(command, capture_output=True, text=True, env=dict(os.environ, LC_ALL="C"))

    return run


def toolchain():
    """The toolchain prefix, found as the Makefile finds it."""
    if os.environ.get("VEXLAR_TOOLCHAIN"):
        return Path(os.environ["VEXLAR_TOOLCHAIN"])
    return Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "vexlar-toolchain"


@pytest.fixture(scope="session")
def raylib_cflags():
    """The compiler flags that find raylib.h, from pkg-config with the toolchain's raylib first."""
    if shutil.which("pkg-config") is None:
        pytest.skip("pkg-config is not installed, so raylib.h cannot be found")
    search = os.pathsep.join(filter(None, [str(toolchain() / "raylib/lib/pkgconfig"),
                                           os.environ.get("PKG_CONFIG_PATH")]))
    proc = subprocess.run(["pkg-config", "--cflags", "raylib"], env=dict(os.environ, PKG_CONFIG_PATH=search),
                          capture_output=True, text=True)
    if proc.returncode != 0:
        pytest.skip(f"pkg-config cannot find raylib in {search} or the system's search path")
    return shlex.split(proc.stdout)


@pytest.mark.parametrize("raylib_first", [False, True], ids=["alone", "after-raylib"])
def test_a_c11_consumer_compiles_the_header_and_its_checks(request, compile_c, raylib_first):
    """Alone the header defines raylib's records; after raylib.h it takes raylib's own. Either
    way its checks hold, and the slots sit where the tests' reader put them."""
    flags = request.getfixturevalue("raylib_cflags") if raylib_first else []
    proc = compile_c(consumer(raylib_first), *flags)
    assert (proc.returncode, proc.stderr) == (0, "")


def without_line(pattern):
    return lambda text: re.sub(rf"^.*{pattern}.*\n", "", text, count=1, flags=re.M)


def replaced(old, new):
    def change(text):
        assert old in text
        return text.replace(old, new, 1)
    return change


# A change to the header that breaks what separately built modules rely on, and the check that
# must stop the build.
BREAKS = [
    ("slot-dropped", without_line(r"\(\*cfrom_xyzw\)"), "Vector4's method table has 30 slots"),
    ("slot-added", replaced("} VexlarColorTable;", "    void (*extra)(VexlarColor *self);\n} VexlarColorTable;"),
     "Color's method table has 6 slots"),
    ("payload-moved", replaced("    Rectangle _raw;", "    int extra;\n    Rectangle _raw;"),
     "Rect objects are the header, the table pointer, then _raw"),
    ("record-resized", replaced("    double x, y, z, w;", "    float x, y, z, w;"), "vector4_t is four packed doubles"),
    ("palette-resized", replaced("#define VEXLAR_PALETTE_SIZE 152", "#define VEXLAR_PALETTE_SIZE 151"),
     "Colors objects are the header and 152 Color references"),
    ("field-narrowed", replaced("    double _opacity;", "    float _opacity;"),
     "Window objects hold their fields in declaration order at natural alignment"),
]


@pytest.mark.parametrize("change, message", [b[1:] for b in BREAKS], ids=[b[0] for b in BREAKS])
def test_a_c11_consumer_is_stopped_by_a_broken_header(compile_c, tmp_path, change, message):
    (tmp_path / "vexlar.h").write_text(change(TEXT))
    proc = compile_c('#include "vexlar.h"\n', headers=tmp_path)
    assert proc.returncode != 0
    # GCC shows the message as a C string literal, with its apostrophes escaped
    assert f"static assertion failed: \"{message}\"" in proc.stderr.replace("\\'", "'"), proc.stderr
