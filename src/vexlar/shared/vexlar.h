/*
 * vexlar.h: what native code shares with vexlar's extension modules.
 *
 *   - the raylib records that are the payloads of vexlar's objects,
 *   - the memory layout of every object type,
 *   - the C method tables ("slots") each type publishes under `__pyx_vtable__`.
 *
 * Plain C (C11 or later), usable from C and C++. Object results are new references; NULL means a
 * Python exception is pending. Slots returning C numbers, records or nothing report failure only
 * by a pending exception: test PyErr_Occurred() after each such call. A trailing `skip_dispatch`
 * argument marks an overridable slot: 0 honours a Python subclass's override, 1 runs the
 * built-in body. An override's answer is the slot's result: an object slot returns a new
 * reference to it (where the slot is typed as a vexlar object, that type or None).
 *
 * Each slot's trailing comment says what it returns, who owns it and how failure shows.
 *
 * Include raylib.h before this header when you need both: raylib defines its records
 * unconditionally, and this header then uses raylib's own definitions.
 */
#ifndef VEXLAR_H
#define VEXLAR_H

#include <Python.h>   // PyObject, PyObject_HEAD
#include <stddef.h>   // offsetof

#ifdef __cplusplus
extern "C" {
#endif

/* VEXLAR_STATIC_ASSERT(condition, message): a build-time check that C and C++ consumers both run
 * (C11 spells it `_Static_assert`, C++ `static_assert`). The checks in this header pin what
 * separately built modules rely on: the records' sizes, each table's slot count (slots are called
 * by position) and the offsets at which payloads are read. One failing means this header no
 * longer describes the modules built from it. */
#ifdef __cplusplus
#define VEXLAR_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define VEXLAR_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

/*------------------------------------------------------------------------------------------
 * raylib records (layouts identical to raylib.h)
 *----------------------------------------------------------------------------------------*/
#ifndef RAYLIB_H
typedef struct Vector2 {
    float x;                // horizontal component
    float y;                // vertical component (grows downward on screen)
} Vector2;
typedef struct Vector3 {
    float x, y, z;
} Vector3;
typedef struct Rectangle {
    float x, y;             // top-left corner
    float width, height;
} Rectangle;
typedef struct Color {
    unsigned char r, g, b;  // 0..255 each
    unsigned char a;        // opacity, 255 is opaque
} Color;
#endif

typedef struct vector4_t {  // payload of the companion type Vector4 (double precision)
    double x, y, z, w;
} vector4_t;

VEXLAR_STATIC_ASSERT(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Rectangle) == 16,
                     "raylib's Vector2, Vector3 and Rectangle are packed floats");
VEXLAR_STATIC_ASSERT(sizeof(Color) == 4, "raylib's Color is four bytes");
VEXLAR_STATIC_ASSERT(sizeof(vector4_t) == 32, "vector4_t is four packed doubles");

/*------------------------------------------------------------------------------------------
 * Object layouts: header, method table pointer (types with a table), payload.
 *----------------------------------------------------------------------------------------*/
typedef struct VexlarVector2 VexlarVector2;
typedef struct VexlarVector3 VexlarVector3;
typedef struct VexlarVector4 VexlarVector4;
typedef struct VexlarRect VexlarRect;
typedef struct VexlarColor VexlarColor;
typedef struct VexlarWindow VexlarWindow;

/* The slot named `new` is spelled `new_` here: `new` is reserved in C++. */

