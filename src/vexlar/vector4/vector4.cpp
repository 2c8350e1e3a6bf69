// vexlar.vector4.vector4: Vector4, a mutable four-component vector of doubles (vector4_t). The
// companion that Rect and Color hand their four numbers out in; it computes in double precision
// throughout. Shared vector rules live in vector.hpp. Python subclasses are allowed; the
// overridable slots then honour their overrides.
#include "vexlar/shared/vector.hpp"

namespace {

struct Traits {
    using Obj = VexlarVector4;
    using Scalar = double;
    static constexpr char from_vector[] = "from_vector4", from_components[] = "from_xyzw",
                          cfrom_vector[] = "cfrom_vector4";
};
using V = vx::Vector<Traits>;
using Vec = VexlarVector4;

PyGetSetDef Vector4_getset[] = {
    V::component<0>("x"),
    V::component<1>("y"),
    V::component<2>("z"),
    V::component<3>("w"),
    V::length_property(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const auto Vector4_methods = V::methods();

//------------------------------------------------------------------------------------------
// C method table (the overridable slots come from the methods), type object, module
//------------------------------------------------------------------------------------------

constinit VexlarVector4Table vector4_table = [] {
    VexlarVector4Table t = V::shared_table();
    t.cfrom_vector4 = V::cfrom_vector;
    t.cfrom_xyzw = V::from_components<double>;
    return t;
}();

PyTypeObject Vector4Type = V::type_object("vexlar.vector4.vector4.Vector4", Vector4_getset, Py_TPFLAGS_BASETYPE);

const vx::TypeDef types[] = {{
    .type = &Vector4Type,
    .layout = vx::layout<Vec>(),
    .table = &vector4_table,
    .methods = Vector4_methods,
    .pickling = "vexlar.vector4.vector4.Vector4 cannot be pickled: pickling of the struct member self.data has to be "
                "requested explicitly",
}};

const vx::ModuleInfo info = {
    .name = "vector4",
    .types = types,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__vector4__vector4 = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_vector4() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__vector4__vector4); }
