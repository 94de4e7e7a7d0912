// SPDX-License-Identifier: BSD-3-Clause
/* mex.h -- the extension-module interface as linkseg's standalone host provides it.
 *
 * This is our own small host for tests and for the 32-bit build: the same
 * operations a gateway calls in MATLAB or Octave (classic separate-complex API),
 * implemented in host/standalone/mxhost.cpp. Sizes and indices are size_t, as in
 * MATLAB's large-array-dims build.
 */
#ifndef LINKSEG_STANDALONE_MEX_H
#define LINKSEG_STANDALONE_MEX_H

#include <stddef.h>
#include <stdbool.h>

#define LINKSEG_STANDALONE_HOST 1

/* A build for MATLAB (MATLAB_MEX_FILE) against this header -- the stand-in MATLAB
 * tree of the tests -- must select the separate-complex API, as -R2017b does
 * (MATLAB_DEFAULT_RELEASE=R2017b): that is the only API implemented here. */
#ifdef MATLAB_MEX_FILE
#define LINKSEG_MEX_API_R2017b 1
#define LINKSEG_MEX_API_(release) LINKSEG_MEX_API_##release
#define LINKSEG_MEX_API(release) LINKSEG_MEX_API_(release)
#if !defined(MATLAB_DEFAULT_RELEASE) || !LINKSEG_MEX_API(MATLAB_DEFAULT_RELEASE)
#error "build for MATLAB with -R2017b (MATLAB_DEFAULT_RELEASE=R2017b): the separate-complex API"
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t mwSize;
typedef size_t mwIndex;
typedef ptrdiff_t mwSignedIndex;
typedef unsigned char mxLogical;
typedef unsigned short mxChar;

typedef struct mxArray_tag mxArray;

/* Class numbers follow the documented MATLAB enumeration (uint32 is 13). */
typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Entry point every module exports. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Gateway library. */
void mexErrMsgTxt(const char* msg);
void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...);
void mexWarnMsgTxt(const char* msg);
int mexPrintf(const char* fmt, ...);
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
int mexEvalString(const char* command);

/* Array library: queries. */
size_t mxGetM(const mxArray* a);
size_t mxGetN(const mxArray* a);
size_t mxGetNumberOfElements(const mxArray* a);
mwSize mxGetNumberOfDimensions(const mxArray* a);
const mwSize* mxGetDimensions(const mxArray* a);
size_t mxGetElementSize(const mxArray* a);
mxClassID mxGetClassID(const mxArray* a);
bool mxIsNumeric(const mxArray* a);
bool mxIsCell(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsSingle(const mxArray* a);
bool mxIsLogical(const mxArray* a);
bool mxIsChar(const mxArray* a);
bool mxIsUint32(const mxArray* a);
bool mxIsEmpty(const mxArray* a);

/* Array library: data. */
double* mxGetPr(const mxArray* a);
double* mxGetPi(const mxArray* a);
void* mxGetData(const mxArray* a);
void* mxGetImagData(const mxArray* a);
mxLogical* mxGetLogicals(const mxArray* a);
double mxGetScalar(const mxArray* a);
mxArray* mxGetCell(const mxArray* a, mwIndex i);
void mxSetCell(mxArray* a, mwIndex i, mxArray* value);
mwIndex* mxGetIr(const mxArray* a);
/* Attaching blocks: the array takes over a block from mxCalloc/mxMalloc (it is
 * freed with the array); the block it held before stays the caller's to mxFree. */
void mxSetPr(mxArray* a, double* pr);
void mxSetPi(mxArray* a, double* pi);
void mxSetIr(mxArray* a, mwIndex* ir);
void mxSetJc(mxArray* a, mwIndex* jc);
void mxSetNzmax(mxArray* a, mwSize nzmax);
void mxSetM(mxArray* a, mwSize m);
void mxSetN(mxArray* a, mwSize n);
mwIndex* mxGetJc(const mxArray* a);
mwSize mxGetNzmax(const mxArray* a);

/* Array library: creation and release. */
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c);
mxArray* mxCreateDoubleScalar(double v);
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c);
mxArray* mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID cls, mxComplexity c);
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity c);
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity c);
mxArray* mxCreateSparseLogicalMatrix(mwSize m, mwSize n, mwSize nzmax);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
mxArray* mxCreateString(const char* s);
void mxDestroyArray(mxArray* a);
void* mxCalloc(size_t n, size_t size);
void* mxMalloc(size_t n);
void mxFree(void* p);

#ifdef __cplusplus
}
#endif

#endif
