# cython: language_level=3
# kit_cython: a Cython consumer of vexlar built from the installed .pxd files only. Everything
# below is Cython's own generated code for cimported types and functions: the type imports with
# their size checks, the tables from `__pyx_vtable__`, the parsers from `__pyx_capi__` with
# their signature check, and the exception checks the declarations ask for. A failing slot or
# parser therefore raises here, as in any Cython caller.

from vexlar cimport records
from vexlar.vector2.vector2 cimport Vector2
from vexlar.vector3.vector3 cimport Vector3
from vexlar.vector4.vector4 cimport Vector4
from vexlar.rect.rect cimport Rect
from vexlar.color.color cimport Color
from vexlar.core.core cimport Window
from vexlar.parser.parser cimport parse_vector2_like, parse_color_like, parse_rect_like


# ------------------------------------------------------------ objects made through constructor slots

def vector2_from_struct(float x, float y):
    cdef records.Vector2 record
    record.x = x
    record.y = y
    return Vector2.cfrom_struct(record)


def vector3_from_xyz(double x, double y, double z):
    return Vector3.cfrom_xyz(x, y, z)


def vector4_from_xyzw(double x, double y, double z, double w):
    return Vector4.cfrom_xyzw(x, y, z, w)


def rect_new(float x, float y, float width, float height):
    cdef records.Rectangle record
    record.x, record.y, record.width, record.height = x, y, width, height
    return Rect.new(record)


def color_new(int r, int g, int b, int a):
    return Color.new(r, g, b, a)


# ------------------------------------------------------------------------------------- payloads

def payload(obj):
    cdef records.vector4_t d4
    cdef records.Rectangle r
    cdef records.Color c
    cdef Window w
    if isinstance(obj, Vector2):
        return ((<Vector2>obj).data.x, (<Vector2>obj).data.y)
    if isinstance(obj, Vector3):
        return ((<Vector3>obj).data.x, (<Vector3>obj).data.y, (<Vector3>obj).data.z)
    if isinstance(obj, Vector4):
        d4 = (<Vector4>obj).data
        return (d4.x, d4.y, d4.z, d4.w)
    if isinstance(obj, Rect):
        r = (<Rect>obj)._raw
        return (r.x, r.y, r.width, r.height)
    if isinstance(obj, Color):
        c = (<Color>obj)._raw
        return (c.r, c.g, c.b, c.a)
    if isinstance(obj, Window):
        w = <Window>obj
        return (w._size, w._min_size, w._max_size, w._title, w._flags, w._opacity)
    raise TypeError(f"no vexlar payload in {type(obj).__name__}")


# ------------------------------------- slots: a bound call dispatches (0), a call through the class skips (1)

def rect_get_width(Rect r, bint skip):
    return Rect.get_width(r) if skip else r.get_width()


def rect_collide_point(Rect r, point, bint skip):
    return Rect.collide_point(r, point) if skip else r.collide_point(point)


def color_to_int(Color c, bint skip):
    return Color.to_int(c) if skip else c.to_int()


def color_fade(Color c, float alpha, bint skip):
    if skip:
        Color.fade(c, alpha)
    else:
        c.fade(alpha)


# --------------------------------------------------------------------------------------- parsers

def parse_vector2(obj):
    cdef records.Vector2 r = parse_vector2_like(obj)
    return (r.x, r.y)


def parse_color(obj):
    cdef records.Color r = parse_color_like(obj)
    return (r.r, r.g, r.b, r.a)


def parse_rect(obj):
    cdef records.Rectangle r = parse_rect_like(obj)
    return (r.x, r.y, r.width, r.height)
