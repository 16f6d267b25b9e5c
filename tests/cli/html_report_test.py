"""orvinta-count's delivery report (--report=paper --format=html) as a person gets it: rendered by
a real browser (Debian's Chromium, headless), its DOM holding hostile, Latin-1 and bidirectional
names as text and no script, its printout holding the totals, its screenshot not blank; its
figures against the CSV bill of the same count, and of a merge; a list past its cut saying how
many more there are.

Usage: html_report_test.py PROGRAM CASE [SCREENSHOT], CASE one of: browser, figures, cut. With
SCREENSHOT, the browser case also writes its screenshot there (how docs/ gets its picture)."""

import csv
import html.parser
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
from case_checks import IN_CI, check, failures

PROGRAM = os.path.abspath(sys.argv[1])


def finish():
    sys.exit(1 if failures else 0)


def skip(reason):
    if IN_CI:
        check(False, "cannot run in CI: " + reason)
        finish()
    print("SKIP: " + reason)
    sys.exit(0)


def environment(home):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    return env


def run(args, work):
    done = subprocess.run([PROGRAM] + args, cwd=work, capture_output=True, timeout=120,
                          env=environment(os.path.join(work, "home")))
    return done.returncode, done.stdout, done.stderr


def save(path, pages):
    """Writes the (image, options) pages to path (bytes) as one TIFF file."""
    first, options = pages[0]
    # Pillow's libtiff writer takes a name as text only: the file gets its bytes after.
    made = os.path.join(tempfile.gettempdir(), "html-report-test-%d.tif" % os.getpid())
    first.save(made, format="TIFF", save_all=True, append_images=[p for p, _ in pages[1:]],
               **options)
    shutil.move(made, path)


A4_BW = (Image.new("1", (2480, 3508), 1), dict(dpi=(300, 300), compression="group4"))
A3_RGB = (Image.new("RGB", (3508, 4961), (250, 250, 250)), dict(dpi=(300, 300),
                                                               compression="tiff_lzw"))
LETTER_200 = (Image.new("L", (1700, 2200), 255), dict(dpi=(200, 200), compression="tiff_lzw"))
DAMAGED = b"II*\x00\x08\x00\x00\x00\xff\xff"
RULES = ["--require=resolution >= 300"]

# The names the page must show as they are: a folder and file that together read as a script
# element (a name holds no "/"), markup characters, bytes that are not UTF-8, and a
# right-to-left override.
HOSTILE_DIR = b"<script>alert(1)<"
HOSTILE_FILE = b"script>.tif"
MARKUP = b'a&b "c".tif'
LATIN1_DIR = b"caf\xe9"
BIDI = "rtl\u202egnp.tif".encode()


def delivery(tree):
    """A small delivery: good, rejected and damaged files, and strange names."""
    for folder in [b"batch1", b"batch2/sub", LATIN1_DIR, HOSTILE_DIR]:
        os.makedirs(os.path.join(tree, folder))
    save(os.path.join(tree, b"batch1/a.tif"), [A4_BW, A4_BW])
    save(os.path.join(tree, b"batch1", MARKUP), [LETTER_200])
    save(os.path.join(tree, b"batch2/b.tif"), [A3_RGB, A4_BW])
    save(os.path.join(tree, b"batch2/sub", BIDI), [LETTER_200, A4_BW])
    save(os.path.join(tree, LATIN1_DIR, b"c.tif"), [A4_BW])
    with open(os.path.join(tree, HOSTILE_DIR, HOSTILE_FILE), "wb") as f:
        f.write(DAMAGED)
    with open(os.path.join(tree, b"batch2/sub/damaged.tif"), "wb") as f:
        f.write(DAMAGED)


