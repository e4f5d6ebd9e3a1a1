// Tablet Controls, one of the Wintab vendor's public samples: it looks for
// the touch ring, touch strip and express keys among the extensions
// (WTI_EXTENSIONS + i), then asks WTExtGet for each control's data and takes
// TRUE to mean the data was written (a TRUE with nothing written makes it
// read its own uninitialised buffer as a control count). A driver without
// extensions must say FALSE and leave the buffer alone.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entry_points.h"
#include "replay.h"

namespace {

// The WTI_EXTENSIONS index of an extension's tag.
constexpr UINT kExtensionTag = 2;
// The controls, by the tags the sample knows them by.
struct Control {
    const char* name;
    UINT tag;
};
constexpr Control kControls[] = {{"touch ring", 22}, {"touch strip", 21}, {"express keys", 28}};
// What an uninitialised stack buffer holds in the sample's debug build.
constexpr std::uint8_t kUninitialised = 0xCD;

}  // namespace

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    r.Load("Wintab32.dll");
    const auto info = r.Need<wt::InfoA>("WTInfoA");
    const auto open = r.Need<wt::OpenA>("WTOpenA");
    const auto close = r.Need<wt::Close>("WTClose");
    const auto enable = r.Need<wt::Enable>("WTEnable");
    const auto extGet = r.Need<wt::ExtGetSet>("WTExtGet");
    const auto extSet = r.Need<wt::ExtGetSet>("WTExtSet");
    if (info(0, 0, nullptr) == 0) r.Stop("info", "WTInfoA(0, 0, NULL) answers 0: no Wintab");

    LOGCONTEXTA lc{};
    if (info(WTI_DEFCONTEXT, 0, &lc) != sizeof(LOGCONTEXTA))
        r.Stop("context", "WTInfoA(WTI_DEFCONTEXT) does not answer 172");
    lc.lcOptions |= CXO_MESSAGES;
    const HCTX ctx = open(r.Window(), &lc, FALSE);
    if (ctx == nullptr) r.Stop("open", "WTOpenA failed");
    enable(ctx, TRUE);  // WM_ACTIVATE

    std::vector<UINT> tags;
    for (UINT i = 0; i < 64; ++i) {
        UINT tag = 0;
        if (info(WTI_EXTENSIONS + i, kExtensionTag, &tag) == 0) break;
        tags.push_back(tag);
    }
    r.Note(std::to_string(tags.size()) + " extension(s) listed");

    for (const Control& c : kControls) {
        std::uint8_t prop[64];
        std::memset(prop, kUninitialised, sizeof prop);
        const auto untouched = [&] {
            for (std::uint8_t b : prop)
                if (b != kUninitialised) return false;
            return true;
        };
        if (extGet(ctx, c.tag, prop)) {
            if (untouched())
                r.Stop("extensions", std::string("WTExtGet answered TRUE for the ") + c.name +
                                         " and wrote nothing: its control count would be "
                                         "0xCDCDCDCD");
            r.Note(std::string("the ") + c.name + " has data");
            continue;
        }
        if (!untouched())
            r.Stop("extensions",
                   std::string("WTExtGet failed for the ") + c.name + " but wrote its buffer");
        // The sample sets a control's display only when it has one; a set
        // without the extension must fail as well.
        if (extSet(ctx, c.tag, prop))
            r.Stop("extensions", std::string("WTExtSet answered TRUE for the ") + c.name +
                                     ", which WTExtGet says is not there");
        if (!untouched())
            r.Stop("extensions", std::string("WTExtSet wrote the buffer of the ") + c.name);
        r.Note(std::string("no ") + c.name);
    }
    enable(ctx, FALSE);
    close(ctx);
    r.Finish();
}
