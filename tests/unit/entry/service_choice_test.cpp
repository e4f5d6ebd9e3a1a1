// Whether the pad service reads the pad for a process: for every context,
// classic ones of auto included, unless the process is explicitly classic,
// the user turned the service off, or its program or the session's address
// is not there. A source that mirrors the contexts (the service's) hears of
// a classic context's open and enable, and of its move to the standard
// policy, which changes how the service weighs it.
#include "entry/service_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/context_mirror.h"
#include "core/profile_policy.h"
#include "support/loaded_driver.h"
#include "wintab/wintab_api.h"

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

// A source that mirrors the contexts, as the service's does: what it was
// handed last.
class CMirrorSource : public IPointSource, public IContextMirror {
public:
    EStart Start(IPointSink*) override {
        m_started = true;
        return EStart::kStarted;
    }
    bool Started() override { return m_started; }
    void Run() override {}
    void Stop(std::uint32_t) override {}
    void End() override { m_started = false; }
    IContextMirror* Mirror() override { return this; }
    void MirrorContexts(const std::vector<ContextView>& topFirst) override { m_last = topFirst; }
    void MirrorOverlap(HCTX, bool) override {}

    bool m_started = false;
    std::vector<ContextView> m_last;
};

TEST(ServiceChoice, AClassicContextIsHandedOnAsItOpensEnablesAndMovesToStandard) {
    CLoadedDriver d;  // auto
    auto mirror = std::make_unique<CMirrorSource>();
    CMirrorSource* seen = mirror.get();
    d.Driver().InstallSource(std::move(mirror));
    LOGCONTEXTA ctx = CLoadedDriver::MakeContext();
    HCTX h = WTOpenA(d.Window(), &ctx, 1);
    ASSERT_EQ(seen->m_last.size(), 1u);
    EXPECT_TRUE(seen->m_last[0].enabled);
    EXPECT_STREQ(seen->m_last[0].policy->Name(), "classic");
    ASSERT_EQ(WTEnable(h, 0), 1);
    ASSERT_EQ(seen->m_last.size(), 1u);
    EXPECT_FALSE(seen->m_last[0].enabled);
    ASSERT_EQ(WTEnable(h, 1), 1);
    // Its queue size set before anything reached it: a standard context now.
    ASSERT_EQ(WTQueueSizeSet(h, 64), 1);
    ASSERT_EQ(seen->m_last.size(), 1u);
    EXPECT_STREQ(seen->m_last[0].policy->Name(), "standard");
    EXPECT_EQ(WTClose(h), 1);
}

}  // namespace
