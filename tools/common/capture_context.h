// The context a capture client opens: the default context with the capture
// packet layout, messages on, and an output rectangle of the given width
// whose height keeps the pad's aspect ratio, oriented as a screen the
// standard way: a negative lcOutExtY puts the pad's top edge at Y 0.
// Platform-neutral (wtcapture and inkslab capture both use it).
#pragma once

#include <cstdio>

#include "common/capture_packet.h"
#include "common/signature_writer.h"
#include "wintab/wintab.h"

// ctx holds the default context, with a non-empty input area (the caller
// checks). Returns the output rectangle it set.
inline OutputRect SetUpCaptureContext(LOGCONTEXTA* ctx, const char* name, LONG width) {
    std::snprintf(ctx->lcName, sizeof ctx->lcName, "%s", name);
    ctx->lcOptions |= CXO_MESSAGES;
    ctx->lcPktData = kCapturePacketData;
    ctx->lcPktMode = 0;
    const OutputRect rect{
        width, static_cast<LONG>(static_cast<long long>(width) * (ctx->lcInExtY - ctx->lcInOrgY) /
                                 (ctx->lcInExtX - ctx->lcInOrgX))};
    ctx->lcOutOrgX = 0;
    ctx->lcOutOrgY = 0;
    ctx->lcOutExtX = rect.width;
    ctx->lcOutExtY = -rect.height;
    return rect;
}