/* vexlar.vector2.vector2.Vector2: 31 slots */
typedef struct VexlarVector2Table {
    VexlarVector2 *(*new_)(double x, double y);                                   // new reference, each rounded to single; NULL on failure
    VexlarVector2 *(*cfrom_struct)(Vector2 record);                               // new reference holding the record, NULL on failure
    VexlarVector2 *(*cfrom_list)(PyObject *list);                                 // exact list, >= 2 numbers; new reference, NULL on failure
    VexlarVector2 *(*cfrom_ints)(int x, int y);                                   // new reference, NULL on failure
    VexlarVector2 *(*cfrom_floats)(float x, float y);                             // new reference, NULL on failure
    VexlarVector2 *(*cfrom_tuple)(PyObject *tuple);                               // exact tuple, >= 2 numbers; new reference, NULL on failure
    VexlarVector2 *(*cfrom_vector2)(VexlarVector2 *other);                        // new reference to a copy, NULL on failure
    VexlarVector2 *(*cfrom_xy)(double x, double y);                               // as new_
    VexlarVector2 *(*_add)(VexlarVector2 *self, VexlarVector2 *other);            // new reference: self + other; NULL on failure
    VexlarVector2 *(*_sub)(VexlarVector2 *self, VexlarVector2 *other);            // new reference: self - other; NULL on failure
    void (*_iadd)(VexlarVector2 *self, VexlarVector2 *other);                     // nothing; self += other; cannot fail
    void (*_isub)(VexlarVector2 *self, VexlarVector2 *other);                     // nothing; self -= other; cannot fail
    void (*_imul)(VexlarVector2 *self, VexlarVector2 *other);                     // nothing; self *= other per component; cannot fail
    void (*_sadd)(VexlarVector2 *self, VexlarVector2 *new_vec, VexlarVector2 *old_vec);  // nothing; self = new_vec + old_vec; cannot fail
    void (*sadd)(VexlarVector2 *self, VexlarVector2 *new_vec, VexlarVector2 *old_vec, int skip_dispatch);  // nothing; as _sadd unless overridden; test PyErr_Occurred()
    PyObject *(*get_tuple)(VexlarVector2 *self, int skip_dispatch);               // new reference to a tuple of floats, NULL on failure
    PyObject *(*c_get_tuple)(VexlarVector2 *self);                                // new reference to a tuple of floats, NULL on failure
    VexlarVector2 *(*to_round)(VexlarVector2 *self, int skip_dispatch);           // rounds self (half away from 0): new reference to self, NULL on failure
    VexlarVector2 *(*get_round)(VexlarVector2 *self, int skip_dispatch);          // new reference to a rounded copy, NULL on failure
    VexlarVector2 *(*to_abs)(VexlarVector2 *self, int skip_dispatch);             // makes self absolute: new reference to self, NULL on failure
    VexlarVector2 *(*get_abs)(VexlarVector2 *self, int skip_dispatch);            // new reference to an absolute copy, NULL on failure
    VexlarVector2 *(*to_neg)(VexlarVector2 *self, int skip_dispatch);             // negates self: new reference to self, NULL on failure
    VexlarVector2 *(*get_neg)(VexlarVector2 *self, int skip_dispatch);            // new reference to a negated copy, NULL on failure
    PyObject *(*get_int_tuple)(VexlarVector2 *self, int skip_dispatch);           // new reference to a tuple of ints (truncated, int32 range), NULL on failure
    PyObject *(*get_rounded_tuple)(VexlarVector2 *self, int skip_dispatch);       // new reference to a tuple of ints (rounded, int32 range), NULL on failure
    VexlarVector2 *(*copy)(VexlarVector2 *self, int skip_dispatch);               // new reference to a copy, NULL on failure
    VexlarVector2 *(*to_normalized)(VexlarVector2 *self, int skip_dispatch);      // scales self to length 1 (0 stays 0): new reference to self, NULL on failure
    VexlarVector2 *(*get_normalized)(VexlarVector2 *self, int skip_dispatch);     // new reference to a unit-length copy (0 stays 0), NULL on failure
    double (*distance_to)(VexlarVector2 *self, VexlarVector2 *other, int skip_dispatch);  // Euclidean distance; 0.0 on failure: test PyErr_Occurred()
    double (*distance_squared_to)(VexlarVector2 *self, VexlarVector2 *other, int skip_dispatch);  // squared distance; 0.0 on failure: test PyErr_Occurred()
    double (*dot)(VexlarVector2 *self, VexlarVector2 *other, int skip_dispatch);  // dot product; 0.0 on failure: test PyErr_Occurred()
} VexlarVector2Table;
VEXLAR_STATIC_ASSERT(sizeof(VexlarVector2Table) / sizeof(void (*)(void)) == 31, "Vector2's method table has 31 slots");

