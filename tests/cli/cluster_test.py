"""A count split over jobs: --shard and --merge, and the recipes of docs/cluster run as a user
runs them, GNU parallel on this machine and a Slurm job array on a private single-node Slurm.

Usage: cluster_test.py PROGRAM RECIPES CASE, CASE one of: shards, merge, formats, parallel,
slurm."""

import base64
import csv
import io
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import zipfile

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
from case_checks import IN_CI, check, failures

PROGRAM = os.path.abspath(sys.argv[1])
RECIPES = os.path.abspath(sys.argv[2])


def skip(reason):
    if IN_CI:
        check(False, "cannot run in CI: " + reason)
        finish()
    print("SKIP: " + reason)
    sys.exit(0)


def finish():
    sys.exit(1 if failures else 0)


def run(args, stdin=None, cwd=None):
    done = subprocess.run([PROGRAM] + args, input=stdin, capture_output=True, timeout=120,
                          cwd=cwd, env=environment())
    return done.returncode, done.stdout, done.stderr


def environment():
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = HOME
    env["ORVINTA_COUNT"] = PROGRAM
    return env


def tiff(path, pages=1):
    images = [Image.new("L", (8, 8), 40 * i) for i in range(pages)]
    images[0].save(path, format="TIFF", save_all=True, append_images=images[1:])


def make_tree(root):
    """40 folders on three levels with 1 to 3 files each, a damaged file, a name that is not
    UTF-8, a folder with a space and a quote, a hidden folder and a link back up: every folder
    falls to some shard."""
    for a in range(4):
        for b in range(3):
            for c in range(3):
                folder = os.path.join(root, b"vol%d" % a, b"box %d" % b, b"f'%d" % c)
                os.makedirs(folder)
                for n in range(1 + (a + b + c) % 3):
                    tiff(os.path.join(folder, b"p%d.tif" % n), 1 + n)
    tiff(os.path.join(root, b"vol0", b"top.tif"), 2)
    tiff(os.path.join(root, b"vol1", b"caf\xe9.tif"))
    with open(os.path.join(root, b"vol2", b"broken.tif"), "wb") as f:
        f.write(b"II*\x00" + (1000).to_bytes(4, "little") + bytes(8))
    os.makedirs(os.path.join(root, b"vol3", b".hidden"))
    tiff(os.path.join(root, b"vol3", b".hidden", b"h.tif"))
    os.symlink(b"..", os.path.join(root, b"vol3", b"up"))


