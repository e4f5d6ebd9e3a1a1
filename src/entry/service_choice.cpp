/*
 * Decides whether the driver's point source is replaced by one that can take points from a
 * separate service process. Each early return leaves the source already in the driver untouched,
 * so the swap happens only once the profile, program and address checks have all passed. The new
 * source takes over the old one and is given two callbacks into the driver: one asks whether the
 * open contexts allow sharing, the other passes overlap status bits on.
 */
#include "entry/service_choice.h"

#include <memory>
#include <string>
#include <utility>

#include "config/key.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "core/profile_policy.h"
#include "platform/platform.h"
#include "service/service_or_local_source.h"
#include "service/service_program.h"

namespace {

// Every open context may share the pad (none of them is classic).
bool OpenContextsShareThePad(CDriver& driver) {
    // With no open context there is nothing to object, so the answer is true.
    for (const ContextRef& context : driver.Contexts().InOverlapOrder())
        if (!context->Policy().SharesThePad()) return false;
    return true;
}

}  // namespace

void ChooseServiceSource(CDriver& driver) {
    if (driver.Settings().eCompatibility == ECompatibility::Classic) {
        if (TraceOn())
            TraceLine("pad service: not for the classic profile; the pad is read in-process");
        return;
    }
    std::string wanted;
    {
        CKey key;
        // A failed read must hand on an empty setting, not whatever the call may have left in the
        // string.
        if (!key.ReadString(kPadServiceSetting, &wanted)) wanted.clear();
    }
    const std::string program = FindPadServiceProgram(wanted);
    char address[platform::kAddressChars];
    if (program.empty() || !platform::PadServiceAddress(address, sizeof address)) {
        if (TraceOn())
            TraceLine("pad service: %s; the pad is read in-process", wanted == "off" ? "off"
                                                                     : program.empty()
                                                                         ? "no program"
                                                                         : "no address");
        return;
    }
    if (TraceOn())
        TraceLine("pad service: %s at %s, for standard contexts", program.c_str(), address);
    ServiceSourceSettings settings;
    settings.address = address;
    settings.serviceCommand = {program};
    // Both callbacks hold the driver by reference, so it must outlive this source.
    auto source = std::make_unique<CServiceOrLocalSource>(
        std::move(settings), driver.ReleaseSource(),
        [&driver] { return OpenContextsShareThePad(driver); });
    source->Service().OnContextStatus([&driver](std::uint64_t context, std::uint32_t bits) {
        driver.ApplySharedOverlap(context, bits);
    });
    driver.InstallSource(std::move(source));
}
