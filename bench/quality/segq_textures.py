#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Texture mosaics for the segmentation evaluation, built from the textures
and photographs bundled with scikit-image.

segq_textures.py OUTDIR SIDE

Writes, for every mosaic NAME (SIDE-by-SIDE pixels): NAME.png (8-bit grey or
RGB), NAME_truth.png (16-bit labels 1 ... K, one per texture region) and
NAME-jpeg.png, the same mosaic after a round trip through JPEG at quality 20
(its truth is NAME_truth.png). mosaics.csv lists name,K,note.

The grey textures are brick, grass, gravel, the moon's surface and the cell
micrograph; the colour pieces are the astronaut, coffee, chelsea, rocket and
immunohistochemistry photographs, each resized to SIDE by SIDE, so that a
region shows that photograph's content at its own place. Layouts: Voronoi
cells of seeded random sites, vertical strips, and a silhouette (the horse of
skimage.data) of one texture on another. The -norm mosaics give every
texture the same mean (0.5) and standard deviation (0.15), so that only the
texture itself tells the regions apart. The random state is seeded: the
mosaics are the same on every run.
"""
import io as pyio
import os
import sys

import numpy as np
from PIL import Image
from skimage import data, transform

GREY = ['brick', 'grass', 'gravel', 'moon', 'cell']
COLOUR = ['astronaut', 'coffee', 'chelsea', 'rocket', 'immunohistochemistry']


def texture(name, side, colour):
    img = getattr(data, name)().astype(np.float64) / 255.0
    if img.ndim == 3 and img.shape[2] == 4:
        img = img[:, :, :3]
    if not colour and img.ndim == 3:
        img = img @ np.array([0.2125, 0.7154, 0.0721])
    # a square crop from the centre, then the size wanted
    n = min(img.shape[:2])
    r0, c0 = (img.shape[0] - n) // 2, (img.shape[1] - n) // 2
    img = img[r0:r0 + n, c0:c0 + n]
    return transform.resize(img, (side, side) + img.shape[2:], order=1, anti_aliasing=True)


def normalised(img):
    out = (img - img.mean()) / max(img.std(), 1e-12) * 0.15 + 0.5
    return np.clip(out, 0.0, 1.0)


def voronoi(side, k, rng):
    sites = rng.uniform(0.1, 0.9, size=(k, 2)) * side
    rr, cc = np.mgrid[0:side, 0:side]
    d = (rr[..., None] - sites[:, 0]) ** 2 + (cc[..., None] - sites[:, 1]) ** 2
    return np.argmin(d, axis=2)


def strips(side, k):
    cc = np.mgrid[0:side, 0:side][1]
    return np.minimum(cc * k // side, k - 1)


def silhouette(side):
    horse = transform.resize(data.horse().astype(np.float64), (side, side), order=0) > 0.5
    return (~horse).astype(np.int64)   # the horse is drawn dark (False) on white


def compose(layout, pieces):
    out = np.zeros(layout.shape + pieces[0].shape[2:])
    for i, p in enumerate(pieces):
        out[layout == i] = p[layout == i]
    return out


def jpeg(img8):
    buf = pyio.BytesIO()
    Image.fromarray(img8).save(buf, format='JPEG', quality=20)
    buf.seek(0)
    return np.asarray(Image.open(buf))


def main():
    out, side = sys.argv[1], int(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(20270104)
    grey = [texture(n, side, False) for n in GREY]
    colour = [texture(n, side, True) for n in COLOUR]
    norm = [normalised(t) for t in grey]
    mosaics = [
        ('tex-voronoi5', voronoi(side, 5, rng), grey, 'Voronoi cells of brick, grass, gravel, moon, cell'),
        ('tex-voronoi5-norm', voronoi(side, 5, rng), norm, 'the same textures, equal mean and deviation, new cells'),
        ('tex-strips4', strips(side, 4), grey[:4], 'strips of brick, grass, gravel, moon'),
        ('tex-strips4-norm', strips(side, 4), [norm[i] for i in (2, 0, 3, 1)], 'strips, equal mean and deviation'),
        ('tex-horse', silhouette(side), [grey[0], grey[1]], 'a horse of brick on grass'),
        ('tex-horse-norm', silhouette(side), [norm[2], norm[4]], 'a horse of gravel on cell, equal mean and deviation'),
        ('tex-voronoi5-colour', voronoi(side, 5, rng), colour, 'Voronoi cells of five colour photographs'),
        ('tex-strips5-colour', strips(side, 5), colour, 'strips of five colour photographs'),
    ]
    lines = []
    for name, layout, pieces, note in mosaics:
        # the labels by first appearance in column-major order, from 1
        _, first = np.unique(layout.T.ravel(), return_index=True)
        order = np.argsort(first)
        k = len(order)
        relabel = np.empty(layout.max() + 1, np.int64)
        relabel[np.unique(layout.T.ravel())[order]] = np.arange(1, k + 1)
        truth = relabel[layout]
        img8 = np.round(np.clip(compose(layout, pieces), 0, 1) * 255).astype(np.uint8)
        Image.fromarray(img8).save(os.path.join(out, name + '.png'))
        Image.fromarray(jpeg(img8)).save(os.path.join(out, name + '-jpeg.png'))
        Image.fromarray(truth.astype(np.uint16)).save(os.path.join(out, name + '_truth.png'))
        lines.append('%s,%d,%s\n' % (name, k, note))
    with open(os.path.join(out, 'mosaics.csv'), 'w') as f:
        f.writelines(lines)


if __name__ == '__main__':
    main()
