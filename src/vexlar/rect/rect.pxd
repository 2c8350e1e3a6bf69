# vexlar.rect.rect.Rect for Cython: `from vexlar.rect.rect cimport Rect`.
#
# The C methods are the slots of VexlarRectTable in vexlar.h, declared in its order: Cython calls
# them by position through the table the type publishes. cpdef methods are the overridable slots
# (Cython passes the trailing skip_dispatch); `new` is the constructor slot without a receiver.
#
# The collision slots answer 1/0 and report failure only as 0 with an exception pending, hence
# `except? 0`: Cython then looks for an exception whenever one answers 0.

from vexlar cimport records
from vexlar.vector2.vector2 cimport Vector2
from vexlar.vector4.vector4 cimport Vector4

cdef class Rect:
    cdef records.Rectangle _raw

    @staticmethod
    cdef Rect new(records.Rectangle record)
    # objects, not float or tuple: an override's answer is passed on as it is
    cpdef object get_width(self)
    cpdef object get_height(self)
    cpdef bint collide_point(self, object point) except? 0
    cpdef bint collide_point_vector2(self, Vector2 point) except? 0
    cpdef bint collide_point_tuple(self, object point) except? 0
    cpdef bint collide_point_list(self, object point) except? 0
    cpdef bint collide_rect(self, object other) except? 0
    cpdef bint collide_rect_vector4(self, Vector4 other) except? 0
    cpdef bint collide_rect_rect(self, Rect other) except? 0
    cpdef bint collide_rect_tuple(self, object other) except? 0
    cpdef bint collide_rect_list(self, object other) except? 0
    cpdef Vector4 get_vector4(self)
    cpdef object get_tuple(self)
