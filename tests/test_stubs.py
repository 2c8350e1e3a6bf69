"""The type stubs: a .pyi beside every extension module and py.typed, installed with the package;
mypy.stubtest finds them consistent with the modules at run time; they pass mypy --strict
themselves; a typed example passes mypy --strict and runs; and code that fails at run time is
refused by the type checker, line by line."""
import importlib.util
import re
import subprocess
import sys
import sysconfig
from pathlib import Path

import pytest

PROJECT = Path(__file__).parents[1]
SOURCE = PROJECT / "src" / "vexlar"
INSTALLED = Path(importlib.util.find_spec("vexlar").submodule_search_locations[0])
ALLOWLIST = Path(__file__).parent / "stubtest_allowlist.txt"
TYPED_EXAMPLE = PROJECT / "examples" / "typed_usage.py"
REJECTED = Path(__file__).parent / "typing" / "rejected.py"

# Every extension module the installed package holds, found rather than listed, so that a new
# module without a stub fails here.
EXTENSION_MODULES = sorted(p.relative_to(INSTALLED).parent.as_posix()
                           for p in INSTALLED.glob(f"*/*{sysconfig.get_config_var('EXT_SUFFIX')}"))


def run(command, cwd):
    return subprocess.run([str(c) for c in command], cwd=cwd, capture_output=True, text=True, timeout=300)


@pytest.fixture(scope="module")
def mypy(tmp_path_factory):
    """mypy --strict with a cache of its own, run outside the project (so it reads the installed
    package, as a user's checker does); answers the completed process."""
    folder = tmp_path_factory.mktemp("mypy")

    def check(*args):
        return run([sys.executable, "-m", "mypy", "--strict", "--cache-dir", folder / "cache", *args], cwd=folder)

    return check


def test_every_extension_module_has_its_stub_installed():
    assert "vector3" in EXTENSION_MODULES and len(EXTENSION_MODULES) >= 8
    for module in EXTENSION_MODULES:
        stub = SOURCE / module / f"{module}.pyi"
        assert stub.is_file(), f"no stub for vexlar.{module}.{module}"
        assert (INSTALLED / module / f"{module}.pyi").read_bytes() == stub.read_bytes(), module
    assert (INSTALLED / "py.typed").is_file() and (SOURCE / "py.typed").is_file()


def test_stubtest_finds_the_stubs_consistent_with_the_modules(tmp_path):
    proc = run([sys.executable, "-m", "mypy.stubtest", "vexlar", "--allowlist", ALLOWLIST], cwd=tmp_path)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert proc.stdout.startswith("Success: no issues found")


def test_the_stubs_pass_mypy_strict(mypy):
    proc = mypy("-p", "vexlar")
    assert proc.returncode == 0, proc.stdout + proc.stderr


def test_the_typed_example_passes_mypy_strict(mypy):
    proc = mypy(TYPED_EXAMPLE)
    assert proc.returncode == 0, proc.stdout + proc.stderr


def test_the_typed_example_runs(display, tmp_path):
    proc = run([sys.executable, "-W", "ignore::RuntimeWarning", TYPED_EXAMPLE, "--frames", "5"], cwd=tmp_path)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.splitlines()[-1] == "5 frames"


def test_the_checker_refuses_what_fails_at_run_time(mypy):
    """Each line of tests/typing/rejected.py marked `# E: <code>` gets exactly that error, and no
    other line gets one."""
    expected = {(number, m[1]) for number, line in enumerate(REJECTED.read_text().splitlines(), 1)
                if (m := re.search(r"# E: ([\w-]+)$", line))}
    assert len(expected) > 20
    proc = mypy(REJECTED)
    found = {(int(m[1]), m[2]) for m in re.finditer(rf"^{re.escape(str(REJECTED))}:(\d+): error: .*\[([\w-]+)\]$",
                                                    proc.stdout, re.M)}
    assert sorted(found) == sorted(expected), proc.stdout
