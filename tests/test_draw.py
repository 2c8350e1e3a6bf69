"""vexlar.draw.draw: the module's namespace and function objects, the refusal of every drawing
call without a window, the argument errors (each naming the function and the parameter, with the
parsers' messages and traceback entries), and real frames on the private X display: every
function with every accepted shape of its arguments, checked pixel by pixel in the screenshots
the module itself writes.

raylib keeps one window per process, so everything that opens a window runs in a child
interpreter; what fails before a window is needed runs here too."""
import errno
import gc
import os
import weakref

import pytest

import vexlar.draw.draw as draw
from vexlar.core.core import Window
from vexlar.draw.draw import Frame

from png import read_png
from support import assert_module_namespace, count, exact, package_entries, run_child, unexpected

MODULE = "vexlar.draw.draw"
SRC = "src/vexlar/draw/draw.cpp"
PARSER_SRC = "src/vexlar/parser/parser.cpp"

# name: parameters (defaults of the last ones in DEFAULTS)
FUNCTIONS = {
    "clear": ("color",),
    "rectangle": ("rect", "color"),
    "rectangle_lines": ("rect", "color", "thickness"),
    "circle": ("center", "radius", "color"),
    "line": ("start", "end", "color", "thickness"),
    "text": ("text", "position", "size", "color"),
    "fps": ("position",),
    "frame": ("window",),
    "set_target_fps": ("fps",),
    "frame_time": (),
    "screenshot": ("path",),
}
DEFAULTS = {"rectangle_lines": (1.0,), "line": (1.0,)}

# A call of each function that needs a window, with arguments that are all good.
DRAWING = {
    "clear": "clear((1, 2, 3))",
    "rectangle": "rectangle((1, 2, 3, 4), (1, 2, 3))",
    "rectangle_lines": "rectangle_lines((1, 2, 3, 4), (1, 2, 3))",
    "circle": "circle((1, 2), 3, (1, 2, 3))",
    "line": "line((1, 2), (3, 4), (1, 2, 3))",
    "text": "text('score', (1, 2), 20, (1, 2, 3))",
    "fps": "fps((1, 2))",
    "screenshot": "screenshot('never-written.png')",
}


def call(code):
    return eval(code, vars(draw))


# ========================================================================================
# Module and function objects
# ========================================================================================


def test_module_namespace():
    assert_module_namespace(MODULE, {"Frame": Frame, **{name: getattr(draw, name) for name in FUNCTIONS}})


@pytest.mark.parametrize("name", FUNCTIONS)
def test_functions_are_function_objects_of_the_module(name):
    f = getattr(draw, name)
    assert (f.__name__, f.__qualname__, f.__module__) == (name, name, MODULE)
    assert f.__globals__ is vars(draw)
    assert f.__defaults__ == DEFAULTS.get(name)
    assert all(type(d) is float for d in f.__defaults__ or ())
    code = f.__code__
    assert code.co_filename == SRC and code.co_name == name and code.co_firstlineno > 0
    assert code.co_varnames[:code.co_argcount] == FUNCTIONS[name]
    assert repr(f).startswith(f"<function {name} at 0x")
    # a module function binds nothing: fetched through a class it stays itself
    holder = type("Holder", (), {"f": f})
    assert holder().f is f


@pytest.mark.parametrize("code, message", [
    ("rectangle((1, 2, 3, 4))", count(2, "exactly", 1, "rectangle")),
    ("rectangle((1, 2, 3, 4), (1, 2, 3), 5)", count(2, "exactly", 3, "rectangle")),
    ("rectangle_lines((1, 2, 3, 4))", count(2, "at least", 1, "rectangle_lines")),
    ("line((1, 2), (3, 4), (1, 2, 3), 1, 2)", count(4, "at most", 5, "line")),
    ("frame_time(1)", count(0, "exactly", 1, "frame_time")),
    ("circle((1, 2), 3, colour=(1, 2, 3))", unexpected("colour", "circle")),
    ("clear((1, 2, 3), color=(1, 2, 3))", "clear() got multiple values for keyword argument 'color'"),
])
def test_argument_matching_names_the_function(code, message):
    with exact(TypeError, message) as caught:
        call(code)
    assert [(e.name, e.filename) for e in package_entries(caught.value)] == [
        (f"{MODULE}.{code.partition('(')[0]}", SRC)]


