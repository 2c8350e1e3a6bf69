# vexlar.vector2.vector2.Vector2 for Cython: `from vexlar.vector2.vector2 cimport Vector2`.
#
# The C methods are the slots of VexlarVector2Table in vexlar.h, declared in its order: Cython
# calls them by position through the table the type publishes, so a method out of place calls
# the wrong slot. cpdef methods are the overridable slots (Cython passes the trailing
# skip_dispatch); static cdef methods are the constructor slots without a receiver.
#
# Slots answering a number or nothing report failure only by a pending exception, so each is
# declared to make Cython look for one: a number with `except? 0`, nothing with `except *`.

from vexlar cimport records

cdef class Vector2:
    cdef records.Vector2 data

    @staticmethod
    cdef Vector2 new(double x, double y)
    @staticmethod
    cdef Vector2 cfrom_struct(records.Vector2 record)
    @staticmethod
    cdef Vector2 cfrom_list(object list)
    @staticmethod
    cdef Vector2 cfrom_ints(int x, int y)
    @staticmethod
    cdef Vector2 cfrom_floats(float x, float y)
    @staticmethod
    cdef Vector2 cfrom_tuple(object tuple)
    @staticmethod
    cdef Vector2 cfrom_vector2(Vector2 other)
    @staticmethod
    cdef Vector2 cfrom_xy(double x, double y)
    cdef Vector2 _add(self, Vector2 other)
    cdef Vector2 _sub(self, Vector2 other)
    cdef void _iadd(self, Vector2 other) except *
    cdef void _isub(self, Vector2 other) except *
    cdef void _imul(self, Vector2 other) except *
    cdef void _sadd(self, Vector2 new_vec, Vector2 old_vec) except *
    cpdef void sadd(self, Vector2 new_vec, Vector2 old_vec) except *
    # object, not tuple: an override's answer is passed on as it is
    cpdef object get_tuple(self)
    cdef object c_get_tuple(self)
    cpdef Vector2 to_round(self)
    cpdef Vector2 get_round(self)
    cpdef Vector2 to_abs(self)
    cpdef Vector2 get_abs(self)
    cpdef Vector2 to_neg(self)
    cpdef Vector2 get_neg(self)
    cpdef object get_int_tuple(self)
    cpdef object get_rounded_tuple(self)
    cpdef Vector2 copy(self)
    cpdef Vector2 to_normalized(self)
    cpdef Vector2 get_normalized(self)
    cpdef double distance_to(self, Vector2 other) except? 0
    cpdef double distance_squared_to(self, Vector2 other) except? 0
    cpdef double dot(self, Vector2 other) except? 0
