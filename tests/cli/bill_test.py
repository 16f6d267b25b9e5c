"""The bill and the report of every kind in every format, on a tree of real files with a Latin-1
folder and file name, a name a spreadsheet would take for a formula, a rejected page and a damaged
file: every CSV decodes as UTF-8, every name comes back as its bytes
(CSV, JSON Lines and the workbook through openpyxl), the rules' column is there in each, the bill
accounts for every file that -r counts, and each printed total is the sum of its rows as written,
for one run and for a merge of seven shards.

Usage: bill_test.py PROGRAM"""

import base64
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal

import openpyxl
from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
from case_checks import check, failures

PROGRAM = os.path.abspath(sys.argv[1])
KINDS = ("folders", "files", "pages", "paper")
NAME_KEY = {"folders": "folder", "files": "path", "pages": "path", "paper": "folder"}
RULES = "--require=resolution >= 300"


def run(args, cwd):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = cwd
    done = subprocess.run([PROGRAM] + args, cwd=cwd, capture_output=True, timeout=120, env=env)
    return done.returncode, done.stdout, done.stderr


def save(path, size, dpi, pages=1, scratch=tempfile.gettempdir()):
    image = Image.new("L", size, 255)
    # Pillow takes no name of bytes: the file is written under another, then renamed.
    written = os.path.join(scratch, "orvinta-bill-%d.tif" % os.getpid())
    image.save(written, format="TIFF", dpi=(dpi, dpi), compression="tiff_lzw", save_all=True,
               append_images=[image] * (pages - 1))
    os.rename(written, path)


def make_tree(work):
    """A Latin-1 folder, one with a rejected 200 dpi file and a damaged one, and three of one
    page each a little larger than A4, whose areas round differently row by row."""
    root = os.path.join(work, b"batch")
    latin = os.path.join(root, b"m\xfcller")
    os.makedirs(latin)
    save(os.path.join(latin, b"\xe9t\xe9.tif"), (2480, 3508), 300, pages=2)
    save(os.path.join(latin, b"=1+1.tif"), (2480, 3508), 300)
    os.makedirs(os.path.join(root, b"box1"))
    save(os.path.join(root, b"box1", b"low.tif"), (1700, 2200), 200, pages=2)
    save(os.path.join(root, b"box1", b"ok.tif"), (2479, 3508), 300)
    with open(os.path.join(root, b"box1", b"damaged.tif"), "wb") as f:
        f.write(b"II*\x00\xff\xff\x00\x00" + b"\x00" * 100)
    for k in range(3):
        folder = os.path.join(root, b"lot%d" % k)
        os.makedirs(folder)
        save(os.path.join(folder, b"a.tif"), (2481, 3509), 301)
    return root


def name_of(text, encoded):
    return base64.b64decode(encoded) if encoded else text.encode()


def rows_of(out, fmt):
    """The rows of a CSV or JSON Lines report as dicts, each name as its exact bytes."""
    if fmt == "csv":
        text = out.decode("utf-8")  # fails the test if the report is not UTF-8
        return list(csv.DictReader(io.StringIO(text, newline="")))
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def exact_names(rows, key):
    return {name_of(row[key], row.get(key + "_bytes")) for row in rows}


def test_every_kind_in_every_format(work, root):
    names = {}
    for kind in KINDS:
        for fmt in ("csv", "json"):
            status, out, err = run(["-r", "-q", RULES, "--report=" + kind, "--format=" + fmt,
                                    "batch"], work)
            rows = rows_of(out, fmt)
            check(status == 1 and rows, "%s in %s: %d %r" % (kind, fmt, status, err))
            key = NAME_KEY[kind]
            got = exact_names(rows, key)
            names.setdefault(kind, got)
            check(got == names[kind], "%s: the names of csv and json differ" % kind)
            latin = [n for n in got if b"\xfc" in n]
            check(latin and all(b"\xfcller" in n for n in latin),
                  "%s in %s: the Latin-1 name's bytes come back: %r" % (kind, fmt, got))
            check(any(b"=1+1.tif" in n for n in got) or kind in ("folders", "paper"),
                  "%s in %s: the name of a formula is kept" % (kind, fmt))
            if fmt == "csv":
                check("rejected" in rows[0], "%s in csv: no rejected column" % kind)
                csv_header = list(rows[0].keys())
            if kind == "files":
                reasons = [r["rejected"] for r in rows if r.get("rejected")]
                check(reasons == ["page 1: resolution 200x200 per inch, required >= 300"],
                      "files in %s: the reasons %r" % (fmt, reasons))
        # The workbook holds the same names, as text cells, and the rules' column.
        book_path = os.path.join(work, b"%s.xlsx" % kind.encode())
        status, _, err = run(["-r", "-q", RULES, "--report=" + kind, "--format=xlsx", "-o",
                              book_path, "batch"], work)
        book = openpyxl.load_workbook(os.fsdecode(book_path))
        sheet = book.worksheets[0]
        header = [c.value for c in sheet[1]]
        check(status == 1 and header == csv_header, "%s as xlsx: %d %r %r" % (kind, status, err,
                                                                             header))
        key = NAME_KEY[kind]
        column, encoded = header.index(key), header.index(key + "_bytes")
        got = {name_of(row[column].value, row[encoded].value)
               for row in sheet.iter_rows(min_row=2)}
        check(got == names[kind], "%s as xlsx: the names %r" % (kind, got))
        check(all(row[column].data_type == "s" for row in sheet.iter_rows(min_row=2)),
              "%s as xlsx: names are text cells" % kind)
        if kind == "paper":
            check(book.sheetnames == ["Bill", "Not counted", "Rejected", "Totals"],
                  "the bill's sheets: %r" % book.sheetnames)
            listed = [[c.value for c in r] for r in book["Not counted"].iter_rows(min_row=2)]
            rejected = [[c.value for c in r] for r in book["Rejected"].iter_rows(min_row=2)]
            check(len(listed) == 1 and listed[0][0].endswith("damaged.tif") and
                  len(rejected) == 1 and rejected[0][0].endswith("low.tif"),
                  "the bill's lists: %r %r" % (listed, rejected))


