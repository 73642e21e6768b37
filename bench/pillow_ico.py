"""Pillow's own ICO writer, the peer that scripts/bench measures beside FacetryICO and ImageMagick.

    pillow_ico.py OUT_FOLDER PICTURE...

Writes OUT_FOLDER/NAME.ico for each picture, in one process, with the eleven default sizes. Pillow
renders every size with one filter (Lanczos, through Image.thumbnail) and leaves out the sizes
larger than the picture.
"""

import sys
from pathlib import Path

from PIL import Image

SIZES = [(side, side) for side in (256, 128, 96, 72, 64, 48, 40, 32, 24, 20, 16)]


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: pillow_ico.py OUT_FOLDER PICTURE...")
    out = Path(sys.argv[1])
    for source in map(Path, sys.argv[2:]):
        with Image.open(source) as picture:
            picture.save(out / (source.stem + ".ico"), sizes=SIZES)


if __name__ == "__main__":
    main()
