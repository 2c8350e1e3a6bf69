# Code the stubs must make a type checker refuse, because it fails at run time. Each line marked
# `# E: <code>` must get exactly that mypy error code, and no other line any error
# (tests/test_stubs.py). Never imported or run.
from vexlar.color.color import Color
from vexlar.colors.colors import colors
from vexlar.core.core import Window
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3

v = Vector3(1, 2, 3)
r = Rect(0, 0, 10, 10)
c = Color(1, 2, 3)
w = Window(320, 200, "rejected")

# constructors: the accepted argument shapes only
Vector3(1, 2)  # E: call-overload
Vector3(x=1, y=2, z=3)  # E: call-overload
Vector3((1, 2))  # E: arg-type
Rect(1, 2, 3)  # E: call-overload
Rect((1, 2), 3)  # E: call-overload
Color("1", 2, 3)  # E: arg-type
Window(320, 200, b"title")  # E: arg-type


# vectors: only a vector on the left, in-place only with a vector, no ordering
class Sub(Vector3):  # E: misc
    pass


v *= 2  # E: arg-type
2 * v  # E: operator
v + (1, 2, 3)  # E: operator
v < v  # E: operator
v.xyz = v  # E: misc
Vector2(1, 2).cross  # E: attr-defined
Vector3.from_tuple([1, 2, 3])  # E: arg-type

# rectangles and colours
r.collide_point(5)  # E: arg-type
r.collide_point_tuple([1, 2])  # E: arg-type
r.x = "left"  # E: assignment
c[0]  # E: index
c.tint((1, 2, 3))  # E: arg-type
colors.NotAColour  # E: attr-defined

# the window
w.should_close = True  # E: misc
w.min_size = (640, 480)  # E: assignment
w.close(1)  # E: call-arg
