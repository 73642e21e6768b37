"""Draws COUNT different SIDE x SIDE RGBA pictures into FOLDER as p000.png, p001.png, ...

    make_pictures.py FOLDER COUNT SIDE

Picture i is drawn from a random generator seeded with i alone, so the same call makes the same
files every time, however many processes draw them: a smooth colour field with fine grain, a few
opaque and translucent shapes, and a rounded outline with a soft alpha edge, as icon artwork
often has.
"""

import random
import sys
from functools import partial
from multiprocessing import Pool
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter


def random_colour(rng, alpha=255):
    return (rng.randrange(256), rng.randrange(256), rng.randrange(256), alpha)


def colour_field(rng, side):
    """A few random colours on a coarse grid, enlarged smoothly to the full side."""
    cells = rng.randint(2, 5)
    grid = Image.new("RGB", (cells, cells))
    grid.putdata([random_colour(rng)[:3] for _ in range(cells * cells)])
    return grid.resize((side, side), Image.Resampling.BICUBIC)


def grain(rng, side):
    noise = Image.frombytes("L", (side, side), rng.randbytes(side * side))
    return Image.merge("RGB", (noise, noise, noise))


def draw_shapes(rng, picture):
    side = picture.width
    draw = ImageDraw.Draw(picture, "RGBA")
    for _ in range(rng.randint(3, 6)):
        x0, y0 = rng.randrange(side), rng.randrange(side)
        x1, y1 = rng.randrange(side), rng.randrange(side)
        box = (min(x0, x1), min(y0, y1), max(x0, x1) + 1, max(y0, y1) + 1)
        colour = random_colour(rng, rng.choice((255, 255, 160, 96)))
        kind = rng.choice(("ellipse", "rectangle", "polygon", "line"))
        if kind == "ellipse":
            draw.ellipse(box, fill=colour)
        elif kind == "rectangle":
            draw.rectangle(box, fill=colour)
        elif kind == "polygon":
            corners = [(rng.randrange(side), rng.randrange(side)) for _ in range(rng.randint(3, 6))]
            draw.polygon(corners, fill=colour)
        else:
            draw.line(box, fill=colour, width=max(1, side // rng.randint(16, 64)))


def outline(rng, side):
    """An alpha mask: a rounded rectangle or an ellipse filling most of the picture, softened."""
    inset = side * rng.randint(2, 10) // 100
    mask = Image.new("L", (side, side), 0)
    draw = ImageDraw.Draw(mask)
    box = (inset, inset, side - 1 - inset, side - 1 - inset)
    if rng.random() < 0.5:
        draw.ellipse(box, fill=255)
    else:
        draw.rounded_rectangle(box, radius=side * rng.randint(8, 25) // 100, fill=255)
    return mask.filter(ImageFilter.GaussianBlur(max(0.6, side / 256)))


def make_picture(index, side):
    rng = random.Random(index)
    picture = Image.blend(colour_field(rng, side), grain(rng, side), 0.12).convert("RGBA")
    draw_shapes(rng, picture)
    picture.putalpha(outline(rng, side))
    return picture


def save_picture(folder, side, index):
    make_picture(index, side).save(folder / f"p{index:03d}.png")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_pictures.py FOLDER COUNT SIDE")
    folder, count, side = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    folder.mkdir(parents=True, exist_ok=True)
    # Each picture depends on its index alone, so they are drawn in parallel.
    with Pool() as pool:
        pool.map(partial(save_picture, folder, side), range(count))


if __name__ == "__main__":
    main()
