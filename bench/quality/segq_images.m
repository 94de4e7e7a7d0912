% SPDX-License-Identifier: BSD-3-Clause
% SEGQ_IMAGES  The drawn test images of the segmentation evaluation.
%
%   CASES = segq_images(SET) draws the images of SET: 'quick' (a few small
%   ones), 'all' (every one), or a cell of names. Every image is drawn from
%   its own seed, so the images are the same on every run.
%   NAMES = segq_images('names') lists the names of 'all',
%   segq_images('names', 'quick') those of 'quick'.
%
%   CASES is a struct array: name, img (double in [0, 1], grey or RGB), truth
%   (labels 1 ... n), background (the truth label of the background, 0 when
%   none), K (the number of truth regions: objects + 1 with a background),
%   note (what the image tests).
%
%   The kinds:
%     objects-*   5 to 40 objects (discs, ellipses, rounded boxes) of 10-60
%                 pixels across on a large background, under smooth shading,
%                 with noise up to a quarter of the smallest object contrast;
%                 some objects touch another object, some have low contrast.
%     regions5    240x320: four shapes on a shaded background, one of them
%                 0.25 darker than the background, noise 0.05.
%     steps3      repmat([zeros(1,1000) 0.5*ones(1,1000) ones(1,1000)], 4, 1).
%     redgreen    regions of equal luminance and different hue (RGB).
%     drawn-a..i  128^2 to 512^2, 5-8 regions, noise 0.02-0.15, shading, a
%                 thin bar, a textured region.
%
%   A scaling image of any side: segq_images({'scale', SIDE}).
function cases = segq_images (set, which)
  all_names = {'objects-5', 'objects-12', 'objects-20-touching', 'objects-25-lowcontrast', ...
               'objects-40', 'regions5', 'steps3', 'redgreen', 'drawn-a', 'drawn-b', 'drawn-c', ...
               'drawn-d', 'drawn-e', 'drawn-f', 'drawn-g', 'drawn-h', 'drawn-i'};
  quick_names = {'objects-5', 'objects-20-touching', 'regions5', 'steps3', 'redgreen', 'drawn-a', 'drawn-c'};
  if ischar (set)
    switch set
      case 'names'
        if nargin > 1 && strcmp (which, 'quick')
          cases = quick_names;
        else
          cases = all_names;
        end
        return;
      case 'all'
        set = all_names;
      case 'quick'
        set = quick_names;
      otherwise
        set = {set};
    end
  end
  if numel (set) == 2 && strcmp (set{1}, 'scale')
    cases = objects_case (sprintf ('scale-%d', set{2}), set{2}, set{2}, 12, [10 60] * set{2} / 256, ...
                          0.3, 0.5, 0.05, 2, 0.15, 100 + set{2});
    return;
  end
  cases = struct ('name', {}, 'img', {}, 'truth', {}, 'background', {}, 'K', {}, 'note', {});
  for i = 1:numel (set)
    cases(end+1) = one_case (set{i});
  end
end

function c = one_case (name)
  switch name
    %                               name  rows cols  n  sizes    cmin cmax noise touch shade seed
    case 'objects-5'
      c = objects_case (name, 160, 200,  5, [20 60], 0.3, 0.5, 0.05, 0, 0.15, 1);
    case 'objects-12'
      c = objects_case (name, 240, 320, 12, [10 60], 0.2, 0.5, 0.05, 0, 0.20, 2);
    case 'objects-20-touching'
      c = objects_case (name, 256, 320, 20, [14 50], 0.2, 0.45, 0.04, 6, 0.20, 3);
    case 'objects-25-lowcontrast'
      c = objects_case (name, 300, 400, 25, [10 60], 0.12, 0.4, 0.03, 3, 0.15, 4);
    case 'objects-40'
      c = objects_case (name, 384, 512, 40, [10 50], 0.2, 0.5, 0.05, 6, 0.25, 5);
    case 'regions5'
      c = regions5 ();
    case 'steps3'
      c = mk (name, repmat ([zeros(1,1000) 0.5*ones(1,1000) ones(1,1000)], 4, 1), ...
              repmat ([ones(1,1000) 2*ones(1,1000) 3*ones(1,1000)], 4, 1), 0, ...
              'three flat steps, boundaries at columns 1000 and 2000');
    case 'redgreen'
      c = redgreen ();
    %                         side nreg noise shade bar texture seed
    case 'drawn-a', c = drawn (name, 128, 5, 0.02, 0,    0, 0, 11);
    case 'drawn-b', c = drawn (name, 192, 6, 0.05, 0,    0, 0, 12);
    case 'drawn-c', c = drawn (name, 256, 5, 0.10, 0,    0, 0, 13);
    case 'drawn-d', c = drawn (name, 256, 6, 0.15, 0,    0, 0, 14);
    case 'drawn-e', c = drawn (name, 320, 7, 0.05, 0.35, 0, 0, 15);
    case 'drawn-f', c = drawn (name, 384, 6, 0.05, 0,    1, 0, 16);
    case 'drawn-g', c = drawn (name, 384, 6, 0.03, 0,    0, 1, 17);
    case 'drawn-h', c = drawn (name, 448, 8, 0.08, 0.2,  0, 0, 18);
    case 'drawn-i', c = drawn (name, 512, 8, 0.10, 0.25, 1, 1, 19);
    otherwise
      error ('segq_images: no image named %s', name);
  end
