"""orvinta-count run as a script or a person runs it: its options and exit statuses, a nested tree
against the exact bytes of its reports and standard error, --files-from with find -print0, the
progress line on a pseudo-terminal and never through a pipe, and SIGINT in the middle of a count.

Usage: orvinta_count_test.py PROGRAM CASE, CASE one of: options, tree, files_from, progress,
interrupt."""

import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image

PROGRAM = os.path.abspath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run(args, cwd=None, stdin=None, user=None, env=None):
    """Runs the program; returns (status, stdout bytes, stderr bytes)."""
    argv = [PROGRAM] + args
    if user is not None:
        argv = ["setpriv", "--reuid", str(user), "--regid", str(user), "--clear-groups"] + argv
    done = subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, timeout=60,
                          env=env or quiet_env())
    return done.returncode, done.stdout, done.stderr


def quiet_env():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = HOME
    return env


def tiff(path, pages=1):
    images = [Image.new("L", (8, 8), 40 * i) for i in range(pages)]
    images[0].save(path, format="TIFF", save_all=True, append_images=images[1:])


def bpath(*parts):
    return os.path.join(*[p.encode() if isinstance(p, str) else p for p in parts])


# A header whose first directory lies past the end of the file: damage with a known reason.
DAMAGED = b"II*\x00" + (1000).to_bytes(4, "little") + bytes(8)
DAMAGED_REASON = b"the first directory offset 1000 is outside the file (16 bytes)"


def make_tree(root):
    """box/ with two files, a hidden folder, a link looping to its parent, an unreadable folder,
    and sub/ with a name that is not UTF-8, one with a newline, one with a comma and quotes, a
    damaged file and a text file named .tif."""
    box = bpath(root, "box")
    os.makedirs(bpath(box, "sub"))
    os.makedirs(bpath(box, ".hidden"))
    os.makedirs(bpath(box, "locked"))
    tiff(bpath(box, "a.tif"))
    tiff(bpath(box, "b.TIFF"), 2)
    tiff(bpath(box, ".hidden", "h.tif"))
    tiff(bpath(box, "locked", "l.tif"))
    os.symlink("..", bpath(box, "loop"))
    tiff(bpath(box, "sub", b"caf\xe9.tif"))
    tiff(bpath(box, "sub", b"new\nline.tif"), 3)
    tiff(bpath(box, "sub", b'd,"q".tif'))
    with open(bpath(box, "sub", "broken.tif"), "wb") as f:
        f.write(DAMAGED)
    with open(bpath(box, "sub", "notes.tif"), "wb") as f:
        f.write(b"not an image\n")
    with open(bpath(box, "sub", "readme.txt"), "wb") as f:
        f.write(b"not counted\n")
    os.chmod(bpath(box, "locked"), 0)


