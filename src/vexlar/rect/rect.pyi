"""Rect: an axis-aligned rectangle (a raylib ``Rectangle``) with anchors and collision tests."""

from collections.abc import Iterator, Sequence
from types import CapsuleType
from typing import Any, ClassVar, SupportsIndex, TypeAlias, overload

from typing_extensions import disjoint_base

from vexlar.vector2.vector2 import Vector2
from vexlar.vector4.vector4 import Vector4

__test__: dict[str, Any]

# The argument shapes a rectangle's methods take: a point, and another rectangle.
_Point: TypeAlias = Vector2 | tuple[float, float] | list[float]
_RectLike: TypeAlias = Rect | Vector4 | tuple[float, float, float, float] | list[float]

@disjoint_base
class Rect:
    """An axis-aligned rectangle of single-precision floats: ``x``, ``y`` is the top-left corner
    (y grows downward), then ``width`` and ``height``.

    A point on an edge is inside (``collide_point``); rectangles that only share an edge do not
    overlap (``collide_rect``). A Rect is also a sequence of four floats (x, y, width, height).

    >>> r = Rect((10, 20), (30, 40))
    >>> r.right, r.center
    (40.0, Vector2(25.0, 40.0))
    """

    __pyx_vtable__: ClassVar[CapsuleType]
    __hash__: ClassVar[None]  # type: ignore[assignment]

    @overload
    def __init__(self) -> None:
        """The empty rectangle at the origin."""

    @overload
    def __init__(self, other: Rect | Vector4 | tuple[float, float, float, float] | list[float], /) -> None:
        """A copy of a rectangle; a Vector4 or a tuple or list of four as x, y, width, height."""

    @overload
    def __init__(self, size: Vector2, /) -> None:
        """A rectangle of this size at the origin."""

    @overload
    def __init__(self, position: _Point, size: _Point, /) -> None:
        """From its top-left corner and its size, each a Vector2 or a tuple or list of two."""

    @overload
    def __init__(self, x: float, y: float, width: float, height: float, /) -> None: ...

    # ------------------------------------------------------------------ fields and anchors
    @property
    def x(self) -> float: ...
    @x.setter
    def x(self, value: float) -> None: ...
    @property
    def left(self) -> float:
        """The same field as ``x``."""

    @left.setter
    def left(self, value: float) -> None: ...
    @property
    def y(self) -> float: ...
    @y.setter
    def y(self, value: float) -> None: ...
    @property
    def top(self) -> float:
        """The same field as ``y``."""

    @top.setter
    def top(self, value: float) -> None: ...
    @property
    def w(self) -> float:
        """The same field as ``width``."""

    @w.setter
    def w(self, value: float) -> None: ...
    @property
    def width(self) -> float: ...
    @width.setter
    def width(self, value: float) -> None: ...
    @property
    def h(self) -> float:
        """The same field as ``height``."""

    @h.setter
    def h(self, value: float) -> None: ...
    @property
    def height(self) -> float: ...
    @height.setter
    def height(self, value: float) -> None: ...
    @property
    def right(self) -> float:
        """x + width; writing it moves the rectangle (the width stays)."""

    @right.setter
    def right(self, value: float) -> None: ...
    @property
    def bottom(self) -> float:
        """y + height; writing it moves the rectangle (the height stays)."""

    @bottom.setter
    def bottom(self, value: float) -> None: ...
    @property
    def centerx(self) -> float:
        """x + width / 2; writing it moves the rectangle."""

    @centerx.setter
    def centerx(self, value: float) -> None: ...
    @property
    def centery(self) -> float:
        """y + height / 2; writing it moves the rectangle."""

    @centery.setter
    def centery(self, value: float) -> None: ...
    @property
    def center(self) -> Vector2:
        """The centre as a new Vector2; writing a Vector2 or any pair moves the rectangle."""

    @center.setter
    def center(self, value: Vector2 | Sequence[float]) -> None: ...
    def get_width(self) -> float: ...
    def get_height(self) -> float: ...

    # ------------------------------------------------------------------ collisions
    def collide_point(self, point: _Point) -> bool:
        """Whether the point is inside or on an edge."""

    def collide_point_vector2(self, point: Vector2) -> bool: ...
    def collide_point_tuple(self, point: tuple[float, float]) -> bool: ...
    def collide_point_list(self, point: list[float]) -> bool: ...
    def collide_rect(self, other: _RectLike) -> bool:
        """Whether the two rectangles overlap (sharing only an edge or a corner is no overlap)."""

    def collide_rect_vector4(self, other: Vector4) -> bool: ...
    def collide_rect_rect(self, other: Rect) -> bool: ...
    def collide_rect_tuple(self, other: tuple[float, float, float, float]) -> bool: ...
    def collide_rect_list(self, other: list[float]) -> bool: ...

    # ------------------------------------------------------------------ items, comparison, conversions
    def __len__(self) -> int:
        """Always 4."""

    def __getitem__(self, index: SupportsIndex, /) -> float:
        """x, y, width or height for 0 to 3; any other index (negative ones too) raises IndexError."""

    def __setitem__(self, index: SupportsIndex, value: float, /) -> None: ...

    # Iteration goes through the item protocol: x, y, width, height.
    def __iter__(self) -> Iterator[float]: ...
    def __eq__(self, other: object, /) -> bool:
        """Equal to a Rect with the same four fields; never equal to anything else."""

    def __ne__(self, other: object, /) -> bool: ...
    def get_tuple(self) -> tuple[float, float, float, float]: ...
    def get_vector4(self) -> Vector4: ...
