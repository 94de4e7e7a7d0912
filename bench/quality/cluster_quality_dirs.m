% SPDX-License-Identifier: BSD-3-Clause
function [out, data, here] = cluster_quality_dirs ()
  % CLUSTER_QUALITY_DIRS  Where the clustering evaluation reads and writes:
  %   OUT, its output directory ($LINKSEG_QUALITY_OUT, else build/quality of
  %   this tree), DATA = OUT/data (the data sets as CSV files) and HERE, the
  %   directory of the evaluation's own files. Puts the built modules on the
  %   path ($LINKSEG_OCTAVE_DIR, else build/octave) when linkseg_cluster is
  %   not on it yet, and loads the statistics package when it is installed.
  here = fileparts (mfilename ('fullpath'));
  root = fileparts (fileparts (here));
  out = getenv ('LINKSEG_QUALITY_OUT');
  if (isempty (out))
    out = fullfile (root, 'build', 'quality');
  end
  data = fullfile (out, 'data');
  if (! exist (data, 'dir'))
    mkdir (data);
  end
  if (! exist ('linkseg_cluster', 'file'))
    modules = getenv ('LINKSEG_OCTAVE_DIR');
    if (isempty (modules))
      modules = fullfile (root, 'build', 'octave');
    end
    addpath (modules);
  end
  persistent loaded = false;
  if (! loaded)
    loaded = true;
    max_recursion_depth (10000);                   % the statistics package's linkage recurses deeply
    if (! isempty (pkg ('list', 'statistics')))
      state = warning ('off', 'Octave:shadowed-function');
      pkg load statistics
      warning (state);
    end
  end
end
