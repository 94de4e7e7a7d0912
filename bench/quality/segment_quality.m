% SPDX-License-Identifier: BSD-3-Clause
% SEGMENT_QUALITY  linkseg_segment beside felzenszwalb and slic (scikit-image)
% and OpenCV's graph segmentation, on drawn images with known regions, on
% texture mosaics (and their JPEG copies) and on sample photographs.
%
%   segment_quality() runs the evaluation as `make quality-segment` does.
%   segment_quality(VARIANTS) scores linkseg_segment once per option
%   variant: VARIANTS is an N-by-2 cell {label, {name, value, ...}; ...} (or
%   a cell of option cells, labelled by their options). The defaults ({})
%   are always scored first. segment_quality_sweep is the same function.
%
%   For every image: objects recovered (an object counts when its
%   best-overlap segment has IoU >= 0.7), NMI, boundary F-measure within 2
%   pixels (and its precision), the number of segments, seconds, and peak
%   memory growth in MiB. Every linkseg_segment call runs in an Octave
%   process of its own (peak resident size read from /proc after a reset);
%   the peers run in one Python process per image, the peak reset between
%   runs. linkseg_segment gets K = the number of truth regions (objects + 1
%   with a background); felzenszwalb runs at several scales (the table shows
%   its best scale per image, the summary every scale), slic at K
%   segments with four compactness values (the best shown) and OpenCV's
%   graph segmentation at five values of its k (the best shown). On a
%   photograph without a truth felzenszwalb and OpenCV are shown at the
%   value that did best over the images with a truth, slic at compactness
%   10 (colour) or 0.3 (grey). NMI is linkseg_nmi's (arithmetic
%   normalisation), the toolkit's one NMI.
%
%   Texture mosaics (segq_textures.py): eight mosaics of scikit-image's
%   textures and photographs (Voronoi cells, strips, a silhouette; three
%   with every texture at the same mean and deviation), 512^2 (quick:
%   256^2, four of them), each also after JPEG at quality 20 (tex-*-jpeg):
%   the summary gives the mean NMI over the mosaics and the largest change
%   of NMI from a mosaic to its JPEG copy.
%
%   Photographs (camera, coffee, astronaut, chelsea, clock, rocket, slide),
%   in this process: the largest segment's share of the pixels at K = 8
%   and 12, and a picture per photograph and K = 8, 12, 25 of linkseg_segment
%   beside slic at K and felzenszwalb and OpenCV at their chosen value
%   (<out>/segment_<photo>_K<k>.png). Orientation: the image flipped and
%   transposed eight ways, segmented, and the segments brought back: the
%   share of pixels whose segment is the same as in the upright image (a
%   pixel counts when its two segments are each other's best overlap), on
%   the photographs and on drawn images (among them a noiseless disc at K =
%   9: its mirror-image edge pixels tie exactly, and where K falls among
%   such ties no rule can choose alike in every orientation).
%
%   Images: the drawn ones of segq_images and scikit-image's sample
%   photographs (exported once by segq_photos.py into <out>/data/; the coins
%   carry a ground truth of 24 coins made there without a hand).
%
%   Output, on the terminal and in <out>/segment.md: the images, a row per
%   image and method, a summary per method (and per felzenszwalb scale),
%   the targets per linkseg_segment variant (objects and NMI on the
%   objects-* images, the red/green regions, the step boundaries), and a
%   scaling run of linkseg_segment from 256^2 pixels up with felzenszwalb
%   beside it. A picture per image in <out>/segment_<image>.png: the image
%   with the boundaries of each method side by side, in the order the
%   markdown names.
%
%   Environment (all optional):
%     LINKSEG_QUALITY_OUT       where the results go (default build/quality)
%     LINKSEG_QUALITY_QUICK     1: a few small images, coins, scaling to 512^2
%     LINKSEG_QUALITY_IMAGES    comma-separated image names (drawn images of
%                               segq_images, tex-* mosaics, and coins,
%                               camera, coffee, astronaut, chelsea, clock,
%                               rocket, slide) instead of the set
%     LINKSEG_QUALITY_VARIANTS  an Octave expression giving VARIANTS, e.g.
%                               "{'sigma 0.02', {'sigma', 0.02}}"
%     LINKSEG_QUALITY_SCALE_MAX largest side of the scaling run (default
%                               1024, quick 512; 0 skips it; at most 4096)
%     LINKSEG_QUALITY_TIMEOUT   seconds allowed per linkseg_segment call
%                               (default 300)
%     LINKSEG_QUALITY_MEM_GB    address-space limit per call (default 12)
function segment_quality (variants)
  if nargin < 1
    variants = {};
  end
  cfg = config ();
  variants = normalise_variants (variants, cfg);
  mkdir_p (cfg.out);
  mkdir_p (cfg.work);
  report = fopen (fullfile (cfg.out, 'segment.md'), 'w');
  cleaner = onCleanup (@() fclose (report));
  say = @(varargin) emit (report, varargin{:});

  say ('# Segmentation quality: linkseg_segment beside felzenszwalb and slic\n\n');
  [status, commit] = system (sprintf ('git -C %s describe --always --dirty 2>/dev/null', cfg.quality_dir));
  if status ~= 0, commit = 'unknown'; end
  say ('%s, commit %s, %s run; one core. Objects: found / objects (best-overlap IoU >= 0.7). bF, bP: boundary F-measure and precision within 2 px. MiB: peak resident growth of the call.\n\n', ...
       datestr (now (), 'yyyy-mm-dd HH:MM'), strtrim (commit), ...
       ifelse (~isempty (cfg.images), 'chosen-images', ifelse (cfg.quick, 'quick', 'full')));
  peers = cfg.peers;
  if ~peers
    say ('/usr/bin/python3 with scikit-image is missing: the peers and the photographs are skipped (scripts/install-deps quality installs them).\n\n');
  end

  cases = load_cases (cfg);
  for c = 1:numel (cases)                          % filled by the peers' runs
    cases(c).felz_scale = []; cases(c).ocv_k = [];
  end
  results = struct ('image', {}, 'method', {}, 'score', {}, 'seconds', {}, 'mb', {}, 'segments', {}, 'note', {}, ...
                    'steps', {});
  felz_all = struct ('image', {}, 'scale', {}, 'score', {});
  ocv_all = felz_all;

  say ('## Images\n\n| image | size | K | what it holds |\n|---|---|---:|---|\n');
  for c = 1:numel (cases)
    sz = size (cases(c).img);
    say ('| %s | %s | %d | %s |\n', cases(c).name, strjoin (arrayfun (@num2str, sz, 'UniformOutput', false), 'x'), ...
         cases(c).K, cases(c).note);
  end
  say ('\n## Per image\n\n');
  say ('| image | K | method | segments | objects | NMI | bF | bP | seconds | MiB |\n');
  say ('|---|---:|---|---:|---:|---:|---:|---:|---:|---:|\n');
  for c = 1:numel (cases)
    cs = cases(c);
    labels_for_picture = {};
    picture_names = {};
    for v = 1:rows (variants)
      r = run_linkseg (cs.img, cs.K, variants{v, 2}, cfg, sprintf ('%s_%d', cs.name, v));
      row = score_row (cs, variants{v, 1}, r.labels, r.seconds, r.peak_mb, r.err);
      results(end+1) = row;
      say_row (say, cs, row);
      if ~isnan (row.segments)
        labels_for_picture{end+1} = r.labels;
        picture_names{end+1} = variants{v, 1};
      end
    end
    if peers
      p = run_peers (cs, cfg);
      % felzenszwalb: every scale into the summary, the best one into the table
      rows_f = [];
      for i = 1:numel (p.felz)
        sc = score_row (cs, sprintf ('felzenszwalb %g', p.felz(i).param), p.felz(i).labels, ...
                        p.felz(i).seconds, p.felz(i).mb, '');
        rows_f = [rows_f, sc];
        if ~isempty (sc.score)
          felz_all(end+1) = struct ('image', cs.name, 'scale', p.felz(i).param, 'score', sc);
        end
      end
      rows_s = [];
      for i = 1:numel (p.slic)
        rows_s = [rows_s, score_row(cs, sprintf ('slic %g', p.slic(i).param), p.slic(i).labels, ...
                                    p.slic(i).seconds, p.slic(i).mb, '')];
      end
      rows_o = [];
      for i = 1:numel (p.ocv)
        sc = score_row (cs, sprintf ('opencv %g', p.ocv(i).param), p.ocv(i).labels, ...
                        p.ocv(i).seconds, p.ocv(i).mb, '');
        rows_o = [rows_o, sc];
        if ~isempty (sc.score)
          ocv_all(end+1) = struct ('image', cs.name, 'scale', p.ocv(i).param, 'score', sc);
        end
      end
      if ~isempty (cs.truth)
        i = best_of (rows_f);
        rows_f(i).method = sprintf ('felzenszwalb (best scale %g)', p.felz(i).param);
        j = best_of (rows_s);
        rows_s(j).method = sprintf ('slic (best compactness %g)', p.slic(j).param);
        o = ifelse (isempty (rows_o), [], best_of (rows_o));
        if ~isempty (o)
          rows_o(o).method = sprintf ('opencv (best k %g)', p.ocv(o).param);
        end
      else
        % no truth to choose by: felzenszwalb at the scale that did best on
        % the images with a truth so far, slic at its usual compactness
        i = find ([p.felz.param] == overall_best_scale (felz_all), 1);
        rows_f(i).method = sprintf ('felzenszwalb (scale %g)', p.felz(i).param);
        j = find ([p.slic.param] == ifelse (size (cs.img, 3) == 3, 10, 0.3), 1);
        rows_s(j).method = sprintf ('slic (compactness %g)', p.slic(j).param);
        o = find ([p.ocv.param] == overall_best_scale (ocv_all), 1);
        if ~isempty (o)
          rows_o(o).method = sprintf ('opencv (k %g)', p.ocv(o).param);
        end
      end
      results(end+1) = rows_f(i); say_row (say, cs, rows_f(i));
      labels_for_picture{end+1} = p.felz(i).labels; picture_names{end+1} = rows_f(i).method;
      results(end+1) = rows_s(j); say_row (say, cs, rows_s(j));
      labels_for_picture{end+1} = p.slic(j).labels; picture_names{end+1} = rows_s(j).method;
      if ~isempty (o)
        results(end+1) = rows_o(o); say_row (say, cs, rows_o(o));
        labels_for_picture{end+1} = p.ocv(o).labels; picture_names{end+1} = rows_o(o).method;
      end
      cases(c).felz_scale = p.felz(i).param;
      if ~isempty (o)
        cases(c).ocv_k = p.ocv(o).param;
      end
    end
    if ~isempty (cs.truth)
      labels_for_picture{end+1} = cs.truth; picture_names{end+1} = 'truth';
    end
    pic = fullfile (cfg.out, sprintf ('segment_%s.png', cs.name));
    imwrite (segq_overlay (show_image (cs.img), labels_for_picture), pic);
    cases(c).picture = pic;
    cases(c).picture_names = picture_names;
  end

  summary (say, cases, results, felz_all, variants, peers);
  targets (say, cases, results, variants);
  if peers
    textures (say, cases, results, variants);
    photographs (say, cfg, variants, overall_best_scale (felz_all), overall_best_scale (ocv_all));
  end
  orientation (say, cfg, variants);

  say ('\n## Pictures\n\nIn %s: segment_<image>.png, the image with the boundaries (red) of each method side by side, left to right:\n\n', cfg.out);
  for c = 1:numel (cases)
    say ('- segment_%s.png: %s\n', cases(c).name, strjoin (cases(c).picture_names, ', '));
  end

  if cfg.scale_max >= 256
    scaling (say, variants{1, 2}, cfg, ifelse (peers, overall_best_scale (felz_all), []));
  end
  say ('\nWritten: %s\n', fullfile (cfg.out, 'segment.md'));
end

% ---- configuration --------------------------------------------------------------

function cfg = config ()
  here = fileparts (mfilename ('fullpath'));
  cfg.quality_dir = here;
  cfg.octave_dir = getenv ('LINKSEG_OCTAVE_DIR');
  if isempty (cfg.octave_dir)
    cfg.octave_dir = fileparts (which ('linkseg_segment'));
  end
  cfg.out = getenv ('LINKSEG_QUALITY_OUT');
  if isempty (cfg.out)
    cfg.out = fullfile (here, '..', '..', 'build', 'quality');
  end
  cfg.work = fullfile (cfg.out, 'work');
  cfg.data = fullfile (cfg.out, 'data');
  cfg.quick = strcmp (getenv ('LINKSEG_QUALITY_QUICK'), '1');
  cfg.images = getenv ('LINKSEG_QUALITY_IMAGES');
  cfg.scale_max = env_number ('LINKSEG_QUALITY_SCALE_MAX', ifelse (cfg.quick, 512, 1024));
  cfg.scale_max = min (cfg.scale_max, 4096);
  cfg.timeout = env_number ('LINKSEG_QUALITY_TIMEOUT', 300);
  cfg.mem_gb = env_number ('LINKSEG_QUALITY_MEM_GB', 12);
  cfg.python = '/usr/bin/python3';
  [status, ~] = system ([cfg.python ' -c "import skimage, scipy" 2>/dev/null']);
  cfg.peers = status == 0;
  cfg.scales = [25 50 100 200 400 800 1600];
  cfg.tex_side = ifelse (cfg.quick, 256, 512);
  cfg.tex_dir = fullfile (cfg.data, sprintf ('tex%d', cfg.tex_side));
  cfg.photos = {'coins', 25; 'camera', 12; 'coffee', 12; 'astronaut', 12; 'chelsea', 8; 'clock', 12; ...
                'rocket', 12; 'slide', 12};
  % the photographs of the share, picture and orientation checks, and the
  % drawn images of the orientation check
  cfg.check_photos = ifelse (cfg.quick, {'camera', 'astronaut'}, ...
                             {'camera', 'coffee', 'astronaut', 'chelsea', 'clock', 'rocket', 'slide'});
  cfg.check_drawn = ifelse (cfg.quick, {'objects-5', 'drawn-a'}, ...
                            {'objects-5', 'objects-20-touching', 'regions5', 'redgreen', 'drawn-a', 'drawn-c', 'drawn-f'});
  % the child processes find the modules and this directory through these
  setenv ('LINKSEG_OCTAVE_DIR', cfg.octave_dir);
  setenv ('LINKSEG_QUALITY_DIR', cfg.quality_dir);
  setenv ('SEGQ_VMEM_KB', sprintf ('%d', round (cfg.mem_gb * 1024 * 1024)));
  setenv ('SEGQ_TIMEOUT', sprintf ('%d', round (cfg.timeout)));
end

function v = env_number (name, default)
  s = getenv (name);
  if isempty (s)
    v = default;
  else
    v = str2double (s);
    if ~isfinite (v)
      error ('segment_quality: %s must be a number, not %s', name, s);
    end
  end
end

function variants = normalise_variants (variants, cfg)
  expr = getenv ('LINKSEG_QUALITY_VARIANTS');
  if isempty (variants) && ~isempty (expr)
    variants = eval (expr);
  end
  if isempty (variants)
    variants = cell (0, 2);
  elseif ~(iscell (variants) && columns (variants) == 2 && all (cellfun (@ischar, variants(:, 1))))
    % a plain list of option cells: label each by its options
    opts = variants(:);
    variants = cell (numel (opts), 2);
    for i = 1:numel (opts)
      variants(i, :) = {options_label(opts{i}), opts{i}};
    end
  end
  if ~any (cellfun (@isempty, variants(:, 2)))
    variants = [{'linkseg defaults', {}}; variants];
  end
  for i = 1:rows (variants)
    variants{i, 1} = ['linkseg ' regexprep(variants{i, 1}, '^linkseg ', '')];
  end
end

function s = options_label (opts)
  parts = {};
  for i = 1:2:numel (opts)
    val = opts{i + 1};
    if ischar (val), t = val; else, t = mat2str (val, 4); end
    parts{end+1} = sprintf ('%s %s', opts{i}, t);
  end
  s = strjoin (parts, ', ');
end

% ---- images ---------------------------------------------------------------------

function cases = load_cases (cfg)
  photos = cfg.photos;
  mosaics = {};
  if cfg.peers
    mosaics = export_mosaics (cfg);
  end
  if ~isempty (cfg.images)
    names = strtrim (strsplit (cfg.images, ','));
  elseif cfg.quick
    quick_tex = {'tex-voronoi5', 'tex-voronoi5-norm', 'tex-horse-norm', 'tex-strips5-colour'};
    names = [segq_images('names', 'quick'), {'coins'}, quick_tex, strcat(quick_tex, '-jpeg')];
  else
    names = [segq_images('names'), mosaics(:, 1)', strcat(mosaics(:, 1)', '-jpeg'), photos(:, 1)'];
  end
  is_photo = ismember (names, photos(:, 1));
  is_tex = strncmp (names, 'tex-', 4);
  drawn = names(~is_photo & ~is_tex);
  cases = struct ('name', {}, 'img', {}, 'truth', {}, 'background', {}, 'K', {}, 'note', {}, 'png', {});
  if ~isempty (drawn)
    d = segq_images (drawn);
    [d.png] = deal ('');
    cases = d;
  end
  for name = names(is_tex)
    if ~cfg.peers
      break;
    end
    stem = regexprep (name{1}, '-jpeg$', '');
    row = find (strcmp (mosaics(:, 1), stem));
    if isempty (row)
      error ('segment_quality: no mosaic %s', name{1});
    end
    png = fullfile (cfg.tex_dir, [name{1} '.png']);
    img = double (imread (png)) / 255;
    truth = double (imread (fullfile (cfg.tex_dir, [stem '_truth.png'])));
    note = mosaics{row, 3};
    if ~strcmp (stem, name{1})
      note = [note ', after JPEG at quality 20'];
    end
    cases(end+1) = struct ('name', name{1}, 'img', img, 'truth', truth, 'background', 0, ...
                           'K', mosaics{row, 2}, 'note', note, 'png', png);
  end
  if any (is_photo)
    if ~cfg.peers
      return;
    end
    export_photos (cfg);
    for name = names(is_photo)
      K = photos{strcmp (photos(:, 1), name{1}), 2};
      png = fullfile (cfg.data, [name{1} '.png']);
      img = double (imread (png)) / 255;
      truth = []; background = 0; note = 'no ground truth';
      tf = fullfile (cfg.data, [name{1} '_truth.png']);
      if exist (tf, 'file')
        truth = double (imread (tf)); background = 1;
        note = sprintf ('%d objects from a watershed of the photograph (segq_photos.py)', max (truth(:)) - 1);
      end
      cases(end+1) = struct ('name', name{1}, 'img', img, 'truth', truth, 'background', background, ...
                             'K', K, 'note', note, 'png', png);
    end
  end
end

% The texture mosaics (written once per side); a cell {name, K, note; ...}.
function mosaics = export_mosaics (cfg)
  list = fullfile (cfg.tex_dir, 'mosaics.csv');
  if ~exist (list, 'file')
    cmd = sprintf ('%s %s %s %d', cfg.python, fullfile (cfg.quality_dir, 'segq_textures.py'), cfg.tex_dir, cfg.tex_side);
    if system (cmd) ~= 0
      error ('segment_quality: building the texture mosaics failed: %s', cmd);
    end
  end
  fid = fopen (list);
  c = textscan (fid, '%s %f %[^\n]', 'Delimiter', ',');
  fclose (fid);
  n = find (~cellfun (@isempty, c{1}), 1, 'last'); % not the empty last line
  mosaics = [c{1}(1:n), num2cell(c{2}(1:n)), c{3}(1:n)];
end

function export_photos (cfg)
  if exist (fullfile (cfg.data, 'slide.png'), 'file')
    return;
  end
  cmd = sprintf ('%s %s %s', cfg.python, fullfile (cfg.quality_dir, 'segq_photos.py'), cfg.data);
  if system (cmd) ~= 0
    error ('segment_quality: exporting the photographs failed: %s', cmd);
  end
end

function img = show_image (img)
  img = min (max (img, 0), 1);
end

% ---- runs -----------------------------------------------------------------------

function r = run_linkseg (img, K, opts, cfg, tag)
  in = fullfile (cfg.work, [tag '_in.bin']);
  out = fullfile (cfg.work, [tag '_out.bin']);
  if exist (out, 'file'), delete (out); end
  save ('-binary', in, 'img', 'K', 'opts');
  setenv ('SEGQ_IN', in); setenv ('SEGQ_OUT', out);
  [status, text] = system (sprintf ('bash %s 2>&1', fullfile (cfg.quality_dir, 'segq_child.sh')));
  r = struct ('labels', [], 'seconds', NaN, 'peak_mb', NaN, 'info', struct (), 'err', '');
  if exist (out, 'file')
    s = load (out);
    r.labels = s.labels; r.seconds = s.seconds; r.peak_mb = s.peak_mb; r.info = s.info; r.err = s.err;
    delete (out);
  elseif status == 124
    r.err = sprintf ('over %d s', cfg.timeout);
  else
    lines = strsplit (strtrim (text), "\n");
    r.err = sprintf ('process ended (status %d): %s', status, lines{end});
  end
  delete (in);
end

function p = run_peers (cs, cfg)
  png = cs.png;
  if isempty (png)
    png = fullfile (cfg.work, [cs.name '.png']);
    imwrite (uint16 (round (show_image (cs.img) * 65535)), png);
  end
  prefix = fullfile (cfg.work, cs.name);
  cmd = sprintf ('%s %s %s %s %d %s', cfg.python, fullfile (cfg.quality_dir, 'segq_peers.py'), ...
                 png, prefix, cs.K, sprintf ('%g ', cfg.scales));
  if system (cmd) ~= 0
    error ('segment_quality: the peers failed on %s: %s', cs.name, cmd);
  end
  fid = fopen ([prefix '.csv']);
  lines = textscan (fid, '%s %f %f %f', 'Delimiter', ',');
  fclose (fid);
  p.felz = struct ('param', {}, 'labels', {}, 'seconds', {}, 'mb', {});
  p.slic = p.felz;
  p.ocv = p.felz;
  for i = 1:numel (lines{1})
    name = lines{1}{i};
    labels = double (imread (sprintf ('%s_%s.png', prefix, name)));
    delete (sprintf ('%s_%s.png', prefix, name));
    [kind, param] = strtok (name, '-');
    e = struct ('param', str2double (param(2:end)), 'labels', labels, 'seconds', lines{2}(i), 'mb', lines{3}(i));
    if strcmp (kind, 'felzenszwalb')
      p.felz(end+1) = e;
    elseif strcmp (kind, 'opencv')
      p.ocv(end+1) = e;
    else
      p.slic(end+1) = e;
    end
  end
  delete ([prefix '.csv']);
  if isempty (cs.png)
    delete (png);
  end
end

% ---- scores ---------------------------------------------------------------------

function row = score_row (cs, method, labels, seconds, mb, err)
  row = struct ('image', cs.name, 'method', method, 'score', [], 'seconds', seconds, 'mb', mb, ...
                'segments', NaN, 'note', err, 'steps', []);
  if ~isempty (labels) && ~isequal (size (labels), size (cs.img)(1:2))
    row.note = sprintf ('labels are %s for a %s image', mat2str (size (labels)), mat2str (size (cs.img)));
    labels = [];
  end
  if isempty (labels)
    row.seconds = NaN; row.mb = NaN;
    return;
  end
  row.segments = numel (unique (labels(:)));
  if rows (labels) <= 8                            % a strip (steps3): where the label changes
    row.steps = find (any (diff (labels, 1, 2) ~= 0, 1));
  end
  if ~isempty (cs.truth)
    row.score = segq_score (labels, cs.truth, cs.background);
  end
end

% The best run of a peer on an image with a truth: most objects, then NMI,
% then boundary F.
function best = best_of (rows_m)
  key = @(r) [r.score.found, r.score.nmi, r.score.bf];
  best = 1;
  for i = 2:numel (rows_m)
    d = key (rows_m(i)) - key (rows_m(best));
    d = d(find (d ~= 0, 1));
    if ~isempty (d) && d > 0
      best = i;
    end
  end
end

% The felzenszwalb scale that recovered the most objects over the images
% with a truth (then the highest mean NMI); 100 when there are none.
function scale = overall_best_scale (felz_all)
  scale = 100; best = [-Inf -Inf];
  for sc = unique ([felz_all.scale])
    s = [felz_all([felz_all.scale] == sc).score];
    s = [s.score];
    key = [sum([s.found]), mean([s.nmi])];
    if key(1) > best(1) || (key(1) == best(1) && key(2) > best(2))
      scale = sc; best = key;
    end
  end
end

function say_row (say, cs, row)
  if isempty (row.score)
    obj = '-'; nmi = '-'; bf = '-'; bp = '-';
  else
    s = row.score;
    obj = sprintf ('%d/%d', s.found, s.objects);
    nmi = sprintf ('%.3f', s.nmi); bf = sprintf ('%.3f', s.bf); bp = sprintf ('%.3f', s.bp);
  end
  if isnan (row.segments)
    say ('| %s | %d | %s | error: %s | | | | | | |\n', cs.name, cs.K, row.method, strrep (row.note, '|', '/'));
    return;
  end
  say ('| %s | %d | %s | %d | %s | %s | %s | %s | %.3f | %s |\n', cs.name, cs.K, row.method, ...
       row.segments, obj, nmi, bf, bp, row.seconds, mb_text (row.mb));
end

function t = mb_text (mb)
  if isnan (mb), t = '-'; else, t = sprintf ('%.0f', mb); end
end

function summary (say, cases, results, felz_all, variants, peers)
  scored = arrayfun (@(c) ~isempty (c.truth), cases);
  nine = ~cellfun (@isempty, regexp ({cases.name}, '^drawn-', 'once'));
  objs = ~cellfun (@isempty, regexp ({cases.name}, '^objects-|^coins$', 'once'));
  say ('\n## Summary over the images with a truth\n\n');
  say ('Objects: found / objects over the objects-* images and the coins. NMI (drawn-*): mean over the nine drawn images. Seconds: total; MiB: largest. *: some runs failed, the mean of the others.\n\n');
  say ('| method | objects | objects %% | NMI | NMI (drawn-*) | bF | bP | seconds | MiB |\n');
  say ('|---|---:|---:|---:|---:|---:|---:|---:|---:|\n');
  names = variants(:, 1)';
  if peers
    names = [names, {'felzenszwalb (best scale)', 'slic (best compactness)', 'opencv (best k)'}];
  end
  for m = 1:numel (names)
    if any (strcmp (names{m}, {'felzenszwalb (best scale)', 'slic (best compactness)', 'opencv (best k)'}))
      stem = names{m}(1:end-1);                    % the methods carry the chosen value
      rows_m = results(strncmp ({results.method}, stem, numel (stem)));
    else
      rows_m = results(strcmp ({results.method}, names{m}));
    end
    summary_row (say, names{m}, rows_m, cases, scored, nine, objs);
  end
  for sc = unique ([felz_all.scale])
    rows_m = [felz_all([felz_all.scale] == sc).score];
    summary_row (say, sprintf ('felzenszwalb scale %g', sc), rows_m, cases, scored, nine, objs);
  end
  lk = results(strcmp ({results.method}, variants{1, 1}));
  fz = results(strncmp ({results.method}, 'felzenszwalb (best', 18));
  if peers && ~isempty (fz)
    [fl, nl] = found_total (lk, cases, objs);
    [ff, nf] = found_total (fz, cases, objs);
    say ('\nGoal, objects recovered at K = objects + 1: %s %d of %d, felzenszwalb at its best scale per image %d of %d.\n', ...
         variants{1, 1}, fl, nl, ff, nf);
  end
end

function [found, total] = found_total (rows_m, cases, objs)
  found = 0; total = 0;
  for c = find (objs)
    r = rows_m(strcmp ({rows_m.image}, cases(c).name));
    total += sum (cases(c).background > 0) * (numel (unique (cases(c).truth(:))) - 1);
    if ~isempty (r) && ~isempty (r(1).score)
      found += r(1).score.found;
    end
  end
end

function summary_row (say, name, rows_m, cases, scored, nine, objs)
  [found, total] = found_total (rows_m, cases, objs);
  nmi = []; nmi9 = []; bf = []; bp = []; secs = 0; mb = -Inf;
  for c = find (scored)
    r = rows_m(strcmp ({rows_m.image}, cases(c).name));
    if isempty (r) || isempty (r(1).score)
      nmi(end+1) = NaN; bf(end+1) = NaN; bp(end+1) = NaN;
      if nine(c), nmi9(end+1) = NaN; end
      continue;
    end
    s = r(1).score;
    nmi(end+1) = s.nmi; bf(end+1) = s.bf; bp(end+1) = s.bp;
    if nine(c), nmi9(end+1) = s.nmi; end
  end
  with_truth = {cases(scored).name};
  for i = 1:numel (rows_m)
    if ~any (strcmp (rows_m(i).image, with_truth)), continue; end
    if ~isnan (rows_m(i).seconds), secs += rows_m(i).seconds; end
    if ~isnan (rows_m(i).mb), mb = max (mb, rows_m(i).mb); end
  end
  secs_text = '-';
  if isfinite (mb)                                 % at least one run succeeded
    secs_text = sprintf ('%.2f', secs);
  else
    mb = NaN;
  end
  say ('| %s | %d/%d | %.0f | %s | %s | %s | %s | %s | %s |\n', name, found, total, 100 * found / max (total, 1), ...
       mean_text (nmi), mean_text (nmi9), mean_text (bf), mean_text (bp), secs_text, mb_text (mb));
end

% A mean; marked * when some runs failed (the mean of the others).
function t = mean_text (x)
  if isempty (x)
    t = '-';
  elseif all (isnan (x))
    t = 'failed';
  elseif any (isnan (x))
    t = sprintf ('%.3f*', mean (x(~isnan (x))));
  else
    t = sprintf ('%.3f', mean (x));
  end
end

% What linkseg_segment is to reach, per variant, on the images that show it:
% the objects-* images, the red/green image, the three steps.
function targets (say, cases, results, variants)
  names = {cases.name};
  objs = find (~cellfun (@isempty, regexp (names, '^objects-', 'once')));
  say ('\n## Targets\n\n');
  say ('Objects and NMI over the objects-* images at K = objects + 1 (targets: at least 95%% recovered, NMI at least 0.95); red/green: the equal-luminance regions recovered; steps3: the columns after which the label changes (target 1000 2000).\n\n');
  say ('| method | objects %% (objects-*) | NMI (objects-*) | red/green | steps3 boundaries |\n|---|---:|---:|---:|---|\n');
  for v = 1:rows (variants)
    mine = results(strcmp ({results.method}, variants{v, 1}));
    found = 0; total = 0; nmi = [];
    for c = objs
      r = mine(strcmp ({mine.image}, names{c}));
      total += numel (unique (cases(c).truth(:))) - 1;
      if ~isempty (r) && ~isempty (r(1).score)
        found += r(1).score.found; nmi(end+1) = r(1).score.nmi;
      else
        nmi(end+1) = NaN;
      end
    end
    rg = '-'; st = '-';
    r = mine(strcmp ({mine.image}, 'redgreen'));
    if ~isempty (r) && ~isempty (r(1).score)
      rg = sprintf ('%d/%d', r(1).score.found, r(1).score.objects);
    end
    r = mine(strcmp ({mine.image}, 'steps3'));
    if ~isempty (r) && ~isnan (r(1).segments)
      st = strtrim (sprintf ('%d ', r(1).steps));
    end
    pct = '-';
    if total > 0
      pct = sprintf ('%.0f', 100 * found / total);
    end
    say ('| %s | %s | %s | %s | %s |\n', variants{v, 1}, pct, mean_text (nmi), rg, st);
  end
end

% ---- texture mosaics, photographs, orientation -----------------------------------

% The methods of the tables below: the variants, then the peers at their best
% value per image.
function [names, stems] = method_list (variants, results)
  names = variants(:, 1)';
  stems = names;
  peer = {'felzenszwalb (best scale)', 'felzenszwalb (best'; 'slic (best compactness)', 'slic (best'; ...
          'opencv (best k)', 'opencv (best'};
  for i = 1:rows (peer)
    if any (strncmp ({results.method}, peer{i, 2}, numel (peer{i, 2})))
      names{end+1} = peer{i, 1}; stems{end+1} = peer{i, 2};
    end
  end
end

function v = nmi_of_row (results, image, stem, exact)
  if exact
    r = results(strcmp ({results.method}, stem) & strcmp ({results.image}, image));
  else
    r = results(strncmp ({results.method}, stem, numel (stem)) & strcmp ({results.image}, image));
  end
  v = NaN;
  if ~isempty (r) && ~isempty (r(1).score)
    v = r(1).score.nmi;
  end
end

% Mean NMI over the mosaics and over their JPEG copies, and the largest change
% of NMI from a mosaic to its copy, per method.
function textures (say, cases, results, variants)
  names = {cases.name};
  clean = names(strncmp (names, 'tex-', 4) & cellfun (@isempty, regexp (names, '-jpeg$', 'once')));
  if isempty (clean)
    return;
  end
  [methods, stems] = method_list (variants, results);
  nv = rows (variants);
  say ('\n## Texture mosaics\n\nNMI per mosaic at K = its regions (the peers at their best value per mosaic); the JPEG copy (quality 20) after the slash. Goals: mean NMI at least 0.65 and ahead of every peer; JPEG changes NMI by at most 0.05.\n\n');
  say ('| mosaic | %s |\n|---|%s\n', strjoin (methods, ' | '), repmat ('---:|', 1, numel (methods)));
  table = NaN (numel (clean), numel (methods), 2);
  for i = 1:numel (clean)
    cells = {};
    for m = 1:numel (methods)
      table(i, m, 1) = nmi_of_row (results, clean{i}, stems{m}, m <= nv);
      table(i, m, 2) = nmi_of_row (results, [clean{i} '-jpeg'], stems{m}, m <= nv);
      cells{end+1} = sprintf ('%.3f / %.3f', table(i, m, 1), table(i, m, 2));
    end
    say ('| %s | %s |\n', clean{i}, strjoin (cells, ' | '));
  end
  cells = {}; cellj = {}; celld = {};
  for m = 1:numel (methods)
    cells{end+1} = mean_text (table(:, m, 1)');
    cellj{end+1} = mean_text (table(:, m, 2)');
    celld{end+1} = sprintf ('%.3f', max (abs (table(:, m, 1) - table(:, m, 2))));
  end
  say ('| **mean** | %s |\n| **mean, JPEG** | %s |\n| **largest JPEG change** | %s |\n', ...
       strjoin (cells, ' | '), strjoin (cellj, ' | '), strjoin (celld, ' | '));
end

% Photographs at K = 8, 12, 25: the largest segment's share, the specks, and
% a picture of each K beside the peers.
function photographs (say, cfg, variants, felz_scale, ocv_k)
  Ks = [8 12 25];
  say ('\n## Photographs at K = 8, 12, 25\n\n');
  say ('Largest segment (%% of the pixels) at K = 8 / 12 (goal: at most 60 on photographs with several parts), and the segments under 0.2%% of the pixels at K = 8 / 12. Pictures: segment_<photo>_K<k>.png, left to right: %s, slic at K (compactness 10 colour, 0.3 grey), felzenszwalb scale %g, OpenCV k %g.\n\n', ...
       strjoin (variants(:, 1)', ', '), felz_scale, ocv_k);
  say ('| photograph | method | largest %% K=8 / 12 | specks K=8 / 12 |\n|---|---|---:|---:|\n');
  export_photos (cfg);
  for i = 1:numel (cfg.check_photos)
    name = cfg.check_photos{i};
    png = fullfile (cfg.data, [name '.png']);
    img = double (imread (png)) / 255;
    n = rows (img) * columns (img);
    pics = repmat ({{}}, 1, numel (Ks));
    peer_share = repmat ({NaN(1, 2)}, 1, 3);
    for v = 1:rows (variants)
      share = NaN (1, 2); specks = NaN (1, 2);
      for j = 1:numel (Ks)
        try
          labels = linkseg_segment (img, Ks(j), variants{v, 2}{:});
        catch e
          say ('| %s | %s | error: %s | |\n', name, variants{v, 1}, strrep (e.message, '|', '/'));
          labels = [];
          break;
        end
        counts = accumarray (labels(:), 1);
        if j <= 2
          share(j) = 100 * max (counts) / n;
          specks(j) = nnz (counts < 0.002 * n);
        end
        pics{j}{end+1} = labels;
      end
      if ~isempty (labels)
        say ('| %s | %s | %.0f / %.0f | %d / %d |\n', name, variants{v, 1}, share, specks);
      end
    end
    for j = 1:numel (Ks)
      cs = struct ('name', sprintf ('%s_K%d', name, Ks(j)), 'png', png, 'K', Ks(j), 'img', img);
      saved = cfg.scales; cfg.scales = felz_scale;
      p = run_peers (cs, cfg);
      cfg.scales = saved;
      s = p.slic([p.slic.param] == ifelse (size (img, 3) == 3, 10, 0.3));
      pics{j}{end+1} = s(1).labels;
      pics{j}{end+1} = p.felz(1).labels;
      o = p.ocv([p.ocv.param] == ocv_k);
      if ~isempty (o)
        pics{j}{end+1} = o(1).labels;
      end
      for q = numel (pics{j}) - 2:numel (pics{j})    % the peers' shares, for the table
        counts = accumarray (pics{j}{q}(:), 1);
        if j <= 2
          peer_share{q - numel (pics{j}) + 3}(j) = 100 * max (counts) / n;
        end
      end
      imwrite (segq_overlay (show_image (img), pics{j}), fullfile (cfg.out, sprintf ('segment_%s_K%d.png', name, Ks(j))));
    end
    peer_names = {'slic at K', sprintf('felzenszwalb %g', felz_scale), sprintf('opencv %g', ocv_k)};
    for q = 1:3
      say ('| %s | %s | %.0f / %.0f | |\n', name, peer_names{q}, peer_share{q});
    end
  end
end

% The eight flips and transposes: the share of pixels whose segment is the
% same as in the upright image, the least over the seven other orientations.
function orientation (say, cfg, variants)
  say ('\n## Orientation\n\nEach image flipped up-down, left-right and transposed (8 ways), segmented, the segments brought back: the least share of pixels (%%) whose segment matches the upright one (a pixel counts when its two segments are each other''s best overlap), over the seven other orientations; photographs at K = 12, drawn images at their K. Goal: at least 99 on photographs, 100 (exact) on drawn images.\n\n');
  say ('| image | K | %s |\n|---|---:|%s\n', strjoin (variants(:, 1)', ' | '), repmat ('---:|', 1, rows (variants)));
  items = {};
  if cfg.peers
    export_photos (cfg);
    for i = 1:numel (cfg.check_photos)
      items(end+1, :) = {cfg.check_photos{i}, double(imread (fullfile (cfg.data, [cfg.check_photos{i} '.png']))) / 255, 12};
    end
  end
  d = segq_images (cfg.check_drawn);
  for i = 1:numel (d)
    items(end+1, :) = {d(i).name, d(i).img, d(i).K};
  end
  % a noiseless disc off the centre of a 45-by-60 image: every link weight
  % ties with its mirror images
  [cc, rr] = meshgrid (1:60, 1:45);
  items(end+1, :) = {'disc 45x60', 0.2 + 0.6 * ((rr - 20) .^ 2 + (cc - 26) .^ 2 <= 144), 9};
  for i = 1:rows (items)
    img = items{i, 2}; K = items{i, 3};
    cells = {};
    for v = 1:rows (variants)
      opts = variants{v, 2};
      try
        upright = linkseg_segment (img, K, opts{:});
        worst = 100;
        for t = 1:7
          back = untransform (linkseg_segment (transform (img, t), K, opts{:}), t);
          worst = min (worst, 100 * agreement (upright, back));
        end
        if worst == 100
          cells{end+1} = '100 (exact)';
        else
          cells{end+1} = sprintf ('%.2f', worst);
        end
      catch e
        cells{end+1} = ['error: ' strrep(e.message, '|', '/')];
      end
    end
    say ('| %s | %d | %s |\n', items{i, 1}, K, strjoin (cells, ' | '));
  end
end

% Orientation t = 0 ... 7: bit 4 transposes, then bit 1 flips up-down, bit 2
% left-right.
function a = transform (a, t)
  if bitand (t, 4), a = permute (a, [2 1 3]); end
  if bitand (t, 1), a = flipud (a); end
  if bitand (t, 2), a = fliplr (a); end
end

function a = untransform (a, t)
  if bitand (t, 2), a = fliplr (a); end
  if bitand (t, 1), a = flipud (a); end
  if bitand (t, 4), a = permute (a, [2 1 3]); end
end

% The share of pixels whose segments in a and b are each other's best overlap.
function s = agreement (a, b)
  [~, ~, ia] = unique (a(:));
  [~, ~, ib] = unique (b(:));
  C = accumarray ([ia ib], 1);
  [~, best_b] = max (C, [], 2);
  [~, best_a] = max (C, [], 1);
  mutual = 0;
  for i = 1:rows (C)
    if best_a(best_b(i)) == i
      mutual += C(i, best_b(i));
    end
  end
  s = mutual / numel (a);
end

% ---- scaling --------------------------------------------------------------------

function scaling (say, opts, cfg, felz_scale)
  say ('\n## Scaling of linkseg_segment (%s)\n\n', ifelse (isempty (opts), 'defaults', options_label (opts)));
  say ('A drawn image of 12 objects (sizes scaled with the side), K = 13; each size in its own process; sizes above LINKSEG_QUALITY_SCALE_MAX = %d skipped, and a size whose predicted time (x 4^1.1) or memory (x 4) exceeds LINKSEG_QUALITY_TIMEOUT = %d s or LINKSEG_QUALITY_MEM_GB = %g. Exponent: log(time ratio) / log(pixel ratio) against the size before.', ...
       cfg.scale_max, cfg.timeout, cfg.mem_gb);
  if ~isempty (felz_scale)
    say (' felzenszwalb at scale %g beside it.', felz_scale);
  end
  say ('\n\n| size | seconds | exponent | MiB | MiB per megapixel | objects | NMI | felzenszwalb seconds | its MiB | its objects |\n');
  say ('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n');
  prev = []; first = []; runs = zeros (0, 3);
  for side = [256 512 1024 2048 4096]
    if side > cfg.scale_max
      break;
    end
    if ~isempty (prev) && prev.seconds * 4 ^ 1.1 > cfg.timeout
      say ('| %dx%d | skipped: %dx%d took %.0f s | | | | | | | | |\n', side, side, side / 2, side / 2, prev.seconds);
      break;
    end
    if ~isempty (prev) && prev.mb * 4 > cfg.mem_gb * 1024
      say ('| %dx%d | skipped: would need about %.0f MiB | | | | | | | | |\n', side, side, prev.mb * 4);
      break;
    end
    cs = segq_images ({'scale', side});
    cs.png = '';
    r = run_linkseg (cs.img, cs.K, opts, cfg, sprintf ('scale_%d', side));
    if ~isempty (r.labels) && ~isequal (size (r.labels), [side side])
      r.err = sprintf ('labels are %s', mat2str (size (r.labels)));
      r.labels = [];
    end
    fz = {'-', '-', '-'};
    if ~isempty (felz_scale)
      saved = cfg.scales; cfg.scales = felz_scale;
      cs0 = cs; cs0.K = 0;                           % felzenszwalb only
      p = run_peers (cs0, cfg);
      cfg.scales = saved;
      sf = segq_score (p.felz(1).labels, cs.truth, cs.background);
      fz = {sprintf('%.3f', p.felz(1).seconds), mb_text(p.felz(1).mb), sprintf('%d/%d', sf.found, sf.objects)};
    end
    if isempty (r.labels)
      say ('| %dx%d | error: %s | | | | | | %s | %s | %s |\n', side, side, strrep (r.err, '|', '/'), fz{:});
      break;
    end
    s = segq_score (r.labels, cs.truth, cs.background);
    ex = '-';
    if ~isempty (prev)
      ex = sprintf ('%.2f', log (r.seconds / prev.seconds) / log (side ^ 2 / prev.pixels));
    end
    say ('| %dx%d | %.3f | %s | %s | %s | %d/%d | %.3f | %s | %s | %s |\n', side, side, r.seconds, ex, ...
         mb_text (r.peak_mb), mb_text (r.peak_mb / (side ^ 2 / 1e6)), s.found, s.objects, s.nmi, fz{:});
    prev = struct ('seconds', r.seconds, 'pixels', side ^ 2, 'mb', r.peak_mb);
    runs(end+1, :) = [side, r.seconds, r.peak_mb];
  end
  if rows (runs) >= 1
    say ('\nTargets: ');
    at512 = runs(runs(:, 1) == 512, 2);
    if ~isempty (at512)
      say ('512x512 in %.2f s (at most 1.5); ', at512);
    end
    if rows (runs) >= 2
      say ('time exponent %dx%d to %dx%d %.2f (at most 1.1); ', runs(1, 1), runs(1, 1), runs(end, 1), runs(end, 1), ...
           log (runs(end, 2) / runs(1, 2)) / log ((runs(end, 1) / runs(1, 1)) ^ 2));
    end
    say ('largest peak growth per megapixel %s MiB (at most 500)', mb_text (max (runs(:, 3) ./ (runs(:, 1) .^ 2 / 1e6))));
    if runs(end, 1) == 4096
      say ('; 4096x4096 in %.1f s and %s MiB (at most 60 s and 8 GB)', runs(end, 2), mb_text (runs(end, 3)));
    end
    say ('.\n');
  end
end

% ---- output ---------------------------------------------------------------------

function emit (fid, fmt, varargin)
  txt = sprintf (fmt, varargin{:});
  printf ('%s', txt);
  fputs (fid, txt);
  fflush (stdout);
end

function mkdir_p (d)
  if ~exist (d, 'dir')
    [ok, msg] = mkdir (d);
    if ~ok
      error ('segment_quality: cannot make %s: %s', d, msg);
    end
  end
end

function v = ifelse (c, a, b)
  if c, v = a; else, v = b; end
end
