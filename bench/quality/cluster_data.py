#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""Writes the classic small labelled data sets that ship with Debian's
python3-sklearn (no network) as CSV files, one row per point: the true class
(1, 2, ...) first, then the features at full double precision.

Usage: cluster_data.py <directory>
Writes iris.csv, wine.csv, breast_cancer.csv and digits.csv there; a file that
already exists is kept (the sets never change).
"""
import os
import sys

import numpy as np
from sklearn import datasets

SETS = {
    "iris": datasets.load_iris,
    "wine": datasets.load_wine,
    "breast_cancer": datasets.load_breast_cancer,
    "digits": datasets.load_digits,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: cluster_data.py <directory>")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, load in SETS.items():
        path = os.path.join(out, name + ".csv")
        if os.path.exists(path):
            continue
        bunch = load()
        _, y = np.unique(bunch.target, return_inverse=True)
        table = np.column_stack([y + 1, np.asarray(bunch.data, dtype=np.float64)])
        tmp = path + ".tmp"
        np.savetxt(tmp, table, delimiter=",", fmt="%.17g")
        os.replace(tmp, path)


if __name__ == "__main__":
    main()
