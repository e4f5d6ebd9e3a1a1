// Which clock, line, registry, pointer input and peer posting the driver
// talks to: the real ones unless a test installed its own.
#include <atomic>

#include "platform/services.h"

namespace platform {
namespace {
// A null pointer selects the real service. Nothing here deletes an installed object, so it must
// outlive its use.
std::atomic<IClock*> g_clock{nullptr};
std::atomic<ISerial*> g_serial{nullptr};
std::atomic<IRegistry*> g_registry{nullptr};
std::atomic<IPointerInput*> g_pointerInput{nullptr};
std::atomic<IPeerPosting*> g_peerPosting{nullptr};
std::atomic<int> g_eventFailCountdown{0};
}  // namespace

IClock& Clock() {
    // One load into a local: an install on another thread cannot make the pointer null between the
    // test and the dereference.
    IClock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : RealClock();
}
// The release store pairs with the acquire load in Clock(), so the object's construction is
// visible with its pointer; null restores the real clock.
void InstallClock(IClock* clock) { g_clock.store(clock, std::memory_order_release); }

ISerial& Serial() {
    ISerial* s = g_serial.load(std::memory_order_acquire);
    return s ? *s : RealSerial();
}
void InstallSerial(ISerial* serial) { g_serial.store(serial, std::memory_order_release); }

IRegistry& Registry() {
    IRegistry* r = g_registry.load(std::memory_order_acquire);
    return r ? *r : RealRegistry();
}
void InstallRegistry(IRegistry* registry) { g_registry.store(registry, std::memory_order_release); }

IPointerInput& PointerInput() {
    IPointerInput* p = g_pointerInput.load(std::memory_order_acquire);
    return p ? *p : RealPointerInput();
}
void InstallPointerInput(IPointerInput* input) {
    g_pointerInput.store(input, std::memory_order_release);
}

IPeerPosting& PeerPosting() {
    IPeerPosting* p = g_peerPosting.load(std::memory_order_acquire);
    return p ? *p : RealPeerPosting();
}
void InstallPeerPosting(IPeerPosting* posting) {
    g_peerPosting.store(posting, std::memory_order_release);
}

void FailNthEventCreation(int n) { g_eventFailCountdown.store(n > 0 ? n : 0); }

bool EventCreationRefused() {
    int n = g_eventFailCountdown.load();
    // A failed exchange reloads n, so concurrent callers each take a different count.
    while (n > 0 && !g_eventFailCountdown.compare_exchange_weak(n, n - 1)) {
    }
    // n is the count before the decrement: from 2, the first call returns false, the second true,
    // and later ones find 0.
    return n == 1;
}

}  // namespace platform
