"""The parsers from native code: one million calls of each from a C++ loop (bench/parser_loop.cpp,
built here against the installed package), against PyArg_ParseTuple on a tuple of the same
arity in the same run, and the allocations each loop makes.

    .venv/bin/python bench/parsers.py [--calls N] [--rounds N]

Targets: the package's own types at least 10x faster than PyArg_ParseTuple, exact tuples and
lists at least 3x; none of these forms allocates.
"""
import argparse
import importlib.util
import os
import subprocess
import sys
import sysconfig
import tempfile
import warnings
from pathlib import Path

warnings.simplefilter("ignore", RuntimeWarning)   # the GIL being enabled by the modules

from vexlar.color.color import Color  # noqa: E402
from vexlar.rect.rect import Rect  # noqa: E402
from vexlar.vector2.vector2 import Vector2  # noqa: E402

HERE = Path(__file__).resolve().parent


def build(folder):
    """The bench extension, compiled against the installed package's header."""
    include = Path(importlib.util.find_spec("vexlar").submodule_search_locations[0]) / "shared"
    target = Path(folder) / ("parser_loop" + sysconfig.get_config_var("EXT_SUFFIX"))
    subprocess.run(["g++", "-std=c++20", "-O2", "-shared", "-fPIC", f"-I{sysconfig.get_paths()['include']}",
                    f"-I{include}", str(HERE / "parser_loop.cpp"), "-o", str(target)], check=True)
    sys.path.insert(0, folder)
    import parser_loop
    return parser_loop


# (case, parser kind, object, baseline format, baseline tuple)
CASES = [
    ("parse_vector2_like(Vector2)", "vector2", Vector2(1.5, 2.5), "ff", (1.5, 2.5)),
    ("parse_vector2_like(tuple of floats)", "vector2", (1.5, 2.5), "ff", (1.5, 2.5)),
    ("parse_vector2_like(tuple of ints)", "vector2", (1, 2), "ff", (1.5, 2.5)),
    ("parse_vector2_like(list)", "vector2", [1.5, 2.5], "ff", (1.5, 2.5)),
    ("parse_color_like(Color)", "color", Color(1, 2, 3, 4), "iiii", (1, 2, 3, 4)),
    ("parse_color_like(4-tuple)", "color", (1, 2, 3, 4), "iiii", (1, 2, 3, 4)),
    ("parse_rect_like(Rect)", "rect", Rect(1.0, 2.0, 3.0, 4.0), "ffff", (1.0, 2.0, 3.0, 4.0)),
    ("parse_rect_like(4-tuple)", "rect", (1.0, 2.0, 3.0, 4.0), "ffff", (1.0, 2.0, 3.0, 4.0)),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        loop = build(folder)
        print("| case | ns per call | PyArg_ParseTuple ns | speed-up | blocks allocated |")
        print("|---|---:|---:|---:|---:|")
        for label, kind, obj, fmt, base in CASES:
            ours = theirs = float("inf")
            allocated = 0
            for _ in range(args.rounds):
                before = sys.getallocatedblocks()
                t = loop.time(kind, obj, args.calls)
                allocated = max(allocated, sys.getallocatedblocks() - before - 1)   # less the float returned
                ours = min(ours, t)
                theirs = min(theirs, loop.time(fmt, base, args.calls))
            print(f"| `{label}` | {ours:.2f} | {theirs:.2f} | {theirs / ours:.1f} | {allocated} |")


if __name__ == "__main__":
    main()
