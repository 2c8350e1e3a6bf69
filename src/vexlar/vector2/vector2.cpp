// vexlar.vector2.vector2: Vector2, a mutable two-component single-precision vector stored as
// a raylib Vector2 record. The companion of the deliverables: Rect builds its centre with the
// slot `new`, Window its position with `cfrom_struct`. Shared vector rules live in vector.hpp.
// Python subclasses are allowed; the overridable slots then honour their overrides.
#include "vexlar/shared/vector.hpp"

namespace {

struct Traits {
    using Obj = VexlarVector2;
    using Scalar = float;
    static constexpr char from_vector[] = "from_vector2", from_components[] = "from_xy",
                          cfrom_vector[] = "cfrom_vector2";
};
using V = vx::Vector<Traits>;
using Vec = VexlarVector2;

Vec* Vector2_cfrom_struct(Vector2 record) noexcept { return V::from_doubles({record.x, record.y}); }

//------------------------------------------------------------------------------------------
// Properties: components, the two-letter swizzles, length
//------------------------------------------------------------------------------------------

PyGetSetDef Vector2_getset[] = {
    V::component<0>("x"),
    V::component<1>("y"),
    V::swizzle<0, 0>("xx"),
    V::swizzle<0, 1>("xy"),
    V::swizzle<1, 0>("yx"),
    V::swizzle<1, 1>("yy"),
    V::length_property(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const auto Vector2_methods = V::methods();

//------------------------------------------------------------------------------------------
// C method table (the overridable slots come from the methods), type object, module
//------------------------------------------------------------------------------------------

constinit VexlarVector2Table vector2_table = [] {
    VexlarVector2Table t = V::shared_table();
    t.cfrom_struct = Vector2_cfrom_struct;
    t.cfrom_vector2 = V::cfrom_vector;
    t.cfrom_xy = V::from_components<double>;
    return t;
}();

PyTypeObject Vector2Type = V::type_object("vexlar.vector2.vector2.Vector2", Vector2_getset, Py_TPFLAGS_BASETYPE);

const vx::TypeDef types[] = {{
    .type = &Vector2Type,
    .layout = vx::layout<Vec>(),
    .table = &vector2_table,
    .methods = Vector2_methods,
    .pickling = "vexlar.vector2.vector2.Vector2 cannot be pickled: pickling of the struct member self.data has to be "
                "requested explicitly",
}};

const vx::ModuleInfo info = {
    .name = "vector2",
    .types = types,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__vector2__vector2 = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_vector2() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__vector2__vector2); }
