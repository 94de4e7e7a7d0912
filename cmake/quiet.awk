# SPDX-License-Identifier: BSD-3-Clause
# The quiet build's filter (the Makefile pipes every build through it unless
# VERBOSE=1): keep a line per module linked, and the compiler's warnings and
# errors; drop progress lines, the libraries and programs linked on the way,
# the files generated beside the modules, and the steps of the MATLAB tree
# built against the stand-in MATLAB (a test-only build an Octave user need
# not see: its log files keep everything, and a failure prints them).
/^\[ *[0-9]+%\] (Built target|Building CXX object|Linking CXX (static library|shared library|executable)|Scanning|Generating)/ { next }
/^\[ *[0-9]+%\] Linking CXX shared module .*\.so"?$/ { next }
/^\[ *[0-9]+%\] (Contents\.m and linkseg_version\.m|Writing the valid calls)/ { next }
/^\[ *[0-9]+%\] ((Creating directories|No [a-z]+ step|Performing [a-z]+ step) for|Completed) '[^']*'$/ { next }
/^-- [^ ]+ [a-z]+ command succeeded\./ { next }
/^g?make(\[[0-9]+\])?: (Entering|Leaving) directory/ { next }
/^Consolidate compiler/ { next }
{ print; fflush() }
