"""orvinta-count where nothing may be lost: -o never replaces an input, and one that fails leaves
the file as it was; a link whose target cannot be looked at, as an ordinary user and through a
shim that fails the system's calls, is a row with its reason; and a sweep of limits of memory
(prlimit --as), where every outcome is a count or a named want of memory, never an abort; and
a count whose process cannot end, which SIGINT ends all the same.

Usage: faults_test.py PROGRAM CASE [SHIM], CASE one of: output, links, memory, stalled."""

import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
from case_checks import IN_CI, check, failures

PROGRAM = os.path.abspath(sys.argv[1])


def cannot_run(why):
    """A case that cannot run here: a skip, but a failure in CI, where every case must run."""
    if IN_CI:
        check(False, "cannot run in CI: " + why)
    else:
        print("skip: " + why)


def env(**more):
    values = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    values["HOME"] = HOME
    values.update(more)
    return values


def run(args, cwd, prefix=(), **more):
    done = subprocess.run(list(prefix) + [PROGRAM] + args, cwd=cwd, capture_output=True,
                          timeout=60, env=env(**more))
    return done.returncode, done.stdout, done.stderr


def tiff(path, size=(8, 8)):
    Image.new("L", size, 40).save(path, format="TIFF")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def case_output(work):
    os.makedirs(os.path.join(work, "d", "sub"))
    tiff(os.path.join(work, "d", "scan.tif"))
    tiff(os.path.join(work, "d", "sub", "deep.tif"))
    os.symlink("d/scan.tif", os.path.join(work, "link.tif"))
    with open(os.path.join(work, "list"), "w") as f:
        f.write("d/scan.tif\n")
    scan = read(os.path.join(work, "d", "scan.tif"))
    replaces = b": is one of the files to count"
    # (arguments, status, stderr's start): -o over an input is refused before anything is read.
    table = [
        (["--report=files", "-o", "d/scan.tif", "d"], 2, b"orvinta-count: d/scan.tif" + replaces),
        (["-o", "link.tif", "d"], 2, b"orvinta-count: link.tif" + replaces),
        (["-o", "d/scan.tif", "d/scan.tif", "d/scan.tif"], 2,
         b"orvinta-count: d/scan.tif" + replaces),
        (["-r", "-o", "d/sub/deep.tif", "d"], 2, b"orvinta-count: d/sub/deep.tif" + replaces),
        (["-o", "list", "--files-from=list"], 2, b"orvinta-count: list: is the list of paths"),
        # Not read by the count: written, and put in place whole.
        (["-o", "d/sub/deep.tif", "d"], 0, b""),
        (["-o", "d/report.csv", "--format=csv", "d"], 0, b""),
    ]
    for args, status, err_start in table:
        shutil.copy(os.path.join(work, "d", "scan.tif"), os.path.join(work, "d", "sub",
                                                                       "deep.tif"))
        got, out, err = run(args, work)
        check(got == status and err.startswith(err_start) and out == b"",
              "-o %r: status %d, %r" % (args, got, err[:300]))
        check(read(os.path.join(work, "d", "scan.tif")) == scan, "-o %r: scan.tif changed" % args)
    check(read(os.path.join(work, "d", "report.csv")).startswith(b"folder,files,pages"),
          "-o report.csv: %r" % read(os.path.join(work, "d", "report.csv"))[:100])
    # An existing report keeps its mode; a count that fails (xlsx of pages: refused) leaves it.
    report = os.path.join(work, "report.txt")
    with open(report, "w") as f:
        f.write("before\n")
    os.chmod(report, 0o640)
    got, _, _ = run(["-o", "report.txt", "d"], work)
    check(got == 0 and os.stat(report).st_mode & 0o777 == 0o640 and
          read(report).endswith(b"d\n"), "-o kept mode: %d %o" % (got, os.stat(report).st_mode))
    # A FIFO is written straight, as standard output is.
    fifo = os.path.join(work, "fifo")
    os.mkfifo(fifo)
    reader = subprocess.Popen(["cat", fifo], stdout=subprocess.PIPE)
    got, _, err = run(["-o", "fifo", "d"], work)
    piped = reader.communicate(timeout=60)[0]
    check(got == 0 and piped.endswith(b"d\n"), "-o FIFO: %d %r %r" % (got, piped, err))
    leftover = [n for n in os.listdir(work) + os.listdir(os.path.join(work, "d"))
                if n.startswith(".")]
    check(leftover == [], "files left beside: %r" % leftover)


