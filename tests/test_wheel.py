"""The wheel in dist/ (make wheel), checked as a file and then installed as a user installs it.

The install runs in a fresh venv of the free-threaded interpreter, with pip and the wheel file
alone: no index, no build tools, no LD_LIBRARY_PATH or PYTHONPATH, the interpreter in isolated
mode and every command started outside the project folder. In that venv every module imports
(raylib coming from the wheel's own vexlar.libs), a Window opens on the private display, the demo
runs a few frames, a C consumer compiles against vexlar.get_include() and runs, and pip
uninstall leaves the venv exactly as it was before the install. The tests of the installed venv
run in file order; the uninstall comes last.

The sanitizer run (make check-asan) skips this file: it preloads the sanitizer runtimes into
every process and tests the instrumented build, while the wheel is the uninstrumented build that
make test has just tested here."""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tomllib
import zipfile
from base64 import urlsafe_b64encode
from pathlib import Path

import pytest

from docs import native_example

PROJECT = Path(__file__).parents[1]
DIST = PROJECT / "dist"
VERSION = tomllib.loads((PROJECT / "pyproject.toml").read_text())["project"]["version"]
WHEEL_NAME = re.compile(rf"vexlar-{re.escape(VERSION)}-cp314-cp314t-(manylinux_2_(\d+)_x86_64)\.whl")
TOOLCHAIN = Path(os.environ.get("VEXLAR_TOOLCHAIN", Path.home() / ".cache" / "vexlar-toolchain"))

# The demo the installed package runs, copied out of the project folder first, with its arguments
# (its built-in player, as nobody presses keys on the private display) and the line it prints at
# the end, whatever the score.
DEMO = PROJECT / "examples" / "breakout.py"
DEMO_ARGS = ["--frames", "5", "--autoplay"]
DEMO_SAYS = re.compile(r"^breakout: score \d+ after 5 frames$", re.M)

# The Python modules of the package besides its extension modules, which are found in the wheel.
PYTHON_MODULES = ["vexlar", "vexlar.enums"]
EXT_SUFFIX = sysconfig.get_config_var("EXT_SUFFIX")

pytestmark = pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                                reason="the sanitizer run tests the instrumented build; make test tests the wheel")


@pytest.fixture(scope="module")
def wheel():
    found = sorted(DIST.glob("vexlar-*.whl"))
    if len(found) != 1:
        pytest.fail(f"expected one wheel in {DIST}, found {[p.name for p in found]}: make wheel builds it")
    return found[0]


@pytest.fixture(scope="module")
def extension_modules(wheel):
    """The dotted names of the extension modules in the wheel (vexlar.<m>.<m>)."""
    with zipfile.ZipFile(wheel) as z:
        found = sorted(m[1] for n in z.namelist() if (m := re.fullmatch(rf"vexlar/(\w+)/\1{re.escape(EXT_SUFFIX)}", n)))
    assert {"vector3", "rect", "color", "colors", "core", "parser"} <= set(found)
    return [f"vexlar.{m}.{m}" for m in found]


# ------------------------------------------------------------------------------------- the file


def test_the_wheel_has_a_manylinux_tag_that_auditwheel_confirms(wheel):
    name = WHEEL_NAME.fullmatch(wheel.name)
    assert name, wheel.name
    tag = name[1]
    with zipfile.ZipFile(wheel) as z:
        metadata = z.read(f"vexlar-{VERSION}.dist-info/WHEEL").decode()
    assert f"Tag: cp314-cp314t-{tag}\n" in metadata
    shown = subprocess.run([sys.executable, "-m", "auditwheel", "show", "--json", str(wheel)], capture_output=True,
                           text=True)
    assert shown.returncode == 0, shown.stderr
    report = json.loads(shown.stdout)
    # the tag is the one glibc's symbol versions allow, and nothing outside the wheel is needed but
    # the system libraries the policy allows (libX11, libm, libc)
    assert (report["overall_tag"], report["sym_tag"]) == (tag, tag)
    assert (report["external_libs"], report["unsupported_isa"]) == ({}, False)
    assert set(report["versioned_symbols"]) == {"libc.so.6", "libm.so.6"}


def record_of(z):
    """{path: (sha256 as RECORD writes it, size)} from the wheel's RECORD."""
    rows = z.read(f"vexlar-{VERSION}.dist-info/RECORD").decode().splitlines()
    return {path: (digest, size) for path, digest, size in (row.rsplit(",", 2) for row in rows)}


