"""Vector3: a mutable three-component single-precision vector (a raylib ``Vector3``)."""

from collections.abc import Iterator
from types import CapsuleType
from typing import Any, ClassVar, Protocol, Self, SupportsIndex, SupportsInt, final, overload

__test__: dict[str, Any]

class _MarkedVector3(Protocol):
    """A foreign three-component vector: any object with ``x``, ``y``, ``z`` and a
    ``clamp_magnitude_ip`` attribute (the mark of pygame's vectors)."""

    @property
    def clamp_magnitude_ip(self) -> object: ...
    @property
    def x(self) -> float: ...
    @property
    def y(self) -> float: ...
    @property
    def z(self) -> float: ...

@final
class Vector3:
    """A mutable 3-D vector of single-precision floats. Cannot be subclassed.

    Components are stored rounded to single precision and read back as Python floats.
    ``to_`` methods change the vector in place and return it; the ``get_`` method of the same
    stem returns a new vector and leaves this one unchanged.

    >>> v = Vector3(1, 2, 3)
    >>> v + Vector3(1, 1, 1)
    Vector3(2.0, 3.0, 4.0)
    """

    __pyx_vtable__: ClassVar[CapsuleType]

    @overload
    def __init__(self) -> None:
        """The zero vector."""

    @overload
    def __init__(self, other: Vector3 | _MarkedVector3 | tuple[float, float, float] | list[float], /) -> None:
        """A copy of a vector, or the three items of a tuple or list of length 3."""

    @overload
    def __init__(self, x: float, y: float, z: float, /) -> None:
        """The vector (x, y, z)."""

    # ------------------------------------------------------------------ static constructors
    @staticmethod
    def from_vector3(other: Vector3) -> Vector3:
        """A copy of ``other``."""

    @staticmethod
    def from_tuple(other: tuple[float, ...]) -> Vector3:
        """The first three items of an exact tuple (a tuple subclass is refused)."""

    @staticmethod
    def from_list(other: list[float]) -> Vector3:
        """The first three items of an exact list (a list subclass is refused)."""

    @staticmethod
    def from_ints(x: SupportsInt, y: SupportsInt, z: SupportsInt) -> Vector3:
        """Each argument converted to a 32-bit int first (floats truncate toward zero)."""

    @staticmethod
    def from_floats(x: float, y: float, z: float) -> Vector3:
        """The vector (x, y, z); the same as ``from_xyz``."""

    @staticmethod
    def from_xyz(x: float, y: float, z: float) -> Vector3:
        """The vector (x, y, z)."""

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
    def length(self) -> float:
        """The Euclidean length, computed in single precision."""

    # Swizzles: a new vector of the named components, in the order of the letters.
    @property
    def xxx(self) -> Vector3: ...
    @property
    def xxy(self) -> Vector3: ...
    @property
    def xxz(self) -> Vector3: ...
    @property
    def xyx(self) -> Vector3: ...
    @property
    def xyy(self) -> Vector3: ...
    @property
    def xyz(self) -> Vector3: ...
    @property
    def xzy(self) -> Vector3: ...
    @property
    def xzx(self) -> Vector3: ...
    @property
    def xzz(self) -> Vector3: ...
    @property
    def yxx(self) -> Vector3: ...
    @property
    def yxy(self) -> Vector3: ...
    @property
    def yxz(self) -> Vector3: ...
    @property
    def yyx(self) -> Vector3: ...
    @property
    def yyy(self) -> Vector3: ...
    @property
    def yyz(self) -> Vector3: ...
    @property
    def yzx(self) -> Vector3: ...
    @property
    def yzy(self) -> Vector3: ...
    @property
    def yzz(self) -> Vector3: ...
    @property
    def zxx(self) -> Vector3: ...
    @property
    def zxy(self) -> Vector3: ...
    @property
    def zxz(self) -> Vector3: ...
    @property
    def zyx(self) -> Vector3: ...
    @property
    def zyy(self) -> Vector3: ...
    @property
    def zyz(self) -> Vector3: ...
    @property
    def zzx(self) -> Vector3: ...
    @property
    def zzy(self) -> Vector3: ...
    @property
    def zzz(self) -> Vector3: ...

    # ------------------------------------------------------------------ items (x, y, z)
    def __len__(self) -> int:
        """Always 3."""

    def __getitem__(self, index: SupportsIndex, /) -> float:
        """Component 0, 1 or 2; any other index (negative ones too) raises IndexError."""

    def __setitem__(self, index: SupportsIndex, value: float, /) -> None: ...

    # Iteration goes through the item protocol: x, y, z.
    def __iter__(self) -> Iterator[float]: ...

    # ------------------------------------------------------------------ comparison, hashing, text
    def __eq__(self, other: object, /) -> bool:
        """Equal to a Vector3 with the same components; never equal to anything else."""

    def __ne__(self, other: object, /) -> bool: ...
    def __hash__(self) -> int:
        """The hash of the tuple of components: equal vectors hash alike (do not mutate keys)."""

    # ------------------------------------------------------------------ copying
    def copy(self) -> Vector3: ...
    def __copy__(self) -> Vector3: ...
    def __deepcopy__(self, memo: object) -> Vector3: ...

    # ------------------------------------------------------------------ arithmetic
    def __add__(self, other: Vector3, /) -> Vector3: ...
    def __sub__(self, other: Vector3, /) -> Vector3: ...
    def __mul__(self, other: Vector3 | float, /) -> Vector3:
        """Component-wise with a vector, or each component times a number."""

    def __truediv__(self, other: Vector3 | float, /) -> Vector3:
        """Component-wise with a vector, or each component divided by a number (no error on 0)."""

    def __floordiv__(self, other: Vector3 | float, /) -> Vector3: ...
    # Reflected forms answer only when both operands are vectors.
    def __radd__(self, other: Vector3, /) -> Vector3: ...
    def __rsub__(self, other: Vector3, /) -> Vector3: ...
    def __rmul__(self, other: Vector3, /) -> Vector3: ...
    def __rtruediv__(self, other: Vector3, /) -> Vector3: ...
    def __rfloordiv__(self, other: Vector3, /) -> Vector3: ...
    def __iadd__(self, other: Vector3, /) -> Self: ...
    def __isub__(self, other: Vector3, /) -> Self: ...
    # In place only with a vector: `v *= 2` raises TypeError at run time, so the narrower
    # signature than __mul__'s is deliberate.
    def __imul__(self, other: Vector3, /) -> Self:  # type: ignore[misc]
        """Component-wise in place; ``v *= 2`` is refused (use ``v = v * 2``)."""

    def __neg__(self) -> Vector3: ...
    def sadd(self, new_vec: Vector3, old_vec: Vector3) -> None:
        """Set this vector to ``new_vec + old_vec``."""

    # ------------------------------------------------------------------ geometry
    def to_normalized(self) -> Self:
        """Scale to length 1 in place (the zero vector stays zero)."""

    def get_normalized(self) -> Vector3: ...
    def distance_to(self, other: Vector3) -> float: ...
    def distance_squared_to(self, other: Vector3) -> float: ...
    def dot(self, other: Vector3) -> float: ...
    def cross(self, other: Vector3) -> Vector3: ...
    def to_round(self) -> Self:
        """Round each component in place, halves away from zero."""

    def get_round(self) -> Vector3: ...
    def to_abs(self) -> Self: ...
    def get_abs(self) -> Vector3: ...
    def to_neg(self) -> Self: ...
    def get_neg(self) -> Vector3: ...

    # ------------------------------------------------------------------ tuples
    def get_tuple(self) -> tuple[float, float, float]: ...
    def get_int_tuple(self) -> tuple[int, int, int]:
        """Each component truncated toward zero."""

    def get_rounded_tuple(self) -> tuple[int, int, int]:
        """Each component rounded, halves away from zero."""