def ordinary_user():
    """How to run the program as an ordinary user: nothing when it is one already."""
    if os.geteuid() != 0:
        return []
    if shutil.which("setpriv") is None:
        return None
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def case_links(work):
    shim = sys.argv[3] if len(sys.argv) > 3 else ""
    os.makedirs(os.path.join(work, "scan"))
    os.makedirs(os.path.join(work, "locked"))
    tiff(os.path.join(work, "scan", "a.tif"))
    tiff(os.path.join(work, "locked", "real.tif"))
    os.symlink("../locked/real.tif", os.path.join(work, "scan", "link.tif"))
    os.symlink("../nowhere.tif", os.path.join(work, "scan", "dangling.tif"))
    os.chmod(os.path.join(work, "locked"), 0o700)

    # A link into a folder the user may not enter: a row with the reason, never nothing.
    prefix = ordinary_user()
    if prefix is None:
        cannot_run("no setpriv to run as an ordinary user")
    else:
        got, out, err = run(["--report=files", "--format=csv", "scan"], work, prefix)
        check(got == 1 and b"scan/link.tif,,Permission denied" in out and
              b"scan/a.tif,1," in out and b"dangling" not in out and
              err == b"orvinta-count: scan/link.tif: Permission denied\n",
              "locked link: %d %r %r" % (got, out, err))

    # The same loss where the share fails the look at the link's target: listed, the link is
    # counted through its own open. An open and a folder's reading that a signal interrupts are
    # made again.
    if not shim:
        cannot_run("the fault shim was not built")
        return
    faults = [
        ({"FAULT_STAT_EIO": "link.tif"}, 0, [b"scan/a.tif,1,", b"scan/link.tif,1,"]),
        ({"FAULT_OPEN_EINTR": "a.tif"}, 0, [b"scan/a.tif,1,", b"scan/link.tif,1,"]),
        ({"FAULT_READDIR_EINTR": "1"}, 0, [b"scan/a.tif,1,", b"scan/link.tif,1,"]),
    ]
    for fault, status, rows in faults:
        got, out, err = run(["--report=files", "--format=csv", "scan"], work, LD_PRELOAD=shim,
                            ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") +
                            ":verify_asan_link_order=0", **fault)
        check(got == status and all(row in out for row in rows) and b"dangling" not in out,
              "%r: %d %r %r" % (fault, got, out, err))


def case_memory(work):
    """prlimit --as from 60 to 140 MiB, every 2 MiB: a tree of 100 folders of 200 files counted
    (into CSV, and into a workbook that -o names), and a page of one 4 MiB strip decoded. Each ends 0 or 3, 3 only with its reason named; never
    an abort (134) or a crash (139), never a good file failed in words of damage."""
    if b"__asan_init" in read(PROGRAM) or b"__tsan_init" in read(PROGRAM):
        cannot_run("a limit of memory: a sanitizer's build reserves terabytes for itself")
        return
    tree = os.path.join(work, "tree")
    tiff(os.path.join(work, "one.tif"))
    data = read(os.path.join(work, "one.tif"))
    for folder in range(100):
        os.makedirs(os.path.join(tree, "f%03d" % folder))
        for i in range(200):
            with open(os.path.join(tree, "f%03d" % folder, "s%03d.tif" % i), "wb") as f:
                f.write(data)
    os.makedirs(os.path.join(work, "big"))
    Image.effect_noise((2048, 2048), 64).convert("L").save(
        os.path.join(work, "big", "page.tif"), format="TIFF", tiffinfo={278: 2048})
    reasons = (b": not enough memory\n", b"orvinta-count: cannot start a thread: ",
               b"orvinta-count: not enough memory: the count ended before its end",
               b"orvinta-count: cannot write the xlsx report: ")
    book = os.path.join(work, "book.xlsx")
    # The workbook, slower to write, every 4 MiB.
    for what, step, args in (("tree", 2, ["-r", "--format=csv", "tree"]),
                             ("workbook", 4, ["-r", "--format=xlsx", "-o", "book.xlsx", "tree"]),
                             ("decode", 2, ["--verify=decode", "--report=files", "big"])):
        outcomes = set()
        for mib in range(60, 141, step):
            with open(book, "wb") as f:
                f.write(b"before\n")
            got, out, err = run(args, work, ["prlimit", "--as=%d" % (mib << 20)])
            # libxlsxwriter names its own failures on standard error first.
            err = b"".join(line for line in err.splitlines(keepends=True)
                           if not line.startswith(b"[ERROR]"))
            # A report cut short leaves -o as it was; one whose rows name what the memory could
            # not hold is whole, and takes its place.
            if what == "workbook" and got != 0:
                cut = b"ended before its end" in err or b"cannot write the xlsx report" in err
                check(read(book) == b"before\n" if cut else read(book).startswith(b"PK"),
                      "workbook under %d MiB: -o %r after %r" % (mib, read(book)[:10], err[-200:]))
            if got == 127:
                continue  # too little for the program's libraries to be loaded at all
            outcomes.add(got)
            lines = err.splitlines(keepends=True)
            check(got in (0, 3), "%s under %d MiB: status %d, %r" % (what, mib, got, err[-300:]))
            check(got != 3 or (lines and all(any(r in line for r in reasons) for line in lines)),
                  "%s under %d MiB: %r" % (what, mib, err[-300:]))
        check(0 in outcomes, "%s: never counted, %r" % (what, outcomes))


