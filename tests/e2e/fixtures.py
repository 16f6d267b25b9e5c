"""A folder of real TIFF files as scanners and image tools write them, made with other programs
than Orvinta (ImageMagick, libtiff's tiffcp, Pillow), with damaged files and files that do not
count among them."""

import os
import subprocess

from PIL import Image, ImageDraw


def _run(*argv):
    subprocess.run(argv, check=True, capture_output=True, timeout=30)


def make_scans(folder):
    """Fills folder and returns what a count of it must find: {"pages": {name: pages of each
    readable file}, "damaged": [names that cannot be read, in the order of a sorted listing]}.
    The files that must not be counted at all are in neither."""
    os.makedirs(folder)
    path = lambda name: os.path.join(folder, name)  # noqa: E731

    # ImageMagick: one grey LZW page, and two colour pages with Deflate.
    _run("convert", "-size", "200x120", "xc:white", "-fill", "black",
         "-draw", "rectangle 20,20 80,60", "-depth", "8", "-compress", "LZW", path("scan-001.tif"))
    _run("convert", "-size", "160x100", "xc:firebrick", "xc:navy", "-depth", "8",
         "-compress", "Zip", path("scan-003.tif"))
    # Pillow: three A4 pages at 100 dpi in fax-style Group 4, and a grey page named .TIFF.
    pages = [Image.new("1", (827, 1169), 1) for _ in range(3)]
    ImageDraw.Draw(pages[0]).rectangle((80, 80, 740, 200), fill=0)
    ImageDraw.Draw(pages[1]).ellipse((130, 300, 696, 866), outline=0, width=8)
    ImageDraw.Draw(pages[2]).line((0, 0, 826, 1168), fill=0, width=4)
    pages[0].save(path("scan-002.tif"), save_all=True, append_images=pages[1:],
                  compression="group4", dpi=(100, 100))
    Image.new("L", (64, 64), 128).save(path("SCAN-004.TIFF"), compression="packbits")
    # tiffcp: the first two joined into one big-endian file, and a BigTIFF copy.
    _run("tiffcp", "-B", path("scan-001.tif"), path("scan-002.tif"), path("joined-be.tif"))
    _run("tiffcp", "-8", path("scan-003.tif"), path("bigtiff.tif"))

    # Damaged: a scan cut off halfway, a PNG named .tif, and an empty file.
    with open(path("scan-002.tif"), "rb") as whole:
        data = whole.read()
    with open(path("truncated.tif"), "wb") as cut:
        cut.write(data[: len(data) // 2])
    Image.new("RGB", (40, 30), (0, 160, 0)).save(path("photo.tif"), format="PNG")
    open(path("empty.tif"), "wb").close()

    # Not counted: another extension, a hidden file, and a folder named like a TIFF.
    Image.new("L", (16, 16), 0).save(path("scan-005.png"))
    with open(path("notes.txt"), "w") as notes:
        notes.write("not a scan\n")
    _run("convert", "-size", "10x10", "xc:white", path(".hidden.tif"))
    os.makedirs(path("archive.tif"))
    _run("convert", "-size", "10x10", "xc:white", os.path.join(path("archive.tif"), "inner.tif"))

    return {
        "pages": {"scan-001.tif": 1, "scan-002.tif": 3, "scan-003.tif": 2, "SCAN-004.TIFF": 1,
                  "joined-be.tif": 4, "bigtiff.tif": 2},
        "damaged": ["empty.tif", "photo.tif", "truncated.tif"],
    }


def check_with_tiffinfo(folder, expected):
    """Confirms with libtiff's own tiffinfo that the fixtures are what the test takes them to be,
    so a failure of the test points at Orvinta and not at a tool's output."""
    for name in [*expected["pages"], *expected["damaged"]]:
        result = subprocess.run(["tiffinfo", os.path.join(folder, name)], capture_output=True,
                                text=True, timeout=30)
        found = result.stdout.count("TIFF Directory at offset")
        damaged = bool(result.stderr.strip()) or result.returncode != 0
        if name in expected["pages"] and (damaged or found != expected["pages"][name]):
            raise AssertionError(f"fixture {name}: tiffinfo finds {found} pages, "
                                 f"not {expected['pages'][name]}: {result.stderr}")
        if name in expected["damaged"] and not damaged:
            raise AssertionError(f"fixture {name}: tiffinfo reads it without complaint")


def make_many_good(folder, count):
    """A folder of count copies of one small good TIFF file. Returns their names."""
    os.makedirs(folder)
    Image.new("L", (8, 8), 40).save(os.path.join(folder, "first.tif"), format="TIFF")
    with open(os.path.join(folder, "first.tif"), "rb") as f:
        data = f.read()
    names = ["first.tif"] + [f"scan-{i:05}.tif" for i in range(count - 1)]
    for name in names[1:]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return names


def make_many_damaged(folder, count):
    """A folder of count empty files named like TIFF files, each of which is an error: a long
    run that logs a line per file. Returns the names in the order of a sorted listing."""
    os.makedirs(folder)
    names = [f"empty-{i:05}.tif" for i in range(count)]
    for name in names:
        open(os.path.join(folder, name), "wb").close()
    return names
