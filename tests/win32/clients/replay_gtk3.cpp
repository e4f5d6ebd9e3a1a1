// GTK 3.24's Wintab input (gdkdevicemanager-win32.c, gdkdevice-wintab.c),
// used with GDK_WIN32_TABLET_INPUT_API=wintab.
#include "gtk_wintab.h"
#include "win32_host.h"

int main(int argc, char** argv) {
    replay::CReplay r(argc, argv);
    if (host::EnvironmentVariable("GDK_WIN32_TABLET_INPUT_API") != "wintab")
        r.Stop("wintab", "GTK uses Windows Ink unless GDK_WIN32_TABLET_INPUT_API=wintab");
    const gtk::Api api = gtk::LoadApi(r);
    if (api.infoA(0, 0, nullptr) == 0) r.Stop("info", "WTInfoA(0, 0, NULL) answers 0");
    WORD wintabVersion = 0;  // asked for and only logged, as GTK does
    UINT devices = 0, cursors = 0;
    api.infoA(WTI_INTERFACE, IFC_SPECVERSION, &wintabVersion);
    api.infoA(WTI_INTERFACE, IFC_NDEVICES, &devices);
    api.infoA(WTI_INTERFACE, IFC_NCURSORS, &cursors);
    if (devices == 0) r.Stop("devices", "no device");

    // Device 0, the only one.
    char16_t name[64] = {};
    api.infoW(WTI_DEVICES, DVC_NAME, name);
    AXIS x{}, y{}, pressure{};
    api.infoA(WTI_DEVICES, DVC_X, &x);
    api.infoA(WTI_DEVICES, DVC_Y, &y);
    api.infoA(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    const HCTX ctx = gtk::OpenDeviceContext(r, api, 0, x, y);
    // Reads the context back first, so that WTSetA gets the whole of its present state with just
    // CXO_SYSTEM added. A refusal is noted and the replay carries on.
    LOGCONTEXTA lc{};
    api.getA(ctx, &lc);
    lc.lcOptions |= CXO_SYSTEM;
    if (!api.setA(ctx, &lc)) r.Note("WTSetA failed");
    api.overlap(ctx, TRUE);
    // Asks for 128 packets and steps down by one until a size is accepted. If 100 is the largest
    // the driver takes, the 29th call succeeds and q stays 100; if all are refused, q ends at 0.
    int q = 128;
    while (q >= 1 && !api.queueSizeSet(ctx, q)) --q;
    if (q < 1) r.Note("no queue size was accepted");
    LOGCONTEXTA options{};
    api.getA(ctx, &options);
    const std::vector<gtk::Device> known = gtk::ActiveCursors(r, api, 0, ctx, x, y, pressure);

    // The handler holds these by reference and updates them during Run; dropped and wildButtons
    // are judged once it has returned.
    bool down = false, wildButtons = false;
    int dropped = 0;
    r.OnMessage([&](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        if (msg != WT_PACKET) return;
        gtk::Packet p{};
        if (!api.packet(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p)) return;
        // A packet without a match is counted and leaves down alone, so it neither ends nor starts
        // a stroke.
        const gtk::Device* d = gtk::Match(known, p);
        if (d == nullptr) {
            ++dropped;
            return;
        }
        // A bit set of pressed buttons: the tip is bit 0.
        if (p.pkButtons & ~3u) wildButtons = true;
        const bool tip = p.pkButtons & 1;
        const double range = d->pressure.axMax - d->pressure.axMin;
        // Scales pressure to the device's range: with axMin 0 and axMax 1000, a reading of 250
        // gives 0.25. A device without the pressure bit, or with an empty range, gives 0 and
        // avoids the division.
        const double pr = (d->axes & PK_NORMAL_PRESSURE) && range > 0
                              ? (double(p.pkNormalPressure) - d->pressure.axMin) / range
                              : 0.0;
        // The pen-up is reported once, on the first packet after the tip lifts; later hovering
        // packets report nothing.
        if (tip)
            r.Point(p.pkX, p.pkY, pr);
        else if (down)
            r.PenUp();
        down = tip;
    });
    r.Run();
    if (dropped) r.Note(std::to_string(dropped) + " packets matched no device");
    if (wildButtons)
        r.Stop("buttons", "pkButtons had bits 2..31 set: GTK sees buttons that do not exist");
    r.Finish();
}