struct VexlarVector2 {
    PyObject_HEAD
    const VexlarVector2Table *vtab;
    Vector2 data;
};
VEXLAR_STATIC_ASSERT(offsetof(VexlarVector2, vtab) == sizeof(PyObject) &&
                         offsetof(VexlarVector2, data) == sizeof(PyObject) + sizeof(void *),
                     "Vector2 objects are the header, the table pointer, then data");

/* vexlar.vector3.vector3.Vector3: 31 slots. The type is final, so skip_dispatch is ignored. */
typedef struct VexlarVector3Table {
    VexlarVector3 *(*new_)(double x, double y, double z);                         // new reference, each rounded to single; NULL on failure
    VexlarVector3 *(*cfrom_list)(PyObject *list);                                 // exact list, >= 3 numbers; new reference, NULL on failure
    VexlarVector3 *(*cfrom_ints)(int x, int y, int z);                            // new reference, NULL on failure
    VexlarVector3 *(*cfrom_floats)(float x, float y, float z);                    // new reference, NULL on failure
    VexlarVector3 *(*cfrom_tuple)(PyObject *tuple);                               // exact tuple, >= 3 numbers; new reference, NULL on failure
    VexlarVector3 *(*cfrom_vector3)(VexlarVector3 *other);                        // new reference to a copy, NULL on failure
    VexlarVector3 *(*cfrom_xyz)(double x, double y, double z);                    // as new_
    VexlarVector3 *(*_add)(VexlarVector3 *self, VexlarVector3 *other);            // new reference: self + other; NULL on failure
    VexlarVector3 *(*_sub)(VexlarVector3 *self, VexlarVector3 *other);            // new reference: self - other; NULL on failure
    void (*_iadd)(VexlarVector3 *self, VexlarVector3 *other);                     // nothing; self += other; cannot fail
    void (*_isub)(VexlarVector3 *self, VexlarVector3 *other);                     // nothing; self -= other; cannot fail
    void (*_imul)(VexlarVector3 *self, VexlarVector3 *other);                     // nothing; self *= other per component; cannot fail
    void (*_sadd)(VexlarVector3 *self, VexlarVector3 *new_vec, VexlarVector3 *old_vec);  // nothing; self = new_vec + old_vec; cannot fail
    void (*sadd)(VexlarVector3 *self, VexlarVector3 *new_vec, VexlarVector3 *old_vec, int skip_dispatch);  // nothing; as _sadd unless overridden; test PyErr_Occurred()
    PyObject *(*get_tuple)(VexlarVector3 *self, int skip_dispatch);               // new reference to a tuple of floats, NULL on failure
    PyObject *(*c_get_tuple)(VexlarVector3 *self);                                // new reference to a tuple of floats, NULL on failure
    VexlarVector3 *(*to_round)(VexlarVector3 *self, int skip_dispatch);           // rounds self (half away from 0): new reference to self, NULL on failure
    VexlarVector3 *(*get_round)(VexlarVector3 *self, int skip_dispatch);          // new reference to a rounded copy, NULL on failure
    VexlarVector3 *(*to_abs)(VexlarVector3 *self, int skip_dispatch);             // makes self absolute: new reference to self, NULL on failure
    VexlarVector3 *(*get_abs)(VexlarVector3 *self, int skip_dispatch);            // new reference to an absolute copy, NULL on failure
    VexlarVector3 *(*to_neg)(VexlarVector3 *self, int skip_dispatch);             // negates self: new reference to self, NULL on failure
    VexlarVector3 *(*get_neg)(VexlarVector3 *self, int skip_dispatch);            // new reference to a negated copy, NULL on failure
    PyObject *(*get_int_tuple)(VexlarVector3 *self, int skip_dispatch);           // new reference to a tuple of ints (truncated, int32 range), NULL on failure
    PyObject *(*get_rounded_tuple)(VexlarVector3 *self, int skip_dispatch);       // new reference to a tuple of ints (rounded, int32 range), NULL on failure
    VexlarVector3 *(*copy)(VexlarVector3 *self, int skip_dispatch);               // new reference to a copy, NULL on failure
    VexlarVector3 *(*to_normalized)(VexlarVector3 *self, int skip_dispatch);      // scales self to length 1 (0 stays 0): new reference to self, NULL on failure
    VexlarVector3 *(*get_normalized)(VexlarVector3 *self, int skip_dispatch);     // new reference to a unit-length copy (0 stays 0), NULL on failure
    double (*distance_to)(VexlarVector3 *self, VexlarVector3 *other, int skip_dispatch);  // Euclidean distance; 0.0 on failure: test PyErr_Occurred()
    double (*distance_squared_to)(VexlarVector3 *self, VexlarVector3 *other, int skip_dispatch);  // squared distance; 0.0 on failure: test PyErr_Occurred()
    double (*dot)(VexlarVector3 *self, VexlarVector3 *other, int skip_dispatch);  // dot product; 0.0 on failure: test PyErr_Occurred()
    VexlarVector3 *(*cross)(VexlarVector3 *self, VexlarVector3 *other, int skip_dispatch);  // new reference: self x other; NULL on failure
} VexlarVector3Table;
VEXLAR_STATIC_ASSERT(sizeof(VexlarVector3Table) / sizeof(void (*)(void)) == 31, "Vector3's method table has 31 slots");

