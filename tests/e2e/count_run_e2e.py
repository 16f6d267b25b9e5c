#!/usr/bin/python3
"""Orvinta end to end, in its own X server, driven only from outside as a person would drive it.

The built program is copied into a temporary application folder, so its errors.txt lands there,
and started under Xvfb with a private session bus. The test reads the window through the
accessibility bus (what a screen reader reads), clicks and types with xdotool, and looks at the
X windows for what is open. It counts a folder of real and damaged TIFF files, reads the window,
the closing box and errors.txt, cancels the chooser, counts a folder without TIFF files, and
closes the window; then it starts the program again and ends it with SIGTERM in the middle of a
long run, once more with a folder on its command line whose name is not UTF-8, once under a
limit of 20 open files, and a last time to drop a file and a folder on it from another window. Screenshots of every step go to the
--screenshots folder.

Usage: count_run_e2e.py --program PATH/TO/Orvinta --drag-source PATH/TO/drag_source
                        --screenshots FOLDER"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import urllib.parse

# One private session bus, and so one accessibility bus, for this test process alone. The
# accessibility bus puts its socket in the runtime folder, so each test gets its own of that too.
if "ORVINTA_E2E_ROOT" not in os.environ:
    _root = tempfile.mkdtemp(prefix="orvinta-e2e-")
    os.mkdir(os.path.join(_root, "runtime"), mode=0o700)
    os.environ.update(ORVINTA_E2E_ROOT=_root, XDG_RUNTIME_DIR=os.path.join(_root, "runtime"))
    try:
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable, *sys.argv])
    except OSError:
        shutil.rmtree(_root)
        raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fixtures  # noqa: E402
from PIL import Image  # noqa: E402
from desktop import Display, E2EFailure, output_of, wait_until  # noqa: E402

WHOLE_TEST_SECONDS = 45
BLUE = (0, 0, 255)
TWIPS_PER_PIXEL = 15
CAPTION = "Vantrel      Kelvaro Software & Services"
CHOOSER_TITLE = "Select a folder or shared resource"
INSTRUCTIONS = ("Choose a folder that contains the tiff files you wish to count, then click "
                "Count 'em! The results and any errors with be displayed to your right.")

# The window at start, control by control: how the accessibility bus shows it (its role, and
# the description of a label or the name of a button or text), its place in the window's client
# area in twips (for a control inside a frame, the frame's place plus the control's own), its
# size in twips and its text at start. The frames and PBox are found as the parents of controls.
START = [
    ("lblPages", "label", {"description": "Pages counted"}, 360, 480, 2415, 255, " Pages:"),
    ("lblFiles", "label", {"description": "Files counted"}, 360, 840, 2415, 255, " Files:"),
    ("lblErrors", "label", {"description": "Files that could not be read"}, 360, 1200, 2415, 255,
     " Errors:"),
    ("cmdBrowse", "push button", {"name_is": "Choose a folder..."}, 3240, 360, 1575, 495,
     "Choose a folder..."),
    ("cmdCount", "push button", {"name_is": "Count 'em!"}, 3240, 2280, 1575, 495, "Count 'em!"),
    ("Label1", "label", {"name_is": INSTRUCTIONS}, 5160, 360, 1815, 1575, INSTRUCTIONS),
    ("lblDisplayPath", "label", {"description": "Status"}, 0, 3360, 4335, 255, ""),
    ("lblPercent", "label", {"description": "Percent done"}, 4320, 3360, 495, 255, ""),
    # lblProg sits at 0, 0 inside PBox, whose border is 2 pixels (30 twips) wide; a screen
    # reader meets it as a progress indicator.
    ("lblProg", "progress bar", {"name_is": "Progress"}, 4800 + 30, 3360 + 30, 15, 255,
     "Progress"),
    ("Kelvaro", "image", {"name_is": "Kelvaro Software & Services"}, 960, 2160, 1305, 780,
     "Kelvaro Software & Services"),
    ("MyFrame", "panel", {"parent_of": "lblPages"}, 120, 120, 2895, 1575, ""),
    ("Frame1", "panel", {"parent_of": "Label1"}, 5040, 120, 2055, 1935, ""),
    ("PBox", "frame", {"parent_of": "PBox inside"}, 4800, 3360, 2415, 255, ""),
]
PBOX_WIDTH = 2415


def pixels(twips):
    return twips // TWIPS_PER_PIXEL


class Scenario:
    def __init__(self, display, process, shots, app_folder, scans, empty, expected):
        import accessible  # connects to the accessibility bus of this display's session

        self.ax = accessible
        self.display = display
        self.shots = shots
        self.app_folder = app_folder
        self.scans = scans
        self.empty = empty
        self.expected = expected
        self.problems = []
        self.timings = {}
        started = time.monotonic()
        self.process = process
        self.app = accessible.application(self.process.pid, 10)
        self.main_id = self.wait_for_window(CAPTION)
        self.main = wait_until("the main window on the accessibility bus",
                               lambda: accessible.window(self.app, "dialog", CAPTION), 5)
        self.timings["window shown"] = time.monotonic() - started
        self.controls = self.find_controls()

    # What the person sees ---------------------------------------------------------------------

    def expect(self, what, actual, wanted):
        if isinstance(wanted, dict) and isinstance(actual, dict):
            for key in wanted:
                self.expect(f"{what}, {key}", actual.get(key), wanted[key])
        elif actual != wanted:
            self.problems.append(f"{what}: shows {actual!r}, expected {wanted!r}")

    def expect_soon(self, what, read, wanted, timeout=2):
        """For what the window shows after an action: it is drawn a moment later."""
        deadline = time.monotonic() + timeout
        while (actual := read()) != wanted and time.monotonic() < deadline:
            time.sleep(0.02)
        self.expect(what, actual, wanted)

    def text(self, control):
        return self.ax.name(self.controls[control])

    def shot(self, name, window="root"):
        return self.display.screenshot(os.path.join(self.shots, name), window)

    def window_ids(self, title):
        return self.display.window_ids(self.process.pid, "^" + _regex(title) + "$")

    def wait_for_window(self, title, timeout=10):
        return wait_until(f"the window {title!r}", lambda: self.window_ids(title), timeout)[0]

    def wait_closed(self, title, timeout=5):
        wait_until(f"the window {title!r} closing", lambda: not self.window_ids(title), timeout)

    def find_controls(self):
        ax = self.ax
        controls = {}
        for name, role, found_by, *_ in START:
            if "parent_of" in found_by:
                node = controls[found_by["parent_of"]].parent
            else:
                node = ax.find(self.main, role, **found_by)
            if node is None or ax.role(node) != role:
                raise E2EFailure(f"{name} ({role} {found_by}) is not on the accessibility bus")
            controls[name] = node
            if name == "lblProg":
                controls["PBox inside"] = node.parent
        controls["lblPath"] = ax.find(self.main, "label", description="Chosen folder")
        if controls["lblPath"] is None:
            raise E2EFailure("lblPath (label 'Chosen folder') is not on the accessibility bus")
        return controls

    def place(self, control):
        """A control's place in the window's client area, and its size, in pixels."""
        x, y, width, height = self.ax.extents(self.controls[control])
        left, top, _, _ = self.ax.extents(self.main)
        return (x - left, y - top, width, height)

    def bar_colour(self, window_shot, right_end=False):
        """The colour of the progress bar in a screenshot of the window, at its left or right end."""
        left, top, width, height = self.place("lblProg")
        inside_left, _, inside_width, _ = self.place("PBox inside")
        x = inside_left + inside_width - 1 if right_end else left
        with Image.open(window_shot) as image:
            return image.convert("RGB").getpixel((x, top + height // 2))

    def counts(self):
        return {name: self.text(name) for name in ("lblPages", "lblFiles", "lblErrors",
                                                   "lblPercent", "lblDisplayPath", "lblPath")}

    # Steps ------------------------------------------------------------------------------------

    def check_start(self):
        ax = self.ax
        self.expect("window title in X", self.display.xdotool("getwindowname", self.main_id),
                    CAPTION)
        x, y, width, height = ax.extents(self.main)
        self.expect("window position and client size", (x, y, width, height),
                    (pixels(1125), pixels(2325), pixels(7230), pixels(3615)))
        for name, _, _, left, top, width, height, text in START:
            self.expect(f"{name} text", self.text(name), text)
            self.expect(f"{name} place and size", self.place(name),
                        (pixels(left), pixels(top), pixels(width), pixels(height)))
        self.expect("the counts in reading order",
                    [ax.name(node) for node in ax.children(self.controls["MyFrame"])
                     if ax.role(node) == "label"], [" Pages:", " Files:", " Errors:"])
        self.expect("lblPath shown", ax.showing(self.controls["lblPath"]), False)
        self.expect("lblPath text", self.text("lblPath"), "")
        start = self.shot("1-start.png", self.main_id)
        self.expect("colour of the bar at start", self.bar_colour(start), BLUE)
        # The window has the focus once something gives it; no window manager does here.
        self.display.focus(self.main_id)
        wait_until("'Count 'em!' holding the focus at start",
                   lambda: ax.focused(self.controls["cmdCount"]), 2)

    def choose(self, folder, shot=None):
        """Clicks "Choose a folder...", types the folder into Qt's dialog and presses Enter."""
        started = time.monotonic()
        self.display.click(*self.ax.centre(self.controls["cmdBrowse"]))
        self.wait_for_window(CHOOSER_TITLE, 5)
        dialog = wait_until("the folder dialog on the accessibility bus",
                            lambda: self.ax.window(self.app, "dialog", CHOOSER_TITLE), 5)
        field = wait_until("the dialog's 'Directory:' field holding the focus",
                           lambda: self.focused_field(dialog), 5)
        self.display.key("ctrl+a")
        if folder is None:
            if shot:
                self.shot(shot)
            self.display.key("Escape")
        else:
            self.display.type_text(folder)
            wait_until("the typed folder in the dialog", lambda: _text_of(field) == folder, 5)
            if shot:
                self.shot(shot)
            self.display.key("Return")
        self.wait_closed(CHOOSER_TITLE)
        self.timings.setdefault("choose a folder", time.monotonic() - started)

    def focused_field(self, dialog):
        field = self.ax.find(dialog, "text", name_is="Directory:")
        return field if field is not None and self.ax.focused(field) else None

    def press_count_with_enter(self):
        """Enter, from the keyboard: after "Choose a folder..." was clicked that button has the
        focus and Enter would press it, so the person tabs to "Count 'em!" first."""
        ax = self.ax
        self.display.focus(self.main_id)
        wait_until("'Choose a folder...' holding the focus after it was clicked",
                   lambda: ax.focused(self.controls["cmdBrowse"]), 2)
        self.display.key("Tab")
        wait_until("'Count 'em!' holding the focus after Tab",
                   lambda: ax.focused(self.controls["cmdCount"]), 2)
        self.display.key("Return")

    def wait_for_box(self, title, timeout):
        box_id = self.wait_for_window(title, timeout)
        box = wait_until(f"the box {title!r} on the accessibility bus",
                         lambda: self.ax.window(self.app, "alert", title), 5)
        self.expect(f"title of the box {title!r} in X",
                    self.display.xdotool("getwindowname", box_id), title)
        return box

    def press_ok(self, box, title):
        ok = self.ax.find(box, "push button", name_is="OK")
        if ok is None:
            raise E2EFailure(f"the box {title!r} has no OK button")
        self.display.click(*self.ax.centre(ok))
        self.wait_closed(title)

    def count_scans(self):
        ax = self.ax
        self.choose(self.scans, shot="2-chooser.png")
        self.expect_soon("lblPath after choosing", lambda: self.text("lblPath"), self.scans)
        self.expect_soon("status after choosing", lambda: self.text("lblDisplayPath"),
                         " " + self.scans)

        started = time.monotonic()
        self.press_count_with_enter()
        box = self.wait_for_box("Orvinta", 20)
        self.timings["count run to its box"] = time.monotonic() - started

        pages = sum(self.expected["pages"].values())
        files = len(self.expected["pages"]) + len(self.expected["damaged"])
        errors = len(self.expected["damaged"])
        log = os.path.join(self.app_folder, "errors.txt")
        self.expect("error report", ax.texts(box), [f"{errors} Errors written to {log}"])
        self.after_run = {
            "lblPages": f" Pages: {pages}", "lblFiles": f" Files: {files}",
            "lblErrors": f" Errors: {errors}", "lblPercent": "100%",
            "lblDisplayPath": " Done counting in " + self.scans, "lblPath": self.scans,
        }
        self.expect("window during the error report", self.counts(), self.after_run)
        self.expect("bar width at the end", self.place("lblProg")[2], pixels(PBOX_WIDTH))
        self.expect("the progress indicator's value at the end", self.ax.value(
            self.controls["lblProg"]), 100)
        self.shot("3-error-report.png")

        wanted = b"".join(b"Could not open file named: " + os.path.join(self.scans, name).encode()
                          + b"\r\n" for name in self.expected["damaged"])
        self.log = _read(log)
        self.expect("errors.txt", self.log, wanted)
        self.expect("errors.txt in the folder the program was started from",
                    os.path.exists(os.path.join(self.display.root, "errors.txt")), False)

        self.press_ok(box, "Orvinta")
        self.expect_soon("window after the error report", self.counts, self.after_run)
        after = self.shot("4-after-run.png", self.main_id)
        self.expect("colour of the bar's right end", self.bar_colour(after, right_end=True), BLUE)

    def cancel_chooser(self):
        self.choose(None)
        self.expect_soon("lblPath after cancelling", lambda: self.text("lblPath"), "")
        self.expect_soon("status after cancelling", lambda: self.text("lblDisplayPath"), "")

    def count_empty_folder(self):
        self.choose(self.empty)
        # This time with the mouse.
        self.display.click(*self.ax.centre(self.controls["cmdCount"]))
        box = self.wait_for_box("Ooops!", 10)
        self.expect("empty-folder box", self.ax.texts(box), ["There are no tiffs in this directory"])
        # Only the status line changes; the counts of the run before stay.
        kept = dict(self.after_run, lblDisplayPath=" Done counting in " + self.empty,
                    lblPath=self.empty)
        self.expect("window during the empty-folder box", self.counts(), kept)
        self.expect("bar width after the empty folder", self.place("lblProg")[2],
                    pixels(PBOX_WIDTH))
        self.shot("5-no-tiffs.png")
        self.press_ok(box, "Ooops!")
        self.expect("errors.txt after the empty folder",
                    _read(os.path.join(self.app_folder, "errors.txt")), self.log)

    def close(self):
        started = time.monotonic()
        self.display.close_window(self.main_id)
        try:
            self.process.wait(5)
        except Exception:
            raise E2EFailure("the program did not end within 5 s of its window closing")
        self.timings["close to exit"] = time.monotonic() - started
        self.expect("exit status", self.process.returncode, 0)
        self.expect("what the program printed", output_of(self.process), "")
        home = os.path.join(self.display.root, "home")
        self.expect("what the program left in its home folder (no settings, no history)",
                    sorted(os.path.relpath(os.path.join(folder, name), home)
                           for folder, _, names in os.walk(home) for name in names), [])


