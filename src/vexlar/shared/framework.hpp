// framework.hpp: what every vexlar extension module is built with, by concern:
//
//   ownership.hpp     Ref, the one owning reference, and layout pointer casts
//   names.hpp         interned identifiers
//   bodies.hpp        what the framework reads from a body's C++ signature
//   messages.hpp      the shared exception texts
//   conversions.hpp   Python numbers <-> C numbers, the reader of N numbers from a sequence
//   tracebacks.hpp    traceback entries and the one failure helper `fail`
//   layouts.hpp       the layouts of vexlar.h in C++, their bound type objects and tables
//   functions.hpp     method, constructor and module-function records, argument matching and
//                     conversion, function objects
//   overrides.hpp     overridable slots with their Python-level methods
//   properties.hpp    properties with traceback names, GC fields, locked reference fields
//   items.hpp         the item protocol of a row of numbers
//   types.hpp         a module's own types, the types and names it imports, the parser capsules
//   state.hpp         the module's one state: names, dictionary, where its types are declared
//   module.hpp        what a module declares about itself, and its initialisation
//
// Conventions: every entry point is noexcept (the modules are built without exceptions);
// failures set a Python exception, add the function's traceback entry (`vx::fail`) and return
// nullptr, -1 or the slot's zero value.
#pragma once

#include "vexlar/shared/bodies.hpp"
#include "vexlar/shared/conversions.hpp"
#include "vexlar/shared/functions.hpp"
#include "vexlar/shared/items.hpp"
#include "vexlar/shared/layouts.hpp"
#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/module.hpp"
#include "vexlar/shared/names.hpp"
#include "vexlar/shared/overrides.hpp"
#include "vexlar/shared/ownership.hpp"
#include "vexlar/shared/properties.hpp"
#include "vexlar/shared/state.hpp"
#include "vexlar/shared/tracebacks.hpp"
#include "vexlar/shared/types.hpp"