def case_stalled(work):
    """A count whose process cannot end (its threads wait on a share that does not answer; here
    the count's process is stopped, which no signal but SIGCONT undoes): SIGINT ends the program
    the shell waits for within a few seconds, with 130 and a line that says what was left."""
    import signal
    import time
    fifo = os.path.join(work, "paths")
    os.mkfifo(fifo)
    writer = subprocess.Popen(["sh", "-c", "exec sleep 60 > paths"], cwd=work)
    keeper = subprocess.Popen([PROGRAM, "--files-from=paths"], cwd=work, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env())
    try:
        children = []
        deadline = time.monotonic() + 10
        while not children and time.monotonic() < deadline:
            time.sleep(0.05)
            with open("/proc/%d/task/%d/children" % (keeper.pid, keeper.pid)) as f:
                children = [int(pid) for pid in f.read().split()]
        check(len(children) == 1, "the count's own process: %r (the program: %r)"
              % (children, keeper.poll()))
        if not children:
            return
        os.kill(children[0], signal.SIGSTOP)
        started = time.monotonic()
        keeper.send_signal(signal.SIGINT)
        status = keeper.wait(timeout=30)
        seconds = time.monotonic() - started
        err = keeper.stderr.read()
        check(status == 130 and 2.5 < seconds < 6, "stalled: status %d after %.1f s"
              % (status, seconds))
        check(err == b"orvinta-count: the count did not end: a file system does not answer, and "
              b"the calls waiting on it are left to the kernel\n", "stalled: %r" % err)
        # The count's process ends with its keeper.
        os.kill(children[0], signal.SIGCONT)
        deadline = time.monotonic() + 10
        while os.path.exists("/proc/%d/status" % children[0]) and time.monotonic() < deadline:
            with open("/proc/%d/status" % children[0]) as f:
                if "State:\tZ" in f.read():
                    break
            time.sleep(0.05)
        gone = not os.path.exists("/proc/%d/status" % children[0])
        if not gone:
            with open("/proc/%d/status" % children[0]) as f:
                gone = "State:\tZ" in f.read()
        check(gone, "the count's process lives on after its keeper")
    finally:
        writer.kill()
        writer.wait()
        if keeper.poll() is None:
            keeper.kill()
            keeper.wait()


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        HOME = os.path.join(work, "home")
        os.makedirs(HOME)
        os.chmod(work, 0o755)
        case = os.path.join(work, "case")
        os.makedirs(case)
        os.chmod(case, 0o755)
        try:
            globals()["case_" + sys.argv[2]](case)
        finally:
            for dirpath, dirnames, _ in os.walk(case):
                for d in dirnames:
                    if not os.path.islink(os.path.join(dirpath, d)):
                        os.chmod(os.path.join(dirpath, d), 0o755)
    if failures:
        sys.exit(1)
    print("ok: " + sys.argv[2])
