// Krita's Wintab support: Qt's, loading wintab32 through the normal search
// order and taking its coordinate area from WTGetW.
#include "qt_tablet.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    return RunQtTablet(r, EQtFlavour::Krita);
}