def fnv1a(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return value


def resealed(report):
    """The report with its shard line's digest made again for what it now holds: a report
    changed on purpose, to reach the checks behind the digest."""
    head, sep, line = report[:-1].rpartition(b"\n")
    end = b"\r\n" if line.endswith(b"\r") else b"\n"
    line = line.rstrip(b"\r")
    csv_line = line.startswith(b"#")
    line = line[:line.rindex(b",digest=" if csv_line else b', "digest": "')]
    digest = b"%016x" % fnv1a(head + sep + line)
    return head + sep + line + (b",digest=" + digest if csv_line else
                                b', "digest": "' + digest + b'"}') + end


def rows(report):
    """The rows of a CSV report: its lines but the header, a shard line and those that place
    the rows after them among the paths given."""
    lines = report.split(b"\r\n")
    return sorted(line for line in lines[1:]
                  if line and not line.startswith(b"#shard,") and not line.startswith(b"#given,"))


def shard_reports(tree, n, extra, folder, name="shard-%d.csv", form="csv"):
    """Shards 1 to N of a count of tree, each report written to a file in folder."""
    paths = []
    for k in range(1, n + 1):
        path = os.path.join(folder, name % k)
        status, out, _ = run(["-q", "-r", "--format=" + form, "--shard=%d/%d" % (k, n)] + extra +
                             [tree])
        check(status in (0, 1), "shard %d/%d: status %d" % (k, n, status))
        with open(path, "wb") as f:
            f.write(out)
        paths.append(path)
    return paths


def case_shards(work):
    tree = os.path.join(work, b"tree")
    make_tree(tree)
    for extra in ([], ["--report=files"]):
        _, one, _ = run(["-q", "-r", "--format=csv"] + extra + [tree])
        merged = []
        for k in range(1, 8):
            status, out, _ = run(["-q", "-r", "--format=csv", "--shard=%d/7" % k] + extra + [tree])
            check(status in (0, 1), "shard %d/7 %s: status %d" % (k, extra, status))
            check(out.startswith(one.split(b"\r\n")[0] + b"\r\n"), "shard %d/7: header" % k)
            last = out.rstrip(b"\r\n").split(b"\r\n")[-1]
            check(last.startswith(b"#shard,%d/7," % k), "shard %d/7: its line: %r" % (k, last))
            merged += rows(out)
        check(sorted(merged) == rows(one), "7 shards %s: the rows of one run\n%r\n%r"
              % (extra, sorted(merged), rows(one)))
    # Each folder falls to the shard of the FNV-1a hash of its path as the report names it, as
    # the manual page tells it, so that a user can reproduce the split.
    for k in range(1, 6):
        _, out, _ = run(["-q", "-r", "--format=csv", "--shard=%d/5" % k, tree])
        for row in rows(out):
            fields = next(csv.reader([row.decode()]))
            folder = base64.b64decode(fields[-1]) if fields[-1] else fields[0].encode()
            check(fnv1a(folder) % 5 + 1 == k, "%r fell to shard %d" % (folder, k))
    # FOLDER operands are split too, each by its path as given: four volumes over three shards.
    volumes = [os.path.join(tree, b"vol%d" % a) for a in range(4)]
    held = {}
    for k in range(1, 4):
        _, out, _ = run(["-q", "--format=csv", "--shard=%d/3" % k] + volumes)
        for row in rows(out):
            held[next(csv.reader([row.decode()]))[0].encode()] = k
    check(sorted(held) == sorted(volumes) and
          all(held[v] == fnv1a(v) % 3 + 1 for v in volumes) and len(set(held.values())) > 1,
          "four FOLDER operands over three shards: %r" % held)
    # A list of paths: each path as listed falls whole to one shard.
    listed = b"".join(os.path.join(tree, b"vol%d" % a, b"box 1") + b"\0" for a in range(4))
    union = []
    for k in range(1, 4):
        _, out, _ = run(["-q", "-r", "--format=csv", "--files-from=-", "-0", "--shard=%d/3" % k],
                        stdin=listed)
        got = rows(out)
        for row in got:
            start = [p for p in listed.split(b"\0") if p and row.startswith(p)]
            check(len(start) == 1 and fnv1a(start[0]) % 3 + 1 == k, "listed %r in %d" % (row, k))
        union += got
    _, one, _ = run(["-q", "-r", "--format=csv", "--files-from=-", "-0"], stdin=listed)
    check(sorted(union) == rows(one), "listed paths: the shards hold the rows of one run")
    # A listed path too long to be one is reported by one shard alone.
    listed += b"x" * 5000 + b"\0"
    union = []
    for k in range(1, 4):
        union += rows(run(["-q", "-r", "--format=csv", "--files-from=-", "-0", "--shard=%d/3" % k],
                          stdin=listed)[1])
    _, one, _ = run(["-q", "-r", "--format=csv", "--files-from=-", "-0"], stdin=listed)
    check(sorted(union) == rows(one), "a path too long: the shards hold the rows of one run")
    # A file named beside its folder, before or after it, is counted once, whichever shard
    # counts the folder: as a repeat where one run leaves it out.
    named = os.path.join(tree, b"vol0", b"box 0", b"f'1", b"p1.tif")
    for given in ([tree, named], [named, tree]):
        for extra in ([], ["--report=files"]):
            _, one, _ = run(["-q", "-r", "--format=csv"] + extra + given)
            reports = shard_reports(given[-1], 5, extra + given[:-1], work.decode(), "named-%d.csv")
            union = []
            for report in reports:
                with open(report, "rb") as f:
                    union += rows(f.read())
            _, merged, _ = run(["--merge"] + reports)
            _, text_one, _ = run(["-q", "-r"] + extra + given)
            check(sorted(union) == rows(one) and
                  merged.splitlines()[-1] == text_one.splitlines()[-1],
                  "%r named beside its folder %s: the rows of one run\n%r\n%r"
                  % (given, extra, sorted(union), rows(one)))
        listed = sorted(b"".join(run(["-r", "--list", "--shard=%d/5" % k] + given)[1]
                                 for k in range(1, 6)).splitlines())
        check(listed == sorted(run(["-r", "--list"] + given)[1].splitlines()),
              "%r named beside its folder: --list" % given)
    for bad in ("0/3", "4/3", "3", "1/0", "a/b", "-1/3", "1/3/5", "", "01/3", "1/65537"):
        status, out, err = run(["--shard=" + bad, tree])
        check(status == 2 and out == b"" and b"invalid shard" in err, "--shard=%s: %d %r"
              % (bad, status, err))
    # A row that sums a sub-tree would hold only the shard's part of it.
    for summing in (["-s"], ["--totals=tree"], ["--max-depth=1"]):
        status, out, err = run(["-r", "--shard=1/2"] + summing + [tree])
        check(status == 2 and out == b"" and b"--shard" in err, "%s with --shard: %d" % (summing, status))
    # Without --shard, no shard line (nor for a shard cut short: the interrupt case of
    # orvinta_count_test.py).
    _, out, _ = run(["-q", "-r", "--format=csv", tree])
    check(b"#shard" not in out, "no shard line without --shard")
    _, out, _ = run(["-q", "-r", "--format=json", "--shard=2/2", tree])
    check(out.splitlines()[-1].startswith(b'{"shard": "2/2", "report": "folders", "rows": '),
          "JSON shard line: %r" % out.splitlines()[-1])
    # Each total under its own name: two damaged files, a folder that cannot be read, a
    # rejected file of two pages (the run, a hash of the command line, and the digest left out).
    small = os.path.join(work, b"small")
    os.makedirs(small)
    tiff(os.path.join(small, b"two.tif"), 2)
    for name in (b"bad1.tif", b"bad2.tif"):
        with open(os.path.join(small, name), "wb") as f:
            f.write(b"II*\x00" + (1000).to_bytes(4, "little"))
    _, out, _ = run(["-q", "--format=csv", "--shard=1/1", "--require=pages <= 1", small,
                     os.path.join(work, b"gone")])
    line = re.sub(rb",[0-9a-f]{16},", b",RUN,", out.split(b"\r\n")[-2])
    line = re.sub(rb",digest=[0-9a-f]{16}$", b"", line)
    check(line == b"#shard,1/1,folders,2,RUN,total_rows=2,files=3,pages=2,errors=2,unread=1,"
          b"repeats=0,other_images=0,rejected=1", "the shard line's totals: %r" % line)


def case_merge(work):
    tree = os.path.join(work, b"tree")
    make_tree(tree)
    folder = os.path.join(work, b"shards").decode()
    os.makedirs(folder)
    reports = shard_reports(tree, 4, [], folder)
    _, one, _ = run(["-q", "-r", "--format=csv", tree])
    status, merged, err = run(["--merge", "--format=csv"] + reports)
    check(status == 0 and err == b"", "merge: %d %r" % (status, err))
    check(merged.split(b"\r\n")[0] == one.split(b"\r\n")[0] and rows(merged) == rows(one),
          "merged CSV: the rows of one run")
    check(merged == one, "merged CSV: one run's, byte for byte")
    # Text: the report of one run.
    _, text_one, _ = run(["-q", "-r", tree])
    status, text, _ = run(["--merge"] + reports)
    check(status == 0 and text == text_one, "merged text: one run's\n%r\n%r" % (text, text_one))
    # Several FOLDER operands, and a list of paths (folders and files, some named twice), in
    # the order given: the merge writes the rows where one run does.
    volumes = [os.path.join(tree, b"vol%d" % a) for a in (2, 0, 3, 1)]
    listed = [os.path.join(tree, b"vol1", b"box 2"), os.path.join(tree, b"vol0", b"top.tif"),
              os.path.join(tree, b"vol3"), os.path.join(tree, b"vol0", b"box 1", b"f'2", b"p0.tif"),
              os.path.join(tree, b"vol1", b"caf\xe9.tif"), os.path.join(tree, b"vol0", b"box 0")]
    for kind in ("folders", "files", "pages", "paper"):
        for given, stdin in ((volumes, None), (["--files-from=-", "-0"] + volumes[:1],
                                               b"\0".join(listed) + b"\0")):
            if kind in ("folders", "paper") and stdin:
                # A folder's files named one by one fall to shards one by one: one run has one
                # row for those next to each other, the merge one a shard.
                stdin = b"\0".join(p for p in listed if not p.endswith(b".tif")) + b"\0"
            parts = []
            for k in range(1, 6):
                _, out, _ = run(["-q", "-r", "--format=json", "--report=" + kind,
                                 "--shard=%d/5" % k] + given, stdin=stdin)
                parts.append(os.path.join(folder, "%s-%d-%d.json" % (kind, len(given), k)))
                with open(parts[-1], "wb") as f:
                    f.write(out)
            for form in ("csv", "text"):
                _, one_run, _ = run(["-q", "-r", "--format=" + form, "--report=" + kind] + given,
                                    stdin=stdin)
                status, merged_run, err = run(["--merge", "--format=" + form] + parts)
                check(status == 0 and merged_run == one_run,
                      "%s of %r as %s: one run's\n%s\n%s" % (kind, given, form,
                                                             merged_run.decode(errors="replace"),
                                                             one_run.decode(errors="replace")))
    # Standard input as one of them, in any order.
    with open(reports[2], "rb") as f:
        third = f.read()
    status, merged_again, _ = run(["--merge", "--format=csv", reports[3], "-", reports[0],
                                   reports[1]], stdin=third)
    check(status == 0 and merged_again == merged, "merge with - : %d" % status)
    # Reports without their header merge into one without it.
    bare = shard_reports(tree, 3, ["--no-header"], folder, "bare-%d.csv")
    status, merged_bare, err = run(["--merge", "--format=csv"] + bare)
    check(status == 0 and sorted(merged_bare.split(b"\r\n")[:-1]) == rows(one),
          "merged --no-header: %d %r" % (status, err))
    # JSON Lines the same way.
    json_reports = shard_reports(tree, 2, ["--report=files"], folder, "shard-%d.json", "json")
    _, json_one, _ = run(["-q", "-r", "--format=json", "--report=files", tree])
    status, json_merged, _ = run(["--merge", "--format=json"] + json_reports)
    check(status == 0 and sorted(json_merged.splitlines()) == sorted(json_one.splitlines()),
          "merged JSON: the rows of one run")
    _, files_text_one, _ = run(["-q", "-r", "--report=files", tree])
    status, files_text, _ = run(["--merge"] + json_reports)
    check(status == 0 and files_text.splitlines()[-1] == files_text_one.splitlines()[-1],
          "merged files text: its total %r" % files_text.splitlines()[-1:])
    # Shard lines without their totals and digest (as the first builds with --shard wrote them)
    # bind no rows: refused, of every kind.
    def without_totals(reports, name):
        older = []
        for k, report in enumerate(reports):
            with open(report, "rb") as f:
                text, n = re.subn(rb"(#shard,[^,]+,[^,]+,[0-9]+,[0-9a-f]{16}),total_rows=[^\r]*",
                                  rb"\1", f.read())
            check(n == 1, "%s: no totals to take out" % report)
            older.append(os.path.join(folder, name % k))
            with open(older[-1], "wb") as f:
                f.write(text)
        return older

    pages = shard_reports(tree, 3, ["--report=pages"], folder, "pages-%d.csv")
    for given in (without_totals(reports, "older-%d.csv"),
                  without_totals(pages, "older-pages-%d.csv")):
        status, out, err = run(["--merge"] + given)
        check(status == 1 and out == b"" and
              b"older-0.csv: its shard line is none that this orvinta-count writes" in
              err.replace(b"older-pages-", b"older-"),
              "older shard lines: %d %r" % (status, err))
    # Shards of both formats are no one count's.
    status, out, err = run(["--merge", "--format=csv", reports[0], json_reports[1]])
    check(status == 1 and out == b"" and b"a files report in JSON, unlike" in err,
          "CSV and JSON merged: %d %r" % (status, err))

    # What the merge refuses, each named on standard error, with nothing on standard output.
    cut = os.path.join(folder, "cut.csv")
    with open(reports[1], "rb") as f:
        whole = f.read()
    with open(cut, "wb") as f:
        f.write(whole[:len(whole) // 2])
    less = os.path.join(folder, "less.csv")
    with open(less, "wb") as f:
        lines = whole.split(b"\r\n")
        f.write(b"\r\n".join(lines[:1] + lines[2:]))
    foreign = os.path.join(folder, "foreign.csv")
    _, out, _ = run(["-q", "--format=csv", "--shard=2/4", tree])  # not -r: another count
    with open(foreign, "wb") as f:
        f.write(out)
    files = os.path.join(folder, "files.csv")
    _, out, _ = run(["-q", "-r", "--format=csv", "--shard=2/4", "--report=files", tree])
    with open(files, "wb") as f:
        f.write(out)
    plain = os.path.join(folder, "plain.csv")
    with open(plain, "wb") as f:
        f.write(one)
    # Cut inside its shard line's last total, which then still reads as one (rejected=74 as rejected=7).
    cut_line = os.path.join(folder, "cut-line.csv")
    _, out, _ = run(["-q", "-r", "--format=csv", "--shard=1/1", "--require=resolution>=300", tree])
    with open(cut_line, "wb") as f:
        f.write(out[:-3])
    refused = [
        ("missing", reports[:1] + reports[2:], b"orvinta-count: shard 2/4 is missing\n"),
        ("repeated", reports + reports[1:2],
         ("orvinta-count: %s: shard 2/4 again (also in %s)\n" % (reports[1], reports[1])).encode()),
        ("cut", [reports[0], cut] + reports[2:], (cut + ": cut short").encode()),
        ("a row less", [reports[0], less] + reports[2:], (less + ": cut short or changed: ").encode()),
        ("another count", [reports[0], foreign] + reports[2:],
         (foreign + ": the report of another count").encode()),
        ("another kind", [reports[0], files] + reports[2:], (files + ": a files report").encode()),
        ("no shard line", [plain] + reports[1:], (plain + ": cut short").encode()),
        ("cut in its shard line", [cut_line], (cut_line + ": cut short").encode()),
        ("unreadable", [reports[0], os.path.join(folder, "none.csv")] + reports[2:],
         b"none.csv: No such file or directory"),
    ]
    # What no count writes: refused by the digest, or (resealed) by the checks behind it.
    with open(reports[2], "rb") as f:
        third = f.read()
    json_files = [open(r, "rb").read() for r in json_reports]
    big = b"9223372036854775807"

    def edited(name, text):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(text)
        return path

    def row_field(report, column, value):
        """The CSV report with one field of its first row set to value."""
        lines = report.split(b"\r\n")
        fields = lines[1].split(b",")
        fields[column] = value
        return b"\r\n".join(lines[:1] + [b",".join(fields)] + lines[2:])

    relabelled = edited("relabelled.csv", whole.replace(b"#shard,2/4,", b"#shard,3/4,"))
    lines = whole.split(b"\r\n")
    shorter = re.sub(rb"(#shard,2/4,folders,)([0-9]+)",
                     lambda m: m.group(1) + str(int(m.group(2)) - 1).encode(),
                     b"\r\n".join(lines[:1] + lines[2:]))
    tampered = [
        ("relabelled", [reports[0], reports[1], relabelled, reports[3]], relabelled),
        ("a row less and its count edited", [reports[0], edited("shorter.csv", shorter)] +
         reports[2:], os.path.join(folder, "shorter.csv")),
        ("a count edited", [reports[0], reports[1], edited("edited.csv", row_field(third, 2, b"9"))]
         + reports[3:], os.path.join(folder, "edited.csv")),
    ]
    for name, given, which in tampered:
        refused.append((name, given, (which + ": changed since its count wrote it").encode()))
    overflowing = []
    for k, report in enumerate(reports[:3]):
        with open(report, "rb") as f:
            text = re.sub(rb"#shard,%d/4,(.*),pages=[0-9]+," % (k + 1),
                          rb"#shard,%d/3,\1,pages=%s," % (k + 1, big), f.read())
        overflowing.append(edited("overflow-%d.csv" % k, resealed(text)))
    behind = [
        ("totals that overflow", overflowing, b"do not fit in a count"),
        ("rows that overflow", [reports[0], reports[1],
                                edited("big-rows.csv", resealed(row_field(third, 2, big))),
                                edited("big-rows-2.csv", resealed(row_field(open(reports[3], "rb").read(), 2, big)))],
         b"makes a total too large for a count"),
        ("a NUL", reports[:2] + [edited("nul.csv", resealed(row_field(third, 0, b"a\0b")))] +
         reports[3:], b"nul.csv: not a report of orvinta-count: row 1"),
        ("a leading zero", reports[:2] + [edited("zero.csv", resealed(row_field(third, 2, b"007")))]
         + reports[3:], b"zero.csv: not a report of orvinta-count: row 1"),
        ("a space", reports[:2] + [edited("space.csv", resealed(row_field(third, 2, b" 3")))] +
         reports[3:], b"space.csv: not a report of orvinta-count: row 1"),
        ("a string for a number", [json_reports[0], edited("string.json", resealed(
            re.sub(rb'"pages": ([0-9]+)', rb'"pages": "\1"', json_files[1], count=1)))],
         b"string.json: not a report of orvinta-count: row 1"),
        ("a number for a name", [json_reports[0], edited("number.json", resealed(
            re.sub(rb'"path": "[^"]*"', rb'"path": 7', json_files[1], count=1)))],
         b"number.json: not a report of orvinta-count: row 1"),
        ("a key twice", [json_reports[0], edited("twice.json", resealed(
            json_files[1].replace(b'"pages": ', b'"pages": 1, "pages": ', 1)))],
         b"twice.json: not a report of orvinta-count: row 1"),
        ("a NUL in JSON", [json_reports[0], edited("nul.json", resealed(
            json_files[1].replace(b'"path": "', b'"path": "\\u0000', 1)))],
         b"nul.json: not a report of orvinta-count: row 1"),
        ("N too large", [edited("huge.csv", resealed(whole.replace(b"#shard,2/4,",
                                                                   b"#shard,2/2147483647,")))],
         b"huge.csv: its shard line is none that this orvinta-count writes"),
    ]
    refused += behind
    # The shards of another tree, alike in every folder but the one named, are another count.
    other = os.path.join(work, b"other")
    shutil.copytree(tree, other, symlinks=True)
    other_shard = shard_reports(other, 4, [], folder, "other-%d.csv")[1]
    refused.append(("another tree", [reports[0], other_shard] + reports[2:],
                    (other_shard + ": the report of another count").encode()))
    for name, given, said in refused:
        status, out, err = run(["--merge", "--format=csv"] + given)
        check(status == 1 and out == b"" and said in err, "merge %s: %d %r" % (name, status, err))
    # How many files a job reads at once is no part of what it counts.
    jobs = [shard_reports(tree, 2, ["-j%d" % j], folder, "j%d-%%d.csv" % j)[j - 1] for j in (1, 2)]
    status, out, err = run(["--merge", "--format=csv"] + jobs)
    check(status == 0 and rows(out) == rows(one), "shards of -j1 and -j2: %d %r" % (status, err))
    # The reports are read side by side: a limit of open files too low for them is named before
    # anything is written.
    limited = subprocess.run([PROGRAM, "--merge", "--format=csv"] + reports, capture_output=True,
                             timeout=60, env=environment(),
                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (9, 9)))
    check(limited.returncode == 3 and limited.stdout == b"" and
          b"the 4 reports are merged side by side" in limited.stderr,
          "merge under ulimit -n 9: %d %r" % (limited.returncode, limited.stderr))
    # The run key is the count's, not its command line's: options in any order are one count;
    # a rules file of the same name with other rules is another.
    rules = os.path.join(folder, "rules.txt")
    keyed = []
    for k, (args, rule) in enumerate(((["-r", "--format=csv", "-x"], "pages >= 1\n"),
                                      (["--format=csv", "-x", "--recursive"], "# same\npages>=1"),
                                      (["--format=csv", "-rx"], "pages >= 2\n"))):
        with open(rules, "w") as f:
            f.write(rule)
        _, out, _ = run(["-q", "--require-file=" + rules, "--shard=%d/2" % (min(k, 1) + 1)] +
                        args + [tree])
        keyed.append(edited("keyed-%d.csv" % k, out))
    status, out, err = run(["--merge", "--format=csv"] + keyed[:2])
    check(status == 0 and err == b"", "options in another order: %d %r" % (status, err))
    status, out, err = run(["--merge", "--format=csv", keyed[0], keyed[2]])
    check(status == 1 and b"keyed-2.csv: the report of another count" in err,
          "another rules file of the same name: %d %r" % (status, err))
    # A shard's report is one that a merge reads: CSV or JSON Lines; the merge writes the others.
    for form in ("text", "xlsx"):
        status, out, err = run(["-q", "-r", "--format=" + form, "--shard=1/2", tree])
        check(status == 2 and out == b"" and b"--shard writes a report for --merge" in err,
              "--shard --format=%s: %d %r" % (form, status, err))
    # What would choose what to count, or a kind of report other than the shards', is refused
    # rather than left out of the merge unsaid; the shards' own kind may be named.
    for args, said in ((["--merge"], b"needs the reports"),
                       (["--merge", "--shard=1/2", reports[0]], b"cannot be given together"),
                       (["--merge", "-r", reports[0]], b"belong on its shards"),
                       (["--merge", "--require=resolution>=300", reports[0]], b"belong on its shards"),
                       (["--merge", "-s", reports[0]], b"belong on its shards"),
                       (["--merge", "--exclude=x", reports[0]], b"belong on its shards"),
                       (["--merge", "--report=files"] + reports, b"are of folders, not of files")):
        status, out, err = run(args)
        check(status == 2 and out == b"" and said in err, "%s: status %d %r" % (args, status, err))
    status, out, _ = run(["--merge", "--report=folders", "--format=csv"] + reports)
    check(status == 0 and out.startswith(b"folder,"), "merge --report=folders: %d" % status)


def make_strange_tree(root):
    """The tree of make_tree, with names that CSV quotes or that a spreadsheet would take for a
    formula, a name with a line break, a page of A4 at 300 dpi with a thumbnail (a reduced image)
    of its own, and a folder of three pages of other sizes."""
    make_tree(root)
    odd = os.path.join(root, b'vol1', b'a,b "q"')
    os.makedirs(odd)
    for name in (b"=sum,1.tif", b"+x.tif", b"-y.tif", b"@z.tif", b"new\nline.tif"):
        tiff(os.path.join(odd, name))
    scans = os.path.join(root, b"vol2", b"scans")
    os.makedirs(scans)
    a4 = os.path.join(scans, b"a4.tif")
    Image.new("1", (2480, 3508), 1).save(a4, format="TIFF", dpi=(300, 300), save_all=True,
                                          append_images=[Image.new("L", (124, 175))])
    subprocess.run(["tiffset", "-d", "1", "-s", "254", "1", a4], check=True,
                   capture_output=True)
    Image.new("RGB", (1700, 1000), "white").save(
        os.path.join(scans, b"wide.tif"), format="TIFF", dpi=(200, 150), save_all=True,
        append_images=[Image.new("RGB", (850, 1100)), Image.new("L", (1200, 1200))])


def lines_of(report, form):
    return report.split(b"\r\n" if form == "csv" else b"\n")


def same_report(merged, one, form, kind):
    """Whether a merged report is the report of one run, line for line, in its order (a clerk
    checks one with diff against the other)."""
    got, want = lines_of(merged, form), lines_of(one, form)
    if kind == "paper" and form == "text":
        # The areas of the bill's totals add the rows' areas as they were written, to four
        # decimals: the pages, the papers and the rejected files are those of one run.
        def masked(lines):
            return [re.sub(rb"[0-9]+\.[0-9]+", b"#", line) if line.endswith(b" total") else line
                    for line in lines]
        got, want = masked(got), masked(want)
    return got == want


def sheet_rows(workbook, sheet):
    with zipfile.ZipFile(io.BytesIO(workbook)) as book:
        xml = book.read("xl/worksheets/sheet%d.xml" % sheet)
    return [re.sub(rb' r="[A-Z]+[0-9]+"', b"", row)
            for row in re.findall(rb"<row [^>]*>(.*?)</row>", xml)]


def case_formats(work):
    tree = os.path.join(work, b"tree")
    make_strange_tree(tree)
    folder = os.path.join(work, b"shards").decode()
    os.makedirs(folder)
    # A path that cannot be read has a row of its own, in no total of the files, also when it
    # is named like a TIFF: the shards' own totals tell the merge.
    paths = [tree, os.path.join(tree, b"gone"), os.path.join(tree, b"gone.tif")]
    variants = [(kind, [], ins) for kind in ("folders", "files", "pages", "paper")
                for ins in ("csv", "json")]
    variants += [(kind, ["--require=resolution>=300,colour=bilevel"], ins)
                 for kind in ("folders", "files", "pages", "paper") for ins in ("csv", "json")]
    variants += [("pages", ["--verify=extents"], "csv"), ("pages", ["--verify=decode"], "json")]
    variants += [(kind, [extra], "csv") for kind in ("folders", "files", "pages", "paper")
                 for extra in ("--no-header", "--csv-bom")]
    # Without a header, a pages report's one more column is the check's or the rules'.
    variants += [("pages", extra + ["--no-header"], "csv")
                 for extra in (["--verify=extents"], ["--require=colour=bilevel"],
                               ["--verify=extents", "--require=colour=bilevel"])]
    # Every kind of report leaves its header out, or begins with a byte order mark, as asked.
    for kind in ("pages", "paper"):
        _, plain, _ = run(["-q", "-r", "--format=csv", "--report=" + kind, tree])
        _, bare, _ = run(["-q", "-r", "--format=csv", "--no-header", "--report=" + kind, tree])
        _, marked, _ = run(["-q", "-r", "--format=csv", "--csv-bom", "--report=" + kind, tree])
        _, text, _ = run(["-q", "-r", "--report=" + kind, tree])
        _, bare_text, _ = run(["-q", "-r", "--no-header", "--report=" + kind, tree])
        header = plain.split(b"\r\n")[0]
        check(bare == plain[len(header) + 2:] and marked == b"\xef\xbb\xbf" + plain and
              bare_text == text[text.index(b"\n") + 1:] and header.startswith(b"path,") !=
              (kind == "paper"), "%s: --no-header or --csv-bom\n%r\n%r" % (kind, bare[:80],
                                                                        bare_text[:80]))
    for n, (kind, extra, ins) in enumerate(variants):
        given = ["--report=" + kind] + extra
        reports = shard_reports(tree, 3, given + paths[1:], folder, "v%d-%%d.%s" % (n, ins), ins)
        for out in ("text", "csv", "json"):
            alike = [e for e in given if e != "--csv-bom" or out == "csv"]
            # The paths in the shards' order, which is that of the rows.
            _, one, _ = run(["-q", "-r", "--format=" + out] + alike + paths[1:] + paths[:1])
            status, merged, err = run(["--merge", "--format=" + out] + reports)
            check(status == 0 and err == b"" and same_report(merged, one, out, kind),
                  "%s %s from %s to %s: %d %r\n%s\n%s" % (kind, extra, ins, out, status, err,
                                                         merged.decode(errors="replace"),
                                                         one.decode(errors="replace")))
    # A workbook, for every kind of report.
    for kind in ("folders", "files", "pages", "paper"):
        reports = shard_reports(tree, 3, ["--report=" + kind] + paths[1:], folder,
                                "x-%s-%%d.json" % kind, "json")
        book = os.path.join(folder, "merged-%s.xlsx" % kind)
        status, _, err = run(["--merge", "--format=xlsx", "-o", book] + reports)
        _, one, _ = run(["-q", "-r", "--format=xlsx", "--report=" + kind] + paths)
        with open(book, "rb") as f:
            merged = f.read()
        rows, rows_one = sheet_rows(merged, 1), sheet_rows(one, 1)
        check(status == 0 and rows[:1] == rows_one[:1] and sorted(rows) == sorted(rows_one),
              "%s as xlsx: %d %r" % (kind, status, err))
        totals = [re.findall(rb"<v>([0-9]+)</v>", row) for row in sheet_rows(merged, 2)]
        # One run's bill also lists the files not counted, a sheet that a merge has no files for.
        totals_one = [re.findall(rb"<v>([0-9]+)</v>", row)
                      for row in sheet_rows(one, 3 if kind == "paper" else 2)]
        check(totals == totals_one, "%s as xlsx: totals %r %r" % (kind, totals, totals_one))
    # A CSV report without its header whose first row names a folder that begins with "{".
    os.makedirs(os.path.join(work, b"braced", b"{a}"))
    tiff(os.path.join(work, b"braced", b"{a}", b"p.tif"))
    braced = []
    for k in (1, 2):
        _, out, _ = run(["-q", "--no-header", "--format=csv", "--shard=%d/2" % k, "{a}"],
                        cwd=os.path.join(work, b"braced"))
        braced.append(os.path.join(folder, "braced-%d.csv" % k))
        with open(braced[-1], "wb") as f:
            f.write(out)
    status, out, err = run(["--merge", "--format=json"] + braced)
    check(status == 0 and out == b'{"folder": "{a}", "files": 1, "pages": 1, "errors": 0, '
          b'"other_images": 0}\n', "a CSV row that begins with {: %d %r %r" % (status, out, err))
    # A JSON Lines report whose first row has a name with one quote, escaped: no CSV field.
    os.makedirs(os.path.join(work, b"quoted", b'a"b'))
    tiff(os.path.join(work, b"quoted", b'a"b', b"p.tif"))
    _, out, _ = run(["-q", "--format=json", "--shard=1/1", 'a"b'], cwd=os.path.join(work, b"quoted"))
    quoted = os.path.join(folder, "quoted.json")
    with open(quoted, "wb") as f:
        f.write(out)
    status, out, err = run(["--merge", "--format=csv", quoted])
    check(status == 0 and out.split(b"\r\n")[1] == b'"a""b",1,1,0,0,,',
          "a JSON row with a quote: %d %r %r" % (status, out, err))
    # -o naming one of the reports would empty it before it is read.
    pages = shard_reports(tree, 2, ["--report=pages"], folder, "o-%d.csv")
    with open(pages[0], "rb") as f:
        before = f.read()
    status, _, err = run(["--merge", "--format=csv", "-o", pages[0]] + pages)
    with open(pages[0], "rb") as f:
        check(status == 2 and b"is one of the reports to merge" in err and f.read() == before,
              "-o over a report: %d %r" % (status, err))
    # A row that no count writes makes the report foreign, before anything is written.
    reports = shard_reports(tree, 2, ["--report=pages"], folder, "f-%d.json", "json")
    with open(reports[1], "rb") as f:
        lines = f.read().split(b"\n")
    lines[0] = lines[0].replace(b'"kind": "page"', b'"kind": "<b>"')
    lines[0] = lines[0].replace(b'"error": "', b'"errors": "')
    with open(reports[1], "wb") as f:
        f.write(resealed(b"\n".join(lines)))
    status, out, err = run(["--merge", "--format=csv"] + reports)
    check(status == 1 and out == b"" and
          (reports[1] + ": not a report of orvinta-count: row 1 is no row of a pages report")
          .encode() in err, "a foreign row: %d %r" % (status, err))


def compare_with_one_run(tree, out, what):
    _, one, _ = run(["-q", "-r", "--format=csv", tree])
    try:
        with open(os.path.join(out, "report.csv"), "rb") as f:
            merged = f.read()
    except OSError as error:
        check(False, "%s: no merged report: %s" % (what, error))
        return
    check(merged == one, "%s: the merged report is that of one run" % what)


def case_parallel(work):
    if not shutil.which("parallel"):
        skip("GNU parallel is not installed")
    tree = os.path.join(work, b"tree")
    make_tree(tree)
    out = os.path.join(work, b"out").decode()
    done = subprocess.run([os.path.join(RECIPES, "parallel-count"), "10", out, "-r", tree],
                          capture_output=True, timeout=300, env=environment())
    check(done.returncode == 0, "parallel-count: %d %r" % (done.returncode, done.stderr))
    compare_with_one_run(tree, out, "GNU parallel, 10 shards")
    check(len([n for n in os.listdir(out) if n.startswith("shard-")]) == 10, "ten shard reports")
    # Again into the same folder with fewer shards: the merge fails rightly (the reports of
    # shards 3 to 10 of ten are another count's), and leaves no report to be taken for this one.
    again = subprocess.run([os.path.join(RECIPES, "parallel-count"), "2", out, "-r", tree],
                           capture_output=True, timeout=300, env=environment())
    check(again.returncode == 1 and b"the report of another count" in again.stderr and
          not [n for n in os.listdir(out) if n.startswith("report.")],
          "parallel-count 2 after 10: %d %r %r" % (again.returncode, again.stderr,
                                                  os.listdir(out)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class PrivateSlurm:
    """munge, slurmctld and slurmd of their own, on free localhost ports, with their state and
    sockets in a temporary folder; stopped by their process ids."""

    def __init__(self, folder):
        self.folder = folder
        self.pids = []
        self.env = environment()

    def start(self):
        for tool in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo"):
            if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
                return "%s is not installed" % tool
        if os.geteuid() != 0:
            return "a private Slurm needs root here (slurmd starts its jobs as their user)"
        d = self.folder
        for sub in ("state", "spool", "munge"):
            os.makedirs(os.path.join(d, sub))
        key = os.path.join(d, "munge", "munge.key")
        with open(key, "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(key, 0o600)
        socket_path = os.path.join(d, "munge", "munge.sock")
        munged = shutil.which("munged") or "/usr/sbin/munged"
        subprocess.run([munged, "--key-file=" + key, "--socket=" + socket_path, "--force",
                        "--pid-file=" + os.path.join(d, "munge", "munged.pid"),
                        "--log-file=" + os.path.join(d, "munge", "munged.log"),
                        "--seed-file=" + os.path.join(d, "munge", "seed")],
                       check=False, timeout=30)
        self.remember(os.path.join(d, "munge", "munged.pid"))
        host = socket.gethostname()
        conf = os.path.join(d, "slurm.conf")
        with open(conf, "w") as f:
            f.write("\n".join([
                "ClusterName=orvinta-test",
                "SlurmctldHost=%s(127.0.0.1)" % host,
                "SlurmctldPort=%d" % free_port(),
                "SlurmdPort=%d" % free_port(),
                "SlurmUser=root", "SlurmdUser=root",
                "AuthType=auth/munge", "CredType=cred/munge",
                "AuthInfo=socket=" + socket_path,
                "StateSaveLocation=" + os.path.join(d, "state"),
                "SlurmdSpoolDir=" + os.path.join(d, "spool"),
                "SlurmctldPidFile=" + os.path.join(d, "slurmctld.pid"),
                "SlurmdPidFile=" + os.path.join(d, "slurmd.pid"),
                "SlurmctldLogFile=" + os.path.join(d, "slurmctld.log"),
                "SlurmdLogFile=" + os.path.join(d, "slurmd.log"),
                "ProctrackType=proctrack/linuxproc", "TaskPlugin=task/none", "MpiDefault=none",
                "ReturnToService=2", "SchedulerType=sched/builtin",
                "SelectType=select/cons_tres", "SelectTypeParameters=CR_Core",
                "JobCompType=jobcomp/none", "AccountingStorageType=accounting_storage/none",
                # A machine loaded by the rest of the tests answers late: a job whose end was
                # not heard within the default 10 s is run again.
                "MessageTimeout=60",
                "NodeName=%s NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN" % host,
                "PartitionName=orvinta Nodes=ALL Default=YES MaxTime=10 State=UP", ""]))
        self.env["SLURM_CONF"] = conf
        slurmctld = shutil.which("slurmctld") or "/usr/sbin/slurmctld"
        slurmd = shutil.which("slurmd") or "/usr/sbin/slurmd"
        subprocess.run([slurmctld, "-f", conf], env=self.env, check=False, timeout=30)
        self.remember(os.path.join(d, "slurmctld.pid"))
        subprocess.run([slurmd, "-f", conf, "-N", host], env=self.env, check=False, timeout=30)
        self.remember(os.path.join(d, "slurmd.pid"))
        for _ in range(60):
            state = subprocess.run(["sinfo", "-h", "-o", "%T"], env=self.env, capture_output=True,
                                   timeout=30).stdout.strip()
            if state in (b"idle", b"mixed"):
                return None
            time.sleep(0.5)
        return "Slurm did not come up: " + self.logs()

    def remember(self, pid_file):
        for _ in range(50):
            try:
                with open(pid_file) as f:
                    self.pids.append(int(f.read().strip()))
                return
            except (OSError, ValueError):
                time.sleep(0.1)

    def logs(self):
        text = ""
        for name in ("slurmctld.log", "slurmd.log", "munge/munged.log"):
            try:
                with open(os.path.join(self.folder, name)) as f:
                    text += "\n--- %s\n%s" % (name, f.read()[-2000:])
            except OSError:
                pass
        return text

    def stop(self):
        for pid in reversed(self.pids):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for pid in self.pids:
            for _ in range(100):
                try:
                    os.kill(pid, 0)
                except ProcessLookupError:
                    break
                time.sleep(0.1)
            else:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


def case_slurm(work):
    tree = os.path.join(work, b"tree")
    make_tree(tree)
    slurm = PrivateSlurm(os.path.join(work, b"slurm").decode())
    try:
        reason = slurm.start()
        if reason:
            slurm.stop()
            skip(reason)
        out = os.path.join(work, b"out").decode()
        done = subprocess.run([os.path.join(RECIPES, "slurm-count"), "10", out, "-r", tree],
                              capture_output=True, timeout=120, env=slurm.env)
        check(done.returncode == 0, "slurm-count: %d %r" % (done.returncode, done.stderr))
        merge_job = done.stdout.strip().decode()
        deadline = time.monotonic() + 150
        while time.monotonic() < deadline:
            if os.path.exists(os.path.join(out, "report.csv")):
                break
            # A squeue that did not reach a loaded slurmctld tells nothing; only one that
            # answered without the job says that it has ended.
            try:
                queue = subprocess.run(["squeue", "-h", "-j", merge_job], env=slurm.env,
                                       capture_output=True, timeout=30)
                if queue.returncode == 0 and not queue.stdout.strip():
                    break
            except subprocess.TimeoutExpired:
                pass
            time.sleep(0.5)
        time.sleep(0.5)
        compare_with_one_run(tree, out, "Slurm job array, 10 tasks")
        if failures:
            print(slurm.logs(), file=sys.stderr)
    finally:
        slurm.stop()


CASES = {"shards": case_shards, "merge": case_merge, "formats": case_formats,
         "parallel": case_parallel, "slurm": case_slurm}

if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as home, tempfile.TemporaryDirectory() as work:
        HOME = home
        CASES[sys.argv[3]](work.encode())
    finish()