def test_arguments_match_by_keyword_in_any_order():
    # converted and in the right places: the window check comes after the arguments
    with exact(RuntimeError, "line() needs an open window"):
        draw.line(thickness=2.5, color=(1, 2, 3), end=(3, 4), start=(1, 2))


def test_frame_objects_come_only_from_frame():
    with pytest.raises(TypeError, match="cannot create 'vexlar.draw.draw.Frame' instances"):
        Frame()
    with pytest.raises(TypeError):
        type("Sub", (Frame,), {})


def test_a_frame_holds_its_window_for_the_collector():
    w = Window.__new__(Window)
    f = draw.frame(w)
    assert type(f) is Frame and gc.is_tracked(f)
    assert gc.get_referents(f) == [w]
    assert draw.frame(w) is not f
    sub = type("SubWindow", (Window,), {})
    s = sub.__new__(sub)
    s.frame = draw.frame(s)          # a cycle through the subclass's dictionary
    gone = weakref.ref(s)
    del s
    gc.collect()
    assert gone() is None


# ========================================================================================
# No window
# ========================================================================================


@pytest.mark.parametrize("name", DRAWING)
def test_drawing_without_a_window_is_refused(name):
    with exact(RuntimeError, f"{name}() needs an open window") as caught:
        call(DRAWING[name])
    assert [(e.name, e.filename) for e in package_entries(caught.value)] == [(f"{MODULE}.{name}", SRC)]


def test_no_screenshot_file_is_made_without_a_window(tmp_path):
    with exact(RuntimeError, "screenshot() needs an open window"):
        draw.screenshot(tmp_path / "shot.png")
    assert list(tmp_path.iterdir()) == []


def test_a_frame_of_a_window_never_opened_does_not_begin():
    f = draw.frame(Window.__new__(Window))
    with exact(RuntimeError, "frame() needs an open window") as caught:
        with f:
            pytest.fail("the block ran")
    assert [(e.name, e.filename) for e in package_entries(caught.value)] == [(f"{MODULE}.Frame.__enter__", SRC)]
    assert f.__exit__(None, None, None) is False      # ending it without a window does nothing


def test_timing_needs_no_window():
    assert draw.set_target_fps(60) is None
    assert draw.set_target_fps(0) is None
    assert type(draw.frame_time()) is float


# ========================================================================================
# Argument errors, with a window open
# ========================================================================================

# (call, exception, message, traceback entries of the package below the function's own)
PARSE_RECT = [("vexlar.parser.parser.parse_rect_like", PARSER_SRC)]
PARSE_COLOR = [("vexlar.parser.parser.parse_color_like", PARSER_SRC)]
PARSE_VECTOR2 = [("vexlar.parser.parser.parse_vector2_like", PARSER_SRC)]

