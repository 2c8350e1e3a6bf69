"""vexlar: 2-D and 3-D games in Python on raylib.

Importing the package loads none of its extension modules; import the module that holds a type
(for example `vexlar.rect.rect`) to use it."""

import os

TYPE_CHECKING = False
if TYPE_CHECKING:
    from collections.abc import Iterable

# The extension modules are built for the x86-64-v3 level (AVX2, FMA, BMI1 and BMI2, ...). On an
# older processor the first such instruction would kill the interpreter with SIGILL, so the
# package refuses to import there instead and names what the processor lacks. The names are the
# flags Linux lists in /proc/cpuinfo (`abm` is LZCNT); the kernel leaves out the AVX flags when
# the system has not enabled AVX, so a listed flag is one that can run.
_X86_64_V3_FLAGS = ("cx16", "lahf_lm", "popcnt", "sse4_1", "sse4_2", "ssse3",
                    "avx", "avx2", "bmi1", "bmi2", "f16c", "fma", "abm", "movbe", "xsave")


def _missing_cpu_flags(lines: "Iterable[bytes]") -> list[str]:
    """The x86-64-v3 flags missing from the first `flags` line of /proc/cpuinfo's `lines`; none
    when there is no such line (another kind of processor, or a /proc that does not say)."""
    for line in lines:
        key, _, value = line.partition(b":")
        if key.strip() == b"flags":
            present = set(value.decode("ascii", "replace").split())
            return [flag for flag in _X86_64_V3_FLAGS if flag not in present]
    return []


def _check_processor(cpuinfo: str = "/proc/cpuinfo") -> None:
    try:
        with open(cpuinfo, "rb") as lines:
            missing = _missing_cpu_flags(lines)
    except OSError:
        return   # nothing to read: let the modules load
    if missing:
        raise ImportError("vexlar is built for x86-64-v3 processors (AVX2 and FMA: Intel Haswell, AMD "
                          f"Excavator and later); this processor lacks {' '.join(missing)}")


_check_processor()


def get_include() -> str:
    """The folder holding vexlar.h, the C header of the package's records, object layouts,
    method tables and parser signatures: put it on the include path of native code that uses
    them (`-I`, `include_dirs`). Cython declarations (.pxd) of the same are found on sys.path
    beside the modules they declare."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "shared")
