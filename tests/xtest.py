"""Real key presses, pointer motion and button clicks on the test display, made through the X
server's XTEST extension with ctypes (libXtst comes with x11-utils, which the bootstrap installs).
The events reach the window under the pointer, as a user's would."""
import ctypes
import ctypes.util

import pytest

# X keysyms of the keys the tests press
KEYSYMS = {"Escape": 0xFF1B, "Left": 0xFF51, "Right": 0xFF53, "space": 0x20, "a": 0x61, "d": 0x64}


def libraries():
    """(libX11, libXtst), or a skip when either is missing."""
    names = [ctypes.util.find_library(name) for name in ("X11", "Xtst")]
    if not all(names):
        pytest.skip("libX11 or libXtst not installed")
    return [ctypes.CDLL(name) for name in names]


class FakeInput:
    def __init__(self):
        x11, xtst = libraries()
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def key(self, name, down):
        code = self.x11.XKeysymToKeycode(self.display, KEYSYMS[name])
        self.xtst.XTestFakeKeyEvent(self.display, code, int(down), 0)
        self.x11.XFlush(self.display)

    def button(self, number, down):
        """Button 1 is the left one, 3 the right one."""
        self.xtst.XTestFakeButtonEvent(self.display, number, int(down), 0)
        self.x11.XFlush(self.display)

    def move(self, x, y):
        """The pointer to (x, y) of the screen."""
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)
