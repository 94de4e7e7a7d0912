#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Exports scikit-image's bundled sample photographs for the segmentation
evaluation, once, as PNG files in OUTDIR (segq_photos.py OUTDIR).

coins.png, camera.png, coffee.png, astronaut.png, chelsea.png, clock.png,
rocket.png: the photographs as bundled (8-bit grey or RGB); slide.png: the
immunohistochemistry micrograph (a stained slide).

coins_truth.png: a ground truth for the coins photograph made without a
hand: the darkest pixels (grey < 30 of 255) are marked background and the
brightest (> 150) coin, a watershed of the Sobel edge magnitude grows the
two marks over the rest, the coin mask's holes are filled, pieces under 200
pixels dropped, and its connected components numbered. It gives the 24
coins (labels 2 ... 25, background 1); the script refuses if it does not.
"""
import os
import sys

import numpy as np
from scipy import ndimage
from skimage import data, filters, io, measure, morphology, segmentation

PHOTOS = ['coins', 'camera', 'coffee', 'astronaut', 'chelsea', 'clock', 'rocket']


def coins_truth(coins):
    markers = np.zeros(coins.shape, np.uint8)
    markers[coins < 30] = 1
    markers[coins > 150] = 2
    grown = segmentation.watershed(filters.sobel(coins), markers)
    mask = ndimage.binary_fill_holes(grown == 2)
    mask = morphology.remove_small_objects(mask, 200)
    labels = measure.label(mask, connectivity=1)
    if labels.max() != 24:
        raise SystemExit('segq_photos.py: the coins truth has %d coins, not 24' % labels.max())
    return (labels + 1).astype(np.uint16)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name in PHOTOS:
        io.imsave(os.path.join(out, name + '.png'), getattr(data, name)(), check_contrast=False)
    io.imsave(os.path.join(out, 'slide.png'), data.immunohistochemistry(), check_contrast=False)
    io.imsave(os.path.join(out, 'coins_truth.png'), coins_truth(data.coins()), check_contrast=False)


if __name__ == '__main__':
    main()