ERRORS = [
    ("rectangle(5, RED)", "TypeError",
     "rectangle() argument 'rect': rect_like argument must be Rect, tuple, or list, got int", PARSE_RECT),
    ("rectangle((1, 2, 3), RED)", "ValueError",
     "rectangle() argument 'rect': tuple for rect-like argument must have only 4 elements.", PARSE_RECT),
    ("rectangle([1, 2, 3, 4, 5], RED)", "ValueError",
     "rectangle() argument 'rect': list for rect-like argument must have only 4 elements.", PARSE_RECT),
    ("rectangle((1, 2, 3, '4'), RED)", "TypeError", "rectangle() argument 'rect': must be real number, not str",
     PARSE_RECT),
    ("rectangle((1, 2, 3, 4), None)", "TypeError",
     "rectangle() argument 'color': color-like argument must be Color, or any sequence, got NoneType.", PARSE_COLOR),
    ("rectangle((1, 2, 3, 4), (1, 2))", "ValueError",
     "rectangle() argument 'color': tuple for color-like argument must have only 3-4 elements.", PARSE_COLOR),
    ("clear('abc')", "TypeError", "clear() argument 'color': an integer is required", PARSE_COLOR),
    ("clear((0, 0, 2**31))", "OverflowError", "clear() argument 'color': value too large to convert to int",
     PARSE_COLOR),
    ("circle({0: 1, 1: 2}, 3, RED)", "TypeError",
     "circle() argument 'center': vector2-like argument must be Vector2, or any sequence, got dict.", PARSE_VECTOR2),
    ("circle((1, 2), 'big', RED)", "TypeError", "circle() argument 'radius': must be real number, not str", []),
    ("circle((1, 2), 3, 'red')", "TypeError", "circle() argument 'color': an integer is required", PARSE_COLOR),
    ("line((1, 2), [1, 2, 3], RED)", "ValueError",
     "line() argument 'end': list for vector2-like argument must have only 2 elements.", PARSE_VECTOR2),
    ("line((1, 2), (3, 4), RED, None)", "TypeError",
     "line() argument 'thickness': must be real number, not NoneType", []),
    ("rectangle_lines((1, 2, 3, 4), RED, '1')", "TypeError",
     "rectangle_lines() argument 'thickness': must be real number, not str", []),
    ("text(b'score', (1, 2), 20, RED)", "TypeError", "text() argument 'text': must be str, not bytes", []),
    ("text('a\\0b', (1, 2), 20, RED)", "ValueError", "text() argument 'text': embedded null character", []),
    ("text('\\ud800', (1, 2), 20, RED)", "UnicodeEncodeError", None, []),
    ("text('score', (1, 2), '20', RED)", "TypeError", "text() argument 'size': an integer is required", []),
    ("text('score', (1, 2), 2**31, RED)", "OverflowError",
     "text() argument 'size': value too large to convert to int", []),
    ("text('score', 'xy', 20, RED)", "TypeError", "text() argument 'position': must be real number, not str",
     PARSE_VECTOR2),
    ("fps(None)", "TypeError",
     "fps() argument 'position': vector2-like argument must be Vector2, or any sequence, got NoneType.",
     PARSE_VECTOR2),
    ("frame((1, 2))", "TypeError", "frame() argument 'window': must be Window, not tuple", []),
    ("set_target_fps(1.5j)", "TypeError", "set_target_fps() argument 'fps': an integer is required", []),
    ("screenshot(5)", "TypeError",
     "screenshot() argument 'path': expected str, bytes or os.PathLike object, not int", []),
    ("screenshot('a\\0b.png')", "ValueError", "screenshot() argument 'path': embedded null byte", []),
    ("screenshot('shot.bmp')", "ValueError",
     "screenshot() argument 'path': must end in .png (screenshots are PNG files), not 'shot.bmp'", []),
    ("screenshot(b'shot')", "ValueError",
     "screenshot() argument 'path': must end in .png (screenshots are PNG files), not b'shot'", []),
    # an error of the user's own code, or one whose arguments are more than a message, keeps its
    # message and is given a note naming the argument
    ("circle((1, 2), Boom(), RED)", "ZeroDivisionError", "boom", []),
]
NOTED = {"ZeroDivisionError": "in circle() argument 'radius'", "UnicodeEncodeError": "in text() argument 'text'"}


@pytest.fixture(scope="module")
def errors_run(display, tmp_path_factory):
    """One child with a window open, in which every call of ERRORS fails; for each it reports the
    exception's type, message, notes and the package's traceback entries."""
    folder = tmp_path_factory.mktemp("errors")
    reports = run_child(f"""
        import os
        os.chdir({str(folder)!r})
        from vexlar.draw.draw import *
        from support import Boom
        RED = (255, 0, 0)
        w = Window(200, 150, 'errors')
        frames(w)
        with frame(w):
            for code in {[case[0] for case in ERRORS]!r}:
                try:
                    eval(code)
                except Exception as e:
                    entries, tb = [], e.__traceback__
                    while tb is not None:
                        c = tb.tb_frame.f_code
                        if c.co_filename.startswith('src/vexlar/'):
                            entries.append((c.co_name, c.co_filename))
                        tb = tb.tb_next
                    report(code, type(e).__name__, str(e), getattr(e, '__notes__', []), entries)
                else:
                    report(code, None)
        report(sorted(os.listdir('.')))
    """, window=True)
    *results, files = reports
    return {result[0]: result[1:] for result in results}, files


