% LABELS = first_appearance (LABELS) renumbers positive whole labels 1, 2, ...
% in the order they first appear, keeping the shape. [LABELS, MAP] = ...
% also returns MAP, the new number of every old label (0 for a number that
% does not occur).
% SPDX-License-Identifier: BSD-3-Clause
function [labels, map] = first_appearance (labels)
  [~, firstAt] = unique (labels, 'first');
  [~, order] = sort (firstAt);
  map = zeros (max (labels), 1);
  map(labels(firstAt(order))) = 1:numel (order);
  labels = map(labels);
end
