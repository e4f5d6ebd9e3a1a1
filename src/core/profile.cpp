/*
 * Picks one of two shared policies from the setting.
 */
#include "core/profile.h"

#include "core/profile_policy.h"

const CProfilePolicy& PolicyFor(ECompatibility setting, bool evidenceSeen) {
    switch (setting) {
        case ECompatibility::Standard: return StandardPolicy();
        case ECompatibility::Classic: return ClassicPolicy();
        case ECompatibility::Auto: break;
    }
    // Auto lands here, and so does a value with no enumerator.
    return evidenceSeen ? StandardPolicy() : ClassicPolicy();
}
