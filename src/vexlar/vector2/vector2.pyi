"""Vector2: a mutable two-component single-precision vector (a raylib ``Vector2``)."""

from collections.abc import Iterator
from types import CapsuleType
from typing import Any, ClassVar, Protocol, Self, SupportsIndex, SupportsInt, overload

from typing_extensions import disjoint_base

__test__: dict[str, Any]

class _MarkedVector2(Protocol):
    """A foreign two-component vector: any object with ``x``, ``y`` and a
    ``clamp_magnitude_ip`` attribute (the mark of pygame's vectors)."""

    @property
    def clamp_magnitude_ip(self) -> object: ...
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...

@disjoint_base
class Vector2:
    """A mutable 2-D vector of single-precision floats: positions, sizes, velocities.

    Components are stored rounded to single precision and read back as Python floats.
    ``to_`` methods change the vector in place and return it; ``get_`` methods, the operators
    and the swizzles return a new ``Vector2`` (of exactly this type, also for a subclass).

    >>> Vector2(3, 4).length
    5.0
    """

    __pyx_vtable__: ClassVar[CapsuleType]

    @overload
    def __init__(self) -> None:
        """The zero vector."""

    @overload
    def __init__(self, other: Vector2 | _MarkedVector2 | tuple[float, float] | list[float], /) -> None:
        """A copy of a vector, or the two items of a tuple or list of length 2."""

    @overload
    def __init__(self, x: float, y: float, /) -> None:
        """The vector (x, y)."""

    # ------------------------------------------------------------------ static constructors
    @staticmethod
    def from_vector2(other: Vector2) -> Vector2:
        """A copy of ``other``."""

    @staticmethod
    def from_tuple(other: tuple[float, ...]) -> Vector2:
        """The first two items of an exact tuple (a tuple subclass is refused)."""

    @staticmethod
    def from_list(other: list[float]) -> Vector2:
        """The first two items of an exact list (a list subclass is refused)."""

    @staticmethod
    def from_ints(x: SupportsInt, y: SupportsInt) -> Vector2:
        """Each argument converted to a 32-bit int first (floats truncate toward zero)."""

    @staticmethod
    def from_floats(x: float, y: float) -> Vector2:
        """The vector (x, y); the same as ``from_xy``."""

    @staticmethod
    def from_xy(x: float, y: float) -> Vector2:
        """The vector (x, y)."""

    # ------------------------------------------------------------------ components
    @property
    def x(self) -> float: ...
    @x.setter
    def x(self, value: float) -> None: ...
    @property
    def y(self) -> float: ...
    @y.setter
    def y(self, value: float) -> None: ...
    @property
    def length(self) -> float:
        """The Euclidean length, computed in single precision."""

    # Swizzles: a new vector of the named components, in the order of the letters.
    @property
    def xx(self) -> Vector2: ...
    @property
    def xy(self) -> Vector2:
        """A copy."""

    @property
    def yx(self) -> Vector2: ...
    @property
    def yy(self) -> Vector2: ...

    # ------------------------------------------------------------------ items (x, y)
    def __len__(self) -> int:
        """Always 2."""

    def __getitem__(self, index: SupportsIndex, /) -> float:
        """Component 0 or 1; any other index (negative ones too) raises IndexError."""

    def __setitem__(self, index: SupportsIndex, value: float, /) -> None: ...

    # Iteration goes through the item protocol: x, y.
    def __iter__(self) -> Iterator[float]: ...

    # ------------------------------------------------------------------ comparison, hashing, text
    def __eq__(self, other: object, /) -> bool:
        """Equal to a Vector2 with the same components; never equal to anything else."""

    def __ne__(self, other: object, /) -> bool: ...
    def __hash__(self) -> int:
        """The hash of the tuple of components: equal vectors hash alike (do not mutate keys)."""

    # ------------------------------------------------------------------ copying
    def copy(self) -> Vector2: ...
    def __copy__(self) -> Vector2: ...
    def __deepcopy__(self, memo: object) -> Vector2: ...

    # ------------------------------------------------------------------ arithmetic
    def __add__(self, other: Vector2, /) -> Vector2: ...
    def __sub__(self, other: Vector2, /) -> Vector2: ...
    def __mul__(self, other: Vector2 | float, /) -> Vector2:
        """Component-wise with a vector, or each component times a number."""

    def __truediv__(self, other: Vector2 | float, /) -> Vector2:
        """Component-wise with a vector, or each component divided by a number (no error on 0)."""

    def __floordiv__(self, other: Vector2 | float, /) -> Vector2: ...
    # Reflected forms answer only when both operands are vectors.
    def __radd__(self, other: Vector2, /) -> Vector2: ...
    def __rsub__(self, other: Vector2, /) -> Vector2: ...
    def __rmul__(self, other: Vector2, /) -> Vector2: ...
    def __rtruediv__(self, other: Vector2, /) -> Vector2: ...
    def __rfloordiv__(self, other: Vector2, /) -> Vector2: ...
    def __iadd__(self, other: Vector2, /) -> Self: ...
    def __isub__(self, other: Vector2, /) -> Self: ...
    # In place only with a vector: `v *= 2` raises TypeError at run time, so the narrower
    # signature than __mul__'s is deliberate.
    def __imul__(self, other: Vector2, /) -> Self:  # type: ignore[misc]
        """Component-wise in place; ``v *= 2`` is refused (use ``v = v * 2``)."""

    def __neg__(self) -> Vector2: ...
    def sadd(self, new_vec: Vector2, old_vec: Vector2) -> None:
        """Set this vector to ``new_vec + old_vec``."""

    # ------------------------------------------------------------------ geometry
    def to_normalized(self) -> Self:
        """Scale to length 1 in place (the zero vector stays zero)."""

    def get_normalized(self) -> Vector2: ...
    def distance_to(self, other: Vector2) -> float: ...
    def distance_squared_to(self, other: Vector2) -> float: ...
    def dot(self, other: Vector2) -> float: ...
    def to_round(self) -> Self:
        """Round each component in place, halves away from zero."""

    def get_round(self) -> Vector2: ...
    def to_abs(self) -> Self: ...
    def get_abs(self) -> Vector2: ...
    def to_neg(self) -> Self: ...
    def get_neg(self) -> Vector2: ...

    # ------------------------------------------------------------------ tuples
    def get_tuple(self) -> tuple[float, float]: ...
    def get_int_tuple(self) -> tuple[int, int]:
        """Each component truncated toward zero."""

    def get_rounded_tuple(self) -> tuple[int, int]:
        """Each component rounded, halves away from zero."""
