# vexlar.color.color.Color for Cython: `from vexlar.color.color cimport Color`.
#
# The C methods are the slots of VexlarColorTable in vexlar.h, declared in its order: Cython
# calls them by position through the table the type publishes. cpdef methods are the overridable
# slots (Cython passes the trailing skip_dispatch); `new` is the constructor slot without a
# receiver.
#
# Slots answering a number or nothing report failure only by a pending exception, so each is
# declared to make Cython look for one: a number with `except? 0`, nothing with `except *`.

from vexlar cimport records
from vexlar.vector4.vector4 cimport Vector4

cdef class Color:
    cdef records.Color _raw

    @staticmethod
    cdef Color new(int r, int g, int b, int a)
    cdef bint c_equal(self, Color other) except? 0
    cdef Vector4 c_normalize(self)
    cdef Color c_tint(self, Color tint)
    cpdef void fade(self, float alpha) except *
    cpdef int to_int(self) except? 0
