// What a context's process tells the pad service about how its points and
// messages go (padwire::ContextDelivery), worked out from the context's
// policy and record, and the rules the service delivers by, read back from
// it: the same CStrokeDelivery rules the in-process dispatcher goes by.
#pragma once

#include <array>
#include <cstdint>

#include "core/context_table.h"
#include "core/stroke_delivery.h"
#include "service/wire_format.h"

// The delivery of the context as its policy and record decide it, through
// the ring the token names, posted as said; cursorTold: WT_CSRCHANGE was
// posted to it already.
padwire::ContextDelivery PlanDelivery(const ContextView& view, const char* ringToken,
                                      padwire::EPosting posting, bool cursorTold);

// The message numbers the delivery posts.
std::array<std::uint32_t, 3> DeliveryMessages(const padwire::ContextDelivery& delivery);

// The rules the delivery says, for the context of this handle value.
DeliveryRules RulesOfDelivery(const padwire::ContextDelivery& delivery);
