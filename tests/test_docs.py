"""The documentation against the package: an API page for every module that names every public
name of the module's stub, examples that run as written (the pages' sessions as doctests, the
README's game loop), the palette table, and the native consumers' page, whose C, C++ and Cython
examples are built against the installed package and called."""
import ast
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import warnings
from pathlib import Path

import pytest

import vexlar
from docs import DOCS, README, blocks, examples, NATIVE_PAGE
from vexlar.color.color import Color
from vexlar.colors.colors import Colors
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2

INSTALLED = Path(importlib.util.find_spec("vexlar").submodule_search_locations[0])
API = DOCS / "api"
GIL_WARNING = "global interpreter lock"

# Every module of the installed package with its API: the extension modules (found, so that a new
# one without a page fails here) and vexlar.enums, with the file that declares each one's types.
MODULE_FILES = {p.relative_to(INSTALLED).parent.as_posix(): p.with_name(p.parent.name + ".pyi")
                for p in INSTALLED.glob(f"*/*{sysconfig.get_config_var('EXT_SUFFIX')}")} | {
    "enums": INSTALLED / "enums.py"}
PAGES = sorted(API.glob("*.md"))


def public_names(path):
    """The public names a module declares: its classes, module-level names and re-exports, and
    each public class's members."""
    names = set()

    def visit(body, members):
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                names.add(node.name)
                if isinstance(node, ast.ClassDef) and not node.name.startswith("_"):
                    visit(node.body, True)
            elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
                names.add(node.target.id)
            elif isinstance(node, ast.Assign) and members:
                names.update(t.id for t in node.targets if isinstance(t, ast.Name))
            elif isinstance(node, ast.ImportFrom):   # `import x as x` re-exports
                names.update(a.asname for a in node.names if a.asname == a.name)

    visit(ast.parse(Path(path).read_text()).body, False)
    return {n for n in names if not n.startswith("_")}


def test_every_module_has_a_page_and_every_page_a_module():
    assert set(MODULE_FILES) >= {"vector3", "rect", "color", "colors", "core", "parser", "enums"}
    assert {p.stem for p in PAGES} == set(MODULE_FILES)
    readme = README.read_text()
    for page in PAGES:
        assert f"(docs/api/{page.name})" in readme, f"the README does not link {page.name}"


@pytest.mark.parametrize("module", sorted(MODULE_FILES))
def test_the_page_names_every_public_name_of_the_module(module):
    text = (API / f"{module}.md").read_text()
    quoted = " ".join(text.split("`")[1::2])   # the text between backticks
    missing = sorted(n for n in public_names(MODULE_FILES[module]) if not re.search(rf"\b{n}\b", quoted))
    assert missing == []


def test_the_palette_table_is_the_palette():
    palette = (API / "colors.md").read_text().split("### The palette")[1].split("###")[0]
    rows = [line.split("|")[1:-1] for line in palette.splitlines() if line.startswith("| `")]
    table = {}
    for row in rows:
        for name, value in zip(row[::2], row[1::2]):
            if name.strip():
                table[name.strip().strip("`")] = tuple(int(v) for v in value.split(","))
    names = [k for k, v in vars(Colors).items() if type(v).__name__ == "getset_descriptor"]
    assert list(table) == names
    assert table == {name: tuple(getattr(Colors(), name)) for name in names}


def run_python(args, cwd, display=None):
    """Run the interpreter (the package's import warning ignored) in `cwd`; its completed process."""
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    if display:
        env["DISPLAY"] = display
    proc = subprocess.run([sys.executable, "-W", "ignore::RuntimeWarning", *map(str, args)], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=120)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    return proc


@pytest.mark.parametrize("page", PAGES, ids=lambda p: p.stem)
def test_the_page_example_runs_as_written(page, display, tmp_path):
    sessions = blocks(page, "pycon")
    assert sessions, f"{page.name} has no example"
    text = tmp_path / f"{page.stem}.txt"
    text.write_text("\n".join(sessions))
    run_python(["-m", "doctest", text], tmp_path, display)


def test_the_readme_game_loop_runs(display, tmp_path):
    """The loop as written, but for three frames: nobody closes the window on the test display."""
    (loop,) = [b for b in blocks(README, "python") if "while not window.should_close:" in b]
    assert len([line for line in loop.splitlines() if line.startswith("    ")]) <= 10   # the loop's body
    script = tmp_path / "loop.py"
    script.write_text(loop.replace("while not window.should_close:", "for _ in range(3):"))
    run_python([script], tmp_path, display)


# ------------------------------------------------------------------------------ native consumers


def tool(name):
    path = shutil.which(name)
    if path is None:
        pytest.skip(f"no {name}")
    return path


def build(folder, command):
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"} | {"LC_ALL": "C"}
    proc = subprocess.run([str(c) for c in command], cwd=folder, capture_output=True, text=True, env=env)
    assert proc.returncode == 0, proc.stdout + proc.stderr


def include_flags():
    return [f"-I{sysconfig.get_paths()['include']}", f"-I{vexlar.get_include()}"]


