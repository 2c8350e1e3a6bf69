"""The parsers for native code: ``parse_vector2_like``, ``parse_color_like`` and
``parse_rect_like`` turn a Python argument into a raylib record. They are C functions, published
as capsules in ``__pyx_capi__`` (see vexlar.h and parser.pxd); the module has no Python API."""

from types import CapsuleType
from typing import Any

__test__: dict[str, Any]

__pyx_capi__: dict[str, CapsuleType]
"""The three parsers by name, each capsule named by its C signature."""
