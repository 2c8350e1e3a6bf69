"""vexlar's types in typed code: a ball bouncing inside a window, drawn frame by frame and pushed
with the arrow keys, written to pass `mypy --strict` against the package's type stubs. The
`assert_type` lines state what the stubs promise (a checker fails on any difference; at run time
they do nothing).

    python examples/typed_usage.py [--frames N]
"""
import argparse
from dataclasses import dataclass, field
from typing import assert_type

from vexlar.color.color import Color
from vexlar.colors.colors import colors
from vexlar.core.core import Window, WindowFlags
from vexlar.draw.draw import Frame, circle, clear, frame, frame_time, rectangle_lines, set_target_fps, text
from vexlar.input.input import Key, MouseButton, key_down, mouse_position, mouse_pressed
from vexlar.rect.rect import Rect
from vexlar.vector2.vector2 import Vector2
from vexlar.vector3.vector3 import Vector3
from vexlar.vector4.vector4 import Vector4


class Position(Vector2):
    """A subclass: the in-place methods keep its type."""


@dataclass
class Ball:
    position: Vector3
    velocity: Vector3
    size: float = 16.0
    color: Color = field(default_factory=lambda: Color(*colors.Crimson))

    def bounds(self) -> Rect:
        return Rect((self.position.x, self.position.y), (self.size, self.size))

    def step(self, arena: Rect) -> None:
        """Move one frame, bouncing off the edges of `arena`; the arrow keys push the ball."""
        self.velocity.x += 0.5 * (key_down(Key.RIGHT) - key_down(Key.LEFT))
        self.position += self.velocity
        box = self.bounds()
        if box.left < arena.left or box.right > arena.right:
            self.velocity.x = -self.velocity.x
        if box.top < arena.top or box.bottom > arena.bottom:
            self.velocity.y = -self.velocity.y


def brightest(palette: list[Color]) -> Color:
    return max(palette, key=lambda c: c.r + c.g + c.b)


def promises() -> None:
    """What the stubs say about results, checked by the type checker."""
    v = Vector3(1, 2, 3)
    assert_type(v.to_abs(), Vector3)
    assert_type(v.get_int_tuple(), tuple[int, int, int])
    assert_type(v.zyx, Vector3)
    assert_type(v * 2, Vector3)
    x, y, z = v
    assert_type(x, float)
    p = Position(3, -4)
    assert_type(p.to_abs(), Position)                 # to_ methods return the object itself
    assert_type(p.get_abs(), Vector2)                 # get_ methods a plain Vector2
    assert_type(p + p, Vector2)
    r = Rect(Vector2(0, 0), (10, 10))
    assert_type(r.center, Vector2)
    assert_type(r.collide_point((5, 5)), bool)
    assert_type(list(r), list[float])
    assert_type(r.get_vector4(), Vector4)
    c = Color(255, 128, 0)
    assert_type(c.normalize(), Vector4)
    assert_type(Color.from_normalized(Vector4(1, 0.5, 0, 1)), Color)
    assert_type(c.to_int(), int)
    red, green, blue, alpha = c
    assert_type(alpha, int)
    assert_type(colors.AliceBlue, Color)
    assert_type(key_down(Key.SPACE), bool)
    assert_type(mouse_pressed(MouseButton.LEFT), bool)
    assert_type(mouse_position(), Vector2)
    assert_type(frame_time(), float)


class GameWindow(Window):
    """A subclass: frame() gives back the window it was given, with its type."""


def main(frames: int) -> int:
    """Run `frames` frames (fewer if the window is closed first); the number run."""
    window = GameWindow(320, 200, "typed vexlar", WindowFlags.WINDOW_RESIZABLE)
    try:
        window.min_size = Vector2(160, 100)
        window.size = Vector2(400, 250)
        assert_type(window.title, str | None)
        arena = Rect(window.size)
        ball = Ball(Vector3(20, 30, 0), Vector3(3, 2, 0), color=brightest([colors.Navy, colors.Gold]))
        set_target_fps(60)
        run = 0
        while run < frames and not window.should_close:
            ball.step(arena)
            this_frame = frame(window)
            # Frame is generic to the checker only (at run time Frame[...] is no type): hence the quotes
            assert_type(this_frame, "Frame[GameWindow]")
            with this_frame as drawn_on:
                assert_type(drawn_on, GameWindow)
                clear(colors.MidnightBlue)
                rectangle_lines(arena, (255, 255, 255), thickness=2)
                circle(Position(ball.bounds().center), ball.size / 2, ball.color)
                text(f"frame {run}", (8, 8), 20, [255, 215, 0])
            run += 1
        assert arena.collide_rect(ball.bounds())
        return run
    finally:
        window.close()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=120)
    promises()
    print(f"{main(parser.parse_args().frames)} frames")
