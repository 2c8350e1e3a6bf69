# vexlar.vector4.vector4.Vector4 for Cython: `from vexlar.vector4.vector4 cimport Vector4`.
#
# The C methods are the slots of VexlarVector4Table in vexlar.h, declared in its order: Cython
# calls them by position through the table the type publishes, so a method out of place calls
# the wrong slot. cpdef methods are the overridable slots (Cython passes the trailing
# skip_dispatch); static cdef methods are the constructor slots without a receiver.
#
# Slots answering a number or nothing report failure only by a pending exception, so each is
# declared to make Cython look for one: a number with `except? 0`, nothing with `except *`.

from vexlar cimport records

cdef class Vector4:
    cdef records.vector4_t data

    @staticmethod
    cdef Vector4 new(double x, double y, double z, double w)
    @staticmethod
    cdef Vector4 cfrom_list(object list)
    @staticmethod
    cdef Vector4 cfrom_ints(int x, int y, int z, int w)
    @staticmethod
    cdef Vector4 cfrom_floats(float x, float y, float z, float w)
    @staticmethod
    cdef Vector4 cfrom_tuple(object tuple)
    @staticmethod
    cdef Vector4 cfrom_vector4(Vector4 other)
    @staticmethod
    cdef Vector4 cfrom_xyzw(double x, double y, double z, double w)
    cdef Vector4 _add(self, Vector4 other)
    cdef Vector4 _sub(self, Vector4 other)
    cdef void _iadd(self, Vector4 other) except *
    cdef void _isub(self, Vector4 other) except *
    cdef void _imul(self, Vector4 other) except *
    cdef void _sadd(self, Vector4 new_vec, Vector4 old_vec) except *
    cpdef void sadd(self, Vector4 new_vec, Vector4 old_vec) except *
    # object, not tuple: an override's answer is passed on as it is
    cpdef object get_tuple(self)
    cdef object c_get_tuple(self)
    cpdef Vector4 to_round(self)
    cpdef Vector4 get_round(self)
    cpdef Vector4 to_abs(self)
    cpdef Vector4 get_abs(self)
    cpdef Vector4 to_neg(self)
    cpdef Vector4 get_neg(self)
    cpdef object get_int_tuple(self)
    cpdef object get_rounded_tuple(self)
    cpdef Vector4 copy(self)
    cpdef Vector4 to_normalized(self)
    cpdef Vector4 get_normalized(self)
    cpdef double distance_to(self, Vector4 other) except? 0
    cpdef double distance_squared_to(self, Vector4 other) except? 0
    cpdef double dot(self, Vector4 other) except? 0
