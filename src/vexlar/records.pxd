# The raylib records that vexlar's objects carry, as vexlar.h defines them: `cimport` these to
# read payloads and to call the slots and parsers that take or return records by value.
#
# They are declared as C structs (not typedefs) on purpose: Cython spells a struct type
# "struct Vector2", and that spelling is what the parser capsules of vexlar.parser.parser are
# named by, so Cython's signature check of a cimported parser matches only with these.
#
# The names are raylib's and collide with the extension types Vector2 and Color: cimport the
# module (`from vexlar cimport records`) and say `records.Vector2`, or rename on cimport.
# Building against these needs vexlar.get_include() on the include path.

cdef extern from "vexlar.h":
    cdef struct Vector2:
        float x
        float y

    cdef struct Vector3:
        float x
        float y
        float z

    cdef struct Rectangle:
        float x
        float y
        float width
        float height

    cdef struct Color:
        unsigned char r
        unsigned char g
        unsigned char b
        unsigned char a

    cdef struct vector4_t:   # payload of Vector4: double precision
        double x
        double y
        double z
        double w