@pytest.mark.parametrize("code, exc, message, inner", ERRORS, ids=[case[0] for case in ERRORS])
def test_a_wrong_argument_names_the_function_and_the_parameter(errors_run, code, exc, message, inner):
    results, _ = errors_run
    name, text, notes, entries = results[code]
    assert name == exc
    if message is not None:
        assert text == message
    assert notes == ([NOTED[exc]] if exc in NOTED else [])
    function = code.partition("(")[0]
    assert entries == [(f"{MODULE}.{function}", SRC), *inner]


def test_failed_screenshots_write_no_file(errors_run):
    assert errors_run[1] == []


# ========================================================================================
# Real frames: every function, every accepted shape, checked in screenshots
# ========================================================================================

WIDTH, HEIGHT = 200, 150
BACKGROUND = (10, 20, 30, 255)
INK = (200, 40, 60, 255)

RECT_SHAPES = {"Rect": "Rect(20, 30, 40, 20)", "tuple": "(20, 30, 40, 20)", "list": "[20.0, 30.0, 40.0, 20.0]",
               "array": "array('f', [20, 30, 40, 20])", "Rect subclass": "SubRect(20, 30, 40, 20)"}
COLOR_SHAPES = {"Color": "Color(200, 40, 60)", "3-tuple": "(200, 40, 60)", "4-tuple": "(200, 40, 60, 255)",
                "list": "[200, 40, 60]", "bytes": "bytes([200, 40, 60])", "clamped": "(200.9, 40, 60, 300)"}
POINT_SHAPES = {"Vector2": "Vector2(100, 75)", "tuple": "(100, 75)", "list": "[100.0, 75.0]",
                "array": "array('d', [100, 75])"}


def inside(*points, color=INK):
    """A check that each (x, y) has `color`."""
    return lambda image: [image.pixel(x, y) for x, y in points] == [color] * len(points)


def ink_in(box, least):
    """A check that at least `least` pixels of the box have the ink colour."""
    return lambda image: image.count(INK, box) >= least


# (label, the drawing code, checks of the screenshot)
FRAMES = [
    *[(f"rectangle rect={shape}", f"rectangle({code}, INK)",
       [inside((20, 30), (40, 40), (59, 49)), inside((19, 40), (60, 40), (40, 29), (40, 50), color=BACKGROUND)])
      for shape, code in RECT_SHAPES.items()],
    *[(f"rectangle color={shape}", f"rectangle((20, 30, 40, 20), {code})", [inside((40, 40))])
      for shape, code in COLOR_SHAPES.items()],
    ("rectangle color=palette", "rectangle((20, 30, 40, 20), colors.Crimson)",
     [inside((40, 40), color=(220, 20, 60, 255))]),
    ("clear", "clear(INK)", [inside((0, 0), (199, 149), (100, 75))]),
    ("clear palette", "clear(colors.Gold)", [inside((0, 0), (199, 149), color=(255, 215, 0, 255))]),
    ("rectangle_lines default", "rectangle_lines((20, 30, 60, 40), INK)",
     [inside((20, 50), (79, 50), (50, 30), (50, 69)), inside((21, 50), (50, 50), (50, 31), color=BACKGROUND)]),
    ("rectangle_lines thick", "rectangle_lines(Rect(20, 30, 60, 40), Color(200, 40, 60), thickness=5)",
     [inside((24, 50), (75, 50), (50, 34), (50, 65)), inside((25, 50), (50, 50), color=BACKGROUND)]),
    *[(f"circle center={shape}", f"circle({code}, 20, INK)",
       [inside((100, 75), (100, 58), (83, 75)), inside((100, 53), (123, 75), (84, 59), color=BACKGROUND)])
      for shape, code in POINT_SHAPES.items()],
    ("circle radius Fraction", "circle((100, 75), Fraction(41, 2), INK)",
     [inside((100, 75), (100, 58), (83, 75)), inside((100, 53), (123, 75), color=BACKGROUND)]),
    ("line default", "line((10, 140.5), [190, 140.5], INK)",
     [inside((100, 140)), inside((100, 138), (100, 142), color=BACKGROUND)]),
    *[(f"line start={shape}", f"line({code}, (100, 145), INK, 6)", [inside((100, 80), (100, 140))])
      for shape, code in POINT_SHAPES.items()],
    *[(f"text position={shape}", f"text('HIT', {code}, 40, INK)", [ink_in((100, 75, 170, 115), 100),
                                                                      ink_in((0, 0, 100, 150), 0)])
      for shape, code in POINT_SHAPES.items()],
    ("text fractional position", "text('HIT', (100.9, 75.9), 40.5, Color(200, 40, 60))",
     [ink_in((100, 75, 170, 115), 100)]),
    ("text beyond the window", "text('HIT', (1e30, float('nan')), 20, INK)", [ink_in((0, 0, 200, 150), 0)]),
    ("fps", "fps(Vector2(100, 75))",
     [lambda image: image.count(BACKGROUND, (100, 75, 160, 95)) < 60 * 20,
      lambda image: image.count(BACKGROUND, (0, 0, 99, 74)) == 99 * 74]),
]