def terminate_during_run(display, program, shots, app_folder, root):
    """A logout or `kill` in the middle of a run: the program ends as on a close, with status 0,
    no box, the run cut short and every line of errors.txt whole."""
    log = os.path.join(app_folder, "errors.txt")
    before = _read(log) or b""
    many = os.path.join(root, "many damaged")
    names = fixtures.make_many_damaged(many, 20000)
    process = display.start([program], cwd=root)
    scenario = Scenario(display, process, shots, app_folder, many, None, None)
    scenario.choose(many)
    scenario.display.click(*scenario.ax.centre(scenario.controls["cmdCount"]))
    wait_until("the run under way", lambda: scenario.text("lblDisplayPath").startswith(
        " Counting pages in: "), 10)
    scenario.shot("6-before-sigterm.png")
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except Exception:
        raise E2EFailure("the program did not end within 5 s of SIGTERM")
    scenario.expect("exit status after SIGTERM", process.returncode, 0)
    scenario.expect("what the program printed after SIGTERM", output_of(process), "")

    written = (_read(log) or b"")
    scenario.expect("errors.txt kept the lines of the runs before", written[:len(before)], before)
    lines = written[len(before):].split(b"\r\n")
    scenario.expect("errors.txt ends with a whole line", lines[-1], b"")
    lines = lines[:-1]
    wanted = [b"Could not open file named: " + os.path.join(many, name).encode()
              for name in names[:len(lines)]]
    scenario.expect("every line of errors.txt whole and in order", lines, wanted)
    if not 0 < len(lines) < len(names):
        scenario.problems.append(f"the run was not cut short: {len(lines)} of {len(names)} lines")
    return scenario


