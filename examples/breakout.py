"""Breakout, written with vexlar: move the paddle with the arrow keys (or A and D), keep the ball
in play and clear the wall. Enter starts again after the last ball is lost; Escape or closing
the window quits.

    python examples/breakout.py [--autoplay] [--frames N] [--screenshot FILE]

--autoplay lets a simple built-in player move the paddle, --frames N stops after N frames and
--screenshot FILE saves the last frame as a PNG. The final score is printed on the way out.
"""
import argparse
import warnings

# Loading vexlar's modules switches the free-threaded interpreter's global lock back on, with a
# RuntimeWarning each time; a game has no use for the reminder.
warnings.filterwarnings("ignore", message="The global interpreter lock", category=RuntimeWarning)

from vexlar.colors.colors import colors  # noqa: E402
from vexlar.core.core import Window  # noqa: E402
from vexlar.draw.draw import circle, clear, fps, frame, rectangle, screenshot, set_target_fps, text  # noqa: E402
from vexlar.input.input import Key, key_down, key_pressed  # noqa: E402
from vexlar.rect.rect import Rect  # noqa: E402
from vexlar.vector2.vector2 import Vector2  # noqa: E402
from vexlar.vector3.vector3 import Vector3  # noqa: E402

WIDTH, HEIGHT = 640, 480
BACKGROUND = colors.MidnightBlue
ROW_COLORS = [colors.Crimson, colors.OrangeRed, colors.Gold, colors.LimeGreen, colors.DeepSkyBlue, colors.MediumOrchid]
COLUMNS, BRICK_W, BRICK_H, GAP, WALL_TOP = 10, 58, 18, 4, 60
PADDLE_W, PADDLE_H, PADDLE_Y, PADDLE_SPEED = 100, 12, HEIGHT - 40, 8.0
BALL_RADIUS, BALL_SPEED = 7, Vector2(4.0, -6.0)
LIVES = 3


def new_wall():
    """Six rows of ten bricks, each a Rect with the palette colour of its row."""
    return [(Rect(11 + col * (BRICK_W + GAP), WALL_TOP + row * (BRICK_H + 2 * GAP), BRICK_W, BRICK_H), color)
            for row, color in enumerate(ROW_COLORS) for col in range(COLUMNS)]


class Game:
    def __init__(self):
        self.score, self.lives, self.level = 0, LIVES, 1
        self.wall = new_wall()
        self.paddle = Rect((WIDTH - PADDLE_W) / 2, PADDLE_Y, PADDLE_W, PADDLE_H)
        self.sparks = []            # (position, velocity), each a Vector3 whose z counts the frames left
        self.serve()

    def serve(self):
        """The ball leaves from the middle of the paddle, up and to the right."""
        self.ball = Vector2(self.paddle.centerx, PADDLE_Y - BALL_RADIUS - 1)
        self.velocity = BALL_SPEED + Vector2(0.5 * (self.level - 1), -0.5 * (self.level - 1))

    def steer(self, autoplay):
        if autoplay:
            # aim a little off the middle of the paddle, to the other side at every brick
            target = self.ball.x + (20 if self.score % 20 else -20)
            move = max(-PADDLE_SPEED, min(PADDLE_SPEED, target - self.paddle.centerx))
        else:
            move = PADDLE_SPEED * ((key_down(Key.RIGHT) or key_down(Key.D)) - (key_down(Key.LEFT) or key_down(Key.A)))
        self.paddle.x = max(0.0, min(WIDTH - PADDLE_W, self.paddle.x + move))

    @property
    def over(self):
        return self.lives == 0

    def step(self, autoplay):
        if self.over:
            return
        self.steer(autoplay)
        self.ball += self.velocity
        ball = Rect(self.ball.x - BALL_RADIUS, self.ball.y - BALL_RADIUS, 2 * BALL_RADIUS, 2 * BALL_RADIUS)
        if ball.left < 0 or ball.right > WIDTH:
            self.velocity.x = -self.velocity.x
            self.ball.x = min(max(self.ball.x, BALL_RADIUS), WIDTH - BALL_RADIUS)
        if ball.top < 0:
            self.velocity.y = abs(self.velocity.y)
        if self.velocity.y > 0 and ball.collide_rect(self.paddle):
            # the farther from the middle the ball lands, the steeper it leaves
            self.velocity.x = (self.ball.x - self.paddle.centerx) / (PADDLE_W / 2) * 6
            self.velocity.y = -abs(self.velocity.y)
        for brick in self.wall:
            if ball.collide_rect(brick[0]):
                self.wall.remove(brick)
                self.score += 10
                self.velocity.y = -self.velocity.y
                self.burst(brick[0].center)
                break
        if ball.top > HEIGHT:
            self.lives -= 1
            if self.lives:
                self.serve()
        if not self.wall:
            self.level += 1
            self.wall = new_wall()
            self.serve()
        self.sparks = [(p + v, v) for p, v in self.sparks if p.z > 1]

    def burst(self, center):
        for dx, dy in ((-2, -1), (2, -1), (-1, 2), (1, 2)):
            self.sparks.append((Vector3(center.x, center.y, 20), Vector3(dx, dy, -1)))

    def draw(self):
        clear(BACKGROUND)
        for brick, color in self.wall:
            rectangle(brick, color)
        rectangle(self.paddle, colors.WhiteSmoke)
        circle(self.ball, BALL_RADIUS, colors.White)
        for position, _ in self.sparks:
            circle((position.x, position.y), position.z / 8, colors.Gold)
        text(f"SCORE {self.score}", (12, 12), 20, colors.Khaki)
        text(f"LIVES {self.lives}", (WIDTH / 2 - 40, 12), 20, colors.Khaki)
        fps((WIDTH - 90, 12))
        if self.over:
            text("GAME OVER - press Enter", (WIDTH / 2 - 150, HEIGHT / 2), 24, colors.White)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Breakout, written with vexlar.")
    parser.add_argument("--frames", type=int, help="stop after this many frames")
    parser.add_argument("--autoplay", action="store_true", help="a built-in player moves the paddle")
    parser.add_argument("--screenshot", metavar="FILE", help="save the last frame as a PNG file")
    args = parser.parse_args(argv)

    window = Window(WIDTH, HEIGHT, "vexlar breakout")
    set_target_fps(60)
    game, drawn = Game(), 0
    # raylib's exit key is Escape: should_close turns true when it is pressed, or the window closed
    while not window.should_close and drawn != args.frames:
        if game.over and key_pressed(Key.ENTER):
            game = Game()
        game.step(args.autoplay)
        with frame(window):
            game.draw()
            drawn += 1
            if args.screenshot and drawn == args.frames:
                screenshot(args.screenshot)       # inside the frame: exactly what it drew
    if args.screenshot and drawn != args.frames:
        screenshot(args.screenshot)               # the window was closed: the frame last shown
    window.close()
    print(f"breakout: score {game.score} after {drawn} frames")


if __name__ == "__main__":
    main()
