"""Drawing into raylib's window with whatever a game has at hand, ``frame(window)`` around each
frame, the frame rate and screenshots.

A rectangle is a Rect or four numbers, a colour a Color (a palette entry is one) or three or four
channels, a point a Vector2 or two numbers. Every drawing function needs an open window and
raises RuntimeError without one, where raylib would crash."""

from os import PathLike
from types import TracebackType
from typing import Any, Generic, Literal, SupportsInt, TypeAlias, TypeVar, final

from vexlar.color.color import Color
from vexlar.core.core import Window
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector4.vector4 import Vector4

__test__: dict[str, Any]

# The shapes the parsers take. Each also takes any other sequence of the right length (a Rect or
# Vector2 subclass, an array, bytes for channels): the aliases name the usual ones, so that a
# wrong length written as a tuple is refused before it runs. A Color subclass is no colour to the
# parser (it is neither exactly a Color nor a sequence).
_RectLike: TypeAlias = Rect | Vector4 | tuple[float, float, float, float] | list[float]
_ColorLike: TypeAlias = (Color | tuple[SupportsInt, SupportsInt, SupportsInt]
                         | tuple[SupportsInt, SupportsInt, SupportsInt, SupportsInt] | list[int])
_Point: TypeAlias = Vector2 | tuple[float, float] | list[float]

# Frame is generic here only, so that `with frame(window) as w` gives w the window's own type (a
# Window subclass keeps its members); at run time Frame takes no parameters, so write Frame[...]
# in annotations, never in code that runs.
_W = TypeVar("_W", bound=Window)

@final
class Frame(Generic[_W]):
    """One frame of a window, as ``frame(window)`` makes it; made only by ``frame()``.

    Entering begins the frame (RuntimeError without an open window) and gives the window;
    leaving ends it however the block ends, an exception included, which passes on. raylib shows
    the frame and polls input when it ends. A Frame may be entered again for another frame.
    """

    def __enter__(self) -> _W: ...
    def __exit__(
        self, exc_type: type[BaseException] | None, exc_value: BaseException | None, traceback: TracebackType | None
    ) -> Literal[False]: ...

def frame(window: _W) -> Frame[_W]:
    """A context manager around one frame of ``window``: ``with frame(window): ...``."""

# ------------------------------------------------------------------ drawing
def clear(color: _ColorLike) -> None:
    """Fill the whole frame with ``color``."""

def rectangle(rect: _RectLike, color: _ColorLike) -> None: ...
def rectangle_lines(rect: _RectLike, color: _ColorLike, thickness: float = 1.0) -> None:
    """The outline of ``rect``, ``thickness`` pixels wide inside its edges."""

def circle(center: _Point, radius: float, color: _ColorLike) -> None: ...
def line(start: _Point, end: _Point, color: _ColorLike, thickness: float = 1.0) -> None: ...
def text(text: str, position: _Point, size: SupportsInt, color: _ColorLike) -> None:
    """``text`` in raylib's default font, ``size`` pixels high, its top-left corner at
    ``position`` (taken to whole pixels)."""

def fps(position: _Point) -> None:
    """The frame rate, as raylib draws it, at ``position`` (taken to whole pixels)."""

# ------------------------------------------------------------------ timing and screenshots
def set_target_fps(fps: SupportsInt) -> None:
    """Let each frame end no sooner than 1/fps seconds after the last; 0 or less: no limit."""

def frame_time() -> float:
    """The seconds the last frame took."""

def screenshot(path: str | bytes | PathLike[str] | PathLike[bytes]) -> None:
    """Write the frame as a PNG file to ``path`` (relative to the working folder, or absolute;
    it must end in .png). Inside ``frame()`` it shows what the frame has drawn so far. OSError
    when the file cannot be written, and no partial file is left."""