def count_named_folder(display, program, shots, app_folder, root):
    """`Orvinta FOLDER`, as a file manager's "Open With" starts it, for a folder whose name is
    not UTF-8 (Latin-1 "Kunde_Müller_GmbH"), which the folder chooser cannot list: the window starts
    with it chosen, Enter counts it, errors.txt names its files with their own bytes, and the
    status line, too long for its place at the end, has the whole text as its description."""
    log = os.path.join(app_folder, "errors.txt")
    before = _read(log) or b""
    folder = os.fsdecode(os.path.join(os.fsencode(root), b"Kunde_M\xfcller_GmbH"))
    # Made under a UTF-8 name: Pillow's libtiff writer takes no other.
    made = os.path.join(root, "Kunde_Mueller_GmbH")
    expected = fixtures.make_scans(made)
    os.rename(made, folder)
    readable = folder.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    process = display.start([program, folder], cwd=root)
    scenario = Scenario(display, process, shots, app_folder, folder, None, expected)
    scenario.expect_soon("lblPath at start", lambda: scenario.text("lblPath"), readable)
    scenario.expect_soon("status at start", lambda: scenario.text("lblDisplayPath"),
                         " " + readable)
    scenario.shot("7-started-with-folder.png", scenario.main_id)
    scenario.display.focus(scenario.main_id)
    wait_until("'Count 'em!' holding the focus at start",
               lambda: scenario.ax.focused(scenario.controls["cmdCount"]), 2)
    scenario.display.key("Return")
    box = scenario.wait_for_box("Orvinta", 20)
    errors = len(expected["damaged"])
    scenario.expect("error report", scenario.ax.texts(box), [f"{errors} Errors written to {log}"])
    scenario.expect("pages", scenario.text("lblPages"),
                    f" Pages: {sum(expected['pages'].values())}")
    done = " Done counting in " + readable
    scenario.expect("status at the end", scenario.text("lblDisplayPath"), done)
    scenario.expect("status line's description, the whole of it",
                    scenario.ax.fresh(scenario.controls["lblDisplayPath"]).description, done)
    wanted = b"".join(b"Could not open file named: " + os.fsencode(os.path.join(folder, name))
                      + b"\r\n" for name in expected["damaged"])
    scenario.expect("errors.txt, the folder's own bytes", (_read(log) or b"")[len(before):],
                    wanted)
    scenario.press_ok(box, "Orvinta")
    scenario.shot("8-counted-named-folder.png", scenario.main_id)
    scenario.close()
    return scenario


