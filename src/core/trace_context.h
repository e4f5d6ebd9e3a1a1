// A context record as the diagnostic log shows it: the fields that decide
// which packets an application gets and how they are mapped. Called only
// while the log is on.
#pragma once

#include <cstddef>
#include <cstdio>

#include "wintab/wintab.h"

// "null" for no record.
template <class TChar>
const char* DescribeContext(const LogContext<TChar>* c, char* out, std::size_t size) {
    if (c == nullptr) return "null";
    std::snprintf(out, size,
                  "{options 0x%x, status 0x%x, msgBase 0x%x, pktData 0x%lx, pktMode 0x%lx, "
                  "in %ld,%ld %ldx%ld, out %ld,%ld %ldx%ld, sysMode %d}",
                  static_cast<unsigned>(c->lcOptions), static_cast<unsigned>(c->lcStatus),
                  static_cast<unsigned>(c->lcMsgBase), static_cast<unsigned long>(c->lcPktData),
                  static_cast<unsigned long>(c->lcPktMode), static_cast<long>(c->lcInOrgX),
                  static_cast<long>(c->lcInOrgY), static_cast<long>(c->lcInExtX),
                  static_cast<long>(c->lcInExtY), static_cast<long>(c->lcOutOrgX),
                  static_cast<long>(c->lcOutOrgY), static_cast<long>(c->lcOutExtX),
                  static_cast<long>(c->lcOutExtY), static_cast<int>(c->lcSysMode));
    return out;
}