end

function c = mk (name, img, truth, background, note)
  K = numel (unique (truth(:)));
  c = struct ('name', name, 'img', img, 'truth', truth, 'background', background, 'K', K, 'note', note);
end

% A private generator (a linear congruential one), so that the images do not
% depend on Octave's global random state or its algorithm.
function [u, state] = uniform (state, n)
  u = zeros (n, 1);
  for i = 1:n
    state = mod (state * 16807, 2147483647);
    u(i) = state / 2147483647;
  end
end

function g = gauss_field (seed, nr, nc)
  % standard normal noise by Box-Muller from the private generator
  n = nr * nc;
  m = ceil (n / 2);
  s = mod (seed * 7919 + 12345, 2147483646) + 1;
  u = lcg_block (s, 2 * m);
  r = sqrt (-2 * log (u(1:m)));
  t = 2 * pi * u(m+1:2*m);
  z = [r .* cos(t); r .* sin(t)];
  g = reshape (z(1:n), nr, nc);
end

% count draws of the multiplicative generator x <- 16807 x mod (2^31 - 1),
% computed 4096 at a time from a table of multipliers (exact in doubles: the
% products stay below 2^53).
function u = lcg_block (s, count)
  p = 2147483647; a = 16807;
  B = 4096;
  mult = zeros (B, 1); x = 1;
  for i = 1:B
    x = mod (x * a, p); mult(i) = x;               % a^i mod p
  end
  u = zeros (count, 1);
  done = 0;
  while done < count
    take = min (B, count - done);
    % s * a^i mod p, split to keep every product below 2^53
    hi = floor (mult(1:take) / 65536); lo = mod (mult(1:take), 65536);
    v = mod (mod (s * hi, p) * 65536 + s * lo, p);
    u(done+1:done+take) = v / p;
    done = done + take;
    s = v(take);
  end
  u(u <= 0) = 0.5 / p;
end

function sh = shading (nr, nc, amount, seed)
  [x, y] = meshgrid (((1:nc) - 0.5) / nc, ((1:nr) - 0.5) / nr);
  [r, ~] = uniform (seed * 31 + 7, 3);
  ang = 2 * pi * r(1);
  sh = amount * ((cos (ang) * (x - 0.5) + sin (ang) * (y - 0.5)) ...
                 + 0.5 * exp (-((x - r(2)) .^ 2 + (y - r(3)) .^ 2) / 0.08) - 0.25);
end