def count_under_few_descriptors(display, program, shots, app_folder, root):
    """Started through `prlimit --nofile=20:20`, which leaves the window the 16 more descriptors
    it needs: a folder of 2,000 good files counts with no error and no line in errors.txt, the
    counts ahead holding fewer files at once instead of taking the load's descriptor."""
    log = os.path.join(app_folder, "errors.txt")
    before = _read(log)
    good = os.path.join(root, "many good")
    names = fixtures.make_many_good(good, 2000)
    process = display.start(["prlimit", "--nofile=20:20", program, good], cwd=root)
    scenario = Scenario(display, process, shots, app_folder, good, None, None)
    scenario.display.focus(scenario.main_id)
    wait_until("'Count 'em!' holding the focus at start",
               lambda: scenario.ax.focused(scenario.controls["cmdCount"]), 2)
    scenario.display.key("Return")
    wait_until("the count's end", lambda: scenario.text("lblDisplayPath").startswith(
        " Done counting in "), 20)
    scenario.expect("files under 20 descriptors", scenario.text("lblFiles"),
                    f" Files: {len(names)}")
    scenario.expect("errors under 20 descriptors", scenario.text("lblErrors"), " Errors: 0")
    scenario.expect("errors.txt under 20 descriptors", _read(log), before)
    scenario.shot("8b-few-descriptors.png", scenario.main_id)
    scenario.close()
    return scenario


