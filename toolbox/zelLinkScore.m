%ZELLINKSCORE  Link score between two clusters of a weighted graph.
%
%   [TOTAL, ATOB, BTOA] = zelLinkScore(GRAPHW, A, B) scores the link between
%   the cluster of vertices A and the cluster B of the graph whose weight
%   matrix is GRAPHW (not necessarily symmetric).
%
%   For a member y of B, colSum(y) sums GRAPHW(x, y) and rowSum(y) sums
%   GRAPHW(y, x) over the members x of A; D(A -> B) sums rowSum(y)*colSum(y)
%   over the members of B. Sums run in the stored order of the members; a
%   vertex listed twice counts twice.
%
%   Inputs
%     GRAPHW  n-by-n full double matrix (its real part is read).
%     A, B    one-based vertex numbers, double arrays of any shape; a member x
%             addresses vertex fix(x - 0.5) + 1, so 2.4 is vertex 2, 2.5 vertex 3.
%   Outputs (1-by-1 doubles)
%     TOTAL   ATOB + BTOA.
%     ATOB    D(A -> B) / numel(A)^2  (NaN when A is empty).
%     BTOA    D(B -> A) / numel(B)^2  (NaN when B is empty).
%
%   Errors
%     wrongInputCount   "Three inputs are needed: graphW, A and B"
%     notSquare         "graphW is not a square matrix!"
%     notFullDouble     "graphW must be a full double array"
%     tooLarge
%       "graphW is too large: sizes of 2^31 or more are not supported"
%     notFullDouble     "member vector A must be a full double array"
%                       (likewise B)
%     tooLarge
%       "member vector A is too large: sizes of 2^31 or more are not supported"
%       (likewise B)
%     vertexOutOfRange  "member vector A holds a vertex number outside 1 ... n"
%                       (likewise B)
%     outOfMemory       "Out of memory: cannot create the output matrix"
%     tooManyOutputs    "Too many output arguments."
%   Identifiers are linkseg:zelLinkScore:<reason>, the reason shown first.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     [total, AtoB, BtoA] = zelLinkScore(W, [1 2], 3)   % 16.25, 5.25, 11
%
%   See also zelOneWayScore, zelSeedGrid.