def bill_sums(rows):
    """The sums of the bill's rows as written, exactly."""
    sums = {"files": 0, "pages": 0, "a4_equivalents": Decimal(0), "square_metres": Decimal(0)}
    for row in rows:
        for column in sums:
            sums[column] += Decimal(str(row[column])) if column in ("a4_equivalents",
                                                                    "square_metres") else int(
                row[column])
    return sums


def test_bill_accounts_for_every_file(work, root):
    _, folders, _ = run(["-r", "-q", "--format=json", "batch"], work)
    counted = rows_of(folders, "json")
    files = sum(r.get("files", 0) for r in counted)
    pages = sum(r.get("pages", 0) for r in counted)
    _, bill, _ = run(["-r", "-q", "--report=paper", "--format=csv", "batch"], work)
    sums = bill_sums(rows_of(bill, "csv"))
    check((sums["files"], sums["pages"]) == (files, pages),
          "the bill's files and pages %r, -r's %r" % (sums, (files, pages)))
    # Per batch: the lines of the whole tree, the same files and pages (its areas are rounded
    # once for the batch, not folder by folder).
    _, batch, _ = run(["-r", "-s", "-q", "--report=paper", "--format=csv", "batch"], work)
    rows = rows_of(batch, "csv")
    in_batch = bill_sums(rows)
    check({r["folder"] for r in rows} == {"batch"} and
          (in_batch["files"], in_batch["pages"]) == (files, pages),
          "the bill of one batch: %r" % rows)


def test_totals_are_the_rows_added_up(work, root):
    _, text, _ = run(["-r", "-q", "--report=paper", "batch"], work)
    _, out, _ = run(["-r", "-q", "--report=paper", "--format=csv", "batch"], work)
    sums = bill_sums(rows_of(out, "csv"))
    all_line = [l for l in text.decode().splitlines() if " all " in l][-1].split()
    check(all_line[:4] == [str(sums["files"]), str(sums["pages"]), str(sums["a4_equivalents"]),
                           str(sums["square_metres"])],
          "the text total %r against the rows' sums %r" % (all_line, sums))
    # The same for a merge of seven shards, in the bill's workbook too.
    reports = []
    for k in range(1, 8):
        path = os.path.join(work, b"shard-%d.csv" % k)
        _, shard, _ = run(["-r", "-q", "--report=paper", "--format=csv", "--shard=%d/7" % k,
                           "batch"], work)
        with open(path, "wb") as f:
            f.write(shard)
        reports.append(path)
    status, merged, err = run(["--merge", "--format=csv"] + reports, work)
    check(status == 0 and bill_sums(rows_of(merged, "csv")) == sums,
          "a merge of seven: %d %r" % (status, err))
    status, merged_text, err = run(["--merge"] + reports, work)
    merged_all = [l for l in merged_text.decode().splitlines() if " all " in l][-1].split()
    check(merged_all == all_line, "the merged text total %r, one run's %r" % (merged_all,
                                                                              all_line))
    book = os.path.join(work, b"merged.xlsx")
    run(["--merge", "--format=xlsx", "-o", book] + reports, work)
    totals = list(openpyxl.load_workbook(os.fsdecode(book))["Totals"].iter_rows(values_only=True))
    last = [row for row in totals if row and row[1] == "all"][-1]
    check(Decimal(str(last[4])).quantize(Decimal("0.01")) == sums["a4_equivalents"],
          "the workbook's total %r against %r" % (last, sums))


def main():
    work = tempfile.mkdtemp(prefix="orvinta-bill-").encode()
    try:
        root = make_tree(work)
        test_every_kind_in_every_format(work, root)
        test_bill_accounts_for_every_file(work, root)
        test_totals_are_the_rows_added_up(work, root)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit(1)
    print("bill: all checks passed")


if __name__ == "__main__":
    main()
