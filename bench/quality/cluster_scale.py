#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""The scikit-learn side of the clustering scale benchmark.

Usage: cluster_scale.py <points> <n> <d> <k> <out> [<limit>]
<points> holds n-by-d doubles, row after row (little-endian float64). Times,
on the calling thread:
  nn        NearestNeighbors(n_neighbors=11).kneighbors: the 10 nearest
            neighbours of every point (and itself), scikit-learn's choice of
            tree; for n up to <limit> (default 200000)
  kmeans    KMeans(n_clusters=k, n_init=1, random_state=0): one start, like
            Octave's kmeans
  ward_knn  kneighbors_graph(10) and AgglomerativeClustering(ward, that
            connectivity), for n up to <limit>
Writes "<method> <seconds>" lines to <out>.times and each method's labels
(int32, 1 ... k) to <out>.<method>.labels.
"""
import sys
import time
import warnings

import numpy as np
from sklearn.cluster import AgglomerativeClustering, KMeans
from sklearn.neighbors import NearestNeighbors, kneighbors_graph


def main():
    if len(sys.argv) not in (6, 7):
        sys.exit("usage: cluster_scale.py <points> <n> <d> <k> <out> [<limit>]")
    path, n, d, k, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    limit = int(sys.argv[6]) if len(sys.argv) == 7 else 200000
    warnings.simplefilter("ignore")
    X = np.fromfile(path, dtype="<f8").reshape(n, d)
    times = []

    if n <= limit:
        start = time.perf_counter()
        NearestNeighbors(n_neighbors=11).fit(X).kneighbors(X)
        times.append(("nn", time.perf_counter() - start))

    start = time.perf_counter()
    labels = KMeans(n_clusters=k, n_init=1, random_state=0).fit_predict(X)
    times.append(("kmeans", time.perf_counter() - start))
    (labels + 1).astype("<i4").tofile(out + ".kmeans.labels")

    if n <= limit:
        start = time.perf_counter()
        connectivity = kneighbors_graph(X, n_neighbors=10, include_self=False)
        labels = AgglomerativeClustering(n_clusters=k, connectivity=connectivity,
                                         linkage="ward").fit_predict(X)
        times.append(("ward_knn", time.perf_counter() - start))
        (labels + 1).astype("<i4").tofile(out + ".ward_knn.labels")

    with open(out + ".times", "w") as f:
        for method, seconds in times:
            f.write(f"{method} {seconds:.6f}\n")


if __name__ == "__main__":
    main()
