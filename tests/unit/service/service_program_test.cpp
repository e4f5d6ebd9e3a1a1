// Which service program the driver uses: the one the installer registered,
// unless the user turned the service off; the one beside the driver only
// when the user turned it on.
#include "service/service_program.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceProgram, TheSettingAndThePlacesChooseTheProgram) {
    struct Case {
        const char* setting;
        const char* registered;
        const char* beside;
        const char* chosen;
    };
    const Case cases[] = {
        {"", "C:\\inkSlab\\inkslab-pad.exe", "D:\\app\\inkslab-pad.exe",
         "C:\\inkSlab\\inkslab-pad.exe"},
        {"", "", "D:\\app\\inkslab-pad.exe", ""},  // a copied DLL reads in-process
        {"on", "", "D:\\app\\inkslab-pad.exe", "D:\\app\\inkslab-pad.exe"},
        {"on", "C:\\inkSlab\\inkslab-pad.exe", "D:\\app\\inkslab-pad.exe",
         "C:\\inkSlab\\inkslab-pad.exe"},
        {"off", "C:\\inkSlab\\inkslab-pad.exe", "D:\\app\\inkslab-pad.exe", ""},
        {"on", "", "", ""},
        {"maybe", "C:\\inkSlab\\inkslab-pad.exe", "", "C:\\inkSlab\\inkslab-pad.exe"},
        {"maybe", "", "D:\\app\\inkslab-pad.exe", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePadServiceProgram(c.setting, c.registered, c.beside), c.chosen)
            << "'" << c.setting << "' '" << c.registered << "' '" << c.beside << "'";
}

}  // namespace
