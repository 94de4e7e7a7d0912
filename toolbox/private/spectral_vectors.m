% [U, EV, LEVELS, APPLICATIONS] = spectral_vectors (A, COLOUR, M, OPT, SIGMA)
% are the M leading eigenvectors U of the symmetric sparse A over the grid of
% the image COLOUR, their eigenvalues EV descending, the grid levels solved
% and the products with mirrormatvec taken. Up to 5000 pixels: eigs, with
% mirrormatvec on the lower triangle as the operator. Larger grids: the same
% problem on the grid of 2-by-2 blocks first (the Galerkin operator P'*A*P, P
% the orthonormal block aggregation), its vectors carried up by P, then
% OPT.smoothing block steps with mirrormatvec and a Rayleigh-Ritz step on the
% grid itself. The near-equal eigenvalues of weakly joined regions make a
% single-vector solver take hundreds of products on a large grid; the coarse
% grids take them instead, and each finer grid adds (smoothing + 1) * M
% products.
% SPDX-License-Identifier: BSD-3-Clause
function [U, ev, levels, applications] = spectral_vectors (A, colour, m, opt, sigma)
  count_applications (0);
  [U, ev, levels] = leading_vectors (A, colour, m, opt, sigma);
  applications = count_applications (-1);
end

function [U, ev, levels] = leading_vectors (A, colour, m, opt, sigma)
  n = size (A, 1);
  if n <= 5000 || min (size (colour, 1), size (colour, 2)) < 8
    lowerTri = tril (A);
    eopts = struct ('issym', true, 'isreal', true, 'maxit', 3000, 'tol', 1e-6, ...
                    'p', min (n, max (2 * m + 1, 20)), ...
                    'v0', mod ((1:n)' * 0.618034, 1) - 0.5);   % fixed start: the same result every run
    [U, ev] = eigs (@(x) apply_operator (x, lowerTri), n, m, 'la', eopts);
    [ev, order] = sort (diag (ev), 'descend');
    U = U(:, order);
    levels = 1;
    return;
  end
  [coarse, P] = halve (colour);
  [Uc, ~, levels] = leading_vectors (pixel_operator (coarse, opt, sigma), coarse, m, opt, sigma);
  levels = levels + 1;
  [Q, ~] = qr (P * Uc, 0);
  clear P Uc;
  lowerTri = tril (A);
  for step = 1:opt.smoothing
    [Q, ~] = qr (apply_block (Q, lowerTri), 0);
  end
  Z = apply_block (Q, lowerTri);
  H = Q' * Z;
  [V, E] = eig ((H + H') / 2);
  [ev, order] = sort (diag (E), 'descend');
  U = Q * V(:, order);
end

% The operator of an image: the stages of the spectral method, from gridlinks
% to the brightness term on the diagonal.
function A = pixel_operator (colour, opt, sigma)
  [nr, nc, ~] = size (colour);
  [pairIdx, pairStart] = spectral_pairs (nr, nc, opt);
  [mag, phase] = spectral_edges (colour);
  W = dropsmall (edgecrossweight (mag, phase, pairIdx, pairStart, sigma), opt.threshold);
  f = 1 ./ sqrt (full (sum (W, 2)));
  A = sidescale (W, f, f) + spectral_brightness (spectral_grey (colour));
end

% The grid of 2-by-2 block means (1-by-2, 2-by-1 or 1-by-1 blocks at an odd
% border), and P, which carries a vector on it back to every pixel.
function [coarse, P] = halve (colour)
  [nr, nc, nch] = size (colour);
  [I, J] = ndgrid (1:nr, 1:nc);
  block = ceil (I(:) / 2) + (ceil (J(:) / 2) - 1) * ceil (nr / 2);
  members = accumarray (block, 1);
  coarse = zeros (ceil (nr / 2), ceil (nc / 2), nch);
  for c = 1:nch
    layer = colour(:, :, c);
    coarse(:, :, c) = reshape (accumarray (block, layer(:)) ./ members, ceil (nr / 2), ceil (nc / 2));
  end
  P = sparse ((1:nr*nc)', block, 1, nr * nc, numel (members));
end

function Z = apply_block (Q, lowerTri)
  Z = zeros (size (Q));
  for j = 1:size (Q, 2)
    Z(:, j) = apply_operator (Q(:, j), lowerTri);
  end
end

% The operator of eigs, counting its applications.
function y = apply_operator (x, lowerTri)
  count_applications (1);
  y = mirrormatvec (x, lowerTri);
end

% step 0 resets the count, 1 adds one, -1 reads it.
function c = count_applications (step)
  persistent count;
  if isempty (count) || step == 0
    count = 0;
  end
  if step > 0
    count = count + 1;
  end
  c = count;
end
