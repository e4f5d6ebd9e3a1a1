// Qt's Wintab support (qwindowstabletsupport.cpp, Qt 5.15 and Qt 6) as a
// replay, and Krita's copy of it, which differs in two places: it loads
// wintab32 through the normal search order, and it takes its coordinate
// area from WTGetW.
#pragma once

#include "replay.h"

enum class EQtFlavour { Qt, Krita };

int RunQtTablet(replay::CReplay& r, EQtFlavour flavour);
