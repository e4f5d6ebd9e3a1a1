// A CLine that counts its deletions, to see who deletes queued points.
#pragma once

#include <atomic>

#include "core/line.h"

class CCountedLine : public CLine {
public:
    CCountedLine(std::int32_t x, std::int32_t y) : CLine(x, y, 1) {}
    ~CCountedLine() override { s_deleted.fetch_add(1); }

    static inline std::atomic<int> s_deleted{0};
};
