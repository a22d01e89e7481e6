"""The whole job done with Pillow, for the speed suite's comparison: every image
of a folder decoded, its four mip levels made, mapped to the palette without
dithering and written as a WAL file beside it. Usage:
pillow_convert.py [--pool N] ACT FOLDER
With --pool, N worker processes share out the images (multiprocessing.Pool,
the images in map's own chunks); without it, one process converts them all."""
import multiprocessing
import os
import struct
import sys

from PIL import Image

IMAGE_EXTENSIONS = (".tga", ".bmp", ".gif", ".pcx", ".png", ".jpg", ".jpeg")

# Set before the pool starts, so that forked workers inherit it.
PALETTE = None


def convert(path):
    picture = Image.open(path).convert("RGB")
    width, height = picture.size
    levels = [picture] + [picture.reduce(1 << level) for level in range(1, 4)]
    data = [level.quantize(palette=PALETTE, dither=Image.Dither.NONE).tobytes() for level in levels]
    offsets, offset = [], 100
    for level in data:
        offsets.append(offset)
        offset += len(level)
    stem = os.path.splitext(path)[0]
    header = struct.pack("<32sII4I32sIII", os.path.basename(stem).encode()[:32], width, height, *offsets, b"", 0, 0, 0)
    with open(stem + ".wal", "wb") as wal:
        wal.write(header)
        for level in data:
            wal.write(level)


def main():
    global PALETTE
    arguments = sys.argv[1:]
    workers = 0
    if arguments[0] == "--pool":
        workers = int(arguments[1])
        arguments = arguments[2:]
    act_path, folder = arguments
    with open(act_path, "rb") as act:
        PALETTE = Image.new("P", (1, 1))
        PALETTE.putpalette(act.read(768))
    paths = [os.path.join(folder, name) for name in sorted(os.listdir(folder)) if name.lower().endswith(IMAGE_EXTENSIONS)]
    if workers == 0:
        for path in paths:
            convert(path)
        return
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        pool.map(convert, paths)


if __name__ == "__main__":
    main()
