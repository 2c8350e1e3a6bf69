"""A short smoke run of the package: opens a Window for a few frames, moves a square with Vector3
arithmetic inside a Rect the size of the window, paints with palette colours, and closes the
window. Drawing still goes through raylib directly until the package draws for itself.

    python scripts/demo.py [--frames N]      (60 frames unless told otherwise)
"""
import argparse
import ctypes
import importlib.util
import pathlib

from vexlar.colors.colors import colors
from vexlar.core.core import Window
from vexlar.rect.rect import Rect
from vexlar.vector3.vector3 import Vector3

PACKAGE_DIR = pathlib.Path(importlib.util.find_spec("vexlar").submodule_search_locations[0])
raylib = ctypes.CDLL(str(PACKAGE_DIR.parent / "vexlar.libs" / "libraylib.so.600"))


class RaylibColor(ctypes.Structure):
    _fields_ = [("r", ctypes.c_ubyte), ("g", ctypes.c_ubyte), ("b", ctypes.c_ubyte), ("a", ctypes.c_ubyte)]


def paint(color):
    """A vexlar Color as the record raylib's drawing functions take."""
    return RaylibColor(*color)


def main(frames=60):
    window = Window(640, 360, "vexlar demo")
    raylib.SetTargetFPS(60)
    arena = Rect(0, 0, window.width - 40, window.height - 40)
    position, velocity = Vector3(40, 40, 0), Vector3(4, 2.5, 0)
    drawn = 0
    while drawn < frames and not window.should_close:
        position += velocity
        if not arena.collide_point((position.x, arena.y)):
            velocity.x = -velocity.x
        if not arena.collide_point((arena.x, position.y)):
            velocity.y = -velocity.y
        raylib.BeginDrawing()
        raylib.ClearBackground(paint(colors.MidnightBlue))
        x, y, _ = position.get_int_tuple()
        raylib.DrawRectangle(x, y, 40, 40, paint(colors.Crimson))
        raylib.EndDrawing()
        drawn += 1
    print(f"vexlar demo: {drawn} frames drawn in a {window.width}x{window.height} window titled "
          f"{window.title!r}, square ended at {position}")
    window.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=60, help="frames to draw before closing (default 60)")
    main(parser.parse_args().frames)
