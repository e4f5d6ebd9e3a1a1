// What a context is given of the record it asks for. A context whose policy
// gives the pad's packet rate has the rate the pad sends at (every point
// is delivered, none merged or dropped to meet a lower rate), so that WTGet
// says what the context really gets; everything else is as asked.
#pragma once

#include <cstdint>

#include "core/profile_policy.h"
#include "wintab/wintab.h"

LOGCONTEXTA GrantedRecord(const CProfilePolicy& policy, const LOGCONTEXTA& asked,
                          std::int32_t protocolMode);
