#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""The scikit-learn peers of linkseg_cluster on the evaluation's data sets, at
the true number of clusters K.

Usage: cluster_peers.py <data dir> <out dir> <set> [<set> ...]
Reads <data dir>/<set>.csv (true class first, then the features; K is the
number of distinct classes) and writes <out dir>/<set>.peers.csv: a header
line with the method names, then one row of labels (1, 2, ...) per point, 0
throughout a column whose method failed. <out dir>/<set>.peers.times holds
"method seconds" lines.

Methods (fixed seeds, so every run gives the same labels):
  gmm       GaussianMixture, full covariances, K components
  spectral  SpectralClustering on the 10-nearest-neighbour affinity
  ward_knn  AgglomerativeClustering, ward linkage, 10-nearest-neighbour connectivity
  kmeans    KMeans, 10 starts (k-means++)
"""
import os
import sys
import time
import warnings

import numpy as np
from sklearn.cluster import AgglomerativeClustering, KMeans, SpectralClustering
from sklearn.mixture import GaussianMixture
from sklearn.neighbors import kneighbors_graph

NEIGHBOURS = 10


def gmm(X, k):
    return GaussianMixture(n_components=k, covariance_type="full", random_state=0).fit_predict(X)


def spectral(X, k):
    nn = min(NEIGHBOURS, X.shape[0] - 1)
    return SpectralClustering(n_clusters=k, affinity="nearest_neighbors", n_neighbors=nn,
                              assign_labels="kmeans", random_state=0).fit_predict(X)


def ward_knn(X, k):
    nn = min(NEIGHBOURS, X.shape[0] - 1)
    connectivity = kneighbors_graph(X, n_neighbors=nn, include_self=False)
    return AgglomerativeClustering(n_clusters=k, connectivity=connectivity,
                                   linkage="ward").fit_predict(X)


def kmeans(X, k):
    return KMeans(n_clusters=k, n_init=10, random_state=0).fit_predict(X)


METHODS = [("gmm", gmm), ("spectral", spectral), ("ward_knn", ward_knn), ("kmeans", kmeans)]


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: cluster_peers.py <data dir> <out dir> <set> [<set> ...]")
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    warnings.simplefilter("ignore")
    for name in sys.argv[3:]:
        table = np.loadtxt(os.path.join(data, name + ".csv"), delimiter=",", ndmin=2)
        y, X = table[:, 0], table[:, 1:]
        k = len(np.unique(y))
        labels = np.zeros((X.shape[0], len(METHODS)), dtype=np.int64)
        times = []
        for j, (method, run) in enumerate(METHODS):
            start = time.perf_counter()
            try:
                _, labels[:, j] = np.unique(run(X, k), return_inverse=True)
                labels[:, j] += 1
            except Exception as err:  # a failed peer is a column of zeros, not a failed run
                print(f"cluster_peers: {method} on {name}: {err}", file=sys.stderr)
                labels[:, j] = 0
            times.append((method, time.perf_counter() - start))
        path = os.path.join(out, name + ".peers")
        np.savetxt(path + ".csv", labels, delimiter=",", fmt="%d",
                   header=",".join(m for m, _ in METHODS), comments="")
        with open(path + ".times", "w") as f:
            for method, seconds in times:
                f.write(f"{method} {seconds:.4f}\n")


if __name__ == "__main__":
    main()
