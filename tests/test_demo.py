"""The demo game, examples/breakout.py: played by its built-in player on the private X display for
120 frames, its screenshot read back pixel by pixel (background, the palette colours of the
wall, the paddle, the ball, the score) and its printed score; played with real key presses
(XTEST) until Escape ends it; and, with the recording stand-in in place of raylib, the keys
moving the paddle and a close request ending the game."""
import re
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

from vexlar.colors.colors import colors

from png import read_png
from recording import CHILD_HELPERS, runner
from support import run_child
from xtest import libraries

DEMO = Path(__file__).resolve().parents[1] / "examples" / "breakout.py"

WIDTH, HEIGHT = 640, 480
# The palette colours the game paints with, as the screenshot stores them (all opaque).
MIDNIGHT_BLUE = tuple(colors.MidnightBlue)      # the background
CRIMSON = tuple(colors.Crimson)                 # the top row of the wall
MEDIUM_ORCHID = tuple(colors.MediumOrchid)      # the bottom row
WHITE_SMOKE = tuple(colors.WhiteSmoke)          # the paddle
WHITE = tuple(colors.White)                     # the ball
KHAKI = tuple(colors.Khaki)                     # the score and lives
BRICK_CENTERS_X = [11 + col * 62 + 29 for col in range(10)]
TOP_ROW_Y, BOTTOM_ROW_Y, PADDLE_ROW_Y = 69, 60 + 5 * 26 + 9, HEIGHT - 40 + 6

SCORE = re.compile(r"^breakout: score (\d+) after (\d+) frames$", re.M)


def play(*options, cwd):
    proc = subprocess.run([sys.executable, str(DEMO), *options], cwd=cwd, capture_output=True, text=True,
                          timeout=120)
    assert proc.returncode == 0, f"stdout:\n{proc.stdout[-3000:]}\nstderr:\n{proc.stderr[-3000:]}"
    # the interpreter's reminder about the global lock is the game's to silence, and it does
    assert "Warning" not in proc.stderr, proc.stderr
    found = SCORE.findall(proc.stdout)
    assert len(found) == 1, proc.stdout[-3000:]
    return int(found[0][0]), int(found[0][1])


@pytest.fixture(scope="module")
def autoplayed(display, tmp_path_factory):
    """120 frames of the built-in player, the last one saved as shot.png."""
    folder = tmp_path_factory.mktemp("demo")
    score, frames = play("--autoplay", "--frames", "120", "--screenshot", "shot.png", cwd=folder)
    return score, frames, read_png(folder / "shot.png")


def test_the_built_in_player_scores_within_120_frames(autoplayed):
    score, frames, _ = autoplayed
    assert frames == 120
    assert score > 0 and score % 10 == 0


def test_the_screenshot_is_the_whole_window(autoplayed):
    image = autoplayed[2]
    assert (image.width, image.height) == (WIDTH, HEIGHT)
    assert {image.pixel(x, y)[3] for x in range(0, WIDTH, 37) for y in range(0, HEIGHT, 29)} == {255}


def test_the_background_is_the_palettes_midnight_blue(autoplayed):
    image = autoplayed[2]
    # below the paddle, between the score line and the wall, beside the wall
    for x, y in [(5, 470), (634, 470), (320, 45), (5, 200), (634, 120)]:
        assert image.pixel(x, y) == MIDNIGHT_BLUE, (x, y)


def test_the_top_row_of_the_wall_stands_whole_in_crimson(autoplayed):
    image = autoplayed[2]
    assert [image.pixel(x, TOP_ROW_Y) for x in BRICK_CENTERS_X] == [CRIMSON] * 10
    # with the gaps between the bricks
    assert [image.pixel(x + 31, TOP_ROW_Y) for x in BRICK_CENTERS_X[:-1]] == [MIDNIGHT_BLUE] * 9


def test_the_bricks_the_ball_broke_are_gone_from_the_bottom_row(autoplayed):
    score, _, image = autoplayed
    row = [image.pixel(x, BOTTOM_ROW_Y) for x in BRICK_CENTERS_X]
    assert set(row) == {MEDIUM_ORCHID, MIDNIGHT_BLUE}
    assert row.count(MIDNIGHT_BLUE) >= 1 and row.count(MIDNIGHT_BLUE) <= score // 10