def drag_to(display, drag_source, uri_list, point, root):
    """A drag of uri_list from a file manager's window to point, with the mouse: pressed in the
    source, moved over and released. Returns what the source was told the drop made of it."""
    source = display.start([drag_source, uri_list], cwd=root)
    wait_until("the drag source's window", lambda: display.window_ids(source.pid, "^drag source$"),
               5)
    x, y = point
    display.xdotool("mousemove", 800, 560, "sleep", 0.2, "mousedown", 1, "sleep", 0.2,
                    "mousemove", 780, 540, "sleep", 0.1, "mousemove", x, y, "sleep", 0.3,
                    "mousemove", x + 1, y + 1, "sleep", 0.5, "mouseup", 1)
    lines = output_of(source).split()
    return lines[-1] if lines else ""


def drop_folders(display, program, drag_source, shots, app_folder, scans, root):
    """Folders dragged from a file manager's window and dropped on Orvinta's, through the X
    server's own drag and drop: a file is refused, one folder is chosen, as a link (a move
    would have the file manager remove it)."""
    process = display.start([program], cwd=root)
    scenario = Scenario(display, process, shots, app_folder, scans, None, None)
    over_counts = scenario.ax.centre(scenario.controls["lblFiles"])
    a_file = "file://" + urllib.parse.quote(os.path.join(scans, "scan-001.tif"))
    scenario.expect("a dropped file", drag_to(display, drag_source, a_file, over_counts, root),
                    "refused")
    scenario.expect_soon("lblPath after a dropped file", lambda: scenario.text("lblPath"), "")
    folder = "file://" + urllib.parse.quote(scans) + "\r\n"
    scenario.expect("a dropped folder", drag_to(display, drag_source, folder, over_counts, root),
                    "link")
    scenario.expect_soon("lblPath after a dropped folder", lambda: scenario.text("lblPath"), scans)
    scenario.expect_soon("status after a dropped folder", lambda: scenario.text("lblDisplayPath"),
                         " " + scans)
    scenario.shot("9-dropped-folder.png", scenario.main_id)
    scenario.close()
    return scenario


