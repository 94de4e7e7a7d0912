// SPDX-License-Identifier: BSD-3-Clause
// valid_calls.h -- the one table of valid calls of every module. The fault sweep
// runs each of them with every allocation failing in turn, the Octave hostile
// table starts from them (make_valid_calls writes them as an Octave function),
// the fuzz seeds are these calls in the fuzz target's byte format, and the
// refusal runner checks that a module still serves them after its refusals.
#ifndef LINKSEG_TESTS_VALID_CALLS_H
#define LINKSEG_TESTS_VALID_CALLS_H

#include "mxhost.h"

#include <string>
#include <vector>

namespace support {

struct ValidCall {
    std::string module;
    int nlhs;
    std::vector<mxhost::Array> inputs;
    // Whether two runs give the same outputs (a random sample seeded from the
    // clock does not).
    bool repeatable = true;
    std::vector<const mxArray*> views() const;
};

// Every module's valid calls, module by module, freshly built.
std::vector<ValidCall> validCalls();
// One module's (none for a name the table does not know).
std::vector<ValidCall> validCalls(const std::string& module);

}  // namespace support

#endif
