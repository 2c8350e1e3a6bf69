"""The keyboard and the mouse as raylib saw them when the last frame ended (raylib polls input at
the end of each frame). Keys and buttons are raylib's codes, named by ``Key`` and ``MouseButton``;
a code raylib does not know is a key that is never down. Input needs no window: before one opens,
no key is down and the mouse is at (0, 0)."""

from typing import Any, SupportsInt

from vexlar.enums import Key as Key, MouseButton as MouseButton
from vexlar.vector2.vector2 import Vector2

__test__: dict[str, Any]

def key_down(key: SupportsInt) -> bool:
    """Whether ``key`` (a ``Key``) is held down."""

def key_pressed(key: SupportsInt) -> bool:
    """Whether ``key`` went down during the last frame."""

def mouse_position() -> Vector2:
    """A new Vector2: the pointer's position in window pixels."""

def mouse_pressed(button: SupportsInt) -> bool:
    """Whether ``button`` (a ``MouseButton``) went down during the last frame."""
