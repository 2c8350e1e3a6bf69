# vexlar.vector3.vector3.Vector3 for Cython: `from vexlar.vector3.vector3 cimport Vector3`.
#
# The C methods are the slots of VexlarVector3Table in vexlar.h, declared in its order: Cython
# calls them by position through the table the type publishes, so a method out of place calls
# the wrong slot. cpdef methods are the overridable slots (Cython passes the trailing
# skip_dispatch); static cdef methods are the constructor slots without a receiver.
#
# Slots answering a number or nothing report failure only by a pending exception, so each is
# declared to make Cython look for one: a number with `except? 0`, nothing with `except *`.

from vexlar cimport records

# The type is final (no subclass, so skip_dispatch is ignored) but is not declared final here:
# Cython calls a final type's methods by their C names, which are private to vexlar's module;
# declared as here, every call goes through the table.
cdef class Vector3:
    cdef records.Vector3 data

    @staticmethod
    cdef Vector3 new(double x, double y, double z)
    @staticmethod
    cdef Vector3 cfrom_list(object list)
    @staticmethod
    cdef Vector3 cfrom_ints(int x, int y, int z)
    @staticmethod
    cdef Vector3 cfrom_floats(float x, float y, float z)
    @staticmethod
    cdef Vector3 cfrom_tuple(object tuple)
    @staticmethod
    cdef Vector3 cfrom_vector3(Vector3 other)
    @staticmethod
    cdef Vector3 cfrom_xyz(double x, double y, double z)
    cdef Vector3 _add(self, Vector3 other)
    cdef Vector3 _sub(self, Vector3 other)
    cdef void _iadd(self, Vector3 other) except *
    cdef void _isub(self, Vector3 other) except *
    cdef void _imul(self, Vector3 other) except *
    cdef void _sadd(self, Vector3 new_vec, Vector3 old_vec) except *
    cpdef void sadd(self, Vector3 new_vec, Vector3 old_vec) except *
    # object, not tuple: an override's answer is passed on as it is
    cpdef object get_tuple(self)
    cdef object c_get_tuple(self)
    cpdef Vector3 to_round(self)
    cpdef Vector3 get_round(self)
    cpdef Vector3 to_abs(self)
    cpdef Vector3 get_abs(self)
    cpdef Vector3 to_neg(self)
    cpdef Vector3 get_neg(self)
    cpdef object get_int_tuple(self)
    cpdef object get_rounded_tuple(self)
    cpdef Vector3 copy(self)
    cpdef Vector3 to_normalized(self)
    cpdef Vector3 get_normalized(self)
    cpdef double distance_to(self, Vector3 other) except? 0
    cpdef double distance_squared_to(self, Vector3 other) except? 0
    cpdef double dot(self, Vector3 other) except? 0
    cpdef Vector3 cross(self, Vector3 other)