def case_options(work):
    os.makedirs(os.path.join(work, "good"))
    tiff(os.path.join(work, "good", "a.tif"), 2)
    os.makedirs(os.path.join(work, "bad"))
    with open(os.path.join(work, "bad", "x.tif"), "wb") as f:
        f.write(b"text")
    os.makedirs(os.path.join(work, "empty"))
    try_help = b"\nTry 'orvinta-count --help' for more information.\n"
    # (arguments, status, stdout pattern, stderr pattern): regular expressions over the bytes.
    table = [
        (["--help"], 0, rb"^Usage: orvinta-count \[OPTION\]\.\.\. \[FOLDER\]\.\.\.\n.*--files-from",
         rb"^$"),
        (["-h"], 0, rb"^Usage: ", rb"^$"),
        (["--version"], 0, rb"^orvinta-count \(Orvinta\) " + VERSION + rb"\n$", rb"^$"),
        (["--vers"], 0, rb"^orvinta-count \(Orvinta\) ", rb"^$"),
        (["--frobnicate"], 2, rb"^$",
         rb"^orvinta-count: unrecognized option '--frobnicate'" + re.escape(try_help) + rb"$"),
        (["-z"], 2, rb"^$", rb"^orvinta-count: invalid option -- 'z'\n"),
        (["--n", "good"], 2, rb"^$", rb"^orvinta-count: option '--n' is ambiguous\n"),
        (["--format=xml"], 2, rb"^$",
         rb"^orvinta-count: invalid argument 'xml' for '--format'\n"
         rb"Valid arguments are: 'text', 'csv', 'json'\.\nTry "),
        (["--report", "sheets"], 2, rb"^$", rb"invalid argument 'sheets' for '--report'"),
        (["--verify=fast"], 2, rb"^$", rb"invalid argument 'fast' for '--verify'"),
        (["-j", "0"], 2, rb"^$", rb"invalid number of jobs '0'"),
        (["-jx"], 2, rb"^$", rb"invalid number of jobs 'x'"),
        (["--files-from"], 2, rb"^$", rb"option '--files-from' requires an argument"),
        (["--recursive=yes"], 2, rb"^$", rb"option '--recursive' doesn't allow an argument"),
        (["--help", "--frobnicate"], 2, rb"^$", rb"unrecognized option"),
        (["--format=csv", "good"], 0, rb"^folder,files,pages,errors,other_images\r\ngood,1,2,0,0\r\n$", rb"^$"),
        (["--format=csv", "good", "-j4", "--verify", "--rec", "--no-progress"], 0,
         rb"^folder,files,pages,errors,other_images\r\ngood,1,2,0,0\r\n$", rb"^$"),
        (["--format=csv", "--verify=decode", "--report=files", "--", "good"], 0,
         rb"^path,pages,error,verified,other_images\r\ngood/a\.tif,2,,decode,0\r\n$", rb"^$"),
        (["--format=csv", "empty"], 0, rb"^folder,files,pages,errors,other_images\r\nempty,0,0,0,0\r\n$",
         rb"^$"),
        (["--format=csv", "bad", "good"], 1,
         rb"^folder,files,pages,errors,other_images\r\nbad,1,0,1,0\r\ngood,1,2,0,0\r\n$",
         rb"^orvinta-count: bad/x\.tif: not a TIFF file\n$"),
        (["-q", "--format=csv", "bad"], 1, rb"^folder,files,pages,errors,other_images\r\nbad,1,0,1,0\r\n$",
         rb"^$"),
        (["--format=json", "missing", "good"], 1,
         rb'^\{"folder": "good", "files": 1, "pages": 2, "errors": 0, "other_images": 0\}\n$',
         rb"^orvinta-count: missing: No such file or directory\n$"),
        (["good/a.tif"], 0,
         rb"^     FILES       PAGES      ERRORS  FOLDER\n         1           2           0  good\n$",
         rb"^$"),
    ]
    for args, status, out, err in table:
        got, stdout, stderr = run(args, cwd=work)
        what = "orvinta-count %s: status %d, stdout %r, stderr %r" % (
            " ".join(args), got, stdout[:300], stderr[:300])
        check(got == status and re.search(out, stdout, re.S) and re.search(err, stderr, re.S),
              what)

    # No FOLDER: the current one.
    got, stdout, _ = run(["--format=csv"], cwd=os.path.join(work, "good"))
    check(got == 0 and stdout == b"folder,files,pages,errors,other_images\r\n.,1,2,0,0\r\n",
          "no FOLDER counts the current folder: %r" % stdout)

    # A reader that goes away ends the program quietly, with a failure, not a crash.
    many = os.path.join(work, "many")
    os.makedirs(many)
    with open(os.path.join(work, "good", "a.tif"), "rb") as f:
        data = f.read()
    for i in range(3000):
        with open(os.path.join(many, "f%05d.tif" % i), "wb") as f:
            f.write(data)
    pipeline = subprocess.run(
        ["bash", "-c", 'set -o pipefail; "$0" --report=files many | head -n 1 >/dev/null; '
         'echo "${PIPESTATUS[0]}"', PROGRAM],
        cwd=work, capture_output=True, timeout=60, env=quiet_env())
    check(pipeline.stdout == b"1\n" and pipeline.stderr == b"",
          "a closed pipe: status %r, stderr %r" % (pipeline.stdout, pipeline.stderr))

    # --log appends the window's line for each failure, CR LF, with line breaks replaced.
    weird = os.path.join(work, "weird")
    os.makedirs(weird)
    with open(os.path.join(weird, "new\nline.tif"), "wb") as f:
        f.write(b"text")
    log = os.path.join(work, "errors.txt")
    with open(log, "wb") as f:
        f.write(b"Earlier line\r\n")
    got, _, _ = run(["-q", "--log=" + log, "bad", "weird"], cwd=work)
    with open(log, "rb") as f:
        logged = f.read()
    check(got == 1 and logged == b"Earlier line\r\nCould not open file named: bad/x.tif\r\n"
          b"Could not open file named: weird/new?line.tif\r\n", "--log: %r" % logged)

    # The program links no widgets.
    needed = subprocess.run(["readelf", "-d", PROGRAM], capture_output=True, timeout=30).stdout
    check(b"Qt6Core" in needed and b"Widgets" not in needed and b"Gui" not in needed,
          "orvinta-count links only Qt Core of Qt")
    check(sorted(os.listdir(HOME)) == [], "it wrote into the home folder: %r" % os.listdir(HOME))


