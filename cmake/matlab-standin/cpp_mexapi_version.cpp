// SPDX-License-Identifier: BSD-3-Clause
// The stand-in MATLAB tree's API version source, which matlab_add_mex compiles
// into every module. linkseg's standalone host asks modules for no version, so
// this one defines nothing.
