% [D2, NBR, SPENT] = cluster_neighbours (P, KN, VERBOSE): the KN nearest
% neighbours of every row of P, nearest first (column j: those of row j), their
% squared distances, and the seconds spent: linkseg_knn, exact, ties to the
% lower row number; with VERBOSE true (default false) it prints its progress
% line while it runs longer than 5 s.
% SPDX-License-Identifier: BSD-3-Clause
function [d2, nbr, spent] = cluster_neighbours (P, kn, verbose)
  t = tic;
  if kn == 0
    d2 = zeros (0, size (P, 1));
    nbr = d2;
  else
    [nbr, d2] = linkseg_knn (P, kn, 'squared', true, 'verbose', nargin > 2 && verbose);
    d2 = d2'; nbr = nbr';
  end
  spent = toc (t);
end
