"""orvinta-count's acceptance rules on files that Pillow, libtiff's tools, tifffile and vips write:
each rule with a file that passes and one that fails, with the reason's exact text on standard
error and in the report, rules from a file with comments, rules that are no rules as usage errors,
the rejected files in every report and in --log with --log-rejected, the images in SubIFDs as
other images, and the exit statuses.

Usage: acceptance_test.py PROGRAM"""

import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tests
from case_checks import check, failures

PROGRAM = os.path.abspath(sys.argv[1])


def run(args, cwd, input=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = cwd
    done = subprocess.run([PROGRAM] + args, cwd=cwd, capture_output=True, timeout=60, env=env,
                          input=input)
    return done.returncode, done.stdout, done.stderr


def page(mode, size, dpi, **options):
    """A page of one shade; dpi a number, a pair (across, down), or None for no resolution."""
    image = Image.new(mode, size, 255 if mode != "I;16" else 1000)
    if dpi is not None:
        options["dpi"] = dpi if isinstance(dpi, tuple) else (dpi, dpi)
    return image, options


def save(path, pages):
    """Writes the (image, options) pages to path as one TIFF file."""
    first, options = pages[0]
    if all(o == options for _, o in pages):
        first.save(path, format="TIFF", save_all=True, append_images=[p for p, _ in pages[1:]],
                   **options)
        return
    # Pillow writes every page with the first page's options: pages of their own, joined.
    parts = []
    for number, (image, options) in enumerate(pages):
        parts.append("%s.%d" % (path, number))
        image.save(parts[-1], format="TIFF", **options)
    subprocess.run(["tiffcp"] + parts + [path], check=True)
    for part in parts:
        os.remove(part)


A4_BW = page("1", (2480, 3508), 300, compression="group4")
A4_GREY = page("L", (2480, 3508), 300, compression="tiff_lzw")
A3_RGB_JPEG = page("RGB", (3508, 4961), 300, compression="jpeg")
LETTER_200 = page("L", (1700, 2200), 200, compression="tiff_lzw")
GREY_16 = page("I;16", (2480, 3508), 300)
A4_GHOSTSCRIPT = page("L", (2479, 3508), 300)  # its A4 at 300 per inch, a pixel narrower
A4_LANDSCAPE = page("L", (3508, 2480), 300)
NO_RESOLUTION = page("L", (2480, 3508), None)
SMALL_150 = page("L", (300, 400), 150)
SMALL_300X200 = page("L", (300, 400), (300, 200))
# 118.11 per centimetre: 299.9994 per inch, which the reasons show as 300.
SMALL_PER_CM = page("L", (300, 400), None, resolution_unit="cm", x_resolution=118.11,
                    y_resolution=118.11)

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
    # Both ends of a range are in it, both resolutions are compared, to a hundredth.
    ("resolution = 200..300", [A4_GREY, LETTER_200], [SMALL_150],
     "page 1: resolution 150x150 per inch, required 200..300"),
    ("resolution >= 300", [SMALL_PER_CM], [SMALL_300X200],
     "page 1: resolution 300x200 per inch, required >= 300"),
    # The reason names the first page that breaks the rule.
    ("resolution >= 300", [A4_GREY], [A4_GREY, LETTER_200, SMALL_150],
     "page 2: resolution 200x200 per inch, required >= 300"),
    # A compression by its number is the compression it names.
    ("compression = 5", [A4_GREY], [A4_BW], "page 1: compression ccitt-g4, required lzw"),
    ("compression != jpeg, ojpeg", [A4_BW], [A3_RGB_JPEG],
     "page 1: compression jpeg, required != jpeg, ojpeg"),
    ("colour != rgb", [A4_GREY], [A3_RGB_JPEG], "page 1: colour rgb, required != rgb"),
    ("bits != 16", [A4_GREY], [GREY_16], "page 1: bits 16, required != 16"),
    ("paper != Letter", [A3_RGB_JPEG], [LETTER_200], "page 1: paper Letter, required != Letter"),
    # The paper and its orientation, not the pixels.
    ("same-paper = file", [A4_GREY, A4_GHOSTSCRIPT], [A4_GREY, A4_LANDSCAPE],
     "page 2: A4 landscape, the file's first page is A4 portrait"),
    ("same-paper = file", [A4_GREY], [NO_RESOLUTION], "page 1: paper unknown"),
    ("same-paper = folder", [A4_GHOSTSCRIPT], [A4_GREY, LETTER_200],
     "page 2: Letter portrait, the folder's first page is A4 portrait"),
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
    # A rejected file of two pages is one rejected file in the bill.
    save(os.path.join(work, "two.tif"), [A4_GREY, A4_GREY])
    got, out, err = run(["--require=pages <= 1", "-q", "--report=paper", "--format=csv",
                         "two.tif"], work)
    lines = list(csv.DictReader(io.StringIO(out.decode())))
    check(got == 1 and
          [(l["paper"], l["pages"], l["rejected"]) for l in lines] == [("A4", "2", "1")],
          "a rejected file of two pages, the paper report: %d %r" % (got, out))


# A page with two reduced copies in SubIFDs, as tifffile writes it.
TIFFFILE_SUBIFDS = """
import sys, numpy, tifffile
with tifffile.TiffWriter(sys.argv[1]) as tiff:
    tiff.write(numpy.zeros((400, 300), "uint8"), subifds=2, tile=(64, 64))
    tiff.write(numpy.zeros((200, 150), "uint8"), subfiletype=1, tile=(64, 64))
    tiff.write(numpy.zeros((100, 75), "uint8"), subfiletype=1, tile=(64, 64))
"""


def case_subifds(work):
    vips = shutil.which("vips")
    if not vips or subprocess.run(["/usr/bin/python3", "-c", "import numpy, tifffile"]).returncode:
        print("skipped: vips (libvips-tools) or tifffile (python3-tifffile) is not installed")
        return
    os.mkdir(os.path.join(work, "box"))
    subprocess.run(["/usr/bin/python3", "-c", TIFFFILE_SUBIFDS, "box/a-tifffile.tif"], cwd=work,
                   check=True)
    # A pyramid of 256, 128 and 64 pixels: the levels below the page in the page's SubIFDs.
    save(os.path.join(work, "page.tif"), [page("L", (256, 256), 300)])
    subprocess.run([vips, "tiffsave", "page.tif", "box/b-vips.tif", "--pyramid", "--tile",
                    "--tile-width", "64", "--tile-height", "64", "--subifd"], cwd=work, check=True)
    got, out, err = run(["--require=other-images = 0", "--format=csv", "box"], work)
    check(got == 1 and out == b"folder,files,pages,errors,other_images,error,folder_bytes,"
          b"rejected\r\nbox,2,2,0,4,,,2\r\n" and
          err == b"orvinta-count: box/a-tifffile.tif: rejected: other images 2, required = 0\n"
          b"orvinta-count: box/b-vips.tif: rejected: other images 2, required = 0\n",
          "images in SubIFDs: %d %r %r" % (got, out, err))


def case_usage(work):
    for rule, message in [
        ("dpi >= 300", "invalid rule 'dpi >= 300': unknown name 'dpi' (the names: resolution, "
                       "colour, bits, compression, paper, pages, other-images, same-size, "
                       "same-paper)"),
        ("resolution ~ 300", "invalid rule 'resolution ~ 300': expected an operator (>=, <=, "
                             "=, !=, >, <) after 'resolution'"),
        ("pages <= many", "invalid rule 'pages <= many': 'many' is not a number"),
        ("pages >= -1", "invalid rule 'pages >= -1': '-1' is not a number"),
        ("pages != 0", "invalid rule 'pages != 0': '!=' takes a list (colour, compression, "
                       "paper, bits), not 'pages'"),
        ("compression > 5", "invalid rule 'compression > 5': expected '=' or '!=' and a list "
                            "of names after 'compression'"),
        ("colour = blue", "invalid rule 'colour = blue': unknown colour 'blue' (the names: "
                          "bilevel, grey, palette, rgb, cmyk, other)"),
        ("paper = A9", "invalid rule 'paper = A9': unknown paper 'A9' (the names: A0, A1, A2, "
                       "A3, A4, A5, A6, B4, B5, Letter, Legal, Tabloid, ANSI-C, ANSI-D, ANSI-E, "
                       "oversize, other, unknown)"),
        ("same-size = page", "invalid rule 'same-size = page': expected '= file' or '= folder'"),
        ("same-size >= file", "invalid rule 'same-size >= file': expected '= file' or "
                              "'= folder'"),
        ("same-paper != folder", "invalid rule 'same-paper != folder': expected '= file' or "
                                 "'= folder'"),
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
    for case in (case_rules, case_thumbnails_and_folders, case_subifds, case_usage):
        with tempfile.TemporaryDirectory() as work:
            case(work)
    if failures:
        sys.exit(1)
    print("ok: acceptance rules")