def case_tree(work):
    make_tree(work)
    os.chmod(work, 0o755)
    # Root reads every folder, so the unreadable one is read by an ordinary user.
    user = 65534 if os.geteuid() == 0 else None
    err = (b"orvinta-count: box/locked: Permission denied\n"
           b"orvinta-count: box/sub/broken.tif: " + DAMAGED_REASON + b"\n"
           b"orvinta-count: box/sub/notes.tif: not a TIFF file\n")
    expected = {
        ("--format=csv",): b"folder,files,pages,errors,other_images\r\n"
                           b"box,2,3,0,0\r\n"
                           b"box/sub,5,5,2,0\r\n",
        ("--format=csv", "--report=files"): b"path,pages,error,verified,other_images\r\n"
                                            b"box/a.tif,1,,count,0\r\n"
                                            b"box/b.TIFF,2,,count,0\r\n"
                                            b"box/locked,,Permission denied,,\r\n"
                                            b"box/sub/broken.tif,,"
                                            + DAMAGED_REASON + b",,\r\n"
                                            b"box/sub/caf\xe9.tif,1,,count,0\r\n"
                                            b'"box/sub/d,""q"".tif",1,,count,0\r\n'
                                            b'"box/sub/new\nline.tif",3,,count,0\r\n'
                                            b"box/sub/notes.tif,,not a TIFF file,,\r\n",
        ("--format=json",): b'{"folder": "box", "files": 2, "pages": 3, "errors": 0, "other_images": 0}\n'
                            b'{"folder": "box/sub", "files": 5, "pages": 5, "errors": 2, "other_images": 0}\n',
        ("--format=json", "--report=files"):
            b'{"path": "box/a.tif", "pages": 1, "verified": "count", "other_images": 0}\n'
            b'{"path": "box/b.TIFF", "pages": 2, "verified": "count", "other_images": 0}\n'
            b'{"path": "box/locked", "error": "Permission denied"}\n'
            b'{"path": "box/sub/broken.tif", "error": "' + DAMAGED_REASON + b'"}\n'
            b'{"path": "box/sub/caf\xef\xbf\xbd.tif", "path_bytes": "Ym94L3N1Yi9jYWbpLnRpZg==", '
            b'"pages": 1, "verified": "count", "other_images": 0}\n'
            b'{"path": "box/sub/d,\\"q\\".tif", "pages": 1, "verified": "count", "other_images": 0}\n'
            b'{"path": "box/sub/new\\nline.tif", "pages": 3, "verified": "count", "other_images": 0}\n'
            b'{"path": "box/sub/notes.tif", "error": "not a TIFF file"}\n',
        ("--report=files",): b"     PAGES  VERIFIED  PATH\n"
                             b"         1  count     box/a.tif\n"
                             b"         2  count     box/b.TIFF\n"
                             b"         -  -         box/locked: Permission denied\n"
                             b"         -  -         box/sub/broken.tif: " + DAMAGED_REASON +
                             b"\n"
                             b"         1  count     box/sub/caf\\xE9.tif\n"
                             b'         1  count     box/sub/d,"q".tif\n'
                             b"         3  count     box/sub/new\\x0Aline.tif\n"
                             b"         -  -         box/sub/notes.tif: not a TIFF file\n"
                             b"         8            total: 7 files, 2 errors\n",
    }
    for args, out in expected.items():
        for _ in range(2):  # the same bytes on every run
            got, stdout, stderr = run(["-r"] + list(args) + ["box"], cwd=work, user=user)
            check(got == 1 and stdout == out and stderr == err,
                  "-r %s box: status %d\nstdout %r\nstderr %r" % (" ".join(args), got, stdout,
                                                                   stderr))
    # The folder reached twice is counted once; without -r the sub-folders are not counted.
    got, stdout, _ = run(["--format=csv", "-r", "box/sub", "box/sub/"], cwd=work, user=user)
    check(stdout == b"folder,files,pages,errors,other_images\r\nbox/sub,5,5,2,0\r\n",
          "a folder given twice is counted once: %r" % stdout)
    got, stdout, _ = run(["--format=csv", "box"], cwd=work, user=user)
    check(got == 0 and stdout == b"folder,files,pages,errors,other_images\r\nbox,2,3,0,0\r\n",
          "without -r: %d %r" % (got, stdout))
    os.chmod(bpath(work, "box", "locked"), 0o755)


