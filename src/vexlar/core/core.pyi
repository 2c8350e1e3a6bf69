"""Window: raylib's application window as a Python object."""

from contextlib import contextmanager as contextmanager
from types import CapsuleType
from typing import Any, ClassVar, Protocol, SupportsIndex, SupportsInt, TypeAlias

from typing_extensions import Buffer, disjoint_base

from vexlar.enums import WindowFlags as WindowFlags
from vexlar.vector2.vector2 import Vector2

__test__: dict[str, Any]

# What the built-in int() accepts: the components of a size written to ``Window.size``.
_IntLike: TypeAlias = str | Buffer | SupportsInt | SupportsIndex

class _Size(Protocol):
    """Anything with an ``x`` and a ``y`` that ``int()`` accepts (a Vector2, for one)."""

    @property
    def x(self) -> _IntLike: ...
    @property
    def y(self) -> _IntLike: ...

@disjoint_base
class Window:
    """raylib's one application window. Constructing a Window opens it; every Window object
    addresses that same window, and dropping the object does not close it (``close()`` does).

    Sizes are in screen pixels; ``flags`` are ``WindowFlags`` bits, combined with ``|``.

    >>> window = Window(640, 360, "vexlar", WindowFlags.WINDOW_RESIZABLE)
    >>> window.size
    Vector2(640.0, 360.0)
    >>> window.close()
    """

    __pyx_vtable__: ClassVar[CapsuleType]

    def __init__(self, width: SupportsInt, height: SupportsInt, title: str, flags: SupportsInt = 0) -> None:
        """Apply ``flags`` (when not 0) and open a ``width`` x ``height`` window titled ``title``."""

    @property
    def opacity(self) -> float:
        """The opacity last set, 0.0 (transparent) to 1.0 (opaque)."""

    @opacity.setter
    def opacity(self, value: float) -> None: ...
    @property
    def width(self) -> int:
        """The screen width as raylib reports it; writing it resizes the window."""

    @width.setter
    def width(self, value: SupportsInt) -> None: ...
    @property
    def height(self) -> int:
        """The screen height as raylib reports it; writing it resizes the window."""

    @height.setter
    def height(self, value: SupportsInt) -> None: ...
    @property
    def title(self) -> str | None:
        """The title last set. Writing None keeps raylib's title and reports the error."""

    @title.setter
    def title(self, value: str | None) -> None: ...
    @property
    def size(self) -> Vector2:
        """The size as raylib reports it: the same Vector2 on every read, updated in place."""

    @size.setter
    def size(self, value: _Size) -> None: ...
    @property
    def max_size(self) -> Vector2:
        """The maximum size last set (at first the initial size)."""

    @max_size.setter
    def max_size(self, value: Vector2) -> None: ...
    @property
    def min_size(self) -> Vector2:
        """A copy of the minimum size last set (at first the initial size)."""

    @min_size.setter
    def min_size(self, value: Vector2) -> None: ...
    @property
    def fullscreen(self) -> bool: ...
    @fullscreen.setter
    def fullscreen(self, value: object) -> None: ...
    @property
    def maximized(self) -> bool: ...
    @maximized.setter
    def maximized(self, value: object) -> None:
        """A true value maximises the window, a false one restores it."""

    @property
    def minimized(self) -> bool: ...
    @minimized.setter
    def minimized(self, value: object) -> None:
        """A true value minimises the window, a false one restores it."""

    @property
    def should_close(self) -> bool:
        """Whether the user asked to close the window (its close button, or Escape)."""

    def is_state(self, flag: SupportsInt) -> bool:
        """Whether the window has every ``WindowFlags`` bit of ``flag``."""

    def set_state(self, flags: SupportsInt) -> None: ...
    def clear_state(self, flags: SupportsInt) -> None: ...
    def close(self) -> None:
        """Close the window. The object stays usable; a new Window opens another."""

    def focus(self) -> None: ...
