# vexlar.core.core.Window for Cython: `from vexlar.core.core cimport Window`.
#
# The C methods are the slots of VexlarWindowTable in vexlar.h, declared in its order: Cython
# calls them by position through the table the type publishes. cpdef methods are the overridable
# slots (Cython passes the trailing skip_dispatch).
#
# Slots answering a number, a raw pointer or nothing report failure only by a pending exception,
# so each is declared to make Cython look for one: `except? 0` (NULL for the handle), or
# `except *` for nothing.

from vexlar.vector2.vector2 cimport Vector2

cdef class Window:
    cdef Vector2 _size
    cdef Vector2 _min_size
    cdef Vector2 _max_size
    cdef object _title
    cdef int _flags            # raylib ConfigFlags applied at construction
    cdef double _opacity       # 0.0 (transparent) .. 1.0 (opaque)

    cdef bint is_ready(self) except? 0
    cdef bint is_fullscreen(self) except? 0
    cdef bint is_hidden(self) except? 0
    cdef bint is_maximized(self) except? 0
    cdef bint is_minimized(self) except? 0
    cdef bint is_focused(self) except? 0
    cdef bint is_resized(self) except? 0
    cdef void set_title(self, object title) except *
    cdef void set_position(self, int x, int y) except *
    cdef void set_monitor(self, int monitor) except *
    cdef void set_minsize(self, int width, int height) except *
    cdef void set_maxsize(self, int width, int height) except *
    cdef void set_size(self, int width, int height) except *
    cdef void set_width(self, int width) except *
    cdef void set_height(self, int height) except *
    cdef void set_opacity(self, double opacity) except *
    cdef void set_focused(self) except *
    cdef void *get_handle(self) except? NULL
    cdef int get_width(self) except? 0
    cdef int get_height(self) except? 0
    cdef int get_render_width(self) except? 0
    cdef int get_render_height(self) except? 0
    cdef Vector2 get_position(self)
    cdef Vector2 get_DPI_scale(self)
    cdef void begin_drawing(self) except *
    cdef void end_drawing(self) except *
    cpdef bint is_state(self, int flag) except? 0
    cpdef void set_state(self, int flags) except *
    cpdef void clear_state(self, int flags) except *
    cpdef void close(self) except *
    cpdef void focus(self) except *