def _regex(text):
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in text)


def _text_of(field):
    text = field.queryText()
    return text.getText(0, text.characterCount)


def _read(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def prepare(root, program):
    """The application folder with a copy of the program, a folder of scans, and one without."""
    app_folder = os.path.join(root, "app")
    os.makedirs(app_folder)
    program = shutil.copy2(program, app_folder)
    scans = os.path.join(root, "scans")
    expected = fixtures.make_scans(scans)
    fixtures.check_with_tiffinfo(scans, expected)
    empty = os.path.join(root, "no scans")
    os.makedirs(os.path.join(empty, "old.tif"))
    with open(os.path.join(empty, "readme.txt"), "w") as readme:
        readme.write("nothing to count\n")
    return program, app_folder, scans, empty, expected


def run(root, program, drag_source, shots):
    started = time.monotonic()
    program, app_folder, scans, empty, expected = prepare(root, program)
    fixtures_made = time.monotonic() - started
    with Display(root) as display:
        os.environ["DISPLAY"] = display.name
        scenario = None
        # Started away from its own folder: errors.txt must land beside the program anyway.
        process = display.start([program], cwd=root)
        try:
            scenario = Scenario(display, process, shots, app_folder, scans, empty, expected)
            scenario.timings = {"folders made": fixtures_made, **scenario.timings}
            scenario.check_start()
            scenario.count_scans()
            scenario.cancel_chooser()
            scenario.count_empty_folder()
            scenario.close()
            terminated = terminate_during_run(display, program, shots, app_folder, root)
            scenario.problems += terminated.problems
            named = count_named_folder(display, program, shots, app_folder, root)
            scenario.problems += named.problems
            few = count_under_few_descriptors(display, program, shots, app_folder, root)
            scenario.problems += few.problems
            dropped = drop_folders(display, program, drag_source, shots, app_folder, scans, root)
            scenario.problems += dropped.problems
            return scenario
        except BaseException:
            try:
                display.screenshot(os.path.join(shots, "failure.png"))
            except Exception:
                pass
            if process.poll() is None:
                process.kill()
            print(f"The program ended with {process.wait()} and printed:", output_of(process),
                  "Xvfb printed:", display.server_log(), sep="\n")
            if scenario is not None:
                print(*scenario.problems, sep="\n")
            raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--drag-source", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()

    def out_of_time(*_):
        raise E2EFailure(f"the whole test took longer than {WHOLE_TEST_SECONDS} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(WHOLE_TEST_SECONDS)

    shutil.rmtree(args.screenshots, ignore_errors=True)
    os.makedirs(args.screenshots)
    started = time.monotonic()
    root = os.environ["ORVINTA_E2E_ROOT"]
    try:
        scenario = run(root, args.program, args.drag_source, args.screenshots)
    finally:
        signal.alarm(0)
        shutil.rmtree(root, ignore_errors=True)

    for step, seconds in scenario.timings.items():
        print(f"{step}: {seconds:.2f} s")
    print(f"whole test: {time.monotonic() - started:.2f} s; screenshots in {args.screenshots}")
    if scenario.problems:
        print("The window did not show what it should:", *scenario.problems, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
