"""vexlar.draw.draw's calls into raylib as raylib itself would receive them: which function each
drawing call makes, with which numbers, for every accepted shape of its arguments; that the
window is asked first and nothing is drawn without one; that a wrong argument reaches raylib not
at all; the order of a frame's calls, an exception included; and the steps of a screenshot, the
file it leaves and what it leaves when the file cannot be written.

raylib's functions are replaced by the recording stand-in (raylib_recorder.c), preloaded into a
child interpreter; see recording.py."""
import textwrap

import pytest

from recording import CHILD_HELPERS, runner
from support import f32

PRELUDE = CHILD_HELPERS + textwrap.dedent("""
    from array import array
    from vexlar.color.color import Color
    from vexlar.colors.colors import colors
    from vexlar.core.core import Window
    from vexlar.draw.draw import *
    from vexlar.rect.rect import Rect
    from vexlar.vector2.vector2 import Vector2
""")

# What the window check looks like in the log: the guard asks through Window's table.
READY = "IsWindowReady"


@pytest.fixture
def calls(recorder, tmp_path):
    """calls(code, **reported) -> Run, as in test_core_calls.py, with this module imported."""
    return runner(recorder, tmp_path, PRELUDE)


def opened(code):
    """A child that opens an 800 by 450 window titled demo, then runs code."""
    return 'w = Window(800, 450, "demo")\n' + textwrap.dedent(code)


def g(x):
    """A number as the stand-in prints a single-precision argument."""
    return f"{f32(x):.9g}"


def test_importing_the_module_calls_nothing_in_raylib(calls):
    run = calls("print(rectangle.__name__)")
    assert run.out == ["rectangle"]
    assert run.calls == []


# (drawing call, the raylib call it must make)
DRAWN = [
    # rectangles of every shape, colours of every shape
    ("rectangle(Rect(1.5, 2, 3, 4), Color(1, 2, 3, 4))", "DrawRectangleRec 1.5 2 3 4 1 2 3 4"),
    ("rectangle((0.1, 2, 3, 4), (300, -5, 128))", f"DrawRectangleRec {g(0.1)} 2 3 4 255 0 128 255"),
    ("rectangle([1, 2, 3, 4], [1.9, 2.9, 3.9, 4.9])", "DrawRectangleRec 1 2 3 4 1 2 3 4"),
    ("rectangle(array('d', [1, 2, 3, 1e39]), bytes([5, 6, 7]))", "DrawRectangleRec 1 2 3 inf 5 6 7 255"),
    ("rectangle(rect=(1, 2, 3, 4), color=colors.Crimson)", "DrawRectangleRec 1 2 3 4 220 20 60 255"),
    ("rectangle_lines((1, 2, 3, 4), (9, 8, 7))", "DrawRectangleLinesEx 1 2 3 4 1 9 8 7 255"),
    ("rectangle_lines(Rect(1, 2, 3, 4), Color(9, 8, 7), 2.5)", "DrawRectangleLinesEx 1 2 3 4 2.5 9 8 7 255"),
    ("rectangle_lines((1, 2, 3, 4), (9, 8, 7), thickness=1/3)", f"DrawRectangleLinesEx 1 2 3 4 {g(1 / 3)} 9 8 7 255"),
    ("circle(Vector2(1.25, 2), 3, (1, 2, 3))", "DrawCircleV 1.25 2 3 1 2 3 255"),
    ("circle([1, 2], 0.1, (1, 2, 3, 0))", f"DrawCircleV 1 2 {g(0.1)} 1 2 3 0"),
    ("circle(range(2), True, Color(4, 5, 6))", "DrawCircleV 0 1 1 4 5 6 255"),
    ("line((1, 2), Vector2(3, 4), (5, 6, 7))", "DrawLineEx 1 2 3 4 1 5 6 7 255"),
    ("line([1, 2], (3, 4), (5, 6, 7), 4)", "DrawLineEx 1 2 3 4 4 5 6 7 255"),
    ("clear(colors.Gold)", "ClearBackground 255 215 0 255"),
    ("clear((1, 2, 3, 4))", "ClearBackground 1 2 3 4"),
    # text and the FPS counter land on whole pixels: truncated toward zero, NaN at 0, the
    # infinities and beyond at the ends of the int range
    ("text('score 10', (10.9, -0.9), 20, (1, 2, 3))", "DrawText 10 0 20 1 2 3 255 score 10"),
    ("text('dé', Vector2(1, 2), 20.7, Color(1, 2, 3))", "DrawText 1 2 20 1 2 3 255 dé"),
    ("text('', (float('nan'), -1e30), -5, (1, 2, 3))", "DrawText 0 -2147483648 -5 1 2 3 255 "),
    ("text('x', (1e30, float('inf')), 10, (1, 2, 3))", "DrawText 2147483647 2147483647 10 1 2 3 255 x"),
    ("fps((3.7, 4.2))", "DrawFPS 3 4"),
    ("fps(Vector2(-3.7, 1e10))", "DrawFPS -3 2147483647"),
]


@pytest.mark.parametrize("code, expected", DRAWN, ids=[case[0] for case in DRAWN])
def test_each_call_asks_for_the_window_then_draws_once_with_its_numbers(calls, code, expected):
    run = calls(opened(f"""
        step("draw")
        print(repr({code}))
    """))
    assert run.out == ["None"]
    assert run.steps["draw"] == [READY, expected]