def test_the_wheel_holds_the_installed_package_and_nothing_else(wheel, extension_modules):
    """Every file of the wheel, byte for byte, is the file `make install` put into the dev venv
    (so the wheel is the build of these sources), RECORD matches the contents, and no source of
    the build is shipped."""
    installed = Path(sysconfig.get_paths()["platlib"])
    with zipfile.ZipFile(wheel) as z:
        record = record_of(z)
        files = [n for n in z.namelist() if not n.endswith("/")]
        assert set(files) == set(record)
        names = [n for n in files if not n.startswith(f"vexlar-{VERSION}.dist-info/")]
        for name in names:
            data = z.read(name)
            digest = "sha256=" + urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            assert record[name] == (digest, str(len(data))), name
            assert (installed / name).read_bytes() == data, f"{name} differs from the installed one: make wheel"
    assert not [n for n in names if n.endswith((".cpp", ".hpp", ".pyx"))]
    for module in extension_modules:   # vexlar.<m>.<m>: the module, its stub and its package
        path = module.replace(".", "/")
        assert {f"{path}{EXT_SUFFIX}", f"{path}.pyi", f"{path.rsplit('/', 1)[0]}/__init__.py"} <= set(names), module
    assert {"vexlar/py.typed", "vexlar/shared/vexlar.h", "vexlar/records.pxd", "vexlar.libs/libraylib.so.600"} <= set(names)


# ------------------------------------------------------------------------------ installed by a user


def user_env(**extra):
    """The environment a user's shell would have: none of the build's variables, nothing of the
    project on PATH."""
    dropped = {"LD_LIBRARY_PATH", "LD_PRELOAD", "PYTHONPATH", "PYTHONHOME", "PKG_CONFIG_PATH", "VIRTUAL_ENV",
               "VEXLAR_TOOLCHAIN", "CFLAGS", "CPPFLAGS", "LDFLAGS"}
    env = {k: v for k, v in os.environ.items() if k not in dropped}
    env["PATH"] = os.pathsep.join(p for p in env.get("PATH", "").split(os.pathsep)
                                  if p and not Path(p).resolve().is_relative_to(PROJECT))
    return env | extra


class UserVenv:
    def __init__(self, root, workdir):
        self.root, self.workdir = root, workdir
        self.python = root / "bin" / "python"
        self.site = Path(self.run("import sysconfig; print(sysconfig.get_paths()['platlib'])").stdout.strip())

    def run(self, code, *args, env=None, timeout=120):
        """Run `code` in the venv's interpreter, in isolated mode, from its work folder."""
        return self.command([str(self.python), "-I", "-c", code, *args], env=env, timeout=timeout)

    def command(self, command, env=None, timeout=120):
        proc = subprocess.run(command, cwd=self.workdir, env=env or user_env(), capture_output=True, text=True,
                              timeout=timeout)
        assert proc.returncode == 0, f"{command} failed:\n{proc.stdout}\n{proc.stderr}"
        return proc

    def pip(self, *args):
        return self.command([str(self.python), "-I", "-m", "pip", "--disable-pip-version-check", *args])

    def tree(self):
        """{path: what is there} for every path in the venv but pip's own files: a link's target, a
        file's hash, or "dir"."""
        found = {}
        for path in sorted(self.root.rglob("*")):
            relative = path.relative_to(self.root).as_posix()
            if re.search(r"site-packages/pip(/|-[^/]*\.dist-info)", relative):
                continue
            found[relative] = (f"-> {path.readlink()}" if path.is_symlink() else
                               hashlib.sha256(path.read_bytes()).hexdigest() if path.is_file() else "dir")
        return found


@pytest.fixture(scope="module")
def user_venv(wheel, tmp_path_factory):
    """A fresh venv of the free-threaded interpreter with the wheel installed by pip alone; its
    contents before the install are kept for the uninstall test."""
    root = tmp_path_factory.mktemp("user") / "venv"
    workdir = tmp_path_factory.mktemp("user_work")
    base = Path(getattr(sys, "_base_executable", sys.executable))
    subprocess.run([str(base), "-I", "-m", "venv", str(root)], cwd=workdir, env=user_env(), check=True,
                   capture_output=True, timeout=300)
    venv = UserVenv(root, workdir)
    venv.before = venv.tree()
    copied = workdir / wheel.name          # the wheel file alone, away from the project
    shutil.copy(wheel, copied)
    venv.install_log = venv.pip("install", "--no-index", str(copied)).stdout   # nothing else to fetch
    return venv


def test_pip_installs_the_wheel_alone(user_venv):
    assert "Building" not in user_venv.install_log
    listed = json.loads(user_venv.pip("list", "--format=json").stdout)
    assert sorted(p["name"] for p in listed) == ["pip", "vexlar"]
    assert user_venv.run("import sysconfig; print(sysconfig.get_config_var('Py_GIL_DISABLED'))").stdout.strip() == "1"