class Page(html.parser.HTMLParser):
    """What a page holds: its start tags, the text of each table cell, and the tables by class
    with their header's columns and their rows."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.cells = []
        self.tables = []  # (class, columns, rows)
        self.ids = {}  # id of a totals row -> its figure
        self._cell = None
        self._row = None
        self._row_id = None
        self._head = False
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        if tag == "thead":
            self._head = True
        elif tag == "table":
            self.tables.append((attrs.get("class"), [], []))
        elif tag == "tr":
            self._row = []
            self._row_id = attrs.get("id")
        elif tag == "th" and "data-column" in attrs and self.tables:
            self.tables[-1][1].append(attrs["data-column"])
        if tag in ("td", "th"):
            self._cell = ""

    def handle_endtag(self, tag):
        if tag == "thead":
            self._head = False
        if tag in ("td", "th") and self._cell is not None:
            self.cells.append(self._cell)
            if self._row is not None:
                self._row.append(self._cell)
            self._cell = None
        elif tag == "tr" and self._row is not None:
            if self._row_id:
                self.ids[self._row_id] = self._row[-1]
            elif self.tables and not self._head and len(self._row) == len(self.tables[-1][1]):
                self.tables[-1][2].append(self._row)
            self._row = None

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data


def chromium(work):
    browser = shutil.which("chromium")
    if not browser:
        skip("chromium is not installed (scripts/install-deps test)")
    profile = tempfile.mkdtemp(dir=work)
    argv = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile]
    # Chromium's sandbox refuses root; users run the report as themselves, with it.
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv


def browse(argv, work, *args):
    done = subprocess.run(argv + list(args), cwd=work, capture_output=True, timeout=120,
                          env=environment(os.path.join(work, "home")))
    check(done.returncode == 0, "chromium %s: %d %r" % (args[0], done.returncode,
                                                         done.stderr[-400:]))
    return done.stdout


def case_browser(work, tree):
    delivery(tree)
    got, _, err = run(["-r", "--report=paper", "--format=html", "-o", "delivery.html"] + RULES +
                      ["tree"], work)
    check(got == 1, "a delivery with rejected and damaged files: %d %r" % (got, err))
    url = "file://" + os.path.join(work, "delivery.html")
    argv = chromium(work)

    dom = Page(browse(argv, work, "--dump-dom", url).decode())
    check("script" not in dom.tags, "a script element in the DOM: %r" % dom.tags)
    check(dom.tags.count("svg") == 3, "three pictures: %r" % dom.tags.count("svg"))
    for shown in ["tree/<script>alert(1)</script>.tif", 'tree/batch1/a&b "c".tif',
                  "tree/caf\ufffd", "tree/batch2/sub/rtl\\xE2\\x80\\xAEgnp.tif"]:
        check(shown in dom.cells, "the name %r as text: %r" % (shown, dom.cells))
    check(dom.ids.get("total-pages") == "8", "the pages: %r" % dom.ids)
    # The resolutions of every page, the accepted files' too, beside their picture.
    for resolution, pages in [("200 ppi", "3"), ("300 ppi", "5")]:
        at = dom.cells.index(resolution) if resolution in dom.cells else -2
        check(dom.cells[at + 1:at + 2] == [pages], "%s: %s pages" % (resolution, pages))
    check(dom.ids.get("total-rejected-files") == "2", "the rejected files: %r" % dom.ids)
    check(dom.ids.get("total-not-counted") == "2", "the files not counted: %r" % dom.ids)

    pdf = os.path.join(work, "delivery.pdf")
    browse(argv, work, "--no-pdf-header-footer", "--print-to-pdf=" + pdf, url)
    if not shutil.which("pdftotext"):
        skip("pdftotext is not installed (poppler-utils)")
    printed = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                             timeout=60).stdout.decode()
    for label, figure in [("Pages", "8"), ("A4 equivalents", "10.19"),
                          ("Square metres", "0.6352"), ("Accepted pages", "5"),
                          ("Rejected pages", "3"), ("Files not counted", "2")]:
        check(re.search(r"^\s*%s\s+%s\s*$" % (label, re.escape(figure)), printed, re.M),
              "the printout's %s: %s" % (label, printed[:1500]))

    shot = sys.argv[3] if len(sys.argv) > 3 else os.path.join(work, "delivery.png")
    browse(argv, work, "--hide-scrollbars", "--window-size=1000,1450", "--screenshot=" + shot,
           url)
    with Image.open(shot) as picture:
        colours = picture.convert("RGB").getcolors(1 << 20) or []
        # The picture for docs/, in a palette: a small file.
        if len(sys.argv) > 3:
            picture.convert("RGB").quantize(64).save(shot, optimize=True)
    check(len(colours) > 20, "a screenshot with something on it: %d colours" % len(colours))


def bill_of(page, kind):
    tables = [(columns, rows) for cls, columns, rows in page.tables if cls == kind]
    check(len(tables) >= 1, "a table %s: %r" % (kind, page.tables))
    return tables[-1] if tables else ([], [])


def check_figures(page, csv_bytes, what):
    """The page's bill per batch against the CSV's rows, column by column where both have it, and
    its total row as the sum of its rows."""
    # The bill's CSV writes a folder's own bytes: one that is not UTF-8 reads as the page shows it.
    text = csv_bytes.decode("utf-8", "replace")
    records = list(csv.DictReader(io.StringIO(text, newline="")))
    columns, rows = bill_of(page, "bill")
    lines = [dict(zip(columns, row)) for row in rows if row[0] != "Total"]
    total = [dict(zip(columns, row)) for row in rows if row[0] == "Total"]
    check(len(lines) == len(records), "%s: %d rows, the CSV %d" % (what, len(lines), len(records)))
    shared = [c for c in columns if records and c in records[0]]
    check({"folder", "paper", "colour", "pages", "a4_equivalents", "square_metres"} <= set(shared),
          "%s: the columns %r" % (what, shared))
    for line, record in zip(lines, records):
        for column in shared:
            check(line[column] == record[column],
                  "%s: %s %r, the CSV %r" % (what, column, line[column], record[column]))
    check(len(total) == 1 and total[0]["paper"] == total[0]["colour"] == "all",
          "%s: one total row, of all: %r" % (what, total))
    for column, places in [("pages", 0), ("a4_equivalents", 2), ("square_metres", 4)]:
        summed = sum(round(float(line[column]) * 10 ** places) for line in lines)
        check(total and round(float(total[0][column]) * 10 ** places) == summed,
              "%s: the total %s is the sum of the rows" % (what, column))


def case_figures(work, tree):
    delivery(tree)
    for extra in [[], RULES, ["-s"], ["--max-depth=1"] + RULES]:
        args = ["-r", "--report=paper"] + extra + ["tree"]
        got, page, _ = run(args[:2] + ["--format=html"] + args[2:], work)
        _, bill, _ = run(args[:2] + ["--format=csv"] + args[2:], work)
        check_figures(Page(page.decode()), bill, "count %r" % extra)
    # A merge of shards writes the same bill.
    for shard in ["1/2", "2/2"]:
        run(["-r", "--report=paper", "--format=csv", "--shard=" + shard, "-o",
             "s%s.csv" % shard[0]] + RULES + ["tree"], work)
    got, page, err = run(["--merge", "--format=html", "s1.csv", "s2.csv"], work)
    check(got == 0, "the merge: %d %r" % (got, err))
    _, bill, _ = run(["--merge", "--format=csv", "s1.csv", "s2.csv"], work)
    merged = Page(page.decode())
    check_figures(merged, bill, "merge")
    check(merged.ids.get("total-rejected-files") == "2", "the merge's rejected files: %r"
          % merged.ids)


def case_cut(work, tree):
    folder = os.path.join(tree, b"damaged")
    os.makedirs(folder)
    for i in range(205):
        with open(os.path.join(folder, b"d%03d.tif" % i), "wb") as f:
            f.write(DAMAGED)
    save(os.path.join(folder, b"good.tif"), [A4_BW])
    got, page, _ = run(["-r", "--report=paper", "--format=html", "tree"], work)
    text = page.decode()
    listed = re.findall(r"<td class=\"name\">tree/damaged/d\d{3}\.tif</td>", text)
    check(len(listed) == 200, "the first 200 listed: %d" % len(listed))
    check("d000.tif" in text and "d199.tif" in text and "d200.tif" not in text,
          "the first in order")
    check(re.search(r"5 more not listed here.*--report=files --format=csv", text),
          "the count of the rest, and the report that lists them")
    check(Page(text).ids.get("total-not-counted") == "205", "all counted in the totals")


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        os.makedirs(os.path.join(work, "home"))
        tree = os.path.join(work, "tree").encode()
        os.makedirs(tree)
        globals()["case_" + sys.argv[2]](work, tree)
    if failures:
        sys.exit(1)
    print("ok: " + sys.argv[2])
