// A standard context open on a fresh queue, without loading the driver:
// protocol mode 1, the standard profile, the tip up, the pad's input range.
// Each test's fixture picks the layout and the output rectangle.
#pragma once

#include <gtest/gtest.h>

#include "api/fetch_packet.h"
#include "core/driver_state.h"
#include "core/line_list.h"

class CStandardQueueFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDriverState();
        g_DriverState.nProtocolMode = 1;
        g_DriverState.eCompatibility = ECompatibility::Standard;
        CreatePacketQueue();
        ResetPacketButtons();
        m_ctx.lcInExtX = 4075;
        m_ctx.lcInExtY = 2415;
        OpenContext.store(&m_ctx);
    }
    void TearDown() override {
        DestroyPacketQueue();
        ResetDriverState();
    }
    LOGCONTEXTA m_ctx{};
};
