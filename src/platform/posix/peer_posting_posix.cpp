// How the pad service's posts reach a window on POSIX: a window is an object
// of its own process (the host's), which no other process can post to, so
// the service says what to post and the client posts it.
#include "platform/platform.h"
#include "platform/services.h"

namespace platform {
namespace {

class CRealPeerPosting final : public IPeerPosting {
public:
    EPeerPosts LetPeerPost(Window, std::uint32_t, const std::uint32_t*, std::uint32_t) override {
        return EPeerPosts::kThroughChannel;
    }
};

CRealPeerPosting g_realPeerPosting;

}  // namespace

IPeerPosting& RealPeerPosting() { return g_realPeerPosting; }

std::uint32_t WindowProcessId(Window w) { return w != nullptr ? CurrentProcessId() : 0; }

}  // namespace platform
