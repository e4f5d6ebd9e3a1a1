// A standard context open on a fresh queue, without loading the driver:
// protocol mode 1, the standard profile, the tip up, the pad's input range.
// Each test's fixture picks the layout and the output rectangle; the calls
// name the context by its handle, s_h.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "api/fetch_packet.h"
#include "core/line_list.h"
#include "support/installed_driver.h"

class CStandardQueueFixture : public ::testing::Test {
protected:
    static DriverState Settings() {
        DriverState s;
        s.nProtocolMode = 1;
        s.eCompatibility = ECompatibility::Standard;
        return s;
    }
    void SetUp() override {
        m_driver.emplace(Settings());
        m_ctx.lcInExtX = 4075;
        m_ctx.lcInExtY = 2415;
        Reopen();
    }
    void TearDown() override {
        m_context.reset();
        m_driver.reset();
        s_h = nullptr;
    }
    // A new context of the policy in place of the open one (its own queue:
    // serials from 1 again), with the record as the test has set it.
    void Reopen(const CProfilePolicy& policy = StandardPolicy()) {
        if (m_context) m_driver->Driver().Contexts().Close(m_context);
        m_context = m_driver->Open(policy, m_ctx);
        s_h = m_context->Handle();
    }
    // The open context takes the record as the test has set it since.
    void Sync() { m_driver->Driver().Contexts().SetRecord(m_context, m_ctx); }
    // No context is open any more.
    void CloseContext() {
        m_driver->Driver().Contexts().Close(m_context);
        m_context.reset();
    }

    std::optional<CInstalledDriver> m_driver;
    LOGCONTEXTA m_ctx{};
    ContextRef m_context;
    static inline HCTX s_h = nullptr;
};
