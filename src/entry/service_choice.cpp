#include "entry/service_choice.h"

#include <memory>
#include <string>
#include <utility>

#include "config/key.h"
#include "core/driver.h"
#include "platform/platform.h"
#include "service/service_or_local_source.h"
#include "service/service_program.h"

void ChooseServiceSource(CDriver& driver) {
    if (driver.Settings().eCompatibility != ECompatibility::Standard) return;
    std::string wanted;
    {
        CKey key;
        if (!key.ReadString(kPadServiceSetting, &wanted) || wanted != "on") return;
    }
    const std::string program = FindPadServiceProgram();
    char address[platform::kAddressChars];
    if (program.empty() || !platform::PadServiceAddress(address, sizeof address)) return;
    ServiceSourceSettings settings;
    settings.address = address;
    settings.serviceCommand = {program};
    driver.InstallSource(
        std::make_unique<CServiceOrLocalSource>(std::move(settings), driver.ReleaseSource()));
}
