"""Drawing calls of vexlar.draw.draw against ctypes calls of the same raylib functions, in the same
run and the same frames of a real window (`make bench` gives it a virtual display), and the cost
of one frame of the demo game's drawing.

    .venv/bin/python bench/draw.py [--quick]

The ctypes calls get their records ready-made (ctypes structures built once, argument types
declared): the least a ctypes caller can pay per call. The shapes lie just off the window, so
that software rasterising (a virtual display has no GPU) stays out of the times.

Two tables: whole calls, which include raylib's own work of adding the shape to its render batch
(for a circle, its 36 segments cost microseconds on either side); and the binding alone, from a
second run in which bench/draw_stub.c, preloaded, replaces the two drawing functions with ones
that do nothing, for the package and for ctypes alike. Target: vexlar at least 5x faster than
ctypes. The frame line is the Python, binding and batching time of the demo's draw() (60 bricks,
a paddle, a ball, three texts and the FPS counter), without the buffer swap; target: well under
1 ms.
"""
import argparse
import ctypes
import importlib.util
import json
import os
import runpy
import subprocess
import sys
import tempfile
import timeit
import warnings
from pathlib import Path

warnings.filterwarnings("ignore", message="The global interpreter lock", category=RuntimeWarning)

from vexlar.color.color import Color  # noqa: E402
from vexlar.core.core import Window  # noqa: E402
from vexlar.draw.draw import circle, frame, rectangle  # noqa: E402
from vexlar.rect.rect import Rect  # noqa: E402
from vexlar.vector2.vector2 import Vector2  # noqa: E402

HERE = Path(__file__).resolve().parent
PACKAGE = Path(importlib.util.find_spec("vexlar").submodule_search_locations[0])
RAYLIB = PACKAGE.parent / "vexlar.libs" / "libraylib.so.600"


class RlColor(ctypes.Structure):
    _fields_ = [("r", ctypes.c_ubyte), ("g", ctypes.c_ubyte), ("b", ctypes.c_ubyte), ("a", ctypes.c_ubyte)]


class RlRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float), ("width", ctypes.c_float), ("height", ctypes.c_float)]


class RlVector2(ctypes.Structure):
    _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]


def raylib(stub):
    """The drawing functions for ctypes: the raylib the package loaded (the same library, so the
    same window), or the preloaded stub's."""
    lib = ctypes.CDLL(stub or str(RAYLIB))
    lib.DrawRectangleRec.argtypes = [RlRectangle, RlColor]
    lib.DrawRectangleRec.restype = None
    lib.DrawCircleV.argtypes = [RlVector2, ctypes.c_float, RlColor]
    lib.DrawCircleV.restype = None
    ctypes.CDLL(str(RAYLIB)).SetTraceLogLevel(4)          # warnings and errors only
    return lib


# Shapes of one pixel just off the window: raylib batches them as any other, and the rasteriser
# drops them at once.
NAMESPACE = {
    "rectangle": rectangle, "circle": circle,
    "rect": Rect(-10, -10, 1, 1), "color": Color(200, 40, 60), "center": Vector2(-10, -10),
    "rl_rect": RlRectangle(-10, -10, 1, 1), "rl_color": RlColor(200, 40, 60, 255), "rl_center": RlVector2(-10, -10),
}

# (case, vexlar statement, ctypes statement of the same raylib function)
CASES = [
    ("rectangle(Rect, Color)", "rectangle(rect, color)", "rl.DrawRectangleRec(rl_rect, rl_color)"),
    ("rectangle((x, y, w, h), (r, g, b))", "rectangle((-10.0, -10.0, 1.0, 1.0), (200, 40, 60))",
     "rl.DrawRectangleRec(rl_rect, rl_color)"),
    ("circle(Vector2, r, Color)", "circle(center, 1.0, color)", "rl.DrawCircleV(rl_center, 1.0, rl_color)"),
]


def best_times(window, statements, number, repeat):
    """Seconds per call of each statement: the best of `repeat` rounds, each statement in a frame
    of its own, the statements taking turns within a round so that a busy moment of the machine
    does not fall on one of them alone."""
    timers = [timeit.Timer(s, globals=NAMESPACE) for s in statements]
    best = [float("inf")] * len(timers)
    for _ in range(repeat):
        for i, timer in enumerate(timers):
            with frame(window):
                best[i] = min(best[i], timer.timeit(number) / number)
    return best


def demo_frame(window, repeat):
    """Seconds of the demo's draw() for one frame: the best of `repeat` frames."""
    game = runpy.run_path(str(HERE.parent / "examples" / "breakout.py"))["Game"]()
    best = float("inf")
    for _ in range(repeat):
        with frame(window):
            start = timeit.default_timer()
            game.draw()
            best = min(best, timeit.default_timer() - start)
    return best, len(game.wall)


def measure(stub, quick):
    """{case: (vexlar s, ctypes s)}, and the demo frame's seconds (None in the stubbed run)."""
    number, repeat = (20_000, 3) if quick else (200_000, 7)
    window = Window(640, 480, "vexlar draw bench")
    NAMESPACE["rl"] = raylib(stub)
    rows = {label: best_times(window, [ours, theirs], number, repeat) for label, ours, theirs in CASES}
    demo = None if stub else demo_frame(window, 50 if quick else 500)
    window.close()
    return rows, demo


def stubbed(quick):
    """The same cases in a child interpreter with the drawing functions stubbed out."""
    with tempfile.TemporaryDirectory() as folder:
        stub = Path(folder) / "draw_stub.so"
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", str(HERE / "draw_stub.c"), "-o", str(stub)], check=True)
        env = dict(os.environ, LD_PRELOAD=" ".join(filter(None, [os.environ.get("LD_PRELOAD"), str(stub)])))
        proc = subprocess.run([sys.executable, __file__, "--stub", str(stub), *(["--quick"] if quick else [])],
                              env=env, capture_output=True, text=True, check=True)
    return json.loads(proc.stdout.splitlines()[-1])


def table(title, rows):
    lines = [f"{title}:", "", "| call | vexlar ns | ctypes ns | speed-up |", "|---|---:|---:|---:|"]
    for label, (ours, theirs) in rows.items():
        lines.append(f"| `{label}` | {ours * 1e9:.0f} | {theirs * 1e9:.0f} | {theirs / ours:.1f} |")
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer calls (a smoke run)")
    parser.add_argument("--stub", help=argparse.SUPPRESS)      # the stubbed run: print its rows as JSON
    args = parser.parse_args(argv)
    if args.stub:
        print(json.dumps(measure(args.stub, args.quick)[0]))
        return
    rows, (seconds, bricks) = measure(None, args.quick)
    binding = stubbed(args.quick)
    print(f"Python {sys.version.split()[0]}, GIL enabled: {sys._is_gil_enabled()}\n")
    print(table("Whole calls (raylib's own work included)", rows) + "\n")
    print(table("The binding alone (raylib's drawing functions stubbed out)", binding) + "\n")
    print(f"One frame of the demo's drawing ({bricks} bricks, paddle, ball, texts, FPS): {seconds * 1e6:.0f} us")


if __name__ == "__main__":
    main()
