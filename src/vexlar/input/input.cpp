// vexlar.input.input: the keyboard and the mouse as raylib saw them when the last frame ended
// (raylib polls input at the end of each frame). Keys and buttons are raylib's codes, named by
// the Key and MouseButton enumerations this module re-exports from vexlar.enums; a code raylib
// does not know is a key that is never down.
//
// Input needs no window: raylib answers from its own state, and before a window opens no key is
// down and the mouse is at (0, 0).
#include <raylib.h>   // the input functions (and the Vector2 record)

#include "vexlar/shared/framework.hpp"

namespace {

bool key_down(int key) noexcept { return IsKeyDown(key); }
bool key_pressed(int key) noexcept { return IsKeyPressed(key); }
bool mouse_pressed(int button) noexcept { return IsMouseButtonPressed(button); }

// A new Vector2 in window pixels, made through Vector2's C method table.
VexlarVector2* mouse_position() noexcept {
    return vx::Bound<VexlarVector2>::methods()->cfrom_struct(GetMousePosition());
}

const vx::MethodDef functions[] = {
    vx::function<key_down>("key_down", vx::arg("key")),
    vx::function<key_pressed>("key_pressed", vx::arg("key")),
    vx::function<mouse_position>("mouse_position").returns("Vector2"),
    vx::function<mouse_pressed>("mouse_pressed", vx::arg("button")),
};

const vx::TypeImport imports[] = {vx::import<VexlarVector2>()};

const vx::NameImport reexports[] = {
    {"vexlar.enums", "Key"},
    {"vexlar.enums", "MouseButton"},
};

const vx::ModuleInfo info = {
    .name = "input",
    .types = {},
    .imports = imports,
    .names = reexports,
    .functions = functions,
};

}  // namespace

extern "C" {
[[gnu::visibility("default")]] int __pyx_module_is_main_vexlar__input__input = 0;   // set by an embedding host
}
PyMODINIT_FUNC PyInit_input() { return vx::the_module.init(info, &__pyx_module_is_main_vexlar__input__input); }
