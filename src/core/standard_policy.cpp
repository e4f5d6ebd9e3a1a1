/*
 * Builds one stateless policy object on the first call and gives all callers a reference to it.
 */
#include "core/standard_policy.h"

const CProfilePolicy& StandardPolicy() {
    static const CStandardPolicy policy;
    return policy;
}
