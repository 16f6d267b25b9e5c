"""A private X server for one end-to-end test: Xvfb on a free display, the program started in it
with a clean environment, a person's input through xdotool, screenshots through ImageMagick's
import, and the close request that a window manager sends when its close button is clicked.

Every process started here dies with the test process (PR_SET_PDEATHSIG), also when the test is
killed, and is stopped again on leaving the `with` block."""

import ctypes
import os
import select
import signal
import subprocess
import time

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


class E2EFailure(Exception):
    """What the person would have seen go wrong; the test stops with this message."""


def _die_with_test():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_until(what, predicate, timeout, interval=0.02):
    """Calls predicate until it returns something true and returns that; fails after timeout s."""
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result:
            return result
        if time.monotonic() > deadline:
            raise E2EFailure(f"{what}: not within {timeout} s")
        time.sleep(interval)


# Variables that would bring in the desktop's own dialogs, styles or scaling instead of Qt's.
_DESKTOP_VARIABLES = (
    "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "GNOME_SHELL_SESSION_MODE", "GTK_MODULES",
    "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE", "XAUTHORITY",
)


class Display:
    """Xvfb on the first free display number, with the test's own home folder."""

    def __init__(self, root, width=1024, height=768):
        self.root = root
        self.size = (width, height)
        self.name = None
        self._server = None
        self._programs = []

    def __enter__(self):
        read_end, write_end = os.pipe()
        self._log = open(os.path.join(self.root, "xvfb.log"), "wb")
        width, height = self.size
        self._server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
            preexec_fn=_die_with_test)
        os.close(write_end)
        try:
            number = _read_line(read_end, 10)
        finally:
            os.close(read_end)
        if not number:
            self.__exit__(None, None, None)
            raise E2EFailure("Xvfb did not start: " + self.server_log())
        self.name = ":" + number
        self._environment = self._program_environment()
        return self

    def __exit__(self, *exc):
        for process in reversed(self._programs):
            _stop(process)
        if self._server is not None:
            _stop(self._server)
        self._log.close()
        return False

    def server_log(self):
        with open(os.path.join(self.root, "xvfb.log"), errors="replace") as log:
            return log.read()

    def environment(self):
        return self._environment

    def _program_environment(self):
        """The environment of a program on this display: Qt's own dialogs and style, no desktop
        integration, accessibility on, and config, cache and runtime folders of the test."""
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("QT_") and key not in _DESKTOP_VARIABLES}
        env.update(
            DISPLAY=self.name, HOME=home, XDG_RUNTIME_DIR=runtime,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            LANG="C.UTF-8", LC_ALL="C.UTF-8",
            QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return env

    def start(self, argv, cwd):
        """Starts a program on this display; its output is kept for output_of()."""
        process = subprocess.Popen(
            argv, cwd=cwd, env=self.environment(), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=_die_with_test)
        self._programs.append(process)
        return process

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.environment(),
                                capture_output=True, text=True, timeout=10)
        if result.returncode != 0:
            raise E2EFailure(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
        return result.stdout.strip()

    def click(self, x, y):
        """A left click at a point of the screen, as a person would click there."""
        self.xdotool("mousemove", x, y, "click", "1")

    def focus(self, window_id):
        """Gives a window the keyboard focus. There is no window manager to do it after a box."""
        self.xdotool("windowfocus", "--sync", window_id)

    def type_text(self, text):
        self.xdotool("type", "--delay", "2", text)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def window_ids(self, pid, name_pattern):
        """The ids of the shown top-level windows of a process whose title matches the regex."""
        result = subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid), "--name", name_pattern],
            env=self.environment(), capture_output=True, text=True, timeout=10)
        return [int(line) for line in result.stdout.split()]

    def screenshot(self, path, window_id="root"):
        subprocess.run(["import", "-display", self.name, "-window", str(window_id), path],
                       check=True, capture_output=True, timeout=20)
        return path

    def close_window(self, window_id):
        """Asks a window to close, as a window manager does for its close button (WM_DELETE_WINDOW)."""
        _send_delete_window(self.name, window_id)


def _read_line(fd, timeout):
    """Xvfb writes the display number it took once it accepts clients, then a newline in a
    second write: closing the pipe before the newline arrives kills the server."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        ready, _, _ = select.select([fd], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(fd, 32) if ready else b""
        if not chunk:
            break
        data += chunk
    return data.decode().strip() if data.endswith(b"\n") else ""


def _stop(process, grace=3):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def output_of(process, timeout=5):
    """What a program printed; waits for it to end."""
    out, _ = process.communicate(timeout=timeout)
    return out.decode(errors="replace")


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _send_delete_window(display_name, window_id):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display_name.encode())
    if not connection:
        raise E2EFailure(f"cannot open display {display_name}")
    try:
        event = _XEvent()
        message = event.xclient
        message.type = 33  # ClientMessage
        message.window = window_id
        message.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, window_id, 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)
