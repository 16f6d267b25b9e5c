"""orvinta-count's acceptance rules on files that Pillow and libtiff's tools write: each rule with
a file that passes and one that fails, with the reason's exact text on standard error and in the
report, rules from a file with comments, rules that are no rules as usage errors, the rejected
files in every report and in --log with --log-rejected, and the exit statuses.

Usage: acceptance_test.py PROGRAM"""

import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

PROGRAM = os.path.abspath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run(args, cwd, input=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = cwd
    done = subprocess.run([PROGRAM] + args, cwd=cwd, capture_output=True, timeout=60, env=env,
                          input=input)
    return done.returncode, done.stdout, done.stderr


def page(mode, size, dpi, **options):
    image = Image.new(mode, size, 255 if mode != "I;16" else 1000)
    return image, dict(dpi=(dpi, dpi), **options)


def save(path, pages):
    """Writes the (image, options) pages to path as one TIFF file."""
    first, options = pages[0]
    first.save(path, format="TIFF", save_all=True, append_images=[p for p, _ in pages[1:]],
               **options)


A4_BW = page("1", (2480, 3508), 300, compression="group4")
A4_GREY = page("L", (2480, 3508), 300, compression="tiff_lzw")
A3_RGB_JPEG = page("RGB", (3508, 4961), 300, compression="jpeg")
LETTER_200 = page("L", (1700, 2200), 200, compression="tiff_lzw")
GREY_16 = page("I;16", (2480, 3508), 300)

# Each rule, the file that passes it, the file that fails it, and the reason it gives.
RULES = [
    ("resolution >= 300", [A4_GREY], [LETTER_200],
     "page 1: resolution 200x200 per inch, required >= 300"),
    ("resolution = 300..600", [A4_GREY], [LETTER_200],
     "page 1: resolution 200x200 per inch, required 300..600"),
    ("colour = bilevel, grey", [A4_BW], [A3_RGB_JPEG],
     "page 1: colour rgb, required bilevel, grey"),
    ("bits = 1, 8", [A4_GREY], [GREY_16], "page 1: bits 16, required 1, 8"),
    ("compression = none, lzw, ccitt-g4", [A4_BW], [A3_RGB_JPEG],
     "page 1: compression jpeg, required none, lzw, ccitt-g4"),
    ("paper = A4, A3", [A3_RGB_JPEG], [LETTER_200], "page 1: paper Letter, required A4, A3"),
    ("pages <= 1", [A4_GREY], [A4_GREY, A4_GREY], "pages 2, required <= 1"),
    ("same-size = file", [A4_GREY, A4_BW], [A4_GREY, LETTER_200],
     "page 2: 1700x2200 pixels, the file's first page is 2480x3508"),
]


def case_rules(work):
    for number, (rule, good, bad, reason) in enumerate(RULES):
        folder = os.path.join(work, "rule%d" % number)
        os.mkdir(folder)
        save(os.path.join(folder, "a-good.tif"), good)
        save(os.path.join(folder, "b-bad.tif"), bad)
        got, out, err = run(["--require=" + rule, "--report=files", "--format=csv", "."], folder)
        quoted = '"%s"' % reason if "," in reason else reason
        want = ("path,pages,error,verified,other_images,path_bytes,rejected\r\n"
                "./a-good.tif,%d,,count,0,,\r\n"
                "./b-bad.tif,%d,,count,0,,%s\r\n" % (len(good), len(bad), quoted)).encode()
        check(got == 1 and out == want and
              err == ("orvinta-count: ./b-bad.tif: rejected: %s\n" % reason).encode(),
              "%s: %d\n%r\n%r" % (rule, got, out, err))
        # The good file alone is accepted.
        got, out, err = run(["--require=" + rule, "-q", "a-good.tif"], folder)
        check(got == 0 and err == b"", "%s, the good file: %d %r" % (rule, got, err))
    # Several rules in one --require, and --require again: each broken rule is a reason.
    folder = os.path.join(work, "rule0")
    got, out, err = run(["--require=resolution >= 300, colour = bilevel, rgb",
                         "--require=pages <= 1", "--report=pages", "--format=json",
                         "b-bad.tif"], folder)
    check(got == 1 and out.endswith(
        b'"rejected": "resolution 200x200 per inch, required >= 300; colour grey, required '
        b'bilevel, rgb"}\n') and err == b"orvinta-count: b-bad.tif: rejected: page 1: "
        b"resolution 200x200 per inch, required >= 300\norvinta-count: b-bad.tif: rejected: "
        b"page 1: colour grey, required bilevel, rgb\n", "two rules: %d %r %r" % (got, out, err))


def case_thumbnails_and_folders(work):
    tiffcp = shutil.which("tiffcp")
    tiffset = shutil.which("tiffset")
    if not tiffcp or not tiffset:
        print("skipped: tiffcp or tiffset (libtiff-tools) is not installed")
        return
    save(os.path.join(work, "page.tif"), [A4_BW])
    Image.new("L", (124, 175), 255).save(os.path.join(work, "thumb.tif"))
    os.mkdir(os.path.join(work, "box"))
    subprocess.run([tiffcp, "page.tif", "thumb.tif", "box/b-scan.tif"], cwd=work, check=True)
    subprocess.run([tiffset, "-d", "1", "-s", "254", "1", "box/b-scan.tif"], cwd=work, check=True)
    save(os.path.join(work, "box", "a-letter.tif"), [LETTER_200])
    # Rules from a file, with comments and blank lines; a rejected file is still counted.
    with open(os.path.join(work, "rules"), "w") as f:
        f.write("# one size a volume, no thumbnails\n\nother-images = 0   # none\n"
                "same-size = folder\n")
    got, out, err = run(["--require-file=rules", "--format=csv", "--log=log.txt", "box"], work)
    check(got == 1 and out == b"folder,files,pages,errors,other_images,error,folder_bytes,"
          b"rejected\r\nbox,2,2,0,1,,,1\r\n" and
          err == b"orvinta-count: box/b-scan.tif: rejected: other images 1, required = 0\n"
          b"orvinta-count: box/b-scan.tif: rejected: page 1: 2480x3508 pixels, the folder's "
          b"first page is 1700x2200\n", "rules from a file: %d %r %r" % (got, out, err))
    check(not os.path.exists(os.path.join(work, "log.txt")),
          "a rejection is not logged without --log-rejected")
    # A list as find writes it names a folder's files around those of its sub-folders: the
    # folder's first page is still the one its other files are held to.
    os.mkdir(os.path.join(work, "box", "sub"))
    save(os.path.join(work, "box", "sub", "x.tif"), [A4_BW])
    got, out, err = run(["--require=same-size = folder", "--files-from=-", "-q",
                         "--report=files", "--format=csv"], work,
                        input=b"box/a-letter.tif\nbox/sub/x.tif\nbox/b-scan.tif\n")
    check(got == 1 and out.endswith(b'box/b-scan.tif,1,,count,1,,"page 1: 2480x3508 pixels, '
                                    b'the folder\'s first page is 1700x2200"\r\n'),
          "same-size = folder across a list's rows: %d %r" % (got, out))
    got, out, err = run(["--require=other-images = 0", "--log=log.txt", "--log-rejected", "-q",
                         "--report=paper", "--format=csv", "box"], work)
    with open(os.path.join(work, "log.txt"), "rb") as f:
        log = f.read()
    check(got == 1 and log == b"Could not open file named: box/b-scan.tif\r\n" and
          out == b"folder,paper,colour,pages,a4_equivalents,square_metres,rejected,files,"
          b"rejected_pages,accepted_pages,accepted_a4_equivalents,folder_bytes\r\n"
          b"box,A4,bilevel,1,1.00,0.0624,1,1,1,0,0.00,\r\n"
          b"box,Letter,grey,1,0.97,0.0603,0,1,0,1,0.97,\r\n",
          "--log-rejected, the paper report: %d %r %r" % (got, out, log))


def case_usage(work):
    for rule, message in [
        ("dpi >= 300", "invalid rule 'dpi >= 300': unknown name 'dpi' (the names: resolution, "
                       "colour, bits, compression, paper, pages, other-images, same-size)"),
        ("resolution ~ 300", "invalid rule 'resolution ~ 300': expected an operator (>=, <=, "
                             "=, >, <) after 'resolution'"),
        ("pages <= many", "invalid rule 'pages <= many': 'many' is not a number"),
        ("colour = blue", "invalid rule 'colour = blue': unknown colour 'blue' (the names: "
                          "bilevel, grey, palette, rgb, cmyk, other)"),
        ("paper = A9", "invalid rule 'paper = A9': unknown paper 'A9' (the names: A0, A1, A2, "
                       "A3, A4, A5, A6, B4, B5, Letter, Legal, Tabloid, ANSI-C, ANSI-D, ANSI-E, "
                       "oversize, other, unknown)"),
        ("same-size = page", "invalid rule 'same-size = page': expected '= file' or '= folder'"),
    ]:
        got, out, err = run(["--require=" + rule, "."], work)
        check(got == 2 and out == b"" and err.startswith(
            ("orvinta-count: %s\n" % message).encode()), "%s: %d %r" % (rule, got, err))
    with open(os.path.join(work, "bad-rules"), "w") as f:
        f.write("# fine\nresolution >= 300\n\ncolour = sepia\n")
    got, out, err = run(["--require-file=bad-rules", "."], work)
    check(got == 2 and err.startswith(b"orvinta-count: bad-rules:4: invalid rule 'colour = "
                                      b"sepia': unknown colour 'sepia'"),
          "a bad rule in a file: %d %r" % (got, err))
    # Bounded, at once: a line past 4096 bytes (a comment's too), an endless one, over 1 MiB.
    with open(os.path.join(work, "long-line"), "w") as f:
        f.write("pages >= 1\n# " + "x" * 4096 + "\n")
    with open(os.path.join(work, "large"), "w") as f:
        f.write("pages >= 1\n" * 100000)
    for rules, message in [("long-line", b"long-line:2: a line longer than 4096 bytes"),
                           ("/dev/zero", b"/dev/zero:1: a line longer than 4096 bytes"),
                           ("large", b"large: larger than 1 MiB")]:
        got, out, err = run(["--require-file=" + rules, "."], work)
        check(got == 2 and out == b"" and err.startswith(b"orvinta-count: " + message),
              "rule file %s: %d %r" % (rules, got, err[:200]))


if __name__ == "__main__":
    for case in (case_rules, case_thumbnails_and_folders, case_usage):
        with tempfile.TemporaryDirectory() as work:
            case(work)
    if failures:
        sys.exit(1)
    print("ok: acceptance rules")