@pytest.mark.parametrize("ready", [False, True], ids=["never-opened", "closed"])
@pytest.mark.parametrize("code", [case[0] for case in DRAWN[::4]] + ["screenshot('x.png')"])
def test_without_a_window_nothing_but_the_question_reaches_raylib(calls, code, ready, tmp_path):
    run = calls(("w = Window(800, 450, 'demo')\nw.close()\n" if ready else "") + textwrap.dedent(f"""
        step("draw")
        with reporting():
            {code}
    """), cwd=tmp_path)
    name = code.partition("(")[0]
    assert run.out == [f"RuntimeError: {name}() needs an open window"]
    assert run.steps["draw"] == [READY]
    assert not (tmp_path / "x.png").exists()


@pytest.mark.parametrize("code", [
    "rectangle((1, 2, 3), (1, 2, 3))", "rectangle((1, 2, 3, 4), None)", "circle((1, 2), 'r', (1, 2, 3))",
    "text(5, (1, 2), 20, (1, 2, 3))", "line((1, 2), (3, 4), (1, 2, 3), thickness='1')", "frame(5)",
    "screenshot('x.bmp')",
])
def test_a_wrong_argument_reaches_raylib_not_at_all(calls, code):
    run = calls(opened(f"""
        step("draw")
        with reporting():
            {code}
    """))
    assert run.out[0].startswith(("TypeError", "ValueError"))
    # the path's suffix is checked once the window is known to be there
    assert run.steps["draw"] == ([READY] if code.startswith("screenshot") else [])


def test_timing_passes_its_numbers_and_answers_raylibs(calls):
    run = calls("""
        step("fps")
        set_target_fps(30); set_target_fps(fps=-1); set_target_fps(2.9)
        step("time")
        print(repr(frame_time()))
    """, frame_time=0.25)
    assert run.steps["fps"] == ["SetTargetFPS 30", "SetTargetFPS -1", "SetTargetFPS 2"]
    assert run.steps["time"] == ["GetFrameTime"]
    assert run.out == ["0.25"]


# ------------------------------------------------------------------------------------ frames


def test_a_frame_begins_and_ends_through_the_window_table(calls):
    run = calls(opened("""
        step("frame")
        with frame(w) as entered:
            step("inside")
            rectangle((1, 2, 3, 4), (5, 6, 7))
            step("leaving")
        print(entered is w)
    """))
    assert run.out == ["True"]
    assert run.steps["frame"] == [READY, READY, "BeginDrawing"]    # frame's check, then the slot's own
    assert run.steps["inside"] == [READY, "DrawRectangleRec 1 2 3 4 5 6 7 255"]
    assert run.steps["leaving"] == [READY, "EndDrawing"]


def test_a_frame_ends_when_its_block_raises_and_the_exception_passes(calls):
    run = calls(opened("""
        step("frame")
        with reporting():
            with frame(w):
                raise KeyError("inside")
        step("after")
        with reporting():
            with frame(w):
                w.close()                    # the window closed inside the frame: nothing to end
    """))
    assert run.out == ["KeyError: 'inside'", "ok"]
    assert run.steps["frame"] == [READY, READY, "BeginDrawing", READY, "EndDrawing"]
    assert run.steps["after"] == [READY, READY, "BeginDrawing", READY, "CloseWindow", READY]


def test_a_frame_of_a_window_raylib_says_is_not_ready_does_not_begin(calls):
    run = calls(opened("""
        raylib_reports(ready=0)
        step("frame")
        with reporting():
            with frame(w):
                print("the block ran")
    """))
    assert run.out == ["RuntimeError: frame() needs an open window"]
    assert run.steps["frame"] == [READY]


# ------------------------------------------------------------------------------- screenshots

SHOT = [READY, "rlDrawRenderBatchActive", "LoadImageFromScreen", "ExportImageToMemory 800x450 .png", "UnloadImage",
        "MemFree"]


@pytest.mark.parametrize("path, written", [
    ("'shot.png'", "shot.png"),
    ("'sub/shot.PNG'", "sub/shot.PNG"),
    ("pathlib.Path('sub', 'path.png')", "sub/path.png"),
])
def test_a_screenshot_flushes_the_frame_reads_it_and_writes_the_encoded_file(calls, tmp_path, path, written):
    (tmp_path / "sub").mkdir()
    run = calls(opened(f"""
        import pathlib
        step("shot")
        print(repr(screenshot({path})))
    """), cwd=tmp_path)
    assert run.out == ["None"]
    assert run.steps["shot"] == SHOT
    assert (tmp_path / written).read_bytes() == b"recorded 800x450 image\n"


def test_a_screenshot_that_cannot_be_written_frees_what_it_made_and_leaves_no_file(calls, tmp_path):
    folder = tmp_path / "cwd"
    folder.mkdir()
    run = calls(opened("""
        step("shot")
        try:
            screenshot("missing/shot.png")
        except FileNotFoundError as e:
            print(e.filename, e.errno)
    """), cwd=folder)
    assert run.out == ["missing/shot.png 2"]
    assert run.steps["shot"] == SHOT
    assert list(folder.iterdir()) == []


def test_a_frame_raylib_cannot_encode_is_a_runtime_error_and_no_file(calls, tmp_path):
    folder = tmp_path / "cwd"
    folder.mkdir()
    run = calls(opened("""
        step("shot")
        with reporting():
            screenshot("shot.png")
    """), cwd=folder, export_fails=1)
    assert run.out == ["RuntimeError: screenshot() could not encode the frame as PNG"]
    assert run.steps["shot"] == SHOT[:-1]
    assert list(folder.iterdir()) == []
