// state.cpp: see state.hpp.
#include "vexlar/shared/state.hpp"

#include <cstring>

namespace vx {

Module the_module;

namespace {
// Whether `file` (as the compiler named it) is the module's own source file.
bool in_module_source(const Module& m, const char* file) noexcept {
    const std::size_t own = std::strlen(m.source), given = std::strlen(file);
    return given >= own && std::strcmp(file + given - own, m.source) == 0 &&
           (given == own || file[given - own - 1] == '/');
}
}  // namespace

int Module::source_line(const char* file, int line, const char* owner) const noexcept {
    if (in_module_source(*this, file)) return line;
    // Template code: the line of the declaration of the type the name starts with.
    const std::size_t length = std::strcspn(owner, ".");
    for (const DeclaredType* t : types) {
        if (!t) break;
        const char* dot = std::strrchr(t->object->tp_name, '.');
        const char* name = dot ? dot + 1 : t->object->tp_name;
        if (std::strlen(name) == length && std::strncmp(name, owner, length) == 0) return t->line;
    }
    return 0;
}

}  // namespace vx