struct VexlarVector3 {
    PyObject_HEAD
    const VexlarVector3Table *vtab;
    Vector3 data;
};
VEXLAR_STATIC_ASSERT(offsetof(VexlarVector3, vtab) == sizeof(PyObject) &&
                         offsetof(VexlarVector3, data) == sizeof(PyObject) + sizeof(void *),
                     "Vector3 objects are the header, the table pointer, then data");

/* vexlar.vector4.vector4.Vector4: 30 slots, double precision. */
typedef struct VexlarVector4Table {
    VexlarVector4 *(*new_)(double x, double y, double z, double w);               // new reference, NULL on failure
    VexlarVector4 *(*cfrom_list)(PyObject *list);                                 // exact list, >= 4 numbers; new reference, NULL on failure
    VexlarVector4 *(*cfrom_ints)(int x, int y, int z, int w);                     // new reference, NULL on failure
    VexlarVector4 *(*cfrom_floats)(float x, float y, float z, float w);           // new reference, NULL on failure
    VexlarVector4 *(*cfrom_tuple)(PyObject *tuple);                               // exact tuple, >= 4 numbers; new reference, NULL on failure
    VexlarVector4 *(*cfrom_vector4)(VexlarVector4 *other);                        // new reference to a copy, NULL on failure
    VexlarVector4 *(*cfrom_xyzw)(double x, double y, double z, double w);         // as new_
    VexlarVector4 *(*_add)(VexlarVector4 *self, VexlarVector4 *other);            // new reference: self + other; NULL on failure
    VexlarVector4 *(*_sub)(VexlarVector4 *self, VexlarVector4 *other);            // new reference: self - other; NULL on failure
    void (*_iadd)(VexlarVector4 *self, VexlarVector4 *other);                     // nothing; self += other; cannot fail
    void (*_isub)(VexlarVector4 *self, VexlarVector4 *other);                     // nothing; self -= other; cannot fail
    void (*_imul)(VexlarVector4 *self, VexlarVector4 *other);                     // nothing; self *= other per component; cannot fail
    void (*_sadd)(VexlarVector4 *self, VexlarVector4 *new_vec, VexlarVector4 *old_vec);  // nothing; self = new_vec + old_vec; cannot fail
    void (*sadd)(VexlarVector4 *self, VexlarVector4 *new_vec, VexlarVector4 *old_vec, int skip_dispatch);  // nothing; as _sadd unless overridden; test PyErr_Occurred()
    PyObject *(*get_tuple)(VexlarVector4 *self, int skip_dispatch);               // new reference to a tuple of floats, NULL on failure
    PyObject *(*c_get_tuple)(VexlarVector4 *self);                                // new reference to a tuple of floats, NULL on failure
    VexlarVector4 *(*to_round)(VexlarVector4 *self, int skip_dispatch);           // rounds self (half away from 0): new reference to self, NULL on failure
    VexlarVector4 *(*get_round)(VexlarVector4 *self, int skip_dispatch);          // new reference to a rounded copy, NULL on failure
    VexlarVector4 *(*to_abs)(VexlarVector4 *self, int skip_dispatch);             // makes self absolute: new reference to self, NULL on failure
    VexlarVector4 *(*get_abs)(VexlarVector4 *self, int skip_dispatch);            // new reference to an absolute copy, NULL on failure
    VexlarVector4 *(*to_neg)(VexlarVector4 *self, int skip_dispatch);             // negates self: new reference to self, NULL on failure
    VexlarVector4 *(*get_neg)(VexlarVector4 *self, int skip_dispatch);            // new reference to a negated copy, NULL on failure
    PyObject *(*get_int_tuple)(VexlarVector4 *self, int skip_dispatch);           // new reference to a tuple of ints (truncated, int32 range), NULL on failure
    PyObject *(*get_rounded_tuple)(VexlarVector4 *self, int skip_dispatch);       // new reference to a tuple of ints (rounded, int32 range), NULL on failure
    VexlarVector4 *(*copy)(VexlarVector4 *self, int skip_dispatch);               // new reference to a copy, NULL on failure
    VexlarVector4 *(*to_normalized)(VexlarVector4 *self, int skip_dispatch);      // scales self to length 1 (0 stays 0): new reference to self, NULL on failure
    VexlarVector4 *(*get_normalized)(VexlarVector4 *self, int skip_dispatch);     // new reference to a unit-length copy (0 stays 0), NULL on failure
    double (*distance_to)(VexlarVector4 *self, VexlarVector4 *other, int skip_dispatch);  // Euclidean distance; 0.0 on failure: test PyErr_Occurred()
    double (*distance_squared_to)(VexlarVector4 *self, VexlarVector4 *other, int skip_dispatch);  // squared distance; 0.0 on failure: test PyErr_Occurred()
    double (*dot)(VexlarVector4 *self, VexlarVector4 *other, int skip_dispatch);  // dot product; 0.0 on failure: test PyErr_Occurred()
} VexlarVector4Table;
VEXLAR_STATIC_ASSERT(sizeof(VexlarVector4Table) / sizeof(void (*)(void)) == 30, "Vector4's method table has 30 slots");

