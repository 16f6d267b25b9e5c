"""orvinta-count run as a script or a person runs it: its options and exit statuses, a nested tree
against the exact bytes of its reports and standard error, --files-from with find -print0, the
progress line on a pseudo-terminal and never through a pipe, SIGINT in the middle of a count, and
the system's limits: an endless record, a progressive JPEG page, a full disk, and what an office
does with it: strange names through CSV and xlsx read back, a batch's summaries and tree totals,
each file once, and --list against a count.

Usage: orvinta_count_test.py PROGRAM CASE, CASE one of: options, tree, files_from, progress,
interrupt, limits, names, batch, repeats, list."""

import os
import pty
import re
import resource
import select
import signal
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
from case_checks import check, failures

PROGRAM = os.path.abspath(sys.argv[1])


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


HEAD = b"folder,files,pages,errors,other_images,error,folder_bytes\r\n"


def tiff(path, pages=1):
    images = [Image.new("L", (8, 8), 40 * i) for i in range(pages)]
    images[0].save(path, format="TIFF", save_all=True, append_images=images[1:])


def bpath(*parts):
    return os.path.join(*[p.encode() if isinstance(p, str) else p for p in parts])


# A header whose first directory lies past the end of the file: damage with a known reason.
DAMAGED = b"II*\x00" + (1000).to_bytes(4, "little") + bytes(8)
DAMAGED_REASON = b"the first directory offset 1000 is outside the file (16 bytes)"


def raw_tiff(path, fields, data):
    """A classic little-endian file of one page: fields (tag, type 3 or 4, values) sorted, values
    of more than 4 bytes after data; a value of None is the offset of data."""
    start = 8 + 2 + 12 * len(fields) + 4
    entries, extra = b"", b""
    for tag, kind, values in sorted(fields):
        size = 2 if kind == 3 else 4
        packed = b"".join((start if v is None else v).to_bytes(size, "little") for v in values)
        if len(packed) > 4:
            packed, extra = (start + len(data) + len(extra)).to_bytes(4, "little"), extra + packed
        entries += (tag.to_bytes(2, "little") + kind.to_bytes(2, "little") +
                    len(values).to_bytes(4, "little") + packed.ljust(4, b"\0"))
    with open(path, "wb") as f:
        f.write(b"II*\0" + (8).to_bytes(4, "little") + len(fields).to_bytes(2, "little") +
                entries + bytes(4) + data + extra)