def case_files_from(work):
    make_tree(work)
    os.chmod(bpath(work, "box", "locked"), 0o755)
    listing = subprocess.run(["find", "box/sub", "box/locked", "-type", "f", "-print0"], cwd=work,
                             capture_output=True, check=True, timeout=30).stdout
    # find's order is the file system's: the report follows the list, so sort it to compare.
    paths = sorted(listing.split(b"\0")[:-1])
    got, stdout, stderr = run(["--files-from=-", "-0", "--format=csv", "--report=files"],
                              cwd=work, stdin=b"\0".join(paths) + b"\0")
    rows = {
        b"box/locked/l.tif": b"box/locked/l.tif,1,,count,0",
        b"box/sub/broken.tif": b"box/sub/broken.tif,," + DAMAGED_REASON + b",,",
        b"box/sub/caf\xe9.tif": b"box/sub/caf\xe9.tif,1,,count,0",
        b'box/sub/d,"q".tif': b'"box/sub/d,""q"".tif",1,,count,0',
        b"box/sub/new\nline.tif": b'"box/sub/new\nline.tif",3,,count,0',
        b"box/sub/notes.tif": b"box/sub/notes.tif,,not a TIFF file,,",
        # Named directly, a file is counted whatever its name.
        b"box/sub/readme.txt": b"box/sub/readme.txt,,not a TIFF file,,",
    }
    want = b"path,pages,error,verified,other_images\r\n" + b"".join(rows[p] + b"\r\n" for p in paths)
    check(got == 1 and stdout == want, "--files-from=- -0: %d\n%r\n%r" % (got, stdout, want))
    # The folders' rows of files named directly: one for each run of files of a folder; a folder
    # in the list is counted as a FOLDER.
    with open(os.path.join(work, "list"), "wb") as f:
        f.write(b"box/a.tif\nbox/b.TIFF\nbox/sub\n\nbox/locked/l.tif\nmissing.tif\n")
    got, stdout, stderr = run(["--files-from", "list", "--format=csv"], cwd=work)
    check(got == 1 and stdout == b"folder,files,pages,errors,other_images\r\nbox,2,3,0,0\r\nbox/sub,5,5,2,0\r\n"
          b"box/locked,1,1,0,0\r\n" and stderr.endswith(
              b"orvinta-count: missing.tif: No such file or directory\n"),
          "--files-from list: %d %r %r" % (got, stdout, stderr))
    got, stdout, stderr = run(["--files-from=nolist"], cwd=work)
    check(got == 1 and stderr == b"orvinta-count: nolist: No such file or directory\n",
          "a list that is missing: %d %r" % (got, stderr))


def read_all(fd, until):
    """Reads fd (a pseudo-terminal's master) until `until` seconds from now or its end."""
    data = b""
    while time.monotonic() < until:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def case_progress(work):
    os.makedirs(os.path.join(work, "f"))
    tiff(os.path.join(work, "f", "a.tif"), 2)
    tiff(os.path.join(work, "f", "b.tif"), 3)

    def slow_count(stderr_is_terminal, extra=()):
        """A count that lasts about 1.8 s: its list of paths comes from a pipe, the second path
        1.8 s after the first. Returns (status, stdout, stderr)."""
        master = slave = None
        if stderr_is_terminal:
            master, slave = pty.openpty()
            os.set_blocking(master, False)
        child = subprocess.Popen([PROGRAM, "--files-from=-", "--format=csv"] + list(extra),
                                 cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=slave if slave is not None else subprocess.PIPE,
                                 env=quiet_env())
        child.stdin.write(b"f/a.tif\n")
        child.stdin.flush()
        time.sleep(1.8)
        child.stdin.write(b"f/b.tif\n")
        child.stdin.close()
        if master is not None:
            os.close(slave)
            err = read_all(master, time.monotonic() + 20)
            os.close(master)
        else:
            err = child.stderr.read()
        out = child.stdout.read()
        return child.wait(timeout=20), out, err

    got, out, err = slow_count(True)
    check(got == 0 and out == b"folder,files,pages,errors,other_images\r\nf,2,5,0,0\r\n", "on a terminal: %r" % out)
    check(re.search(rb"\r1/1\+? files, 2 pages, \d+ files/s, 0:0\d  f\x1b\[K", err) is not None,
          "the progress line on a terminal: %r" % err)
    check(err.endswith(b"\r\x1b[K"), "the progress line is cleared at the end: %r" % err[-40:])
    got, out, err = slow_count(True, ["--no-progress"])
    check(got == 0 and err == b"", "--no-progress on a terminal: %r" % err)
    got, out, err = slow_count(False)
    check(got == 0 and err == b"", "no progress through a pipe: %r" % err)


