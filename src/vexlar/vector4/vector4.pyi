"""Vector4: a mutable four-component vector of doubles."""

from collections.abc import Iterator
from types import CapsuleType
from typing import Any, ClassVar, Protocol, Self, SupportsIndex, SupportsInt, overload

from typing_extensions import disjoint_base

__test__: dict[str, Any]

class _MarkedVector4(Protocol):
    """A foreign four-component vector: any object with ``x``, ``y``, ``z``, ``w`` and a
    ``clamp_magnitude_ip`` attribute."""

    @property
    def clamp_magnitude_ip(self) -> object: ...
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def z(self) -> float: ...
    @property
    def w(self) -> float: ...

@disjoint_base
class Vector4:
    """A mutable 4-D vector of double-precision floats; rectangles and normalised colours are
    handed out as Vector4 (x, y, width, height and r, g, b, a).

    ``to_`` methods change the vector in place and return it; ``get_`` methods and the operators
    return a new ``Vector4`` (of exactly this type, also for a subclass).

    >>> Vector4(1, 2, 3, 4).get_tuple()
    (1.0, 2.0, 3.0, 4.0)
    """

    __pyx_vtable__: ClassVar[CapsuleType]

    @overload
    def __init__(self) -> None:
        """The zero vector."""

    @overload
    def __init__(
        self, other: Vector4 | _MarkedVector4 | tuple[float, float, float, float] | list[float], /
    ) -> None:
        """A copy of a vector, or the four items of a tuple or list of length 4."""

    @overload
    def __init__(self, x: float, y: float, z: float, w: float, /) -> None:
        """The vector (x, y, z, w)."""

    # ------------------------------------------------------------------ static constructors
    @staticmethod
    def from_vector4(other: Vector4) -> Vector4:
        """A copy of ``other``."""

    @staticmethod
    def from_tuple(other: tuple[float, ...]) -> Vector4:
        """The first four items of an exact tuple (a tuple subclass is refused)."""

    @staticmethod
    def from_list(other: list[float]) -> Vector4:
        """The first four items of an exact list (a list subclass is refused)."""

    @staticmethod
    def from_ints(x: SupportsInt, y: SupportsInt, z: SupportsInt, w: SupportsInt) -> Vector4:
        """Each argument converted to a 32-bit int first (floats truncate toward zero)."""

    @staticmethod
    def from_floats(x: float, y: float, z: float, w: float) -> Vector4:
        """The vector (x, y, z, w); the same as ``from_xyzw``."""

    @staticmethod
    def from_xyzw(x: float, y: float, z: float, w: float) -> Vector4:
        """The vector (x, y, z, w)."""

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
    def z(self) -> float: ...
    @z.setter
    def z(self, value: float) -> None: ...
    @property
    def w(self) -> float: ...
    @w.setter
    def w(self, value: float) -> None: ...
    @property
    def length(self) -> float:
        """The Euclidean length."""

    # ------------------------------------------------------------------ items (x, y, z, w)
    def __len__(self) -> int:
        """Always 4."""

    def __getitem__(self, index: SupportsIndex, /) -> float:
        """Component 0 to 3; any other index (negative ones too) raises IndexError."""

    def __setitem__(self, index: SupportsIndex, value: float, /) -> None: ...

    # Iteration goes through the item protocol: x, y, z, w.
    def __iter__(self) -> Iterator[float]: ...

    # ------------------------------------------------------------------ comparison, hashing, text
    def __eq__(self, other: object, /) -> bool:
        """Equal to a Vector4 with the same components; never equal to anything else."""

    def __ne__(self, other: object, /) -> bool: ...
    def __hash__(self) -> int:
        """The hash of the tuple of components: equal vectors hash alike (do not mutate keys)."""

    # ------------------------------------------------------------------ copying
    def copy(self) -> Vector4: ...
    def __copy__(self) -> Vector4: ...
    def __deepcopy__(self, memo: object) -> Vector4: ...

    # ------------------------------------------------------------------ arithmetic
    def __add__(self, other: Vector4, /) -> Vector4: ...
    def __sub__(self, other: Vector4, /) -> Vector4: ...
    def __mul__(self, other: Vector4 | float, /) -> Vector4:
        """Component-wise with a vector, or each component times a number."""

    def __truediv__(self, other: Vector4 | float, /) -> Vector4:
        """Component-wise with a vector, or each component divided by a number (no error on 0)."""

    def __floordiv__(self, other: Vector4 | float, /) -> Vector4: ...
    # Reflected forms answer only when both operands are vectors.
    def __radd__(self, other: Vector4, /) -> Vector4: ...
    def __rsub__(self, other: Vector4, /) -> Vector4: ...
    def __rmul__(self, other: Vector4, /) -> Vector4: ...
    def __rtruediv__(self, other: Vector4, /) -> Vector4: ...
    def __rfloordiv__(self, other: Vector4, /) -> Vector4: ...
    def __iadd__(self, other: Vector4, /) -> Self: ...
    def __isub__(self, other: Vector4, /) -> Self: ...
    # In place only with a vector: `v *= 2` raises TypeError at run time, so the narrower
    # signature than __mul__'s is deliberate.
    def __imul__(self, other: Vector4, /) -> Self:  # type: ignore[misc]
        """Component-wise in place; ``v *= 2`` is refused (use ``v = v * 2``)."""

    def __neg__(self) -> Vector4: ...
    def sadd(self, new_vec: Vector4, old_vec: Vector4) -> None:
        """Set this vector to ``new_vec + old_vec``."""

    # ------------------------------------------------------------------ geometry
    def to_normalized(self) -> Self:
        """Scale to length 1 in place (the zero vector stays zero)."""

    def get_normalized(self) -> Vector4: ...
    def distance_to(self, other: Vector4) -> float: ...
    def distance_squared_to(self, other: Vector4) -> float: ...
    def dot(self, other: Vector4) -> float: ...
    def to_round(self) -> Self:
        """Round each component in place, halves away from zero."""

    def get_round(self) -> Vector4: ...
    def to_abs(self) -> Self: ...
    def get_abs(self) -> Vector4: ...
    def to_neg(self) -> Self: ...
    def get_neg(self) -> Vector4: ...

    # ------------------------------------------------------------------ tuples
    def get_tuple(self) -> tuple[float, float, float, float]: ...
    def get_int_tuple(self) -> tuple[int, int, int, int]:
        """Each component truncated toward zero."""

    def get_rounded_tuple(self) -> tuple[int, int, int, int]:
        """Each component rounded, halves away from zero."""
