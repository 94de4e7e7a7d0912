% MEXEXT  Stand-in for MATLAB's mexext on 64-bit Linux, for tests run from Octave.
function ext = mexext ()
  ext = 'mexa64';
end
