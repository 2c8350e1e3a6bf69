"""Mechanisms every module shares, seen across the modules: the one reader of numbers from a
sequence (against lists that shrink while their items convert), and traceback lines and
__code__ lines that point into the module's own source file."""
from pathlib import Path

import pytest

from support import Flt, exact, package_entries
from vexlar.color.color import Color
from vexlar.colors.colors import Colors, colors
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4

ROOT = Path(__file__).resolve().parents[1]


# ------------------------------------------------------------------------ shrinking lists


def clearing_list(n):
    """A list of n items whose first item, when it converts, empties the list: the list then
    holds the only references to the other items, so they are freed at once."""
    lst = []

    class Clears:
        def __float__(self):
            lst.clear()
            return 1.0

    lst.extend([Clears()] + [Flt(float(i)) for i in range(2, n + 1)])
    return lst


def comparing_list(n):
    """The same, for the collision forms that compare items with Python's operators."""
    lst = []

    class ClearsOnCompare:
        def __ge__(self, other):
            lst.clear()
            return True

        __le__ = __lt__ = __gt__ = __ge__

        def __add__(self, other):
            return self

    lst.extend([ClearsOnCompare()] + [float(i) for i in range(2, n + 1)])
    return lst


RECT_SHAPE = "rect for collision must be a Rect, Vector4, tuple, or list of length 4"
POINT_SHAPE = "Point must be a Vector2, tuple, or list of length 2"


@pytest.mark.parametrize("make, n, call, exc, message", [
    (clearing_list, 4, lambda lst: Rect(lst), ValueError, "list/tuple for rect must have 4 elements"),
    (clearing_list, 2, lambda lst: Rect(lst, (1, 2)), ValueError,
     "First argument must be a Vector2 or list/tuple of length 2"),
    (clearing_list, 2, lambda lst: Rect().collide_point(lst), ValueError, POINT_SHAPE),
    (clearing_list, 4, lambda lst: Rect().collide_rect(lst), ValueError, RECT_SHAPE),
    (comparing_list, 2, lambda lst: Rect(0, 0, 9, 9).collide_point_list(lst), ValueError, POINT_SHAPE),
    (comparing_list, 4, lambda lst: Rect(0, 0, 9, 9).collide_rect_list(lst), ValueError, RECT_SHAPE),
    (clearing_list, 3, lambda lst: Vector3(lst), TypeError, "Vector3() takes a sequence of length 3, but got 0"),
    (clearing_list, 2, lambda lst: Vector2(lst), TypeError, "Vector2() takes a sequence of length 2, but got 0"),
    (clearing_list, 3, lambda lst: Vector3.from_list(lst), ValueError, "from_list() needs at least 3 items (0 given)"),
    (clearing_list, 4, lambda lst: Vector4.from_list(lst), ValueError, "from_list() needs at least 4 items (0 given)"),
])
def test_a_list_that_shrinks_while_its_items_convert_is_refused(make, n, call, exc, message):
    lst = make(n)
    with exact(exc, message):
        call(lst)
    assert lst == []


def test_a_list_that_keeps_its_items_reads_them_all():
    lst = [Flt(1.0), Flt(2.0), Flt(3.0), Flt(4.0)]
    assert Rect(lst).get_tuple() == (1.0, 2.0, 3.0, 4.0)
    assert Vector4.from_list(lst).get_tuple() == (1.0, 2.0, 3.0, 4.0)
    assert Vector3(lst[:3]).get_tuple() == (1.0, 2.0, 3.0)


# ------------------------------------------------------------------ lines in the module's source


def source_lines(module):
    name = module.split(".")[1]
    return (ROOT / "src" / "vexlar" / name / f"{name}.cpp").read_text().splitlines()


def declared_methods():
    for cls in (Vector2, Vector3, Vector4, Rect, Color):
        for name, value in vars(cls).items():
            f = getattr(value, "__func__", value)
            if type(f).__name__ == "function" and type(f).__module__ == "vexlar":
                yield pytest.param(cls, name, f, id=f"{cls.__name__}.{name}")


@pytest.mark.parametrize("cls, name, f", declared_methods())
def test_code_objects_name_a_line_of_their_own_module_file(cls, name, f):
    lines = source_lines(cls.__module__)
    line = f.__code__.co_firstlineno
    assert 1 <= line <= len(lines)
    text = lines[line - 1]
    # The method's own declaration, or (for the methods every vector shares) the type's.
    assert f'"{name}"' in text or ".type = &" in text, (line, text)


@pytest.mark.parametrize("call, module", [
    (lambda: Vector3(1, 2), "vexlar.vector3.vector3"),
    (lambda: Vector2(1.0, 2.0).dot(3), "vexlar.vector2.vector2"),
    (lambda: Vector4()[7], "vexlar.vector4.vector4"),
    (lambda: setattr(Vector3(), "x", "a"), "vexlar.vector3.vector3"),
    (lambda: Rect().collide_point(5), "vexlar.rect.rect"),
    (lambda: setattr(Rect(), "center", 5), "vexlar.rect.rect"),
    (lambda: Color(1, 2, 3).fade("x"), "vexlar.color.color"),
    (lambda: setattr(colors, "Red", 1), "vexlar.colors.colors"),
    (lambda: Colors(1), "vexlar.colors.colors"),
])
def test_traceback_entries_name_a_line_of_their_own_module_file(call, module):
    with pytest.raises(Exception) as excinfo:
        call()
    entries = package_entries(excinfo.value)
    assert entries
    lines = source_lines(module)
    for entry in entries:
        assert entry.name.startswith(module + ".")
        assert 1 <= entry.lineno <= len(lines), entry