struct VexlarVector4 {
    PyObject_HEAD
    const VexlarVector4Table *vtab;
    vector4_t data;
};
VEXLAR_STATIC_ASSERT(offsetof(VexlarVector4, vtab) == sizeof(PyObject) &&
                         offsetof(VexlarVector4, data) == sizeof(PyObject) + sizeof(void *),
                     "Vector4 objects are the header, the table pointer, then data");

/* vexlar.rect.rect.Rect: 14 slots. Truth-value slots return 0 with an exception on failure. */
typedef struct VexlarRectTable {
    VexlarRect *(*new_)(Rectangle record);                                       // new reference holding the record, NULL on failure
    PyObject *(*get_width)(VexlarRect *self, int skip_dispatch);                 // new reference to a float, NULL on failure
    PyObject *(*get_height)(VexlarRect *self, int skip_dispatch);                // new reference to a float, NULL on failure
    int (*collide_point)(VexlarRect *self, PyObject *point, int skip_dispatch);  // 1/0 on or inside (edges count); 0 with an exception pending on failure
    int (*collide_point_vector2)(VexlarRect *self, VexlarVector2 *point, int skip_dispatch);  // 1/0 as collide_point; 0 with an exception pending on failure
    int (*collide_point_tuple)(VexlarRect *self, PyObject *point, int skip_dispatch);  // 1/0 as collide_point; 0 with an exception pending on failure
    int (*collide_point_list)(VexlarRect *self, PyObject *point, int skip_dispatch);  // 1/0 as collide_point; 0 with an exception pending on failure
    int (*collide_rect)(VexlarRect *self, PyObject *other, int skip_dispatch);   // 1/0 overlap (touching is not); 0 with an exception pending on failure
    int (*collide_rect_vector4)(VexlarRect *self, VexlarVector4 *other, int skip_dispatch);  // 1/0 as collide_rect, z and w as width and height; 0 with an exception pending on failure
    int (*collide_rect_rect)(VexlarRect *self, VexlarRect *other, int skip_dispatch);  // 1/0 as collide_rect; 0 with an exception pending on failure
    int (*collide_rect_tuple)(VexlarRect *self, PyObject *other, int skip_dispatch);  // 1/0 as collide_rect; 0 with an exception pending on failure
    int (*collide_rect_list)(VexlarRect *self, PyObject *other, int skip_dispatch);  // 1/0 as collide_rect; 0 with an exception pending on failure
    VexlarVector4 *(*get_vector4)(VexlarRect *self, int skip_dispatch);          // new reference to Vector4(x, y, width, height), NULL on failure
    PyObject *(*get_tuple)(VexlarRect *self, int skip_dispatch);                 // new reference to (x, y, width, height) floats, NULL on failure
} VexlarRectTable;
VEXLAR_STATIC_ASSERT(sizeof(VexlarRectTable) / sizeof(void (*)(void)) == 14, "Rect's method table has 14 slots");