def load(name, folder):
    """Import a built example; loading it may re-enable the global lock, any other warning fails."""
    sys.path.insert(0, str(folder))
    try:
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            module = __import__(name)
    finally:
        sys.path.remove(str(folder))
    assert [str(w.message) for w in caught if GIL_WARNING not in str(w.message)] == []
    return module


@pytest.fixture(scope="module")
def built(tmp_path_factory):
    """The folder of the page's three examples, written out and built as its build lines say."""
    folder = tmp_path_factory.mktemp("native_docs")
    sources = examples(NATIVE_PAGE)
    assert set(sources) == {"rect_tools.c", "colour_tools.cpp", "playfield.pyx"}
    for name, text in sources.items():
        (folder / name).write_text(text)
    suffix = sysconfig.get_config_var("EXT_SUFFIX")
    strict = ["-shared", "-fPIC", "-O1", "-Wall", "-Wextra", "-Werror"]
    build(folder, [tool("cc"), "-std=c11", *strict, *include_flags(), "-o", f"rect_tools{suffix}", "rect_tools.c"])
    build(folder, [tool("c++"), "-std=c++20", *strict, *include_flags(), "-o", f"colour_tools{suffix}",
                   "colour_tools.cpp"])
    build(folder, [sys.executable, "-m", "cython", "-3", "--fast-fail", "playfield.pyx", "-o", "playfield.c"])
    build(folder, [tool("cc"), "-shared", "-fPIC", "-O1", *include_flags(), "-o", f"playfield{suffix}", "playfield.c"])
    return folder


@pytest.fixture(scope="module")
def native(built):
    return {name: load(name, built) for name in ("rect_tools", "colour_tools", "playfield")}


@pytest.mark.parametrize("argument, area", [((0, 0, 3, 4), 12.0), ([1, 1, 2.5, 2], 5.0), (Rect(1, 2, 3, 4), 12.0),
                                            (range(4), 6.0)])
def test_c_example_area_parses_any_rect_like(native, argument, area):
    assert native["rect_tools"].area(argument) == area


@pytest.mark.parametrize("call, error", [
    (lambda m: m.area(5), TypeError("rect_like argument must be Rect, tuple, or list, got int")),
    (lambda m: m.area((1, 2, 3)), ValueError("tuple for rect-like argument must have only 4 elements.")),
    (lambda m: m.grown((1, 2, 3, 4), 1), TypeError("grown() takes a Rect and a number")),
    (lambda m: m.grown(Rect(), "1"), TypeError("must be real number, not str")),
], ids=["not-rect-like", "short", "not-a-rect", "not-a-number"])
def test_c_example_passes_failures_on(native, call, error):
    with pytest.raises(type(error)) as caught:
        call(native["rect_tools"])
    assert caught.value.args == error.args


def test_c_example_makes_rects_through_the_table(native):
    class Sub(Rect):
        pass

    grown = native["rect_tools"].grown(Sub(1, 2, 3, 4), 1)
    assert type(grown) is Rect and grown == Rect(0, 1, 5, 6)


class CodedColor(Color):
    def to_int(self):
        return 7


class FailingColor(Color):
    def to_int(self):
        raise KeyError("to_int")


def test_cpp_example_mixes_color_likes(native):
    mixed = native["colour_tools"].mix(Color(0, 0, 0), (255, 255, 255, 255))
    assert type(mixed) is Color and tuple(mixed) == (127, 127, 127, 255)
    with pytest.raises(TypeError, match="color-like argument must be Color"):
        native["colour_tools"].mix(Color(0, 0, 0), None)


@pytest.mark.parametrize("color, packed", [(Color(1, 2, 3, 4), 16909060), (CodedColor(1, 2, 3, 4), 7)],
                         ids=["built-in", "override"])
def test_cpp_example_calls_the_overridable_slot(native, color, packed):
    assert native["colour_tools"].packed(color) == packed


@pytest.mark.parametrize("color, error", [(FailingColor(1, 2, 3), KeyError("to_int")),
                                          (5, TypeError("packed() takes a Color, not int"))],
                         ids=["failing-override", "not-a-color"])
def test_cpp_example_passes_failures_on(native, color, error):
    with pytest.raises(type(error)) as caught:
        native["colour_tools"].packed(color)
    assert caught.value.args == error.args


def test_cython_example_counts_points_inside(native):
    points = [(0, 0), Vector2(10, 10), [11, 5], (5, 5), range(2)]
    assert native["playfield"].count_inside(Rect(0, 0, 10, 10), points) == 4
    with pytest.raises(TypeError, match="vector2-like argument must be Vector2"):
        native["playfield"].count_inside(Rect(0, 0, 10, 10), [None])


PRESENT = """
import sys
sys.path.insert(0, sys.argv[1])
import playfield
from vexlar.core.core import Window
window = Window(200, 100, "playfield")
print("presented", playfield.present(window, 3))
window.close()
"""


def test_cython_example_presents_frames(built, display, tmp_path):
    """In a child interpreter: raylib keeps one window per process."""
    proc = run_python(["-c", PRESENT, built], tmp_path, display)
    assert "presented 3" in proc.stdout.splitlines()
