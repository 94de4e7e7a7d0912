#!/usr/bin/env python3
"""Writes the fuzz seed corpus: one file per valid call of each module, encoded in
the byte format fuzz_module.cpp decodes, so fuzzing starts from calls that reach
the kernels. Usage: make_seeds.py <corpus dir>"""
import os
import struct
import sys

DIMS = {0: 0, 1: 1, 2: 3, 3: 5, 4: 7, 5: 8, 7: 9, 9: 10, 16: 11}
SPECIAL = [0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.4, 2.5, -0.5, -0.6, 1e-8, 1e-9]


def val(x):
    if float(x).is_integer() and 0 <= x <= 10 and not (x == 0 and str(x).startswith('-')):
        return [int(x)]
    if x * 8 == int(x * 8) and 0 <= x <= 6.125:
        return [170 + int(x * 8)]
    if x in SPECIAL:
        return [110 + SPECIAL.index(x)]
    return [220] + list(struct.pack('<d', x))


def full(m, n, vals):
    assert len(vals) == m * n
    out = [0, DIMS[m], DIMS[n]]
    for v in vals:
        out += val(v)
    return out


def logical1(b):
    return [4, DIMS[1], DIMS[1], 1 if b else 0]


def u32col(vals):
    out = [5, DIMS[len(vals)], DIMS[1], 1]
    for v in vals:
        assert 0 <= v < 20
        out.append(v)
    return out


def cellrow(elems):
    out = [9, len(elems)]
    for e in elems:
        out += e
    return out + [1]


def call(nlhs, inputs):
    out = [len(inputs), nlhs, 0]
    for i in inputs:
        out += i
    return bytes(out)


W = [0, 0, 3, 0, 0, 4, 1, 2, 0]          # W(1,3)=1, W(2,3)=2, W(3,1)=3, W(3,2)=4
R = [0.5, 1, 2, 3, 0, 1.5, 2, 0.25, 4, 1, 0, 2, 1, 3, 2, 0.125]
U = -1e10
T = [U, U, U, 5, U, U, 2, 7, U]
C2 = cellrow([full(1, 2, [1, 2]), full(1, 1, [3])])
C3 = cellrow([full(1, 2, [1, 2]), full(1, 1, [3]), full(2, 1, [4, 2.5])])

SEEDS = {
    'zelLinkScore': [call(3, [full(3, 3, W), full(1, 2, [1, 2]), full(1, 1, [3])]),
                     call(3, [full(4, 4, R), full(2, 2, [1, 2.4, 4, 1]), full(1, 3, [3, 3, 0.5])])],
    'zelOneWayScore': [call(1, [full(3, 3, W), C2, full(1, 1, [1]), full(1, 1, [2])]),
                       call(1, [full(4, 4, R), C3, full(1, 1, [3]), full(1, 1, [2.5])])],
    'zelOneWayScoreAll': [call(1, [full(3, 3, W), C2, full(1, 1, [1])]),
                          call(1, [full(4, 4, R), C3, full(1, 1, [2])])],
    'zelSeedGrid': [call(2, [full(3, 3, W), C2, logical1(True)]),
                    call(2, [full(4, 4, R), C3, logical1(False)])],
    'zelSeedGridNear': [call(2, [full(3, 3, W), C2, full(1, 1, [1])]),
                        call(2, [full(4, 4, R), C3, full(1, 1, [2])])],
    'rukLeastUpper': [call(3, [full(3, 3, T), full(1, 1, [3])]),
                      call(3, [full(4, 4, R), full(1, 1, [2.5])])],
    'rukLeastNear': [call(3, [full(3, 3, T), full(1, 1, [3])]),
                     call(3, [full(3, 3, T), full(1, 1, [3]), full(1, 3, [2, 3, 1])]),
                     call(3, [full(4, 4, R), full(1, 1, [4]), full(2, 4, [2, 3, 1, 4, 4, 1, 2, 0])])],
    'rukLowestRanked': [call(2, [full(4, 4, R), full(1, 1, [2]), full(1, 1, [1])]),
                        call(2, [full(4, 4, R), full(1, 1, [3]), full(1, 1, [2])]),
                        call(1, [full(3, 3, W), full(1, 1, [1]), full(1, 1, [1])])],
    'dropsmall': [call(1, [full(4, 4, R), full(1, 1, [0.5])]),
                  call(1, [full(3, 3, W), full(1, 1, [0])])],
    'sidescale': [],
    'mirrormatvec': [],
    'gridlinks': [call(2, [full(1, 2, [3, 3]), full(1, 2, [1, 1])]),
                  call(2, [full(1, 2, [4, 5]), full(1, 2, [1, 2]), full(1, 1, [0.5])]),
                  call(2, [full(1, 2, [2, 3]), full(1, 2, [0, 1])])],
    'edgecrossweight': [
        call(1, [full(1, 2, [1, 2]), full(1, 2, [0, 1]), u32col([0, 1, 0, 1]), u32col([0, 2, 4])]),
        call(1, [full(2, 2, [1, 2, 0.5, 3]), full(2, 2, [0, 1, 2, 0.25]),
                 u32col([0, 1, 2, 3] * 4), u32col([0, 4, 8, 12, 16])]),
        call(1, [full(2, 2, [1, 2, 0.5, 3]), full(2, 2, [0, 1, 2, 0.25]),
                 u32col([0, 1, 0, 1, 2, 2, 3]), u32col([0, 2, 4, 5, 7]), full(1, 1, [0.5])])],
    'linewise_apply': [call(1, [full(2, 3, [1, 2, 3, 4, 5, 6]), full(1, 3, [1, 2, 3]), full(2, 1, [10, 0.5]), full(1, 1, [1])]),
                       call(1, [full(2, 3, [1, 2, 3, 4, 5, 6]), full(1, 3, [1, 2, 3]), full(2, 1, [10, 0.5]), full(1, 1, [2])])],
    'peaktotal': [call(1, [full(2, 2, [1, 2, 5, 0]), full(2, 2, [3, 4, 1, 6])]),
                  call(1, [full(4, 4, R), full(4, 4, R[::-1])])],
    'peaktotalhalf': [call(1, [full(2, 2, [1, 2, 5, 0]), full(2, 2, [3, 4, 1, 6])]),
                      call(1, [full(4, 4, R), full(4, 4, R[::-1])])],
}


def sparse_real(m, n, cols):
    """cols: list per column of (row gap, value) pairs, as the decoder walks them."""
    out = [2, DIMS[m], DIMS[n]]
    for entries in cols:
        out.append(len(entries))
        for gap, v in entries:
            out.append(gap)
            out += val(v)
    return out + [0]


S = sparse_real(3, 3, [[(0, 4), (0, 1)], [(0, 1), (0, 5), (0, 2)], [(1, 2), (0, 6)]])
L = sparse_real(3, 3, [[(0, 4), (0, 1)], [(1, 5), (0, 2)], [(2, 6)]])
SEEDS['sidescale'] = [call(1, [S, full(3, 1, [1, 2, 3]), full(1, 3, [1, 1, 2])]),
                      call(1, [S, full(0, 0, []), full(1, 3, [1, 0.5, 2])])]
SEEDS['mirrormatvec'] = [call(1, [full(3, 1, [1, 2, 3]), L])]

root = sys.argv[1]
for module, seeds in SEEDS.items():
    d = os.path.join(root, module)
    os.makedirs(d, exist_ok=True)
    for i, s in enumerate(seeds):
        with open(os.path.join(d, 'seed_%d' % i), 'wb') as f:
            f.write(s)