struct VexlarRect {
    PyObject_HEAD
    const VexlarRectTable *vtab;
    Rectangle _raw;
};
VEXLAR_STATIC_ASSERT(offsetof(VexlarRect, vtab) == sizeof(PyObject) &&
                         offsetof(VexlarRect, _raw) == sizeof(PyObject) + sizeof(void *),
                     "Rect objects are the header, the table pointer, then _raw");

/* vexlar.color.color.Color: 6 slots. */
typedef struct VexlarColorTable {
    VexlarColor *(*new_)(int r, int g, int b, int a);                 // new reference, channels clamped to 0..255; NULL on failure
    int (*c_equal)(VexlarColor *self, VexlarColor *other);            // 1/0 all four channels equal; cannot fail
    VexlarVector4 *(*c_normalize)(VexlarColor *self);                 // new reference to Vector4 of channel / 255 (0..1), NULL on failure
    VexlarColor *(*c_tint)(VexlarColor *self, VexlarColor *tint);     // new reference to raylib's ColorTint(self, tint), NULL on failure
    void (*fade)(VexlarColor *self, float alpha, int skip_dispatch);  // nothing; a = alpha (clamped to 0..1, NaN as 1) * 255; test PyErr_Occurred()
    int (*to_int)(VexlarColor *self, int skip_dispatch);              // 0xRRGGBBAA like raylib's ColorToInt; 0 on failure: test PyErr_Occurred()
} VexlarColorTable;
VEXLAR_STATIC_ASSERT(sizeof(VexlarColorTable) / sizeof(void (*)(void)) == 6, "Color's method table has 6 slots");

struct VexlarColor {
    PyObject_HEAD
    const VexlarColorTable *vtab;
    Color _raw;
};
VEXLAR_STATIC_ASSERT(offsetof(VexlarColor, vtab) == sizeof(PyObject) &&
                         offsetof(VexlarColor, _raw) == sizeof(PyObject) + sizeof(void *),
                     "Color objects are the header, the table pointer, then _raw");

/* vexlar.colors.colors.Colors: no method table; one Color reference per named colour, in
 * palette order. */
#define VEXLAR_PALETTE_SIZE 152
typedef struct VexlarColors {
    PyObject_HEAD
    VexlarColor *entries[VEXLAR_PALETTE_SIZE];
} VexlarColors;
VEXLAR_STATIC_ASSERT(offsetof(VexlarColors, entries) == sizeof(PyObject) &&
                         sizeof(VexlarColors) == sizeof(PyObject) + 152 * sizeof(void *),
                     "Colors objects are the header and 152 Color references");

