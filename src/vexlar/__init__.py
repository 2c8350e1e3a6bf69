"""vexlar: 2-D and 3-D games in Python on raylib.

Importing the package loads none of its extension modules; import the module that holds a type
(for example `vexlar.rect.rect`) to use it."""

import os


def get_include():
    """The folder holding vexlar.h, the C header of the package's records, object layouts,
    method tables and parser signatures: put it on the include path of native code that uses
    them (`-I`, `include_dirs`). Cython declarations (.pxd) of the same are found on sys.path
    beside the modules they declare."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "shared")
