# The parsers of vexlar.parser.parser for Cython:
# `from vexlar.parser.parser cimport parse_vector2_like, parse_color_like, parse_rect_like`.
#
# Cython fetches each from the module's `__pyx_capi__` and checks the capsule's name against the
# signature it derives from these declarations: the records are C structs (vexlar.records), so
# it derives exactly the published "struct Vector2 (PyObject *)" and its siblings.
#
# A failure returns the zero record with an exception pending, and a zero record is also a legal
# answer: `except *` makes Cython look for an exception after every call.

from vexlar cimport records

cdef records.Vector2 parse_vector2_like(object dest) except *
cdef records.Color parse_color_like(object color) except *
cdef records.Rectangle parse_rect_like(object rect) except *
