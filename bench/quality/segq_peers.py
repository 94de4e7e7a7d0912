#!/usr/bin/python3
# SPDX-License-Identifier: BSD-3-Clause
"""The scikit-image peers of the segmentation evaluation.

segq_peers.py IMAGE.png OUTPREFIX K [SCALE ...]

Reads IMAGE.png (grey or RGB, 8 or 16 bits), runs felzenszwalb at every
SCALE (sigma 0.8, min_size 20: its defaults) and slic with K segments at
four compactness values (0.1 to 3 for grey, 1 to 30 for colour; none when
K is 0) and OpenCV's graph segmentation (cv2.ximgproc.segmentation, sigma
0.8, min_size 20, on the 8-bit image) at k = 100, 300, 1000, 3000 and
10000 (none when K is 0 or OpenCV's contributed modules are missing), and
writes for each run the labels as a 16-bit PNG
OUTPREFIX_<method>.png (labels from 1) and a line of OUTPREFIX.csv:
method,seconds,peak_mb,segments. seconds is the least of up to 5 runs when
a run is quick; peak_mb is the growth of the process's peak resident size
during the run (the peak is reset before each run through
/proc/self/clear_refs).
"""
import sys
import time

import numpy as np
from skimage import io, segmentation

try:
    import cv2
    graph_segmentation = cv2.ximgproc.segmentation.createGraphSegmentation
except (ImportError, AttributeError):
    graph_segmentation = None


def rss_kb(field):
    with open('/proc/self/status') as f:
        for line in f:
            if line.startswith(field + ':'):
                return int(line.split()[1])
    return 0


def reset_peak():
    try:
        with open('/proc/self/clear_refs', 'w') as f:
            f.write('5')
        return True
    except OSError:
        return False


def main():
    path, prefix, K = sys.argv[1], sys.argv[2], int(sys.argv[3])
    scales = [float(s) for s in sys.argv[4:]] or [100.0]
    raw = io.imread(path)
    img = raw.astype(np.float64) / (65535.0 if raw.dtype == np.uint16 else 255.0)
    colour = img.ndim == 3
    runs = [('felzenszwalb-%g' % s, lambda s=s: segmentation.felzenszwalb(
        img, scale=s, sigma=0.8, min_size=20, channel_axis=-1 if colour else None))
        for s in scales]
    for c in ([] if K == 0 else [1.0, 3.0, 10.0, 30.0] if colour else [0.1, 0.3, 1.0, 3.0]):
        runs.append(('slic-%g' % c, lambda c=c: segmentation.slic(
            img, n_segments=K, compactness=c, start_label=1,
            channel_axis=-1 if colour else None)))
    if K != 0 and graph_segmentation is not None:
        img8 = np.round(img * 255).astype(np.uint8)
        if colour:
            img8 = np.ascontiguousarray(img8[:, :, ::-1])   # OpenCV's channel order
        for k in [100.0, 300.0, 1000.0, 3000.0, 10000.0]:
            runs.append(('opencv-%g' % k, lambda k=k: graph_segmentation(
                sigma=0.8, k=k, min_size=20).processImage(img8)))
    # a first run of each method on a tiny image, so that no measured run
    # pays for what Python loads on first use
    tiny = np.zeros((8, 8) + img.shape[2:]); tiny[:, 4:] = 1
    segmentation.felzenszwalb(tiny, channel_axis=-1 if colour else None)
    segmentation.slic(tiny, n_segments=2, channel_axis=-1 if colour else None, start_label=1)
    lines = []
    for name, run in runs:
        can_reset = reset_peak()
        base = rss_kb('VmRSS')
        t = time.perf_counter()
        labels = run()
        seconds = time.perf_counter() - t
        peak = (rss_kb('VmHWM') - base) / 1024.0 if can_reset else float('nan')
        # a quick run is timed again (up to 5 runs within about 2 s) and the
        # least time kept, as for linkseg_segment
        spent, calls = seconds, 1
        while calls < 5 and spent + seconds < 2:
            t = time.perf_counter()
            run()
            again = time.perf_counter() - t
            spent, calls = spent + again, calls + 1
            seconds = min(seconds, again)
        _, labels = np.unique(labels, return_inverse=True)
        labels = labels.reshape(img.shape[:2]) + 1
        if labels.max() > 65535:
            raise SystemExit('segq_peers.py: %s gave more than 65535 segments' % name)
        io.imsave('%s_%s.png' % (prefix, name), labels.astype(np.uint16), check_contrast=False)
        lines.append('%s,%.6f,%.3f,%d\n' % (name, seconds, peak, labels.max()))
    with open(prefix + '.csv', 'w') as f:
        f.writelines(lines)


if __name__ == '__main__':
    main()