/* vexlar.core.core.Window: 31 slots over raylib's window functions. */
typedef struct VexlarWindowTable {
    int (*is_ready)(VexlarWindow *self);                                    // 1/0 IsWindowReady(); 0 with an exception pending on failure
    int (*is_fullscreen)(VexlarWindow *self);                               // 1/0 IsWindowFullscreen(); 0 with an exception pending on failure
    int (*is_hidden)(VexlarWindow *self);                                   // 1/0 IsWindowHidden(); 0 with an exception pending on failure
    int (*is_maximized)(VexlarWindow *self);                                // 1/0 IsWindowMaximized(); 0 with an exception pending on failure
    int (*is_minimized)(VexlarWindow *self);                                // 1/0 IsWindowMinimized(); 0 with an exception pending on failure
    int (*is_focused)(VexlarWindow *self);                                  // 1/0 IsWindowFocused(); 0 with an exception pending on failure
    int (*is_resized)(VexlarWindow *self);                                  // 1/0 IsWindowResized(), last frame; 0 with an exception pending on failure
    void (*set_title)(VexlarWindow *self, PyObject *title);                 // nothing; title is a str, borrowed; test PyErr_Occurred()
    void (*set_position)(VexlarWindow *self, int x, int y);                 // nothing; screen pixels; test PyErr_Occurred()
    void (*set_monitor)(VexlarWindow *self, int monitor);                   // nothing; monitor index from 0; test PyErr_Occurred()
    void (*set_minsize)(VexlarWindow *self, int width, int height);         // nothing; pixels; test PyErr_Occurred()
    void (*set_maxsize)(VexlarWindow *self, int width, int height);         // nothing; pixels; test PyErr_Occurred()
    void (*set_size)(VexlarWindow *self, int width, int height);            // nothing; pixels; test PyErr_Occurred()
    void (*set_width)(VexlarWindow *self, int width);                       // nothing; pixels; test PyErr_Occurred()
    void (*set_height)(VexlarWindow *self, int height);                     // nothing; pixels; test PyErr_Occurred()
    void (*set_opacity)(VexlarWindow *self, double opacity);                // nothing; 0.0 (transparent) .. 1.0 (opaque); test PyErr_Occurred()
    void (*set_focused)(VexlarWindow *self);                                // nothing; SetWindowFocused(); test PyErr_Occurred()
    void *(*get_handle)(VexlarWindow *self);                                // GetWindowHandle(), not a Python object; test PyErr_Occurred()
    int (*get_width)(VexlarWindow *self);                                   // screen pixels; test PyErr_Occurred()
    int (*get_height)(VexlarWindow *self);                                  // screen pixels; test PyErr_Occurred()
    int (*get_render_width)(VexlarWindow *self);                            // framebuffer pixels (HighDPI aware); test PyErr_Occurred()
    int (*get_render_height)(VexlarWindow *self);                           // framebuffer pixels (HighDPI aware); test PyErr_Occurred()
    VexlarVector2 *(*get_position)(VexlarWindow *self);                     // new reference to a Vector2 (screen pixels), NULL on failure
    VexlarVector2 *(*get_DPI_scale)(VexlarWindow *self);                    // new reference to a Vector2 of scale factors, NULL on failure
    void (*begin_drawing)(VexlarWindow *self);                              // nothing; BeginDrawing(); test PyErr_Occurred()
    void (*end_drawing)(VexlarWindow *self);                                // nothing; EndDrawing(); test PyErr_Occurred()
    int (*is_state)(VexlarWindow *self, int flag, int skip_dispatch);       // 1/0 IsWindowState(flag); 0 with an exception pending on failure
    void (*set_state)(VexlarWindow *self, int flags, int skip_dispatch);    // nothing; sets WindowFlags bits; test PyErr_Occurred()
    void (*clear_state)(VexlarWindow *self, int flags, int skip_dispatch);  // nothing; clears WindowFlags bits; test PyErr_Occurred()
    void (*close)(VexlarWindow *self, int skip_dispatch);                   // nothing; closes the window; test PyErr_Occurred()
    void (*focus)(VexlarWindow *self, int skip_dispatch);                   // nothing; focuses the window; test PyErr_Occurred()
} VexlarWindowTable;
VEXLAR_STATIC_ASSERT(sizeof(VexlarWindowTable) / sizeof(void (*)(void)) == 31, "Window's method table has 31 slots");

struct VexlarWindow {
    PyObject_HEAD
    const VexlarWindowTable *vtab;
    VexlarVector2 *_size;
    VexlarVector2 *_min_size;
    VexlarVector2 *_max_size;
    PyObject *_title;
    int _flags;           // raylib ConfigFlags applied at construction
    double _opacity;      // 0.0 (transparent) .. 1.0 (opaque)
};
/* Natural alignment on the 64-bit targets vexlar builds for: four pointers, the int, then the
 * double after four bytes of padding. */
