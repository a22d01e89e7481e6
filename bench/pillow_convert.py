"""The whole job done with Pillow, for the speed suite's comparison: every image
of a folder decoded, its four mip levels made, mapped to the palette without
dithering and written as a WAL file beside it. Usage: pillow_convert.py ACT FOLDER"""
import os
import struct
import sys

from PIL import Image

IMAGE_EXTENSIONS = (".tga", ".bmp", ".gif", ".pcx", ".png", ".jpg", ".jpeg")


def main():
    act_path, folder = sys.argv[1], sys.argv[2]
    with open(act_path, "rb") as act:
        palette = Image.new("P", (1, 1))
        palette.putpalette(act.read(768))
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith(IMAGE_EXTENSIONS):
            continue
        picture = Image.open(os.path.join(folder, name)).convert("RGB")
        width, height = picture.size
        levels = [picture] + [picture.reduce(1 << level) for level in range(1, 4)]
        data = [level.quantize(palette=palette, dither=Image.Dither.NONE).tobytes() for level in levels]
        offsets, offset = [], 100
        for level in data:
            offsets.append(offset)
            offset += len(level)
        texture = os.path.splitext(name)[0].encode()[:32]
        header = struct.pack("<32sII4I32sIII", texture, width, height, *offsets, b"", 0, 0, 0)
        with open(os.path.join(folder, os.path.splitext(name)[0] + ".wal"), "wb") as wal:
            wal.write(header)
            for level in data:
                wal.write(level)


if __name__ == "__main__":
    main()
