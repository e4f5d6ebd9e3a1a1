// A recording stand-in for the system pointer: every mouse event, pen
// device and pen frame the driver asks for, in order, with the cursor where
// the last move put it. Synthetic pen input can be offered or not, and its
// device's making or its n-th frame made to fail, as a system would refuse
// them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

class CRecordingPointer : public platform::IPointerInput {
public:
    enum class EKind { kMouse, kCreate, kInject, kDestroy };
    struct Call {
        EKind kind;
        int x = 0, y = 0;
        std::uint32_t bits = 0;  // mouse events, or pen flags
        std::uint32_t pressure = 0;
    };

    explicit CRecordingPointer(bool offersPen = false) : m_offersPen(offersPen) {
        platform::InstallPointerInput(this);
    }
    ~CRecordingPointer() override { platform::InstallPointerInput(nullptr); }
    CRecordingPointer(const CRecordingPointer&) = delete;
    CRecordingPointer& operator=(const CRecordingPointer&) = delete;

    bool CursorPosition(int* x, int* y) override {
        *x = m_cursorX;
        *y = m_cursorY;
        return true;
    }
    bool SendMouse(const platform::MouseInput& input) override {
        m_calls.push_back({EKind::kMouse, input.x, input.y, input.events, 0});
        if (input.events & platform::kMouseMove) {
            m_cursorX = input.x;
            m_cursorY = input.y;
        }
        return true;
    }
    bool HasSyntheticPen() override { return m_offersPen; }
    platform::PenDevice CreatePenDevice() override {
        m_calls.push_back({EKind::kCreate});
        if (m_refuseDevice) return nullptr;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): an opaque token
        return reinterpret_cast<platform::PenDevice>(std::uintptr_t{0x5e4});
    }
    bool InjectPen(platform::PenDevice, const platform::PenContact& c) override {
        m_calls.push_back({EKind::kInject, c.x, c.y, c.flags, c.pressure});
        return ++m_injected != m_failInjectAt;
    }
    void DestroyPenDevice(platform::PenDevice) override { m_calls.push_back({EKind::kDestroy}); }

    std::vector<Call> Of(EKind kind) const {
        std::vector<Call> out;
        for (const Call& c : m_calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    std::vector<Call> m_calls;
    int m_cursorX = 0, m_cursorY = 0;
    bool m_offersPen;
    bool m_refuseDevice = false;
    int m_failInjectAt = 0;  // the n-th frame (from 1) fails; 0: none
    int m_injected = 0;
};