VEXLAR_STATIC_ASSERT(offsetof(VexlarWindow, vtab) == sizeof(PyObject) &&
                         offsetof(VexlarWindow, _size) == sizeof(PyObject) + sizeof(void *) &&
                         offsetof(VexlarWindow, _min_size) == sizeof(PyObject) + sizeof(void *) + 8 &&
                         offsetof(VexlarWindow, _max_size) == sizeof(PyObject) + sizeof(void *) + 16 &&
                         offsetof(VexlarWindow, _title) == sizeof(PyObject) + sizeof(void *) + 24 &&
                         offsetof(VexlarWindow, _flags) == sizeof(PyObject) + sizeof(void *) + 32 &&
                         offsetof(VexlarWindow, _opacity) == sizeof(PyObject) + sizeof(void *) + 40,
                     "Window objects hold their fields in declaration order at natural alignment");

/*------------------------------------------------------------------------------------------
 * Parser functions of vexlar.parser.parser, published in its `__pyx_capi__` dict: each capsule
 * is named by the signature below and must be asked for under exactly that name.
 *----------------------------------------------------------------------------------------*/
#define VEXLAR_PARSE_VECTOR2_LIKE_SIGNATURE "struct Vector2 (PyObject *)"
#define VEXLAR_PARSE_COLOR_LIKE_SIGNATURE "struct Color (PyObject *)"
#define VEXLAR_PARSE_RECT_LIKE_SIGNATURE "struct Rectangle (PyObject *)"
typedef Vector2 (*VexlarParseVector2Like)(PyObject *obj);
typedef Color (*VexlarParseColorLike)(PyObject *obj);
typedef Rectangle (*VexlarParseRectLike)(PyObject *obj);

/* Any function pointer, as a capsule hands it out: cast it to the parser's own type. */
typedef void (*VexlarFunction)(void);

/* The parser `name` of vexlar.parser.parser, asked for under `signature` (one of the
 * VEXLAR_PARSE_*_SIGNATURE texts). Call with the interpreter attached; fetch once and keep the
 * pointer, which stays valid for the process. NULL with an exception pending on failure: the
 * import's error, ImportError for a name the module does not export, the capsule's ValueError
 * for another signature. */
static inline VexlarFunction vexlar_import_parser(const char *name, const char *signature) {
    PyObject *module = PyImport_ImportModule("vexlar.parser.parser");
    if (module == NULL) return NULL;                              // the import's exception
    PyObject *capi = PyObject_GetAttrString(module, "__pyx_capi__");
    Py_DECREF(module);
    if (capi == NULL) return NULL;                                // AttributeError
    PyObject *capsule = NULL;
    const int found = PyDict_Check(capi) ? PyDict_GetItemStringRef(capi, name, &capsule) : 0;
    Py_DECREF(capi);
    if (found < 0) return NULL;                                   // the lookup's exception
    if (found == 0) {
        PyErr_Format(PyExc_ImportError, "vexlar.parser.parser does not export expected C function %.200s", name);
        return NULL;
    }
    // a capsule holds an object pointer; the union turns it into a function pointer in ISO C
    union { void *object; VexlarFunction function; } pointer;
    pointer.object = PyCapsule_GetPointer(capsule, signature);   // ValueError unless named `signature`
    Py_DECREF(capsule);
    return pointer.function;
}

/* The three parsers, each under its own signature; NULL with an exception pending on failure. */
static inline VexlarParseVector2Like vexlar_import_parse_vector2_like(void) {
    return (VexlarParseVector2Like)vexlar_import_parser("parse_vector2_like", VEXLAR_PARSE_VECTOR2_LIKE_SIGNATURE);
}
static inline VexlarParseColorLike vexlar_import_parse_color_like(void) {
    return (VexlarParseColorLike)vexlar_import_parser("parse_color_like", VEXLAR_PARSE_COLOR_LIKE_SIGNATURE);
}
static inline VexlarParseRectLike vexlar_import_parse_rect_like(void) {
    return (VexlarParseRectLike)vexlar_import_parser("parse_rect_like", VEXLAR_PARSE_RECT_LIKE_SIGNATURE);
}

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VEXLAR_H
