// Qt 5.15, and Qt 6 started with -platform windows:nowmpointer (otherwise
// Qt 6 uses Windows Ink, not Wintab). "--qt 6" makes it Qt 6.
#include "qt_tablet.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    if (r.HasArgument("6")) {
        bool wintab = false;
        const auto& a = r.Args().arguments;
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
            wintab = wintab || (a[i] == "-platform" && a[i + 1] == "windows:nowmpointer");
        if (!wintab)
            r.Stop("wintab",
                   "Qt 6 uses Windows Ink unless started with -platform windows:nowmpointer");
        r.Note("Qt 6 with -platform windows:nowmpointer");
    }
    return RunQtTablet(r, EQtFlavour::Qt);
}
