// GTK 2.24's Wintab input (gdkinput-win32.c, branch gtk-2-24), as GIMP 2.10
// uses it.
#include "gtk_wintab.h"
#include "win32_host.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    const gtk::Api api = gtk::LoadApi(r);  // all nine, or no tablet: mouse input only
    if (api.infoA(0, 0, nullptr) == 0) r.Stop("info", "WTInfoA(0, 0, NULL) answers 0");
    WORD wintabVersion = 0;  // asked for and only logged, as GTK does
    UINT devices = 0, cursors = 0;
    api.infoA(WTI_INTERFACE, IFC_SPECVERSION, &wintabVersion);
    api.infoA(WTI_INTERFACE, IFC_NDEVICES, &devices);
    api.infoA(WTI_INTERFACE, IFC_NCURSORS, &cursors);
    if (devices == 0) r.Stop("devices", "no device");

    UINT ncsr = 0, first = 0, hardware = 0;
    api.infoA(WTI_DEVICES, DVC_NCSRTYPES, &ncsr);
    api.infoA(WTI_DEVICES, DVC_FIRSTCSR, &first);
    api.infoA(WTI_DEVICES, DVC_HARDWARE, &hardware);
    AXIS x{}, y{}, pressure{}, orientation[3] = {};
    api.infoA(WTI_DEVICES, DVC_X, &x);
    api.infoA(WTI_DEVICES, DVC_Y, &y);
    api.infoA(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    api.infoA(WTI_DEVICES, DVC_ORIENTATION, orientation);
    if (orientation[0].axResolution == 0 || orientation[1].axResolution == 0)
        r.Note("no orientation axes");
    char16_t name[64] = {};
    api.infoW(WTI_DEVICES, DVC_NAME, name);
    const HCTX ctx = gtk::OpenDeviceContext(r, api, 0, x, y);
    api.overlap(ctx, TRUE);
    for (int q = 128; q >= 1 && !api.queueSizeSet(ctx, q); --q) {
    }
    const std::vector<gtk::Device> known = gtk::ActiveCursors(r, api, 0, ctx, x, y, pressure);
    const host::ScreenRect root = host::VirtualScreen();

    bool down = false;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg == WT_CSRCHANGE) {
            // GIMP's GTK forces a system context whenever the cursor changes.
            LOGCONTEXTA lc{};
            api.getA(ctx, &lc);
            lc.lcOptions |= CXO_SYSTEM;
            api.setA(ctx, &lc);
            return;
        }
        if (msg != WT_PACKET) return;
        gtk::Packet p{};
        if (!api.packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        const gtk::Device* d = gtk::Match(known, p);
        if (d == nullptr) return;  // dropped
        // One axis per CSR_PKTDATA bit; with none GTK reads a null axis
        // table here.
        if ((d->axes & (PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION)) == 0)
            r.Stop("axes", "a device without axes: GTK 2 reads a null axis table and crashes");
        // GTK 2 scales without subtracting axMin: only the raw values matter
        // for where the point is.
        if (d->x.axMax - d->x.axMin <= 0) r.Stop("axes", "an X axis without range");
        (void)(double(root.width) / (d->x.axMax - d->x.axMin) * p.pkX);
        const double range = d->pressure.axMax - d->pressure.axMin;
        const double pr = range > 0 ? (double(p.pkNormalPressure) - d->pressure.axMin) / range : 0;
        const bool tip = p.pkButtons & 1;
        if (tip)
            r.Point(p.pkX, p.pkY, pr);
        else if (down)
            r.PenUp();
        down = tip;
    });
    r.Run();
    r.Finish();
}