def grey_page(width, length, bits=8, compression=1):
    return [(256, 3, [width]), (257, 3, [length]), (258, 3, [bits]), (259, 3, [compression]),
            (262, 3, [1]), (277, 3, [1])]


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
    # A sparse file as GDAL writes one (its one strip empty: offset and byte count 0), and a page
    # of 12-bit JPEG data, which this build's libjpeg cannot decode.
    os.makedirs(os.path.join(work, "other"))
    raw_tiff(os.path.join(work, "other", "sparse.tif"),
             grey_page(8, 8) + [(273, 4, [0]), (279, 4, [0])], b"")
    jpeg = (b"\xff\xd8\xff\xc0\x00\x0b\x0c\x00\x08\x00\x08\x01\x01\x11\x00"
            b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00" + bytes(16) + b"\xff\xd9")
    raw_tiff(os.path.join(work, "other", "twelve.tif"),
             grey_page(8, 8, 12, 7) + [(273, 4, [None]), (279, 4, [len(jpeg)])], jpeg)
    not_checked = (rb"page 1, strip 1: JPEGLib: Unsupported JPEG data precision 12 \(this build "
                   rb"decodes 8-bit JPEG data only\)")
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
        (["-k"], 2, rb"^$", rb"^orvinta-count: invalid option -- 'k'\n"),
        (["-v"], 0, rb"^orvinta-count \(Orvinta\) " + VERSION + rb"\n$", rb"^$"),
        (["--log=", "good"], 2, rb"^$", rb"^orvinta-count: option '--log' requires a file name"),
        # A bare --verify takes no value from the next argument: the FOLDER meant a check.
        (["--format=csv", "--verify", "decode", "good"], 1, rb"good,1,2,0",
         rb"^orvinta-count: decode: No such file or directory\n"
         rb"orvinta-count: did you mean --verify=decode\?\n$"),
        (["--n", "good"], 2, rb"^$", rb"^orvinta-count: option '--n' is ambiguous\n"),
        (["--format=xml"], 2, rb"^$",
         rb"^orvinta-count: invalid argument 'xml' for '--format'\n"
         rb"Valid arguments are: 'text', 'csv', 'json', 'xlsx', 'html'\.\nTry "),
        (["--report", "sheets"], 2, rb"^$", rb"invalid argument 'sheets' for '--report'"),
        (["--verify=fast"], 2, rb"^$", rb"invalid argument 'fast' for '--verify'"),
        (["--max-pixels=0"], 2, rb"^$", rb"invalid number of pixels '0' \(a whole number above 0\)"),
        (["--max-pixels", "2e9"], 2, rb"^$", rb"invalid number of pixels '2e9'"),
        (["-j", "0"], 2, rb"^$", rb"invalid number of jobs '0'"),
        (["-jx"], 2, rb"^$", rb"invalid number of jobs 'x'"),
        (["--files-from"], 2, rb"^$", rb"option '--files-from' requires an argument"),
        (["--recursive=yes"], 2, rb"^$", rb"option '--recursive' doesn't allow an argument"),
        (["--help", "--frobnicate"], 2, rb"^$", rb"unrecognized option"),
        (["--format=csv", "good"], 0, rb"^" + HEAD + rb"good,1,2,0,0,,\r\n$", rb"^$"),
        (["--format=csv", "good", "-j4", "--verify", "--rec", "--no-progress"], 0,
         rb"^" + HEAD + rb"good,1,2,0,0,,\r\n$", rb"^$"),
        (["--format=csv", "--verify=decode", "--report=files", "--", "good"], 0,
         rb"^path,pages,error,verified,other_images,path_bytes,empty_blocks,not_checked\r\n"
         rb"good/a\.tif,2,,decode,0,,,\r\n$", rb"^$"),
        # Neither is damage: the page not checked is said on standard error, and the status is 0.
        (["--verify=decode", "--report=files", "other"], 0,
         rb"^ +PAGES  VERIFIED  PATH\n +1  decode    other/sparse\.tif \(sparse: 1 empty block\)\n"
         rb" +1  extents   other/twelve\.tif \(not checked: " + not_checked + rb"\)\n"
         rb" +2 +total: 2 files, 0 errors\n$",
         rb"^orvinta-count: other/twelve\.tif: not checked: " + not_checked + rb"\n$"),
        (["--verify=decode", "--report=files", "--format=json", "-q", "other"], 0,
         rb'^\{"path": "other/sparse\.tif", "pages": 1, "verified": "decode", "other_images": 0, '
         rb'"empty_blocks": 1\}\n'
         rb'\{"path": "other/twelve\.tif", "pages": 1, "verified": "extents", "other_images": 0, '
         rb'"not_checked": "' + not_checked + rb'"\}\n$', rb"^$"),
        (["--format=csv", "empty"], 0, rb"^" + HEAD + rb"empty,0,0,0,0,,\r\n$", rb"^$"),
        (["--format=csv", "bad", "good"], 1, rb"^" + HEAD + rb"bad,1,0,1,0,,\r\ngood,1,2,0,0,,\r\n$",
         rb"^orvinta-count: bad/x\.tif: not a TIFF file\n$"),
        (["-q", "--format=csv", "--no-header", "bad"], 1, rb"^bad,1,0,1,0,,\r\n$", rb"^$"),
        # A FOLDER that cannot be read has its row, with the reason, in every report.
        (["--format=json", "missing", "good"], 1,
         rb'^\{"folder": "missing", "error": "No such file or directory"\}\n'
         rb'\{"folder": "good", "files": 1, "pages": 2, "errors": 0, "other_images": 0\}\n$',
         rb"^orvinta-count: missing: No such file or directory\n$"),
        (["missing", "good"], 1, rb"^ +FILES.*\n +- +- +-  missing: No such file or directory\n"
         rb" +1 +2 +0  good\n +1 +2 +0  total\n$", rb"missing"),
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
    check(got == 0 and stdout == HEAD + b".,1,2,0,0,,\r\n",
          "no FOLDER counts the current folder: %r" % stdout)

    # A reader that goes away ends the program quietly, with the status of a report not written
    # whole (3), not a crash.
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
    check(pipeline.stdout == b"3\n" and pipeline.stderr == b"",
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
    # A log that cannot be written is said once, however many lines it misses, and fails the run.
    nolog = os.path.join(work, "missing", "errors.txt")
    got, stdout, stderr = run(["--log=" + nolog, "bad", "weird"], cwd=work)
    said = [line for line in stderr.splitlines() if b"Cannot write to" in line]
    check(got == 1 and said == [b"orvinta-count: Cannot write to " + nolog.encode() +
                                b": No such file or directory"],
          "a --log that cannot be written: %d %r" % (got, stderr))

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
        ("--format=csv",): HEAD +
                           b"box,2,3,0,0,,\r\n"
                           b"box/locked,,,,,Permission denied,\r\n"
                           b"box/sub,5,5,2,0,,\r\n",
        ("--format=csv", "--report=files"): b"path,pages,error,verified,other_images,path_bytes\r\n"
                                            b"box/a.tif,1,,count,0,\r\n"
                                            b"box/b.TIFF,2,,count,0,\r\n"
                                            b"box/locked,,Permission denied,,,\r\n"
                                            b"box/sub/broken.tif,,"
                                            + DAMAGED_REASON + b",,,\r\n"
                                            b"box/sub/caf\xef\xbf\xbd.tif,1,,count,0,"
                                            b"Ym94L3N1Yi9jYWbpLnRpZg==\r\n"
                                            b'"box/sub/d,""q"".tif",1,,count,0,\r\n'
                                            b'"box/sub/new\nline.tif",3,,count,0,\r\n'
                                            b"box/sub/notes.tif,,not a TIFF file,,,\r\n",
        ("--format=json",): b'{"folder": "box", "files": 2, "pages": 3, "errors": 0, "other_images": 0}\n'
                            b'{"folder": "box/locked", "error": "Permission denied"}\n'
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
    got, stdout, stderr = run(["--format=csv", "-r", "box/sub", "box/sub/"], cwd=work, user=user)
    check(stdout == HEAD + b"box/sub,5,5,2,0,,\r\n" and stderr.endswith(
        b"orvinta-count: 1 repeat left out: a file or folder reached again is counted once\n"),
          "a folder given twice is counted once: %r %r" % (stdout, stderr))
    got, stdout, _ = run(["--format=csv", "box"], cwd=work, user=user)
    check(got == 0 and stdout == HEAD + b"box,2,3,0,0,,\r\n",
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
        b"box/locked/l.tif": b"box/locked/l.tif,1,,count,0,",
        b"box/sub/broken.tif": b"box/sub/broken.tif,," + DAMAGED_REASON + b",,,",
        b"box/sub/caf\xe9.tif": b"box/sub/caf\xef\xbf\xbd.tif,1,,count,0,Ym94L3N1Yi9jYWbpLnRpZg==",
        b'box/sub/d,"q".tif': b'"box/sub/d,""q"".tif",1,,count,0,',
        b"box/sub/new\nline.tif": b'"box/sub/new\nline.tif",3,,count,0,',
        b"box/sub/notes.tif": b"box/sub/notes.tif,,not a TIFF file,,,",
        # Named directly, a file is counted whatever its name.
        b"box/sub/readme.txt": b"box/sub/readme.txt,,not a TIFF file,,,",
    }
    want = b"path,pages,error,verified,other_images,path_bytes\r\n" + b"".join(rows[p] + b"\r\n" for p in paths)
    check(got == 1 and stdout == want, "--files-from=- -0: %d\n%r\n%r" % (got, stdout, want))
    # The folders' rows of files named directly: one for each run of files of a folder; a folder
    # in the list is counted as a FOLDER. A list written on Windows (CR LF) reads the same; empty
    # records are left out, and the last record counts without its line end.
    with open(os.path.join(work, "list"), "wb") as f:
        f.write(b"\nbox/a.tif\r\nbox/b.TIFF\nbox/sub\r\n\r\n\nmissing.tif\r\nbox/locked/l.tif")
    got, stdout, stderr = run(["--files-from", "list", "--format=csv"], cwd=work)
    check(got == 1 and stdout == HEAD + b"box,2,3,0,0,,\r\nbox/sub,5,5,2,0,,\r\n"
          b"missing.tif,,,,,No such file or directory,\r\nbox/locked,1,1,0,0,,\r\n" and stderr.endswith(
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
    check(got == 0 and out == HEAD + b"f,2,5,0,0,,\r\n", "on a terminal: %r" % out)
    check(re.search(rb"\r1/1\+? files?, 2 pages, (1 file|\d+ files)/s, 0:0\d  f\x1b\[K", err)
          is not None,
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
    text_row = (rb" {9}2  count     large/scan\d{5}\.tif\n"
                rb"| +\d+ {12}total, interrupted: \d+ files?, 0 errors\n")
    csv_row = rb"large/scan\d{5}\.tif,2,,count,0,\r\n"
    # A shard cut short writes no shard line, so that a merge takes it for one cut short.
    for args, rows, stop in ((["--report=files", "--format=csv"], csv_row, signal.SIGINT),
                             (["--report=files"], text_row, signal.SIGINT),
                             (["--report=files", "--format=csv"], csv_row, signal.SIGTERM),
                             (["--report=files", "--format=csv", "--shard=1/1"], csv_row,
                              signal.SIGINT)):
        name = signal.Signals(stop).name.encode()
        # Standard output is not read at first: the program waits on the full pipe, mid-count.
        child = subprocess.Popen([PROGRAM] + args + ["large"], cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=quiet_env())
        time.sleep(1.0)
        child.send_signal(stop)
        start = time.monotonic()
        out = child.stdout.read()
        status = child.wait(timeout=20)
        seconds = time.monotonic() - start
        err = child.stderr.read()
        lines = out.splitlines(keepends=True)
        check(status == 128 + stop, "%s: status %d" % (name, status))
        check(seconds < 1.0 + 1.0, "%s: it took %.1f s to stop" % (name, seconds))
        check(1 < len(lines) < 20000, "%s mid-count: %d lines" % (name, len(lines)))
        check(all(re.fullmatch(rows, line) for line in lines[1:]) and b"#shard" not in out,
              "%s: every line whole, no shard line: %r" % (name, lines[-3:]))
        # Counted in many workers at once, the rows still come in the folder's order.
        numbers = [int(m.group(1)) for m in (re.search(rb"scan(\d{5})", l) for l in lines) if m]
        check(numbers == list(range(len(numbers))), "%s: the rows in order" % name)
        check(err == b"orvinta-count: interrupted by " + name + b"; the rows written are "
              b"complete, the rest was not counted\n", "%s: stderr %r" % (name, err))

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


def many_files(folder, count):
    os.makedirs(folder)
    tiff(os.path.join(folder, "first.tif"))
    with open(os.path.join(folder, "first.tif"), "rb") as f:
        data = f.read()
    for i in range(count):
        with open(os.path.join(folder, "scan-%05d-of-the-batch.tif" % i), "wb") as f:
            f.write(data)


def limited(resource_kind, value):
    def apply():
        resource.setrlimit(resource_kind, (value, value))
    return apply


def limited_open_files(work):
    """A tree under a low limit of open files: no good file or folder fails, with the counts ahead
    or without (-j 1); below what any count needs, one clear message at the start."""
    tree = os.path.join(work, "tree")
    data = open(os.path.join(work, "batch", "first.tif"), "rb").read()
    for top in range(6):
        for sub in range(5):
            os.makedirs(os.path.join(tree, "t%d" % top, "s%d" % sub))
            for i in range(12):
                with open(os.path.join(tree, "t%d" % top, "s%d" % sub, "f%02d.tif" % i), "wb") as f:
                    f.write(data)
    deep = os.path.join(tree, "deep")
    for level in range(30):  # a folder open for each level would take more than the limit
        for side in ("a", "b"):
            os.makedirs(os.path.join(deep, side))
            with open(os.path.join(deep, side, "x.tif"), "wb") as f:
                f.write(data)
        deep = os.path.join(deep, "a")
    total = 6 * 5 * 12 + 30 * 2
    for limit in (9, 12, 16, 20, 28, 64):
        for jobs in ([], ["-j", "1"]):
            done = subprocess.run([PROGRAM, "-r"] + jobs + ["tree"], cwd=work, capture_output=True,
                                  timeout=60, env=quiet_env(),
                                  preexec_fn=limited(resource.RLIMIT_NOFILE, limit))
            what = "open files %d %s" % (limit, " ".join(jobs))
            check(done.returncode == 0 and done.stderr == b"",
                  "%s: status %d, %r" % (what, done.returncode, done.stderr[:300]))
            check(done.stdout.endswith(b"%10d  %10d  %10d  total\n" % (total, total, 0)),
                  "%s: %r" % (what, done.stdout[-80:]))
    done = subprocess.run([PROGRAM, "tree"], cwd=work, capture_output=True, timeout=60,
                          env=quiet_env(), preexec_fn=limited(resource.RLIMIT_NOFILE, 5))
    check(done.returncode == 3 and done.stdout == b"" and done.stderr ==
          b"orvinta-count: only 2 more files may be open (ulimit -n), and a count needs 6\n",
          "open files 5: status %d, %r" % (done.returncode, done.stderr))


def failing_close(work):
    """The report's file (-o's, or standard output's) whose close fails, as on a file system that
    writes back late (NFS over its quota): the report is not whole, and the program says so and
    ends with 3."""
    shim = os.environ.get("ORVINTA_FAILING_CLOSE")
    if not shim:
        print("skip: the close that fails was not built")
        return
    report = os.path.realpath(os.path.join(work, "report.out"))
    env = quiet_env()
    env["LD_PRELOAD"] = shim
    env["FAILING_CLOSE_PATH"] = report
    # A sanitizer's runtime need not come first for this one program.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    shard = os.path.join(work, "shard.csv")
    with open(shard, "wb") as out:
        subprocess.run([PROGRAM, "-q", "--format=csv", "--shard=1/1", "batch"], cwd=work,
                       stdout=out, timeout=60, env=quiet_env(), check=True)
    with open(report, "wb"):
        pass
    before = os.listdir(work)
    for args in (["--format=csv", "batch"], ["--report=files", "--format=xlsx", "batch"],
                 ["--list", "batch"], ["--merge", "--format=csv", shard]):
        for named in (True, False):  # -o FILE, or standard output sent to it
            with open(report, "wb") as out:
                out.write(b"the report before\n")
            with open(report, "r+b") as out:
                done = subprocess.run([PROGRAM] + (["-o", report] if named else []) + args,
                                      cwd=work, stdout=None if named else out,
                                      stderr=subprocess.PIPE, timeout=60, env=env)
            check(done.returncode == 3 and
                  done.stderr == b"orvinta-count: write error: Disk quota exceeded\n",
                  "failing close, %s%s: status %d, %r" % (args, " -o" if named else "",
                                                          done.returncode, done.stderr[:300]))
            # -o's file is written beside and put in place only when whole.
            if named:
                with open(report, "rb") as back:
                    check(back.read() == b"the report before\n",
                          "failing close, %s -o: the file before was replaced" % args)
                check(sorted(os.listdir(work)) == sorted(before),
                      "failing close, %s -o: left %r" % (args, os.listdir(work)))


def jpeg_page(jpeg, width, length):
    """A classic TIFF of one grey JPEG page held whole in one strip."""
    import struct
    entries = [(256, 4, width), (257, 4, length), (258, 3, 8), (259, 3, 7), (262, 3, 1),
               (273, 4, 8), (277, 3, 1), (278, 4, length), (279, 4, len(jpeg))]
    directory = 8 + len(jpeg)
    data = b"II*\x00" + struct.pack("<I", directory) + jpeg + struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        data += struct.pack("<HHII", tag, kind, 1, value)
    return data + bytes(4)


def progressive_jpeg(work):
    """A progressive JPEG page, which libjpeg decodes only with all of its coefficients held at
    once: a file of 1 MB that would take 500 MB is refused with libtiff's reason, its memory
    bounded, and the next file is still decoded."""
    import io
    folder = os.path.join(work, "jpeg")
    os.makedirs(folder)
    for name, side in (("a-large.tif", 16000), ("b-small.tif", 64)):
        encoded = io.BytesIO()
        Image.new("L", (side, side), 128).save(encoded, "JPEG", progressive=True, quality=50)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(jpeg_page(encoded.getvalue(), side, side))
    measure = ("import resource, subprocess, sys; done = subprocess.run(sys.argv[1:], "
               "capture_output=True); sys.stdout.buffer.write(b'%d %d\\n' % (done.returncode, "
               "resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss) + done.stdout); "
               "sys.stderr.buffer.write(done.stderr)")
    env = quiet_env()
    env.pop("JPEGMEM", None)
    done = subprocess.run([sys.executable, "-c", measure, PROGRAM, "--verify=decode",
                           "--report=files", "--format=csv", "-j", "1", "jpeg"], cwd=work,
                          capture_output=True, timeout=120, env=env)
    first, _, out = done.stdout.partition(b"\n")
    status, kib = (int(x) for x in first.split())
    check(kib // 1024 < 200, "progressive JPEG: %d MiB held" % (kib // 1024))
    check(status == 1, "progressive JPEG: status %d" % status)
    check(re.fullmatch(rb"orvinta-count: jpeg/a-large\.tif: page 1, strip 1: JPEGPreDecode: "
                       rb"Reading this image would require libjpeg to allocate at least "
                       rb"[0-9]+ bytes\. .*\n", done.stderr) is not None,
          "progressive JPEG: %r" % done.stderr[:300])
    check(b"jpeg/b-small.tif,1,,decode,0,,,\r\n" in out, "progressive JPEG: the other %r" % out)


def case_limits(work):
    many_files(os.path.join(work, "batch"), 400)
    failing_close(work)

    # An endless record (a list without line ends, /dev/zero) is one failure named by its first
    # bytes, memory staying bounded, and the next record is counted. The peak of the program is
    # measured against the same count with a short list, in a process of its own each time, so
    # that neither the records nor an earlier child count in it.
    def peak_of(records):
        script = ('(echo batch/first.tif; %s; echo batch/scan-00000-of-the-batch.tif) | "$0" '
                  '--files-from=- '
                  '--report=files --format=csv' % records)
        measure = ("import resource, subprocess, sys; done = subprocess.run(sys.argv[1:], "
                   "capture_output=True); sys.stdout.buffer.write(b'%d %d\\n' % (done.returncode, "
                   "resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss) + done.stdout); "
                   "sys.stderr.buffer.write(done.stderr)")
        done = subprocess.run([sys.executable, "-c", measure, "sh", "-c", script, PROGRAM],
                              cwd=work, capture_output=True, timeout=60, env=quiet_env())
        first, _, out = done.stdout.partition(b"\n")
        status, kib = (int(x) for x in first.split())
        return status, kib // 1024, out, done.stderr
    _, short_mib, _, _ = peak_of("echo short.tif")
    status, peak_mib, out, err = peak_of(
        'head -c 67108864 /dev/zero | tr "\\0" x; echo')
    check(peak_mib - short_mib < 32, "endless record: %d MiB held, %d with a short list"
          % (peak_mib, short_mib))
    check(status == 1, "endless record: status %d" % status)
    check(b"batch/first.tif,1,,count,0,\r\n" in out and
          b"batch/scan-00000-of-the-batch.tif,1,,count,0,\r\n" in out,
          "endless record: the others %r" % out)
    check(err == b"orvinta-count: " + b"x" * 64 + b"...: longer than the longest path the system "
          b"takes (4095 bytes)\n", "endless record: %r" % err[:200])

    progressive_jpeg(work)
    limited_open_files(work)

    # A full disk under standard output: the program says so, ends with 1, and the file ends with
    # a whole row in every format.
    if os.geteuid() != 0 or subprocess.run(["unshare", "-m", "true"]).returncode != 0:
        print("skip: a full file system: mounting a small tmpfs needs root")
        return
    full = os.path.join(work, "full")
    os.makedirs(full)
    rows = {"csv": rb"(path,pages,error,verified,other_images,path_bytes|batch/.*\.tif,1,,count,0,)\r",
            "json": rb'\{"path": "batch/.*\.tif", "pages": 1, "verified": "count", "other_images": 0\}',
            "text": rb"( +PAGES  VERIFIED  PATH| +1  count     batch/.*\.tif)"}
    for form, row in rows.items():
        script = ('mount -t tmpfs -o size=8k tmpfs "$1" && "$2" --report=files --format=%s batch '
                  '> "$1/out"; echo "status $?"; cat "$1/out"' % form)
        done = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", full, PROGRAM], cwd=work,
                              capture_output=True, timeout=60, env=quiet_env())
        status_line, _, written = done.stdout.partition(b"\n")
        check(status_line == b"status 3", "full disk, %s: %r" % (form, status_line))
        check(done.stderr == b"orvinta-count: write error: No space left on device\n",
              "full disk, %s: %r" % (form, done.stderr))
        lines = written.split(b"\n")
        check(len(lines) > 10 and lines[-1] == b"", "full disk, %s: ends %r" % (form, written[-80:]))
        check(all(re.fullmatch(row, line) for line in lines[:-1]),
              "full disk, %s: every row whole: %r" % (form, lines[-3:]))


# Names a spreadsheet or a decoder trips over: not UTF-8, a formula's first characters, a line
# break, a comma and quotes, a control character and the xlsx form of one.
OFFICE_NAMES = [b"caf\xe9.tif", b"=1+1.tif", b"+2.tif", b"-3.tif", b"@sum.tif", b"new\nline.tif",
                b'd,"q".tif', "ünïcødé.tif".encode(), b"ctl\x01_x0041_.tif"]


def name_of(text, encoded):
    """The exact bytes of a report's name: its base64 when given, else its UTF-8 text."""
    import base64
    return base64.b64decode(encoded) if encoded else text.encode()


def case_names(work):
    import csv
    import io
    import openpyxl
    os.makedirs(bpath(work, "scans"))
    for i, name in enumerate(OFFICE_NAMES):
        tiff(bpath(work, "scans", name), i % 3 + 1)
    want = {b"scans/" + name: i % 3 + 1 for i, name in enumerate(OFFICE_NAMES)}

    for bom in ([], ["--csv-bom"]):
        got, stdout, _ = run(["--report=files", "--format=csv"] + bom + ["scans"], cwd=work)
        check(stdout.startswith(b"\xef\xbb\xbf") == bool(bom), "--csv-bom: %r" % stdout[:8])
        # Strictly UTF-8: a byte that is not would raise here.
        rows = list(csv.DictReader(io.StringIO(stdout.decode("utf-8-sig", errors="strict"),
                                               newline="")))
        names = {name_of(r["path"], r["path_bytes"]): int(r["pages"]) for r in rows}
        check(got == 0 and names == want, "csv names back: %r" % names)
        check(any(r["path"] == "scans/caf\ufffd.tif" for r in rows), "U+FFFD in csv: %r" % rows)

    # xlsx through a pipe and into a file: the same workbook.
    got, piped, _ = run(["--report=files", "--format=xlsx", "scans"], cwd=work)
    got_file, _, _ = run(["--report=files", "--format=xlsx", "-o", "r.xlsx", "scans"], cwd=work)
    with open(os.path.join(work, "r.xlsx"), "rb") as f:
        check(got == 0 and got_file == 0 and piped[:2] == b"PK" and f.read()[:2] == b"PK",
              "xlsx written: %d %d" % (got, got_file))
    book = openpyxl.load_workbook(io.BytesIO(piped))
    check(book.sheetnames == ["Files", "Totals"], "sheets: %r" % book.sheetnames)
    sheet = book["Files"]
    header = [c.value for c in sheet[1]]
    check(header == ["path", "pages", "error", "verified", "other_images", "path_bytes"], "xlsx header %r" % header)
    check(sheet.freeze_panes == "A2" and sheet.auto_filter.ref == "A1:F%d" % (len(want) + 1),
          "frozen header and autofilter: %r %r" % (sheet.freeze_panes, sheet.auto_filter.ref))
    names = {}
    for row in sheet.iter_rows(min_row=2):
        path, pages, _, _, _, encoded = row
        check(path.data_type == "s" and pages.data_type == "n" and
              isinstance(pages.value, int), "cell types %r %r" % (path.value, pages.value))
        names[name_of(path.value, encoded.value)] = pages.value
    check(names == want, "xlsx names back: %r" % names)
    totals = [[c.value for c in r] for r in book["Totals"].iter_rows()]
    check(totals == [["files", "pages", "errors", "unread_folders", "repeats_left_out", "complete"],
                     [9, 18, 0, 0, 0, "yes"]], "totals sheet %r" % totals)

    # A workbook is not written to a terminal.
    master, slave = pty.openpty()
    done = subprocess.run([PROGRAM, "--format=xlsx", "scans"], cwd=work, stdout=slave,
                          stderr=subprocess.PIPE, timeout=60, env=quiet_env())
    os.close(slave)
    os.close(master)
    check(done.returncode == 2 and b"-o FILE" in done.stderr, "xlsx to a terminal: %r" % done.stderr)

    # The workbook's writer is a module beside the program: a program copied without it counts
    # as before, and names why it cannot write a workbook, with the status of a report not whole.
    alone = os.path.join(work, "alone")
    os.mkdir(alone)
    shutil.copy(PROGRAM, alone)
    copied = os.path.join(alone, os.path.basename(PROGRAM))
    done = subprocess.run([copied, "-q", "--format=csv", "scans"], cwd=work, capture_output=True,
                          timeout=60, env=quiet_env())
    check(done.returncode == 0 and done.stdout.startswith(b"folder,"), "csv without the module: %r" % (done,))
    # The workbook that -o names is left as it was, by a count and by a merge.
    with open(os.path.join(work, "alone.xlsx"), "wb") as f:
        f.write(b"an earlier workbook")
    shard = subprocess.run([copied, "-q", "--format=json", "--shard=1/1", "scans"], cwd=work,
                           capture_output=True, timeout=60, env=quiet_env()).stdout
    for args, given in ((["scans"], None), (["--merge", "-"], shard)):
        done = subprocess.run([copied, "--format=xlsx", "-o", "alone.xlsx"] + args, cwd=work,
                              input=given, capture_output=True, timeout=60, env=quiet_env())
        with open(os.path.join(work, "alone.xlsx"), "rb") as f:
            kept = f.read()
        check(done.returncode == 3 and b"cannot load the xlsx writer" in done.stderr and
              b"orvinta-xlsx.so" in done.stderr and kept == b"an earlier workbook",
              "xlsx without the module %s: %r %r" % (args, done, kept))
    # The module copied beside it, as docs/cluster.md tells for a host without the package.
    shutil.copy(os.path.join(os.path.dirname(PROGRAM), "orvinta-xlsx.so"), alone)
    done = subprocess.run([copied, "-q", "--format=xlsx", "-o", "alone.xlsx", "scans"], cwd=work,
                          capture_output=True, timeout=60, env=quiet_env())
    with open(os.path.join(work, "alone.xlsx"), "rb") as f:
        check(done.returncode == 0 and f.read(2) == b"PK", "xlsx with the module beside: %r" % (done,))


def make_batch(work):
    """batch/ 2 pages; batch/x/ 1 page and a damaged file; batch/x/y/ 3 pages; batch/z/ 1 page
    and a hard link to it; other/ 4 pages."""
    for folder in ("batch/x/y", "batch/z", "other"):
        os.makedirs(os.path.join(work, folder))
    tiff(os.path.join(work, "batch", "a.tif"), 2)
    tiff(os.path.join(work, "batch", "x", "b.tif"), 1)
    with open(os.path.join(work, "batch", "x", "damaged.tif"), "wb") as f:
        f.write(DAMAGED)
    tiff(os.path.join(work, "batch", "x", "y", "c.tif"), 3)
    tiff(os.path.join(work, "batch", "z", "d.tif"), 1)
    os.link(os.path.join(work, "batch", "z", "d.tif"), os.path.join(work, "batch", "z", "e.tif"))
    tiff(os.path.join(work, "other", "o.tif"), 4)


def csv_rows(stdout):
    return stdout.decode("utf-8").split("\r\n")[1:-1]


def case_batch(work):
    make_batch(work)
    # (arguments, status, rows): sums made by hand from make_batch.
    table = [
        (["-r", "-s", "batch", "other"], 1, ["batch,6,8,1,0,,", "other,1,4,0,0,,"]),
        (["-s", "batch"], 0, ["batch,1,2,0,0,,"]),  # without -r: its own files
        (["-r", "--totals=tree", "batch"], 1,
         ["batch/x/y,1,3,0,1,3,0,0,,", "batch/x,2,1,1,3,4,1,0,,", "batch/z,2,2,0,2,2,0,0,,",
          "batch,1,2,0,6,8,1,0,,"]),
        (["--max-depth=1", "batch"], 1, ["batch,1,2,0,0,,", "batch/x,3,4,1,0,,", "batch/z,2,2,0,0,,"]),
        (["-d", "0", "batch"], 1, ["batch,6,8,1,0,,"]),
        (["-r", "--exclude=y", "--exclude", "[z]", "batch"], 1,
         ["batch,1,2,0,0,,", "batch/x,2,1,1,0,,"]),
        (["-r", "--exclude-from=globs", "batch"], 1, ["batch,1,2,0,0,,", "batch/x,2,1,1,0,,"]),
    ]
    with open(os.path.join(work, "globs"), "wb") as f:
        f.write(b"y\r\n\r\nz\r\n")
    for args, status, rows in table:
        got, stdout, _ = run(["--format=csv", "-q"] + args, cwd=work)
        check(got == status and csv_rows(stdout) == rows,
              "%s: %d %r" % (" ".join(args), got, csv_rows(stdout)))
    # A billing office's workbook: a summary per batch, a missing one with its reason.
    import io
    import openpyxl
    got, book, _ = run(["-q", "-r", "-s", "--format=xlsx", "batch", "missing", "other"], cwd=work)
    sheet = openpyxl.load_workbook(io.BytesIO(book))["Folders"]
    rows = [[c.value for c in r] for r in sheet.iter_rows()]
    check(got == 1 and rows == [["folder", "files", "pages", "errors", "other_images", "error", "folder_bytes"],
                                ["batch", 6, 8, 1, 0, None, None],
                                ["missing", None, None, None, None, "No such file or directory", None],
                                ["other", 1, 4, 0, 0, None, None]], "-s as xlsx: %r" % rows)
    # The text total counts each file once, whatever the tree columns hold.
    got, stdout, _ = run(["-r", "--totals=tree", "batch", "other"], cwd=work)
    check(re.search(rb"\n +7 +12 +1 +total\n$", stdout) is not None,
          "the text total with tree totals: %r" % stdout[-120:])
    # A summary's tree with a folder that cannot be read says so in the summary's row.
    if os.geteuid() != 0:
        os.chmod(os.path.join(work, "batch", "z"), 0)
        got, stdout, _ = run(["--format=csv", "-q", "-r", "-s", "batch"], cwd=work)
        os.chmod(os.path.join(work, "batch", "z"), 0o755)
        check(csv_rows(stdout) == ["batch,4,6,1,1 sub-folder could not be read,"],
              "an unreadable sub-folder in a summary: %r" % stdout)


def case_repeats(work):
    make_batch(work)
    # Files named before their folder: each counted once, at the first place it was reached; a
    # second name of a file (the hard link e.tif) is a file of its own.
    named = ["batch/x/b.tif", "batch/x/../x/b.tif", "batch/z/e.tif", "-r", "batch"]
    got, stdout, _ = run(["--format=csv", "-q"] + named, cwd=work)
    check(got == 1 and csv_rows(stdout) == ["batch/x,1,1,0,0,,", "batch/z,1,1,0,0,,", "batch,1,2,0,0,,",
                                            "batch/x,1,0,1,0,,", "batch/x/y,1,3,0,0,,",
                                            "batch/z,1,1,0,0,,"],
          "files named before their folder: %r" % csv_rows(stdout))
    _, _, stderr = run(["--format=csv"] + named, cwd=work)
    check(stderr.endswith(b"orvinta-count: 3 repeats left out: a file or folder reached again "
                          b"is counted once\n"), "the repeats' line: %r" % stderr)
    # Named after their folder (operands come before the list), a folder given again too.
    with open(os.path.join(work, "list"), "wb") as f:
        f.write(b"batch/x/b.tif\nbatch/x/../x/b.tif\n./batch/x/b.tif\nbatch/z/e.tif\n")
    got, stdout, stderr = run(["--files-from=list", "-s", "-r", "batch", "batch/x"], cwd=work)
    check(re.fullmatch(rb" +FILES.*\n +6 +8 +1  batch\n", stdout) is not None and
          stderr.endswith(b"orvinta-count: 5 repeats left out: a file or folder reached again "
                          b"is counted once\n"),
          "files and a folder named after their folder: %r %r" % (stdout, stderr))
    # A hidden file, which its folder's walk leaves out, named beside the folder: no repeat.
    os.makedirs(os.path.join(work, "box"))
    for name in ("a.tif", ".h.tif"):
        tiff(os.path.join(work, "box", name))
    got, stdout, stderr = run(["--format=csv", "box", "box/.h.tif"], cwd=work)
    check(got == 0 and csv_rows(stdout) == ["box,1,1,0,0,,", "box,1,1,0,0,,"] and stderr == b"",
          "a hidden file named beside its folder: %r %r" % (stdout, stderr))


def case_list(work):
    make_batch(work)
    os.makedirs(bpath(work, "batch", "names"))
    for name in OFFICE_NAMES:
        tiff(bpath(work, "batch", "names", name))
    tiff(bpath(work, "batch", "hidden.TIFF"))
    with open(bpath(work, "batch", "notes.txt"), "wb") as f:
        f.write(b"not listed")
    os.mkfifo(bpath(work, "batch", "fifo.tif"))
    tiff(bpath(work, "batch", ".h.tif"))
    options = ["-r", "--exclude=y", "batch", "batch/z/d.tif"]
    got, listed, stderr = run(["--list", "-z"] + options, cwd=work)
    paths = listed.split(b"\0")[:-1]
    _, counted, _ = run(["--report=files", "--format=csv"] + options, cwd=work)
    _, from_list, _ = run(["--report=files", "--format=csv", "--files-from=-", "-0"], cwd=work,
                          stdin=listed)
    check(got == 0 and len(paths) == 15 and b"batch/names/new\nline.tif" in paths and
          b"batch/x/y/c.tif" not in paths, "--list -z: %r" % paths)
    check(from_list == counted and counted.count(b"\r\n") == 16,
          "the list counts what a count counts:\n%r\n%r" % (from_list, counted))
    check(stderr == b"orvinta-count: 1 repeat left out: a file or folder reached again is counted "
          b"once\n", "--list repeats: %r" % stderr)
    got, listed, _ = run(["--list", "batch/z"], cwd=work)
    check(listed == b"batch/z/d.tif\nbatch/z/e.tif\n", "--list: %r" % listed)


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