def test_the_paddle_is_one_unbroken_bar_of_white_smoke(autoplayed):
    image = autoplayed[2]
    xs = [x for x in range(WIDTH) if image.pixel(x, PADDLE_ROW_Y) == WHITE_SMOKE]
    assert len(xs) == 100 and xs == list(range(xs[0], xs[0] + 100))
    assert all(image.pixel(x, PADDLE_ROW_Y - 8) == MIDNIGHT_BLUE for x in xs)


def test_the_ball_and_the_score_are_drawn(autoplayed):
    image = autoplayed[2]
    assert 100 <= image.count(WHITE, (0, 100, WIDTH, HEIGHT)) <= 220     # one ball of radius 7
    assert image.count(KHAKI, (12, 12, 200, 32)) > 50                    # SCORE ...
    assert image.count(KHAKI, (280, 12, 400, 32)) > 50                   # LIVES 3


def test_without_the_player_the_paddle_waits_and_nothing_scores_early(display, tmp_path):
    assert play("--frames", "20", cwd=tmp_path) == (0, 20)
    assert list(tmp_path.iterdir()) == []


def test_a_player_moves_the_paddle_with_the_arrow_keys_and_quits_with_escape(display, tmp_path):
    libraries()                                 # XTEST's library, or a skip
    shot = tmp_path / "quit.png"
    reports = run_child(f"""
        import contextlib, ctypes, io, runpy, threading, time
        import vexlar.core.core
        from xtest import FakeInput

        class Position(ctypes.Structure):
            _fields_ = [("x", ctypes.c_float), ("y", ctypes.c_float)]

        raylib = ctypes.CDLL("libraylib.so.600")
        raylib.IsWindowReady.restype = ctypes.c_bool
        raylib.GetWindowPosition.restype = Position

        def player():
            fake = FakeInput()
            while not raylib.IsWindowReady():
                time.sleep(0.02)
            time.sleep(0.3)
            at = raylib.GetWindowPosition()
            fake.move(int(at.x) + 320, int(at.y) + 240)   # the pointer over the game: it has the keyboard
            time.sleep(0.1)
            fake.key("Right", True)
            time.sleep(0.6)
            fake.key("Right", False)
            fake.key("Escape", True)
            time.sleep(0.1)
            fake.key("Escape", False)
            fake.close()

        threading.Thread(target=player, daemon=True).start()
        sys.argv = [{str(DEMO)!r}, "--screenshot", {str(shot)!r}]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            runpy.run_path(sys.argv[0], run_name="__main__")
        report(out.getvalue())
    """, timeout=60)
    (score, frames), = SCORE.findall(reports[0])
    assert 5 < int(frames) < 3600                  # ended by Escape, long before a minute is up
    image = read_png(shot)
    xs = [x for x in range(WIDTH) if image.pixel(x, PADDLE_ROW_Y) == WHITE_SMOKE]
    assert len(xs) == 100 and xs[0] >= 270 + 8 * 5      # Right held for at least five frames


# ------------------------------------------------------------------- keys, through the stand-in

PRELUDE = CHILD_HELPERS + textwrap.dedent(f"""
    import runpy
    sys.argv = [{str(DEMO)!r}]
""")


@pytest.fixture
def calls(recorder, tmp_path):
    return runner(recorder, tmp_path, PRELUDE)


def paddle_x(run):
    """The x of every paddle the game drew, in order."""
    return [float(call.split()[1]) for call in run.calls
            if call.startswith("DrawRectangleRec") and call.endswith(" " + " ".join(map(str, WHITE_SMOKE)))]


@pytest.mark.parametrize("keys, step", [("262", 8.0), ("68", 8.0), ("263", -8.0), ("65", -8.0), ("262,263", 0.0)],
                         ids=["right", "D", "left", "A", "both"])
def test_the_keys_move_the_paddle(calls, keys, step):
    run = calls("""
        sys.argv += ["--frames", "5"]
        runpy.run_path(sys.argv[0], run_name="__main__")
    """, keys_down=keys)
    assert paddle_x(run) == [270.0 + step * i for i in range(1, 6)]
    assert run.out[-1] == "breakout: score 0 after 5 frames"


def test_a_close_request_ends_the_game_before_its_first_frame(calls):
    run = calls("""
        runpy.run_path(sys.argv[0], run_name="__main__")
    """, should_close=1)
    assert run.out[-1] == "breakout: score 0 after 0 frames"
    assert "BeginDrawing" not in run.calls and run.calls[-1] == "CloseWindow"
