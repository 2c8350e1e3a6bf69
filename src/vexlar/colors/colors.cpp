// vexlar.colors.colors: Colors, a palette of 152 named Color objects, and its instance `colors`.
//
// Each entry is a property holding one Color object (or None): reads hand out that very object,
// writes store the given one. Reads and writes run inside the palette's critical section, so a
// reader never sees a half-replaced reference, whether or not the global lock is enabled.
#include <array>

#include "vexlar/shared/framework.hpp"

namespace {

using vx::Ref;

// Declared ahead of its definition because make_palette, further up, calls the type to build the
// module's palette.
extern PyTypeObject ColorsType;

//------------------------------------------------------------------------------------------
// The palette: CSS Color Module Level 4 values, except Blank (transparent), MediumForestGreen,
// NavyBlue and VioletRed (not CSS names) and Maroon, MediumOrchid, MediumSeaGreen,
// MediumSlateBlue, MediumSpringGreen, MediumTurquoise and Purple (the X11 values).
//------------------------------------------------------------------------------------------

struct Entry {
    // The attribute name of this entry on Colors; it becomes the name of the property built for it
    // in Colors_getset.
    const char* name;
    // Passed to the Color constructor as plain ints through the "iiii" format, where Color_init
    // clamps each to 0..255; for example, Blank's 0, 0, 0, 0 gives a fully transparent Color(0, 0,
    // 0, 0).
    int r, g, b, a;
};

// The position of an entry in this table is also its slot in self->entries and its place in the
// property table, so reordering the rows keeps each name paired with its own slot. The array bound
// rejects extra rows at compile time.
constexpr Entry kPalette[VEXLAR_PALETTE_SIZE] = {
    {"AliceBlue",             240, 248, 255, 255},
    {"AntiqueWhite",          250, 235, 215, 255},
    {"Aqua",                    0, 255, 255, 255},
    {"Aquamarine",            127, 255, 212, 255},
    {"Azure",                 240, 255, 255, 255},
    {"Beige",                 245, 245, 220, 255},
    {"Bisque",                255, 228, 196, 255},
    {"Black",                   0,   0,   0, 255},
    {"Blank",                   0,   0,   0,   0},
    {"BlanchedAlmond",        255, 235, 205, 255},
    {"Blue",                    0,   0, 255, 255},
    {"BlueViolet",            138,  43, 226, 255},
    {"Brown",                 165,  42,  42, 255},
    {"BurlyWood",             222, 184, 135, 255},
    {"CadetBlue",              95, 158, 160, 255},
    {"Chartreuse",            127, 255,   0, 255},
    {"Chocolate",             210, 105,  30, 255},
    {"Coral",                 255, 127,  80, 255},
    {"CornflowerBlue",        100, 149, 237, 255},
    {"Cornsilk",              255, 248, 220, 255},
    {"Crimson",               220,  20,  60, 255},
    {"Cyan",                    0, 255, 255, 255},
    {"DarkBlue",                0,   0, 139, 255},
    {"DarkCyan",                0, 139, 139, 255},
    {"DarkGoldenrod",         184, 134,  11, 255},
    {"DarkGray",              169, 169, 169, 255},
    {"DarkGrey",              169, 169, 169, 255},
    {"DarkGreen",               0, 100,   0, 255},
    {"DarkKhaki",             189, 183, 107, 255},
    {"DarkMagenta",           139,   0, 139, 255},
    {"DarkOliveGreen",         85, 107,  47, 255},
    {"DarkOrange",            255, 140,   0, 255},
    {"DarkOrchid",            153,  50, 204, 255},
    {"DarkRed",               139,   0,   0, 255},
    {"DarkSalmon",            233, 150, 122, 255},
    {"DarkSeaGreen",          143, 188, 143, 255},
    {"DarkSlateBlue",          72,  61, 139, 255},
    {"DarkSlateGray",          47,  79,  79, 255},
    {"DarkSlateGrey",          47,  79,  79, 255},
    {"DarkTurquoise",           0, 206, 209, 255},
    {"DarkViolet",            148,   0, 211, 255},
    {"DeepPink",              255,  20, 147, 255},
    {"DeepSkyBlue",             0, 191, 255, 255},
    {"DimGray",               105, 105, 105, 255},
    {"DimGrey",               105, 105, 105, 255},
    {"DodgerBlue",             30, 144, 255, 255},
    {"FireBrick",             178,  34,  34, 255},
    {"FloralWhite",           255, 250, 240, 255},
    {"ForestGreen",            34, 139,  34, 255},
    {"Fuchsia",               255,   0, 255, 255},
    {"Gainsboro",             220, 220, 220, 255},
    {"GhostWhite",            248, 248, 255, 255},
    {"Gold",                  255, 215,   0, 255},
    {"Goldenrod",             218, 165,  32, 255},
    {"Gray",                  128, 128, 128, 255},
    {"Grey",                  128, 128, 128, 255},
    {"Green",                   0, 128,   0, 255},
    {"GreenYellow",           173, 255,  47, 255},
    {"Honeydew",              240, 255, 240, 255},
    {"HotPink",               255, 105, 180, 255},
    {"IndianRed",             205,  92,  92, 255},
    {"Indigo",                 75,   0, 130, 255},
    {"Ivory",                 255, 255, 240, 255},
    {"Khaki",                 240, 230, 140, 255},
    {"Lavender",              230, 230, 250, 255},
    {"LavenderBlush",         255, 240, 245, 255},
    {"LawnGreen",             124, 252,   0, 255},
    {"LemonChiffon",          255, 250, 205, 255},
    {"LightBlue",             173, 216, 230, 255},
    {"LightCoral",            240, 128, 128, 255},
    {"LightCyan",             224, 255, 255, 255},
    {"LightGoldenrodYellow",  250, 250, 210, 255},
    {"LightGray",             211, 211, 211, 255},
    {"LightGrey",             211, 211, 211, 255},
    {"LightGreen",            144, 238, 144, 255},
    {"LightPink",             255, 182, 193, 255},
    {"LightSalmon",           255, 160, 122, 255},
    {"LightSeaGreen",          32, 178, 170, 255},
    {"LightSkyBlue",          135, 206, 250, 255},
    {"LightSlateGray",        119, 136, 153, 255},
    {"LightSlateGrey",        119, 136, 153, 255},
    {"LightSteelBlue",        176, 196, 222, 255},
    {"LightYellow",           255, 255, 224, 255},
    {"Lime",                    0, 255,   0, 255},
    {"LimeGreen",              50, 205,  50, 255},
    {"Linen",                 250, 240, 230, 255},
    {"Magenta",               255,   0, 255, 255},
    {"Maroon",                176,  48,  96, 255},
    {"MediumAquamarine",      102, 205, 170, 255},
    {"MediumBlue",              0,   0, 205, 255},
    {"MediumForestGreen",      50, 129,  75, 255},
    {"MediumOrchid",          219, 112, 219, 255},
    {"MediumPurple",          147, 112, 219, 255},
    {"MediumSeaGreen",         66, 170, 113, 255},
    {"MediumSlateBlue",       127, 255, 212, 255},
    {"MediumSpringGreen",      60, 179, 113, 255},
    {"MediumTurquoise",       112, 219, 219, 255},
    {"MediumVioletRed",       199,  21, 133, 255},
    {"MidnightBlue",           25,  25, 112, 255},
    {"MintCream",             245, 255, 250, 255},
    {"MistyRose",             255, 228, 225, 255},
    {"Moccasin",              255, 228, 181, 255},
    {"NavajoWhite",           255, 222, 173, 255},
    {"Navy",                    0,   0, 128, 255},
    {"NavyBlue",                0,   0, 128, 255},
    {"OldLace",               253, 245, 230, 255},
    {"Olive",                 128, 128,   0, 255},
    {"OliveDrab",             107, 142,  35, 255},
    {"Orange",                255, 165,   0, 255},
    {"OrangeRed",             255,  69,   0, 255},
    {"Orchid",                218, 112, 214, 255},
    {"PaleGoldenrod",         238, 232, 170, 255},
    {"PaleGreen",             152, 251, 152, 255},
    {"PaleTurquoise",         175, 238, 238, 255},
    {"PaleVioletRed",         219, 112, 147, 255},
    {"PapayaWhip",            255, 239, 213, 255},
    {"PeachPuff",             255, 218, 185, 255},
    {"Peru",                  205, 133,  63, 255},
    {"Pink",                  255, 192, 203, 255},
    {"Plum",                  221, 160, 221, 255},
    {"PowderBlue",            176, 224, 230, 255},
    {"Purple",                160,  32, 240, 255},
    {"RebeccaPurple",         102,  51, 153, 255},
    {"Red",                   255,   0,   0, 255},
    {"RosyBrown",             188, 143, 143, 255},
    {"RoyalBlue",              65, 105, 225, 255},
    {"SaddleBrown",           139,  69,  19, 255},
    {"Salmon",                250, 128, 114, 255},
    {"SandyBrown",            244, 164,  96, 255},
    {"SeaGreen",               46, 139,  87, 255},
    {"Seashell",              255, 245, 238, 255},
    {"Sienna",                160,  82,  45, 255},
    {"Silver",                192, 192, 192, 255},
    {"SkyBlue",               135, 206, 235, 255},
    {"SlateBlue",             106,  90, 205, 255},
    {"SlateGray",             112, 128, 144, 255},
    {"SlateGrey",             112, 128, 144, 255},
    {"Snow",                  255, 250, 250, 255},
    {"SpringGreen",             0, 255, 127, 255},
    {"SteelBlue",              70, 130, 180, 255},
    {"Tan",                   210, 180, 140, 255},
    {"Teal",                    0, 128, 128, 255},
    {"Thistle",               216, 191, 216, 255},
    {"Tomato",                255,  99,  71, 255},
    {"Turquoise",              64, 224, 208, 255},
    {"Violet",                238, 130, 238, 255},
    {"VioletRed",             208,  32, 144, 255},
    {"Wheat",                 245, 222, 179, 255},
    {"White",                 255, 255, 255, 255},
    {"WhiteSmoke",            245, 245, 245, 255},
    {"Yellow",                255, 255,   0, 255},
    {"YellowGreen",           154, 205,  50, 255},
};

// Turns a property's closure back into its table position by pointer subtraction: the closure for
// "Aqua" is &kPalette[2], so this returns 2. It only holds for pointers into kPalette, which are
// the only closures Colors_getset installs.
inline int index_of(void* entry) noexcept { return static_cast<int>(static_cast<const Entry*>(entry) - kPalette); }

//------------------------------------------------------------------------------------------
// Properties, one per entry
//------------------------------------------------------------------------------------------

PyObject* get_entry(VexlarColors* self, void* entry) noexcept {
    // The slot is chosen by the property's closure, so reading Aqua reads entries[2]. An entry
    // never assigned since allocation reads as None, which Colors_new put there.
    return vx::read_field(vx::py(self), self->entries[index_of(entry)]);
}

// Stores a Color (or subclass) or None; deletion stores None and never fails.
int set_entry(VexlarColors* self, PyObject* value, void* entry) noexcept {
    // The Color type bound through this module's imports; PyObject_TypeCheck below accepts it and
    // its subclasses alike.
    PyTypeObject* color_type = vx::Bound<VexlarColor>::type;
    // value is nullptr when the attribute is deleted, so a deletion skips the type test and cannot
    // fail here.
    if (value && value != Py_None && !PyObject_TypeCheck(value, color_type)) {
        // Anything else, ints and tuples included, is refused with a conversion error.
        vx::raise::cannot_convert(value, color_type);
        // The entry keeps its old value on this path.
        return -1;
    }
    // A deletion stores None instead of leaving the slot empty, so every later read still finds an
    // object.
    return vx::store_field(vx::py(self), self->entries[index_of(entry)], value ? value : Py_None);
}

// Built once, during static initialisation, by an immediately invoked lambda; the extra element is
// the all-null sentinel that ends a getset table.
auto Colors_getset = [] {
    // Value-initialised, so the last element, which the loop never writes, stays all null.
    std::array<PyGetSetDef, VEXLAR_PALETTE_SIZE + 1> table{};
    // The loop index i is the same index index_of later recovers from the closure, which keeps
    // each name tied to its own slot.
    for (int i = 0; i < VEXLAR_PALETTE_SIZE; ++i)
        table[i] = vx::property<get_entry, set_entry, vx::Deletion::Allow>(kPalette[i].name, const_cast<Entry*>(&kPalette[i]));
    return table;
}();

//------------------------------------------------------------------------------------------
// Construction and garbage collection
//------------------------------------------------------------------------------------------

using Entries = vx::Fields<&VexlarColors::entries>;

// Allocation: every entry None.
PyObject* Colors_new(PyTypeObject* type, PyObject*, PyObject*) noexcept {
    // The generic allocator zero-fills the object, so on failure nothing needs releasing and
    // nullptr returns with the allocator's exception.
    PyObject* self = type->tp_alloc(type, 0);
    // Every slot gets None before __init__ runs, so a getter, the collector or dealloc never meets
    // a null entry even if __init__ is skipped or fails early.
    if (self) Entries::fill_none(self);
    return self;
}

// Fills the entries in table order by calling the Color type; stops at the first failure,
// leaving the entries filled so far. Each entry is replaced inside the palette's critical
// section: other threads may be reading a palette that is initialised again.
int Colors_init(VexlarColors* self) noexcept {
    // Walks the table in order, so a failure at row i leaves rows 0..i-1 replaced and the rest as
    // they were (None on a fresh palette).
    for (int i = 0; i < VEXLAR_PALETTE_SIZE; ++i) {
        const Entry& e = kPalette[i];
        // Each call builds a new Color, so two Colors instances never share entry objects:
        // changing colors.Red.r leaves another palette's Red unchanged.
        Ref color = Ref::steal(PyObject_CallFunction(vx::py(vx::Bound<VexlarColor>::type), "iiii", e.r, e.g, e.b, e.a));
        // The exception raised by the Color call is left set, and -1 makes the constructor fail.
        if (!color) return -1;
        vx::store_field(vx::py(self), self->entries[i], color.get());
    }
    return 0;
}

// Declared with no argument names, matching Colors_init, which takes only self.
vx::Constructor<VexlarColors, Colors_init> Colors_constructor;

// Module-level object: the palette every game uses.
int make_palette(vx::Module& m) noexcept {
    // Calling the type runs Colors_new and then Colors_init, so the module's palette has every
    // entry filled with a Color when this succeeds.
    Ref palette = Ref::steal(PyObject_CallNoArgs(vx::py(&ColorsType)));
    // PyModule_AddObjectRef takes its own reference and the Ref drops this one; a failed
    // construction returns -1 with the exception still set.
    return palette ? PyModule_AddObjectRef(m.module, "colors", palette.get()) : -1;
}

//------------------------------------------------------------------------------------------
// Type object, module
//------------------------------------------------------------------------------------------

PyTypeObject ColorsType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.colors.colors.Colors",
    .tp_basicsize = sizeof(VexlarColors),
    .tp_dealloc = Entries::dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
    .tp_traverse = Entries::traverse,
    .tp_clear = Entries::clear,
    .tp_getset = Colors_getset.data(),
    .tp_init = vx::tp_init<Colors_constructor>,
    .tp_alloc = PyType_GenericAlloc,
    .tp_new = Colors_new,
    .tp_free = PyObject_GC_Del,
    .tp_vectorcall = vx::tp_vectorcall<Colors_constructor>,
};

// No C method table and no pickling message are given for Colors, unlike Color's entry in
// color.cpp.
const vx::TypeDef types[] = {{.type = &ColorsType, .layout = vx::layout<VexlarColors>()}};
// Vector4 first: Color's table names it.
const vx::TypeImport imports[] = {vx::import<VexlarVector4>(), vx::import<VexlarColor>()};

// make_palette calls the Color type through vx::Bound<VexlarColor>::type, so it depends on the
// imports listed above having bound that type.
const vx::ModuleInfo info = {
    .name = "colors",
    .types = types,
    .imports = imports,
    .statements = make_palette,
};

}  // namespace

extern "C" {
// Exported with C linkage and default visibility, so a host can find it by this exact name; its
// address is handed to the module's init.
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__colors__colors = 0;   // set by an embedding host
}
// CPython looks for PyInit_ followed by the module's last name component, so this name must stay
// in step with the "colors" in info.
PyMODINIT_FUNC PyInit_colors() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__colors__colors); }