IMPORT_REPORT = """
import importlib, json, sys, warnings
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    modules = {name: importlib.import_module(name) for name in sys.argv[1:]}
import vexlar
with open("/proc/self/maps") as maps:
    mapped = sorted({line.split()[-1] for line in maps if ".so" in line.split()[-1]})
print(json.dumps({
    "files": {name: m.__file__ for name, m in modules.items()},
    "warnings": [(w.category.__name__, str(w.message)) for w in caught],
    "mapped": mapped,
    "path": sys.path,
    "include": vexlar.get_include(),
}))
"""


def test_every_module_imports_from_the_venv_with_raylib_from_the_wheel(user_venv, extension_modules):
    report = json.loads(user_venv.run(IMPORT_REPORT, *PYTHON_MODULES, *extension_modules).stdout)
    site = user_venv.site
    assert list(report["files"]) == PYTHON_MODULES + extension_modules
    for name, file in report["files"].items():
        assert Path(file).is_relative_to(site), (name, file)
    assert all(category == "RuntimeWarning" and "global interpreter lock" in message
               for category, message in report["warnings"]), report["warnings"]
    raylibs = [path for path in report["mapped"] if "libraylib" in path]
    assert raylibs == [str(site / "vexlar.libs" / "libraylib.so.600")]
    for path in report["mapped"]:
        assert not Path(path).is_relative_to(PROJECT) and not Path(path).is_relative_to(TOOLCHAIN / "raylib"), path
    for entry in report["path"]:
        assert not Path(entry or ".").resolve().is_relative_to(PROJECT), entry
    assert Path(report["include"]) == site / "vexlar" / "shared"


WINDOW = """
from vexlar.core.core import Window, WindowFlags
window = Window(320, 240, "vexlar wheel", WindowFlags.WINDOW_RESIZABLE)
print(window.width, window.height, window.title, window.should_close, window.is_state(WindowFlags.WINDOW_RESIZABLE))
window.close()
"""


def test_a_window_opens_on_the_private_display(user_venv, display):
    out = user_venv.run(WINDOW, env=user_env(DISPLAY=display), timeout=60).stdout
    assert out.splitlines()[-1] == "320 240 vexlar wheel False True"


def test_the_demo_runs_a_few_frames(user_venv, display):
    demo = user_venv.workdir / DEMO.name
    shutil.copy(DEMO, demo)
    proc = user_venv.command([str(user_venv.python), "-I", str(demo), *DEMO_ARGS], env=user_env(DISPLAY=display),
                             timeout=120)
    assert DEMO_SAYS.search(proc.stdout), proc.stdout + proc.stderr


CONSUMER_CHECK = """
import sys
sys.path.insert(0, sys.argv[1])
import rect_tools
from vexlar.rect.rect import Rect
assert rect_tools.area((0, 0, 3, 4)) == 12.0 and rect_tools.area(Rect(1, 2, 3, 4)) == 12.0
assert rect_tools.grown(Rect(1, 2, 3, 4), 1) == Rect(0, 1, 5, 6)
try:
    rect_tools.area(5)
except TypeError as e:
    assert str(e) == "rect_like argument must be Rect, tuple, or list, got int", e
else:
    raise AssertionError("area(5) did not raise")
print("consumer ok")
"""


def test_a_c_consumer_compiles_against_get_include_and_runs(user_venv):
    compiler = shutil.which("cc")
    if compiler is None:
        pytest.skip("no C compiler")
    folder = user_venv.workdir / "consumer"
    folder.mkdir()
    (folder / "rect_tools.c").write_text(native_example("rect_tools.c"))
    paths = json.loads(user_venv.run(
        "import json, sysconfig, vexlar; "
        "print(json.dumps([sysconfig.get_paths()['include'], vexlar.get_include(), sysconfig.get_config_var('EXT_SUFFIX')]))"
    ).stdout)
    python_include, vexlar_include, suffix = paths
    assert Path(vexlar_include).is_relative_to(user_venv.site)
    target = folder / f"rect_tools{suffix}"
    user_venv.command([compiler, "-std=c11", "-shared", "-fPIC", "-O1", "-Wall", "-Wextra", "-Werror",
                       f"-I{python_include}", f"-I{vexlar_include}", "-o", str(target), str(folder / "rect_tools.c")])
    assert "consumer ok" in user_venv.run(CONSUMER_CHECK, str(folder)).stdout


def test_pip_uninstall_leaves_the_venv_as_it_was(user_venv):
    installed = set(user_venv.tree()) - set(user_venv.before)   # what the install (and imports) added
    assert {"vexlar/__init__.py", "vexlar.libs/libraylib.so.600"} <= {p.split("site-packages/")[-1] for p in installed}
    user_venv.pip("uninstall", "--yes", "vexlar")
    after = user_venv.tree()
    assert {p: h for p, h in after.items() if after.get(p) != user_venv.before.get(p)} == {}
    assert {p: h for p, h in user_venv.before.items() if p not in after} == {}
