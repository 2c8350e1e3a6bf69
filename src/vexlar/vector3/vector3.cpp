// vexlar.vector3.vector3: Vector3, a mutable three-component single-precision vector stored as
// a raylib Vector3 record. The rules it shares with Vector2 and Vector4 live in vector.hpp;
// this file declares the type: its constructors, the cross product, the 27 swizzles and the
// tables. The type is final, so no slot ever finds a Python-level override.
#include "vexlar/shared/vector.hpp"

namespace {

struct Traits {
    using Obj = VexlarVector3;
    using Scalar = float;
    static constexpr char from_vector[] = "from_vector3", from_components[] = "from_xyz",
                          cfrom_vector[] = "cfrom_vector3";
};
using V = vx::Vector<Traits>;
using Vec = VexlarVector3;

//------------------------------------------------------------------------------------------
// The cross product, Vector3's own slot
//------------------------------------------------------------------------------------------

// Each component in single precision; one product of each difference may be fused.
V::A cross(const V::A& a, const V::A& b) noexcept {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec* cross_of(Vec* self, Vec* other) noexcept { return V::make(cross(V::load(self), V::load(other))); }

//------------------------------------------------------------------------------------------
// Properties: components, the 27 three-letter swizzles in table order, length
//------------------------------------------------------------------------------------------

PyGetSetDef Vector3_getset[] = {
    V::component<0>("x"),
    V::component<1>("y"),
    V::component<2>("z"),
    V::swizzle<0, 0, 0>("xxx"), V::swizzle<0, 0, 1>("xxy"), V::swizzle<0, 0, 2>("xxz"),
    V::swizzle<0, 1, 0>("xyx"), V::swizzle<0, 1, 1>("xyy"), V::swizzle<0, 1, 2>("xyz"),
    V::swizzle<0, 2, 1>("xzy"), V::swizzle<0, 2, 0>("xzx"), V::swizzle<0, 2, 2>("xzz"),
    V::swizzle<1, 0, 0>("yxx"), V::swizzle<1, 0, 1>("yxy"), V::swizzle<1, 0, 2>("yxz"),
    V::swizzle<1, 1, 0>("yyx"), V::swizzle<1, 1, 1>("yyy"), V::swizzle<1, 1, 2>("yyz"),
    V::swizzle<1, 2, 0>("yzx"), V::swizzle<1, 2, 1>("yzy"), V::swizzle<1, 2, 2>("yzz"),
    V::swizzle<2, 0, 0>("zxx"), V::swizzle<2, 0, 1>("zxy"), V::swizzle<2, 0, 2>("zxz"),
    V::swizzle<2, 1, 0>("zyx"), V::swizzle<2, 1, 1>("zyy"), V::swizzle<2, 1, 2>("zyz"),
    V::swizzle<2, 2, 0>("zzx"), V::swizzle<2, 2, 1>("zzy"), V::swizzle<2, 2, 2>("zzz"),
    V::length_property(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

//------------------------------------------------------------------------------------------
// Python-level methods
//------------------------------------------------------------------------------------------

const auto Vector3_methods = vx::join(
    V::methods(),
    std::array{vx::overridable<&VexlarVector3Table::cross, cross_of>("cross", vx::arg<Vec>("other"))});

//------------------------------------------------------------------------------------------
// C method table (the overridable slots come from the methods), type object, module
//------------------------------------------------------------------------------------------

constinit VexlarVector3Table vector3_table = [] {
    VexlarVector3Table t = V::shared_table();
    t.cfrom_vector3 = V::cfrom_vector;
    t.cfrom_xyz = V::from_components<double>;
    return t;
}();

PyTypeObject Vector3Type = V::type_object("vexlar.vector3.vector3.Vector3", Vector3_getset, 0);   // final

const vx::TypeDef types[] = {{
    .type = &Vector3Type,
    .layout = vx::layout<Vec>(),
    .table = &vector3_table,
    .methods = Vector3_methods,
    .pickling = "vexlar.vector3.vector3.Vector3 cannot be pickled: pickling of the struct member self.data has to be "
                "requested explicitly",
}};

const vx::ModuleInfo info = {
    .name = "vector3",
    .types = types,
    .check_type_size = true,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__vector3__vector3 = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_vector3() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__vector3__vector3); }