% n objects of diameters within sizes on a background of level 0.45 + shading.
% Each object differs from the background by cmin ... cmax (up or down);
% touch of them are placed against an earlier object, with a level that
% differs from that object's by at least cmin too. The noise is at most a
% quarter of cmin.
function c = objects_case (name, nr, nc, n, sizes, cmin, cmax, noise, touch, shade, seed)
  noise = min (noise, cmin / 4);
  state = seed * 104729 + 17;
  bg = 0.45;
  img = bg * ones (nr, nc);
  truth = ones (nr, nc);
  placed = zeros (0, 4);                            % centre row, centre column, radius, level
  k = 0; tries = 0;
  while k < n && tries < 20000
    tries = tries + 1;
    [r, state] = uniform (state, 6);
    d = sizes(1) + (sizes(2) - sizes(1)) * r(1);
    rad = d / 2;
    want_touch = k > 0 && k >= n - touch;
    kind = floor (3 * r(6));
    if want_touch
      % lean on an earlier object: move in along a random direction until
      % the two shapes meet
      j = 1 + floor (r(2) * k);
      ang = 2 * pi * r(3);
      partner = truth == j + 1;                     % and the pixels next to it
      near = partner;
      near(2:end, :) |= partner(1:end-1, :); near(1:end-1, :) |= partner(2:end, :);
      near(:, 2:end) |= partner(:, 1:end-1); near(:, 1:end-1) |= partner(:, 2:end);
      met = false;
      for step = 0:ceil (2 * rad)
        dd = placed(j, 3) + rad - step;
        cy = placed(j, 1) + dd * sin (ang);
        cx = placed(j, 2) + dd * cos (ang);
        [rr, cc, in] = shape_mask (kind, cx, cy, rad, nr, nc);
        if any (in(:) & reshape (near(rr, cc), [], 1))
          met = true;
          break;
        end
      end
      if ~met
        continue;
      end
    else
      cy = rad + 2 + (nr - d - 4) * r(2);
      cx = rad + 2 + (nc - d - 4) * r(3);
      [rr, cc, in] = shape_mask (kind, cx, cy, rad, nr, nc);
    end
    if cy - rad < 2 || cx - rad < 2 || cy + rad > nr - 2 || cx + rad > nc - 2
      continue;
    end
    % free objects keep 3 pixels from every other; a leaning one from all but
    % its partner
    dist = sqrt ((placed(:, 1) - cy) .^ 2 + (placed(:, 2) - cx) .^ 2) - placed(:, 3) - rad;
    if want_touch
      dist(j) = Inf;
    end
    if any (dist < 3)
      continue;
    end
    contrast = cmin + (cmax - cmin) * r(4);
    level = bg + contrast * (2 * (r(5) < 0.5) - 1);
    if want_touch && abs (level - placed(j, 4)) < cmin
      level = bg - (placed(j, 4) - bg) * (contrast / abs (placed(j, 4) - bg));   % the other side of the background
    end
    level = min (max (level, 0.05), 0.95);
    in = in & truth(rr, cc) == 1;
    if nnz (in) < 40
      continue;
    end
    k = k + 1;
    placed(k, :) = [cy cx rad level];
    sub = img(rr, cc); sub(in) = level; img(rr, cc) = sub;
    sub = truth(rr, cc); sub(in) = k + 1; truth(rr, cc) = sub;
  end
  if k < n
    error ('segq_images: %s: placed only %d of %d objects', name, k, n);
  end
  img = img + shading (nr, nc, shade, seed) + noise * gauss_field (seed, nr, nc);
  img = min (max (img, 0), 1);
  note = sprintf ('%d objects %g-%g px, contrast %g-%g, noise %g, %d touching, shading %g', ...
                  n, sizes(1), sizes(2), cmin, cmax, noise, touch, shade);
  c = mk (name, img, truth, 1, note);
end

% A disc, an ellipse or a rounded box within the circle of radius rad, as
% a mask over the window of rows rr and columns cc around it.
function [rr, cc, in] = shape_mask (kind, cx, cy, rad, nr, nc)
  rr = max (1, floor (cy - rad) - 1):min (nr, ceil (cy + rad) + 1);
  cc = max (1, floor (cx - rad) - 1):min (nc, ceil (cx + rad) + 1);
  [x, y] = meshgrid (cc, rr);
  du = x - cx; dv = y - cy;
  switch kind
    case 0
      in = du .^ 2 + dv .^ 2 <= rad ^ 2;
    case 1
      in = (du / rad) .^ 2 + (dv / max (rad * 0.6, 5)) .^ 2 <= 1;
    otherwise
      a = rad * 0.85; in = (du / a) .^ 4 + (dv / a) .^ 4 <= 1;
  end
end

% The layout of the demo image on 240x320: a disc, a rounded square, a
% tilted ellipse and an oval on a background shaded top to bottom; the oval
% is 0.25 darker than the background's middle.
function c = regions5 ()
  nr = 240; nc = 320;
  [u, v] = meshgrid (((1:nc) - 0.5) / nc, ((1:nr) - 0.5) / nr);
  truth = ones (nr, nc);
  img = 0.42 + 0.16 * v;
  disc = (u - 0.30) .^ 2 + (v - 0.30) .^ 2 < 0.19 ^ 2;
  square = ((u - 0.73) / 0.16) .^ 4 + ((v - 0.29) / 0.17) .^ 4 < 1;
  a = (u - 0.28) * cos (0.6) + (v - 0.73) * sin (0.6);
  b = (v - 0.73) * cos (0.6) - (u - 0.28) * sin (0.6);
  tilted = (a / 0.20) .^ 2 + (b / 0.10) .^ 2 < 1;
  oval = ((u - 0.73) / 0.17) .^ 2 + ((v - 0.74) / 0.12) .^ 2 < 1;
  shapes = {disc, square, tilted, oval};
  values = [0.92, 0.05, 0.95, 0.50 - 0.25];
  for s = 1:4
    img(shapes{s}) = values(s);
    truth(shapes{s}) = s + 1;
  end
  img = min (max (img + 0.05 * gauss_field (21, nr, nc), 0), 1);
  c = mk ('regions5', img, truth, 1, 'four shapes on a shaded background, one 0.25 darker, noise 0.05');
