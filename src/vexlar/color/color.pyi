"""Color: an RGBA colour (a raylib ``Color``) with raylib's tint, fade and packing."""

from collections.abc import Iterator
from types import CapsuleType
from typing import Any, ClassVar, SupportsInt

from typing_extensions import disjoint_base

from vexlar.vector4.vector4 import Vector4

__test__: dict[str, Any]

@disjoint_base
class Color:
    """An RGBA colour of four channels, each an int from 0 to 255; alpha 255 is opaque.

    Every channel written is converted to an int (floats truncate toward zero) and clamped to
    0..255: ``Color(300, -5, 128)`` is ``Color(255, 0, 128, 255)``.

    >>> Color(255, 0, 51).normalize()
    Vector4(1.0, 0.0, 0.2, 1.0)
    """

    __pyx_vtable__: ClassVar[CapsuleType]
    __hash__: ClassVar[None]  # type: ignore[assignment]

    def __init__(self, r: SupportsInt, g: SupportsInt, b: SupportsInt, a: SupportsInt = 255) -> None: ...

    # ------------------------------------------------------------------ channels
    @property
    def r(self) -> int: ...
    @r.setter
    def r(self, value: SupportsInt) -> None: ...
    @property
    def g(self) -> int: ...
    @g.setter
    def g(self, value: SupportsInt) -> None: ...
    @property
    def b(self) -> int: ...
    @b.setter
    def b(self, value: SupportsInt) -> None: ...
    @property
    def a(self) -> int: ...
    @a.setter
    def a(self, value: SupportsInt) -> None: ...
    @property
    def red(self) -> int:
        """The same channel as ``r``."""

    @red.setter
    def red(self, value: SupportsInt) -> None: ...
    @property
    def green(self) -> int:
        """The same channel as ``g``."""

    @green.setter
    def green(self, value: SupportsInt) -> None: ...
    @property
    def blue(self) -> int:
        """The same channel as ``b``."""

    @blue.setter
    def blue(self, value: SupportsInt) -> None: ...
    @property
    def alpha(self) -> int:
        """The same channel as ``a``."""

    @alpha.setter
    def alpha(self, value: SupportsInt) -> None: ...

    # ------------------------------------------------------------------ protocols
    def __len__(self) -> int:
        """Always 4. Colours have no item access: iterate or unpack instead."""

    def __iter__(self) -> Iterator[int]:
        """r, g, b, a, each read when it is produced."""

    def __eq__(self, other: Color | None, /) -> bool:  # type: ignore[override]
        """Equal channels. Comparing with anything but a Color (or None) raises TypeError."""

    def __ne__(self, other: Color | None, /) -> bool:  # type: ignore[override]
        ...

    # ------------------------------------------------------------------ operations
    @staticmethod
    def from_normalized(vector: Vector4) -> Color:
        """A colour from r, g, b, a on the scale 0.0 to 1.0 (each times 255, truncated, clamped)."""

    def normalize(self) -> Vector4:
        """The channels on the scale 0.0 to 1.0, as a Vector4 (r, g, b, a)."""

    def tint(self, tint: Color) -> Color:
        """A new colour: each channel times the tint's, over 255 (raylib's ColorTint)."""

    def fade(self, alpha: float) -> None:
        """Set alpha to ``alpha`` (0.0 to 1.0, clamped) times 255, in place; returns None."""

    def to_int(self) -> int:
        """The channels packed as 0xRRGGBBAA in a signed 32-bit int (raylib's ColorToInt)."""

    def equal(self, other: Color) -> bool:
        """Whether all four channels are equal."""
