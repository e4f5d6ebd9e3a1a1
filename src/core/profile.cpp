#include "core/profile.h"

#include "core/profile_policy.h"

const char* CompatibilityName(ECompatibility c) {
    switch (c) {
        case ECompatibility::Classic: return "classic";
        case ECompatibility::Standard: return "standard";
        case ECompatibility::Auto: break;
    }
    return "auto";
}

const CProfilePolicy& PolicyFor(ECompatibility setting, bool evidenceSeen) {
    switch (setting) {
        case ECompatibility::Standard: return StandardPolicy();
        case ECompatibility::Classic: return ClassicPolicy();
        case ECompatibility::Auto: break;
    }
    return evidenceSeen ? StandardPolicy() : ClassicPolicy();
}
