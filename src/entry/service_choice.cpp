#include "entry/service_choice.h"

#include <memory>
#include <utility>

#include "config/key.h"
#include "core/api_trace.h"
#include "core/driver.h"
#include "platform/platform.h"
#include "service/service_or_local_source.h"
#include "service/service_program.h"

std::string InProcessReason(ECompatibility effective, const std::string& padService,
                            bool programFound, bool addressFound) {
    if (effective == ECompatibility::Classic) return "not for the classic profile";
    if (padService == "off") return "off";
    if (!programFound) return "no program";
    if (!addressFound) return "no address";
    return {};
}

CServiceOrLocalSource* ChooseServiceSource(CDriver& driver, CKey& key) {
    std::string wanted;
    if (!key.ReadString(kPadServiceSetting, &wanted)) wanted.clear();
    const ECompatibility effective = driver.Settings().eCompatibility;
    const std::string program =
        effective == ECompatibility::Classic ? std::string() : FindPadServiceProgram(wanted);
    char address[platform::kAddressChars];
    const bool addressFound = platform::PadServiceAddress(address, sizeof address);
    const std::string why = InProcessReason(effective, wanted, !program.empty(), addressFound);
    if (!why.empty()) {
        if (TraceOn()) TraceLine("pad service: %s; the pad is read in-process", why.c_str());
        return nullptr;
    }
    if (TraceOn()) TraceLine("pad service: %s at %s, for every context", program.c_str(), address);
    ServiceSourceSettings settings;
    settings.address = address;
    settings.serviceCommand = {program};
    auto source =
        std::make_unique<CServiceOrLocalSource>(std::move(settings), driver.ReleaseSource());
    source->Service().OnContextStatus([&driver](std::uint64_t context, std::uint32_t bits) {
        driver.ApplySharedOverlap(context, bits);
    });
    CServiceOrLocalSource* chosen = source.get();
    driver.InstallSource(std::move(source));
    return chosen;
}