@pytest.fixture(scope="module")
def frames_run(display, tmp_path_factory):
    """One child with a 200 by 150 window: for each of FRAMES a frame cleared to BACKGROUND, the
    drawing, and a screenshot taken inside the frame. Returns the folder of the screenshots."""
    folder = tmp_path_factory.mktemp("frames")
    cases = [(f"{i:02}.png", code) for i, (_, code, _) in enumerate(FRAMES)]
    reports = run_child(f"""
        import os
        from array import array
        from fractions import Fraction
        from vexlar.draw.draw import *
        from vexlar.colors.colors import colors
        from vexlar.color.color import Color
        from vexlar.rect.rect import Rect
        from support import SubRect
        BACKGROUND, INK = {BACKGROUND[:3]!r}, {INK[:3]!r}
        os.chdir({str(folder)!r})
        w = Window({WIDTH}, {HEIGHT}, 'frames')
        frames(w)
        for name, code in {cases!r}:
            with frame(w) as entered:
                clear(BACKGROUND)
                report(eval(code), entered is w)
                screenshot(name)
    """, window=True)
    assert reports == [(None, True)] * len(FRAMES)
    return folder


@pytest.mark.parametrize("index", range(len(FRAMES)), ids=[case[0] for case in FRAMES])
def test_every_function_draws_what_each_shape_of_its_arguments_says(frames_run, index):
    image = read_png(frames_run / f"{index:02}.png")
    assert (image.width, image.height) == (WIDTH, HEIGHT)
    label, _, checks = FRAMES[index]
    for i, check in enumerate(checks):
        assert check(image), f"{label}: check {i} fails"


# ========================================================================================
# frame(), timing and screenshots with a window
# ========================================================================================


def test_frames_end_when_the_block_raises_and_the_exception_passes(display):
    reports = run_child("""
        from vexlar.draw.draw import *
        w = Window(200, 150, 'frames')
        set_target_fps(0)
        try:
            with frame(w):
                clear((1, 2, 3))
                raise KeyError('inside')
        except KeyError as e:
            report('passed', str(e))
        with frame(w):                       # raylib is still in a sound state
            clear((4, 5, 6))
        f = frame(w)
        for _ in range(3):                   # a frame object may be used again
            with f as entered:
                rectangle((1, 1, 5, 5), (7, 8, 9))
        report(entered is w, type(frame_time()).__name__, frame_time() > 0)
        w.close()
        try:
            with f:
                pass
        except RuntimeError as e:
            report(str(e))
        with frame(Window(210, 160, 'again')) as again:
            report(again.width)
    """, window=True)
    assert reports == [("passed", "'inside'"), (True, "float", True), "frame() needs an open window", 210]


def test_target_fps_paces_the_frames(display):
    reports = run_child("""
        import time
        from vexlar.draw.draw import *
        w = Window(200, 150, 'paced')
        set_target_fps(30)
        for _ in range(3):
            with frame(w):
                pass
        start = time.perf_counter()
        for _ in range(6):
            with frame(w):
                pass
        report(time.perf_counter() - start, frame_time())
    """, window=True)
    elapsed, last = reports[0]
    assert elapsed >= 0.15                  # six frames at 30 per second take 0.2 s
    assert 0.025 <= last <= 0.2


