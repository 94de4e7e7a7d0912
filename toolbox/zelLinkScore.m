%ZELLINKSCORE  Link score between two clusters of a weighted graph.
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
%     GRAPHW  n-by-n double matrix, full or sparse (its real part is read); a
%             sparse one gives the same results, reading only A's and B's
%             columns: no n-by-n memory.
%     A, B    one-based vertex numbers, double arrays of any shape; a member x
%             addresses vertex fix(x - 0.5) + 1, so 2.4 is vertex 2, 2.5 vertex 3.
%   Outputs (1-by-1 doubles)
%     TOTAL   ATOB + BTOA.
%     ATOB    D(A -> B) / numel(A)^2  (NaN when A is empty).
%     BTOA    D(B -> A) / numel(B)^2  (NaN when B is empty).
%
%   Errors
%     "Three inputs are needed: graphW, A and B"
%     "graphW is not a square matrix!"
%     "graphW must be a full double array"
%     "member vector A holds a vertex number outside 1 ... n" (likewise B)
%     "member vector A must be a full double array" (likewise B)
%   Identifiers are linkseg:zelLinkScore:<reason>.
%
%   Example:
%     W = zeros(3); W(1,3) = 1; W(2,3) = 2; W(3,1) = 3; W(3,2) = 4;
%     [total, AtoB, BtoA] = zelLinkScore(W, [1 2], 3)   % 16.25, 5.25, 11
%
%   See also zelOneWayScore, zelSeedGrid.