def case_interrupt(work):
    folder = os.path.join(work, "large")
    os.makedirs(folder)
    tiff(os.path.join(work, "one.tif"), 2)
    with open(os.path.join(work, "one.tif"), "rb") as f:
        data = f.read()
    for i in range(20000):
        with open(os.path.join(folder, "scan%05d.tif" % i), "wb") as f:
            f.write(data)
    # The text report ends with the total of the rows written.
    text_row = rb" {9}2  count     large/scan\d{5}\.tif\n| +\d+ {12}total: \d+ files, 0 errors\n"
    for args, rows in ((["--report=files", "--format=csv"], rb"large/scan\d{5}\.tif,2,,count,0\r\n"),
                       (["--report=files"], text_row)):
        # Standard output is not read at first: the program waits on the full pipe, mid-count.
        child = subprocess.Popen([PROGRAM] + args + ["large"], cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=quiet_env())
        time.sleep(1.0)
        child.send_signal(signal.SIGINT)
        start = time.monotonic()
        out = child.stdout.read()
        status = child.wait(timeout=20)
        seconds = time.monotonic() - start
        err = child.stderr.read()
        lines = out.splitlines(keepends=True)
        check(status == 130, "SIGINT: status %d" % status)
        check(seconds < 1.0 + 1.0, "SIGINT: it took %.1f s to stop" % seconds)
        check(1 < len(lines) < 20000, "SIGINT mid-count: %d lines" % len(lines))
        check(all(re.fullmatch(rows, line) for line in lines[1:]),
              "SIGINT: every line whole: %r" % lines[-3:])
        check(err == b"orvinta-count: interrupted by SIGINT; the rows written are complete, "
              b"the rest was not counted\n", "SIGINT: stderr %r" % err)

    # A reader that never reads: the program, stuck in its write, still ends within a second.
    child = subprocess.Popen([PROGRAM, "--report=files", "large"], cwd=work,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=quiet_env())
    time.sleep(1.0)
    child.send_signal(signal.SIGTERM)
    start = time.monotonic()
    status = child.wait(timeout=20)
    seconds = time.monotonic() - start
    check(status == 143 and seconds < 1.0, "SIGTERM while stuck in a write: status %d after "
          "%.1f s" % (status, seconds))
    check(child.stderr.read().endswith(b"interrupted by SIGTERM; the rows written are complete, "
                                       b"the rest was not counted\n"), "SIGTERM: its line")
    out = child.stdout.read()
    check(all(re.fullmatch(text_row, line) for line in out.splitlines(keepends=True)[1:]),
          "SIGTERM while stuck: every line whole")


if __name__ == "__main__":
    VERSION = sys.argv[3].encode() if len(sys.argv) > 3 else rb"[0-9.]+"
    with tempfile.TemporaryDirectory() as work:
        HOME = os.path.join(work, "home")
        os.makedirs(HOME)
        tree = os.path.join(work, "tree")
        os.makedirs(tree)
        os.chmod(work, 0o755)
        try:
            globals()["case_" + sys.argv[2]](tree)
        finally:
            for dirpath, dirnames, _ in os.walk(tree):
                for d in dirnames:
                    full = os.path.join(dirpath, d)
                    if not os.path.islink(full):
                        os.chmod(full, 0o755)
    if failures:
        sys.exit(1)
    print("ok: " + sys.argv[2])
