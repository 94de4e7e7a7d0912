# SPDX-License-Identifier: BSD-3-Clause
# scikit-learn's NearestNeighbors as a peer of linkseg_knn in `make bench`: the
# points of one case (written by knn_scale write, row after row as doubles),
# fit and the k nearest others of every point, on the given number of jobs.
# Prints the seconds (fit plus queries).
#   python3 knn_peer.py <points file> <n> <d> <jobs>
import sys
import time

import numpy as np
from sklearn.neighbors import NearestNeighbors


def main():
    path, n, d, jobs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    X = np.fromfile(path, dtype=np.float64).reshape(n, d)
    t = time.perf_counter()
    nn = NearestNeighbors(n_neighbors=10, n_jobs=jobs).fit(X)
    nn.kneighbors()  # the training points themselves: each without itself
    print("%.4f" % (time.perf_counter() - t))


if __name__ == "__main__":
    main()