end

% Equal luminance (0.299 R + 0.587 G + 0.114 B = 0.45) in every region: a
% grey-red background, a green disc and a red box.
function c = redgreen ()
  nr = 160; nc = 200;
  [x, y] = meshgrid (1:nc, 1:nr);
  truth = ones (nr, nc);
  truth ((x - 60) .^ 2 + (y - 80) .^ 2 <= 40 ^ 2) = 2;
  truth (abs (x - 145) <= 30 & abs (y - 80) <= 45) = 3;
  w = [0.299 0.587 0.114];
  chroma = [1, -0.299 / 0.587, 0];                  % w * chroma' == 0
  level = 0.45;
  colours = [level + 0.05 * chroma; level - 0.25 * chroma; level + 0.30 * chroma];
  img = zeros (nr, nc, 3);
  for ch = 1:3
    col = colours(:, ch);
    img(:, :, ch) = col(truth) + 0.02 * gauss_field (30 + ch, nr, nc);
  end
  img = min (max (img, 0), 1);
  c = mk ('redgreen', img, truth, 1, sprintf ('equal luminance %.2f, red and green (RGB)', level));
end

% side^2, nreg regions: nreg-1 shapes (disc, box, ellipse, triangle; a thin
% bar of 3 pixels when bar; one shape striped when texture) on a background,
% levels spread evenly over [0.1, 0.9].
function c = drawn (name, side, nreg, noise, shade, bar, texture, seed)
  state = seed * 7907 + 3;
  [x, y] = meshgrid (((1:side) - 0.5) / side);
  truth = ones (side);
  levels = linspace (0.1, 0.9, nreg);
  [r, state] = uniform (state, nreg);
  [~, order] = sort (r);
  levels = levels(order);
  img = levels(1) * ones (side);
  placed = zeros (0, 3);
  k = 1; tries = 0;
  while k < nreg && tries < 5000
    tries = tries + 1;
    [r, state] = uniform (state, 5);
    if bar && k == nreg - 1
      % a thin bar, 3 pixels wide, across two thirds of the image
      row = round (side * (0.1 + 0.8 * r(1)));
      in = abs ((1:side)' - row) <= 1 & (1:side) >= side / 6 & (1:side) <= 5 * side / 6;
      if any (truth(in) ~= 1)                       % the bar crosses no other shape
        continue;
      end
    else
      rad = 0.09 + 0.08 * r(1);
      cx = rad + 0.03 + (1 - 2 * rad - 0.06) * r(2);
      cy = rad + 0.03 + (1 - 2 * rad - 0.06) * r(3);
      if any (sqrt ((placed(:, 1) - cx) .^ 2 + (placed(:, 2) - cy) .^ 2) < placed(:, 3) + rad + 0.03)
        continue;
      end
      du = x - cx; dv = y - cy;
      switch mod (k, 4)
        case 1, in = du .^ 2 + dv .^ 2 < rad ^ 2;
        case 2, in = abs (du) < 0.8 * rad & abs (dv) < 0.6 * rad;
        case 3, in = (du / rad) .^ 2 + (dv / (0.55 * rad)) .^ 2 < 1;
        otherwise, in = dv < 0.7 * rad & dv > -0.7 * rad + 1.4 * abs (du) * 1.2;
      end
      placed(end+1, :) = [cx cy rad];
    end
    k = k + 1;
    truth(in) = k;
    img(in) = levels(k);
    if texture && k == 2
      stripes = 0.15 * sign (sin (2 * pi * (x * side + y * side) / 6));
      img(in) = levels(k) + stripes(in);
    end
  end
  if k < nreg
    error ('segq_images: %s: placed only %d of %d regions', name, k, nreg);
  end
  img = img + shade * (y - 0.5) + noise * gauss_field (seed, side, side);
  img = min (max (img, 0), 1);
  note = sprintf ('%d regions, levels %.3f apart, noise %g', nreg, 0.8 / (nreg - 1), noise);
  if shade, note = [note sprintf(', shading %g', shade)]; end
  if bar, note = [note ', thin bar']; end
  if texture, note = [note ', textured region']; end
  c = mk (name, img, truth, 1, note);
end
