"""The recording stand-in for raylib (raylib_recorder.c) and the children it is preloaded into:
what the tests of each module's raylib calls share. A child runs with no display at all, so a
call that slipped past the stand-in to the shipped raylib would find no window system and show
as a missing record or a failing child."""
import itertools
import os
import shutil
import subprocess
import sys
import sysconfig
import textwrap
from pathlib import Path
from typing import NamedTuple

import pytest

RECORDER_SOURCE = Path(__file__).with_name("raylib_recorder.c")

SITE = Path(sysconfig.get_paths()["purelib"])
SHIPPED_RAYLIB = SITE / "vexlar.libs" / "libraylib.so.600"

# A display name no X server answers to.
NO_DISPLAY = ":vexlar-no-display"

# Written into the call log by the child, between the calls, to name the calls that follow.
MARK = "-- "

# What every child runs first: helpers to mark steps, change what the stand-in reports and print
# an outcome. Each test file adds its own imports and stand-in arguments after it.
CHILD_HELPERS = textwrap.dedent(f"""
    import contextlib, gc, os, sys, warnings, weakref
    warnings.filterwarnings("ignore", message="The global interpreter lock", category=RuntimeWarning)

    def step(name):
        with open(os.environ["RECORDER_LOG"], "a") as log:
            log.write({MARK!r} + name + "\\n")

    def raylib_reports(**values):
        for key, value in values.items():
            os.environ["RECORDER_" + key.upper()] = str(int(value) if type(value) is bool else value)

    @contextlib.contextmanager
    def reporting():
        try:
            yield
        except Exception as exc:
            print(f"{{type(exc).__name__}}: {{exc}}")
        else:
            print("ok")
""")


def module_library(name):
    """The installed shared library of the extension module vexlar.<name>.<name>."""
    return SITE / "vexlar" / name / f"{name}{sysconfig.get_config_var('EXT_SUFFIX')}"


class Run(NamedTuple):
    steps: dict     # step name -> the raylib calls recorded in it ("" before the first step)
    out: list       # the child's standard output, by line
    err: str        # the child's standard error

    @property
    def calls(self):
        return [call for calls in self.steps.values() for call in calls]


def read_steps(log):
    steps, current = {"": []}, ""
    for line in log.read_bytes().decode("utf-8", "surrogateescape").split("\n")[:-1]:
        if line.startswith(MARK):
            current = line[len(MARK):]
            assert current not in steps, f"step {current!r} marked twice"
            steps[current] = []
        else:
            steps[current].append(line)
    return steps


def reported(values):
    return {f"RECORDER_{key.upper()}": str(int(value) if type(value) is bool else value)
            for key, value in values.items()}


def toolchain():
    """The toolchain prefix, found as the Makefile finds it."""
    if os.environ.get("VEXLAR_TOOLCHAIN"):
        return Path(os.environ["VEXLAR_TOOLCHAIN"])
    return Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "vexlar-toolchain"


def build_recorder(folder):
    """The stand-in, built against raylib.h (and rlgl.h) so that its definitions must match
    raylib's declarations."""
    include = toolchain() / "raylib" / "include"
    if shutil.which("cc") is None:
        pytest.skip("no C compiler to build the stand-in")
    if not (include / "raylib.h").is_file():
        pytest.skip(f"raylib.h is not in {include}")
    library = folder / "raylib_recorder.so"
    proc = subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-Wall", "-Wextra", "-Werror", f"-I{include}",
                           "-o", str(library), str(RECORDER_SOURCE)], capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    return library


def run_recorded(recorder, log, code, quiet, values, cwd=None):
    """Runs `code` (the whole program) in a fresh interpreter with the stand-in preloaded; the
    child must succeed and, when `quiet`, write nothing to standard error."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith("RECORDER_") and key not in ("WAYLAND_DISPLAY", "PYTHONWARNINGS")}
    # A sanitizer runtime that the run preloads must stay first.
    env.update(LD_PRELOAD=" ".join(filter(None, [os.environ.get("LD_PRELOAD"), str(recorder)])),
               RECORDER_LOG=str(log), DISPLAY=NO_DISPLAY, PYTHONIOENCODING="utf-8", **reported(values))
    log.write_bytes(b"")
    proc = subprocess.run([sys.executable, "-W", "error", "-c", code], env=env, capture_output=True, timeout=60,
                          cwd=cwd)
    out, err = (stream.decode("utf-8", "backslashreplace") for stream in (proc.stdout, proc.stderr))
    assert proc.returncode == 0, f"exit status {proc.returncode}\nstdout:\n{out}\nstderr:\n{err}"
    if quiet:
        # the loader's complaint about a preload that failed would show here
        assert err == "", err
    return Run(read_steps(log), out.splitlines(), err)


def runner(recorder, folder, prelude):
    """run(code, quiet=True, cwd=None, **reported) -> Run: `prelude` then `code` in a fresh
    interpreter with the stand-in in place of raylib. Keywords set what the stand-in reports
    (fullscreen=True, screen_height=333, keys_down="65,263", ...); the child can change them later
    with raylib_reports(...)."""
    numbers = itertools.count()

    def run(code, *, quiet=True, cwd=None, **values):
        return run_recorded(recorder, folder / f"calls{next(numbers)}.log", prelude + textwrap.dedent(code), quiet,
                            values, cwd)

    return run
