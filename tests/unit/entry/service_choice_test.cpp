// Whether the pad service reads the pad for a process: for every context,
// classic ones of auto included, unless the process is explicitly classic,
// the user turned the service off, or its program or the session's address
// is not there.
#include "entry/service_choice.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceChoice, OnlyAnExplicitClassicProfileKeepsThePadInProcess) {
    struct Case {
        ECompatibility effective;
        const char* padService;
        bool program;
        bool address;
        const char* why;  // "" for the service
    };
    const Case cases[] = {
        {ECompatibility::Auto, "", true, true, ""},
        {ECompatibility::Standard, "", true, true, ""},
        {ECompatibility::Auto, "on", true, true, ""},
        {ECompatibility::Classic, "", true, true, "not for the classic profile"},
        {ECompatibility::Classic, "on", true, true, "not for the classic profile"},
        {ECompatibility::Auto, "off", true, true, "off"},
        {ECompatibility::Auto, "", false, true, "no program"},
        {ECompatibility::Standard, "", true, false, "no address"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InProcessReason(c.effective, c.padService, c.program, c.address), c.why)
            << static_cast<int>(c.effective) << " '" << c.padService << "' " << c.program << " "
            << c.address;
}

}  // namespace