@pytest.mark.parametrize("path, written", [
    ("'shot.png'", "shot.png"),
    ("'SHOT.PNG'", "SHOT.PNG"),
    ("pathlib.Path('sub') / 'shot.png'", "sub/shot.png"),
    ("b'sub/bytes.png'", "sub/bytes.png"),
    ("os.path.abspath('absolute.png')", "absolute.png"),
])
def test_screenshot_writes_the_path_it_is_given(display, tmp_path, path, written):
    (tmp_path / "sub").mkdir()
    reports = run_child(f"""
        import os, pathlib
        from vexlar.draw.draw import *
        os.chdir({str(tmp_path)!r})
        w = Window(200, 150, 'shots')
        with frame(w):
            clear((1, 2, 3))
            rectangle((10, 10, 20, 20), (250, 240, 230))
        report(screenshot({path}))           # outside a frame: the frame last shown
    """, window=True)
    assert reports == [None]
    image = read_png(tmp_path / written)
    assert image.pixel(0, 0) == (1, 2, 3, 255) and image.pixel(20, 20) == (250, 240, 230, 255)


def test_screenshot_replaces_an_existing_file(display, tmp_path):
    (tmp_path / "shot.png").write_bytes(b"old contents, longer than nothing" * 1000)
    run_child(f"""
        from vexlar.draw.draw import *
        w = Window(200, 150, 'shots')
        with frame(w):
            clear((1, 2, 3))
            screenshot({str(tmp_path / 'shot.png')!r})
    """, window=True)
    assert read_png(tmp_path / "shot.png").pixel(5, 5) == (1, 2, 3, 255)


def test_a_screenshot_that_fails_leaves_what_was_at_the_path(display, tmp_path):
    """Writing stops short (a file-size limit); the file and the link already there survive."""
    old = b"old contents, longer than any limit" * 100
    (tmp_path / "shot.png").write_bytes(old)
    (tmp_path / "link.png").symlink_to(tmp_path / "shot.png")
    reports = run_child(f"""
        import os, resource, signal
        from vexlar.draw.draw import *
        os.chdir({str(tmp_path)!r})
        w = Window(200, 150, 'shots')
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (64, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
        with frame(w):
            clear((1, 2, 3))
            for target in ('shot.png', 'link.png'):
                try:
                    screenshot(target)
                except OSError as e:
                    report(type(e).__name__, e.filename, e.errno)
    """, window=True)
    assert reports == [("OSError", name, errno.EFBIG) for name in ("shot.png", "link.png")]
    assert (tmp_path / "shot.png").read_bytes() == old
    assert (tmp_path / "link.png").is_symlink()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link.png", "shot.png"]


def test_a_screenshot_through_a_link_replaces_the_link_with_the_picture(display, tmp_path):
    (tmp_path / "link.png").symlink_to("/dev/full")
    run_child(f"""
        from vexlar.draw.draw import *
        w = Window(200, 150, 'shots')
        with frame(w):
            clear((1, 2, 3))
            screenshot({str(tmp_path / 'link.png')!r})
    """, window=True)
    assert not (tmp_path / "link.png").is_symlink()
    assert read_png(tmp_path / "link.png").pixel(5, 5) == (1, 2, 3, 255)


@pytest.mark.parametrize("target, exc", [
    ("missing/shot.png", "FileNotFoundError"),
    ("folder.png", "IsADirectoryError"),
    ("locked/shot.png", "PermissionError"),
])
def test_a_screenshot_that_cannot_be_written_is_an_oserror_naming_the_file(display, tmp_path, target, exc):
    (tmp_path / "folder.png").mkdir()
    (tmp_path / "locked").mkdir(mode=0o500)
    if os.geteuid() == 0 and target.startswith("locked"):
        pytest.skip("root writes into a read-only folder")
    reports = run_child(f"""
        import os
        from vexlar.draw.draw import *
        os.chdir({str(tmp_path)!r})
        w = Window(200, 150, 'shots')
        with frame(w):
            clear((1, 2, 3))
            try:
                screenshot({target!r})
            except OSError as e:
                report(type(e).__name__, e.filename, e.errno != 0)
    """, window=True)
    assert reports == [(exc, target, True)]
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["folder.png", "locked"]
