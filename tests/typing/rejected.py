# Code the stubs must make a type checker refuse, because it fails at run time. Each line marked
# `# E: <code>` must get exactly that mypy error code, and no other line any error
# (tests/test_stubs.py). Never imported or run.
from vexlar.color.color import Color
from vexlar.colors.colors import colors
from vexlar.core.core import Window
from vexlar.draw.draw import (Frame, circle, clear, fps, frame, frame_time, line, rectangle, screenshot,
                              set_target_fps, text)
from vexlar.input.input import Key, key_down, key_pressed, mouse_position, mouse_pressed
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

# drawing: a rectangle of four numbers, a colour of three or four channels, a point of two
rectangle((1, 2, 3), c)  # E: arg-type
rectangle(r, (1, 2))  # E: arg-type
rectangle(r, c, 5)  # E: call-arg
clear("red")  # E: arg-type
circle(v, 3, c)  # E: arg-type
circle((1, 2), "big", c)  # E: arg-type
line((1, 2), (3, 4), c, thickness=None)  # E: arg-type
text(b"score", (1, 2), 20, c)  # E: arg-type
text("score", (1, 2), "20", c)  # E: arg-type
fps()  # E: call-arg
set_target_fps("60")  # E: arg-type
screenshot(5)  # E: arg-type
frame_time() + "s"  # E: operator

# frames: only of a Window, and only from frame()
frame((1, 2))  # E: type-var
frame(w).__enter__().no_such_member  # E: attr-defined


class MyFrame(Frame[Window]):  # E: misc
    pass


# input: codes are numbers, and the mouse position a 2-D vector
key_down("a")  # E: arg-type
key_pressed(None)  # E: arg-type
mouse_pressed(Key)  # E: arg-type
mouse_position().z  # E: attr-defined
