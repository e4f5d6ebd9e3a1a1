// inkslab info: what WTInfoA answers an application, for the protocol mode
// the settings configure, as a table of raw numbers and their meaning; in
// the classic profile (what applications written for this driver see) or
// the standard one (what widely used Wintab applications see). The answers
// come from the driver as the platform has it (info_driver.h).
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/mouse_mode_report.h"
#include "common/pad_service_report.h"
#include "config/program_profiles.h"
#include "core/protocol_modes.h"
#include "inkslab/app_profiles.h"
#include "inkslab/command.h"
#include "inkslab/info_driver.h"
#include "inkslab/tool_registry.h"

namespace {

// Prints the driver's WTInfoA answers as tables. Constant Row tables give each item's index, its
// Kind, which selects how the answer's bytes are decoded, and the wording to print; a Section ties
// such a table to its category. RunInfo parses the options, sets g_bStandard, installs the
// settings store, loads the driver and selects the profile, in that order, before PrintAnswers
// walks the sections. PrintRow and PrintDefaultContext query the driver and format what came back,
// choosing their wording by g_bStandard. The program profile, mouse mode and pad service parts
// come last.
enum class Kind { Text, Word, Dword, Hex, Axis, Axes, Byte, Zeros, Pair };

// One item of a category. Only index goes to the driver; name and the texts are just printed, so
// rewording them cannot change a query.
struct Row {
    UINT index;
    const char* name;
    Kind kind;
    const char* meaning;             // fixed part of the explanation, may be empty
    // Null means both profiles share meaning. An empty string is a real override: CSR_NAME says
    // "empty name" in the classic profile and nothing in the standard one.
    const char* standard = nullptr;  // the standard profile's, when it differs
};

// Points into one of the static row tables and owns nothing, so rows must outlive the section.
struct Section {
    const char* title;
    UINT category;
    const Row* rows;
    std::size_t count;
};

// The Kind has to fit the width of the answer: Word decodes two bytes, Dword and Hex four.
// PrintRow also finds the two version items by their indexes 2 and 3, so these must stay as they
// are.
const Row kInterface[] = {
    {1, "IFC_WINTABID", Kind::Text, "identification"},
    {2, "IFC_SPECVERSION", Kind::Word, "Wintab version implemented"},
    {3, "IFC_IMPLVERSION", Kind::Word, "driver version"},
    {4, "IFC_NDEVICES", Kind::Dword, "devices"},
    {5, "IFC_NCURSORS", Kind::Dword, "cursors", "cursors: 0 a puck, 1 the pen, 2 an eraser"},
    {6, "IFC_NCONTEXTS", Kind::Dword, "contexts that can be open"},
    {7, "IFC_CTXOPTIONS", Kind::Hex, "CXO_SYSTEM | CXO_PEN | CXO_MESSAGES",
     "CXO_SYSTEM | CXO_PEN | CXO_MESSAGES | CXO_CSRMESSAGES"},
    {8, "IFC_CTXSAVESIZE", Kind::Dword, "not supported", "bytes WTSave writes and WTRestore reads"},
    {9, "IFC_NEXTENSIONS", Kind::Dword, "not supported", "none"},
    {10, "IFC_NMANAGERS", Kind::Dword, "not supported", "none"},
};

// No row here has a standard text, so both profiles print the same meaning.
const Row kStatus[] = {
    {1, "STA_CONTEXTS", Kind::Dword, "constant"}, {2, "STA_SYSCTXS", Kind::Dword, "constant"},
    {3, "STA_PKTRATE", Kind::Dword, "constant"},  {4, "STA_PKTDATA", Kind::Hex, "constant"},
    {5, "STA_MANAGERS", Kind::Dword, "constant"}, {6, "STA_SYSTEM", Kind::Dword, "constant"},
    {7, "STA_BUTTONUSE", Kind::Hex, "constant"},  {8, "STA_SYSBTNUSE", Kind::Hex, "constant"},
};

// The Axis rows leave the meaning empty because AxisMeaning builds it from the answer. The Axes
// rows stand for answers that hold several axes in one block.
const Row kDevice[] = {
    {1, "DVC_NAME", Kind::Text, "device name"},
    {2, "DVC_HARDWARE", Kind::Hex, "HWC_TOUCH | HWC_HARDPROX"},
    {3, "DVC_NCSRTYPES", Kind::Dword, "cursor types"},
    {4, "DVC_FIRSTCSR", Kind::Dword, "first cursor"},
    {5, "DVC_PKTRATE", Kind::Dword, "packets per second"},
    {6, "DVC_PKTDATA", Kind::Hex, "PK_X | PK_Y always available", "every field a packet carries"},
    {7, "DVC_PKTMODE", Kind::Hex, "no relative data", "PK_BUTTONS: relative buttons"},
    {8, "DVC_CSRDATA", Kind::Hex, "no cursor-dependent data"},
    {9, "DVC_XMARGIN", Kind::Dword, "margin"},
    {10, "DVC_YMARGIN", Kind::Dword, "margin"},
    {11, "DVC_ZMARGIN", Kind::Dword, "margin"},
    {12, "DVC_X", Kind::Axis, ""},
    {13, "DVC_Y", Kind::Axis, ""},
    {14, "DVC_Z", Kind::Axis, ""},
    {15, "DVC_NPRESSURE", Kind::Axis, ""},
    {16, "DVC_TPRESSURE", Kind::Axis, ""},
    {17, "DVC_ORIENTATION", Kind::Axes, "no orientation"},
    {18, "DVC_ROTATION", Kind::Axes, "no rotation"},
    {19, "DVC_PNPID", Kind::Text, "not supported", "empty"},
};

// Used in both profiles: through kSections in the classic one, and once per cursor in the standard
// one. There the empty standard texts remove notes that describe the classic answer.
const Row kCursor[] = {
    {1, "CSR_NAME", Kind::Text, "empty name", ""},
    {2, "CSR_ACTIVE", Kind::Dword, ""},
    {3, "CSR_PKTDATA", Kind::Hex, ""},
    {4, "CSR_BUTTONS", Kind::Byte, ""},
    {5, "CSR_BUTTONBITS", Kind::Byte, ""},
    {6, "CSR_BTNNAMES", Kind::Zeros, ""},
    {7, "CSR_BUTTONMAP", Kind::Zeros, ""},
    {8, "CSR_SYSBTNMAP", Kind::Zeros, ""},
    {9, "CSR_NPBUTTON", Kind::Byte, ""},
    {10, "CSR_NPBTNMARKS", Kind::Pair, "one 16-bit value", "release, press"},
    {11, "CSR_NPRESPONSE", Kind::Pair, "not supported", "pressure response"},
    {12, "CSR_TPBUTTON", Kind::Byte, ""},
    {13, "CSR_TPBTNMARKS", Kind::Pair, "one 16-bit value", ""},
    {14, "CSR_TPRESPONSE", Kind::Pair, "not supported", ""},
};

// Items only the standard profile answers.
const Row kCursorStandard[] = {
    {15, "CSR_PHYSID", Kind::Dword, ""},     {16, "CSR_MODE", Kind::Dword, ""},
    {17, "CSR_MINPKTDATA", Kind::Hex, ""},   {18, "CSR_MINBUTTONS", Kind::Dword, ""},
    {19, "CSR_CAPABILITIES", Kind::Hex, ""}, {20, "CSR_TYPE", Kind::Hex, ""},
};

// Taking the array by reference lets the compiler deduce N, so a row added to a table is counted
// without a second edit.
template <std::size_t N>
constexpr Section MakeSection(const char* title, UINT category, const Row (&rows)[N]) {
    return {title, category, rows, N};
}

// This is also the print order. The cursor section has to stay last, because PrintAnswers leaves
// the loop at category 200 in the standard profile and would skip whatever came after it.
const Section kSections[] = {
    MakeSection("Interface (WTI_INTERFACE, 1)", 1, kInterface),
    MakeSection("Status (WTI_STATUS, 2)", 2, kStatus),
    MakeSection("Device (WTI_DEVICES, 100)", 100, kDevice),
    MakeSection("Cursor (WTI_CURSORS, 200)", 200, kCursor),
};

// The standard profile numbers three cursors; the pen is cursor 1.
const char* const kStandardCursors[] = {"Cursor 0, a puck (WTI_CURSORS, 200)",
                                        "Cursor 1, the pen (WTI_CURSORS + 1, 201)",
                                        "Cursor 2, an eraser (WTI_CURSORS + 2, 202)"};

// Set once in RunInfo, before anything is printed. It selects wording and which items are asked;
// the driver itself is switched separately by UseProfile.
bool g_bStandard = false;

// Joins four bytes, lowest first, so p needs no alignment but must have four readable bytes. The
// bytes 02 08 00 00 give 0x00000802.
std::uint32_t Le32(const BYTE* p) {
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The attribute makes the compiler check the arguments against the format string, which a variadic
// function otherwise cannot do.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    // Results are cut at 255 characters plus the terminator, so a long text answer loses its end
    // instead of overrunning the buffer.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start above
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Reads a 16.16 fixed-point number: the upper 16 bits are the whole part, the lower 16 the
// fraction. 0x00018000 is 98304, and 98304 / 65536 prints as "1.5000".
std::string FixText(std::uint32_t fix) { return Format("%.4f", fix / 65536.0); }

const char* UnitName(std::uint32_t u) {
    switch (u) {
        case 0: return "no unit";
        case 1: return "inches";
        case 2: return "centimetres";
        case 3: return "circle";
        default: return "unknown unit";
    }
}

// Expects the 16 bytes of a Wintab AXIS: minimum and maximum as signed numbers, then units and
// resolution as unsigned ones. The resolution stays in hex because its reading depends on the
// units.
std::string AxisRaw(const BYTE* p) {
    return Format("{%" PRId32 ", %" PRId32 ", %" PRIu32 ", 0x%08" PRIX32 "}",
                  static_cast<std::int32_t>(Le32(p)), static_cast<std::int32_t>(Le32(p + 4)),
                  Le32(p + 8), Le32(p + 12));
}

// Words the same 16 bytes. Minimum 0, maximum 1999, units 1 and resolution 0x01F40000 become "0 ..
// 1999, inches, 500.0000 lines per inch"; with units 0 the resolution is printed as the undivided
// word.
std::string AxisMeaning(const BYTE* p) {
    const std::uint32_t units = Le32(p + 8);
    std::string s = Format("%" PRId32 " .. %" PRId32 ", %s", static_cast<std::int32_t>(Le32(p)),
                           static_cast<std::int32_t>(Le32(p + 4)), UnitName(units));
    // Only a real unit makes the resolution a FIX32 number of lines per unit.
    if (units == 1)
        s += ", " + FixText(Le32(p + 12)) + " lines per inch";
    else
        s += Format(", resolution word %" PRIu32, Le32(p + 12));
    return s;
}

// Asks for one item and prints one table line: index, name, the size the driver returned, the raw
// value and its meaning.
void PrintRow(CInfoDriver& driver, UINT category, const Row& row) {
    // Info takes no buffer length, so this must hold the largest answer. The zeros matter too: an
    // empty text still ends properly, and a decoder that reads past a short answer finds zeros.
    BYTE buf[1000] = {};
    const UINT size = driver.Info(category, row.index, buf);
    // Tests the pointer, not the text, so an empty standard string still replaces the classic
    // meaning.
    std::string raw, meaning = g_bStandard && row.standard ? row.standard : row.meaning;
    // Appends a decoded detail to the fixed text and puts "; " between them only when there is
    // text already, so rows with an empty meaning do not start with a separator.
    auto add = [&meaning](const std::string& more) {
        if (!meaning.empty()) meaning.append("; ");
        meaning.append(more);
    };
    // Size 0 means there is no value to decode, so a dash stands in the raw column while the
    // meaning, such as "not supported", is still printed. Text is exempt and shows as a pair of
    // quotes.
    if (size == 0 && row.kind != Kind::Text) {
        raw = "-";
    } else {
        switch (row.kind) {
            case Kind::Text: raw = Format("\"%s\"", reinterpret_cast<const char*>(buf)); break;
            case Kind::Word: {
                const unsigned v = unsigned{buf[0]} | unsigned{buf[1]} << 8;
                raw = Format("0x%04X", v);
                // The high byte is the major and the low byte the minor version: 0x0104 adds
                // "1.4". Testing the index is enough, since only the interface table has Word
                // rows.
                if (row.index == 2 || row.index == 3) add(Format("%u.%u", v >> 8, v & 0xFF));
                break;
            }
            case Kind::Dword: raw = Format("%" PRIu32, Le32(buf)); break;
            case Kind::Hex:
                raw = Format("0x%08" PRIX32, Le32(buf));
                // Index 20 occurs only in kCursorStandard, so no check of the category is needed.
                // Other type values are printed without a name.
                if (row.index == 20 && Le32(buf) == 0x0802) add("a stylus");
                if (row.index == 20 && Le32(buf) == 0x080A) add("an eraser");
                break;
            case Kind::Axis:
                raw = AxisRaw(buf);
                add(AxisMeaning(buf));
                break;
            case Kind::Axes: {
                bool zero = true;
                // Looks at every byte returned, so a nonzero value in the second or third axis
                // also prevents the all-zero text. In that case the first axis is printed and
                // "..." stands for the rest.
                for (UINT i = 0; i < size; ++i) zero = zero && buf[i] == 0;
                raw = zero ? "3 x {0, 0, 0, 0}" : AxisRaw(buf) + " ...";
                break;
            }
            case Kind::Byte: raw = Format("%u", buf[0]); break;
            case Kind::Zeros: {
                bool zero = true;
                for (UINT i = 0; i < size; ++i) zero = zero && buf[i] == 0;
                if (zero) {
                    // Shows the length instead of the content, which tells an answer of zeros from
                    // no answer at all; that one was printed as a dash above.
                    raw = Format("%u zero bytes", size);
                    break;
                }
                // At most eight bytes are shown to keep the column readable, and "..." marks a
                // longer answer.
                for (UINT i = 0; i < size && i < 8; ++i)
                    raw += Format("%s%02X", i ? " " : "", buf[i]);
                if (size > 8) raw += " ...";
                break;
            }
            case Kind::Pair:
                // Two 32-bit values; the classic answer is one 16-bit value.
                raw = size == 2 ? Format("0x%04X", buf[0] | (buf[1] << 8))
                                : Format("{%" PRIu32 ", %" PRIu32 "}", Le32(buf), Le32(buf + 4));
                break;
        }
    }
    // The widths match those in the header lambda of PrintAnswers; change both together or the
    // columns no longer line up.
    std::printf("  %5u  %-16s %5u  %-34s %s\n", row.index, row.name, size, raw.c_str(),
                meaning.c_str());
}

// Index 0 asks for the whole LOGCONTEXTA in one answer. The classic profile is asked for category
// 3 alone, the standard one for 3 and 4, which is why there are three headings.
void PrintDefaultContext(CInfoDriver& driver, UINT category) {
    // Zeroed first, so fields that the driver leaves unwritten print as 0 rather than as stray
    // memory.
    LOGCONTEXTA c{};
    const UINT size = driver.Info(category, 0, &c);
    if (!g_bStandard)
        std::printf(
            "\nDefault context (WTI_DEFCONTEXT, 3; WTI_DEFSYSCTX, 4 is the same): %u bytes\n",
            size);
    else if (category == 3)
        std::printf(
            "\nDefault context (WTI_DEFCONTEXT, 3; WTI_DDCTXS, 400 is the same): %u bytes\n", size);
    else
        std::printf(
            "\nDefault system context (WTI_DEFSYSCTX, 4; WTI_DSCTXS, 500 is the same): %u bytes\n",
            size);
    // Most meanings below are fixed wording for the profile and are not derived from the value
    // beside them. When the driver's defaults change, these texts have to be changed by hand.
    const bool st = g_bStandard;
    std::printf("  %-22s %-34s %s\n", "field", "raw", "meaning");
    auto line = [](const char* field, const std::string& raw, const std::string& meaning) {
        std::printf("  %-22s %-34s %s\n", field, raw.c_str(), meaning.c_str());
    };
    // The precision limits the read to the field's length, so a name that fills the array without
    // a terminator is not read past its end.
    line("lcName", Format("\"%.*s\"", LC_NAMELEN, c.lcName), "");
    line("lcOptions", Format("0x%08X", c.lcOptions), c.lcOptions & CXO_SYSTEM ? "CXO_SYSTEM" : "");
    line("lcStatus", Format("%u", c.lcStatus), "");
    line("lcLocks", Format("%u", c.lcLocks), "");
    line("lcMsgBase", Format("0x%X", c.lcMsgBase),
         st ? "WT_DEFBASE: every message at lcMsgBase + its offset"
            : "0: the driver posts at WT_DEFBASE 0x7FF0");
    line("lcDevice", Format("%u", c.lcDevice), "");
    line("lcPktRate", Format("%u", c.lcPktRate), "packets per second");
    line("lcPktData", Format("0x%08X", c.lcPktData),
         st ? "every field a packet carries" : "PK_X | PK_Y: 8-byte packets");
    line("lcPktMode", Format("0x%08X", c.lcPktMode), "absolute");
    line("lcMoveMask", Format("0x%08X", c.lcMoveMask), st ? "as lcPktData" : "PK_X | PK_Y");
    line("lcBtnDnMask", Format("0x%08X", c.lcBtnDnMask), "all buttons");
    line("lcBtnUpMask", Format("0x%08X", c.lcBtnUpMask), "all buttons");
    line("lcInOrg X, Y, Z", Format("%d, %d, %d", c.lcInOrgX, c.lcInOrgY, c.lcInOrgZ), "");
    line("lcInExt X, Y, Z", Format("%d, %d, %d", c.lcInExtX, c.lcInExtY, c.lcInExtZ),
         "device lines");
    line("lcOutOrg X, Y, Z", Format("%d, %d, %d", c.lcOutOrgX, c.lcOutOrgY, c.lcOutOrgZ), "");
    // Three cases: the classic profile, then within the standard one the digitizer context (3),
    // whose output equals its input, and the system context (4), whose output is the screen.
    line("lcOutExt X, Y, Z", Format("%d, %d, %d", c.lcOutExtX, c.lcOutExtY, c.lcOutExtZ),
         !st             ? "the application sets its own output rectangle"
         : category == 3 ? "output = input; a negative Y extent puts the pad's top edge at Y 0"
                         : "output = the system rectangle (the screen's pixels); a negative "
                           "Y extent puts the top at Y 0");
    // The raw column shows the three words, while the meaning converts X: 0x10000 reads "1.0000
    // each".
    line("lcSens X, Y, Z", Format("0x%X, 0x%X, 0x%X", c.lcSensX, c.lcSensY, c.lcSensZ),
         FixText(c.lcSensX) + " each");
    line("lcSysMode", Format("%d", c.lcSysMode), "");
    line("lcSysOrg X, Y", Format("%d, %d", c.lcSysOrgX, c.lcSysOrgY), "");
    line("lcSysExt X, Y", Format("%d, %d", c.lcSysExtX, c.lcSysExtY),
         st ? "the virtual screen (the pad's lines where there is none)" : "");
    line("lcSysSens X, Y", Format("0x%X, 0x%X", c.lcSysSensX, c.lcSysSensY),
         FixText(c.lcSysSensX) + " each");
}

// Mouse mode's settings and what it drives here (the running service's own
// word follows under the pad service).
void PrintMouseMode(const PadServiceState& state) {
    std::printf("\nMouse mode\n");
    // The service's word, where one runs: "  mouse mode: on, drives ..."
    std::string service = DescribeServiceMouseMode(state);
    // Replaces everything before the colon, so "  mouse mode: on" becomes "the pad service: on".
    // Without a colon, find gives npos, adding 1 wraps to 0, and the whole text is kept.
    if (!service.empty()) service = "the pad service:" + service.substr(service.find(':') + 1);
    const std::string text = DescribeMouseSettings() + service;
    std::size_t start = 0;
    // Prints a line only when its newline is found, so both joined texts must end with one; a tail
    // without it would not appear.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        std::printf("  %s\n", text.substr(start, end - start).c_str());
}

// Who reads the pad: the session's pad service, when one runs, holds the
// port for every application; else each application's driver opens it.
void PrintPadService(const PadServiceState& state) {
    std::printf("\nPad service\n");
    // Split and indented as in PrintMouseMode, with the same need for a newline at the end of the
    // text.
    const std::string text = DescribePadService(state);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        std::printf("  %s\n", text.substr(start, end - start).c_str());
}

// The answers of every category, as the profile in use gives them.
void PrintAnswers(CInfoDriver& driver) {
    // The mode comes from the loaded driver, so the heading's pad name and geometry belong to the
    // configuration that produced the answers below.
    const int mode = driver.ProtocolMode();
    const PadGeometry& pad = ProtocolModeOf(mode).geometry;
    std::printf(
        "inkSlab driver answers for protocol mode %d (%s, %ld x %ld pad geometry), %s profile\n",
        mode, pad.name, static_cast<long>(pad.nXLines), static_cast<long>(pad.nYLines),
        g_bStandard ? "standard" : "classic");
    // In the classic profile the number is asked from the driver with a null buffer, not written
    // here as a constant.
    if (g_bStandard)
        std::printf("A query with a null buffer answers the size of its answer.\n");
    else
        std::printf("Any query with a null buffer answers %u (the size that holds every answer).\n",
                    driver.Info(0, 0, nullptr));
    auto header = [](const char* title) {
        std::printf("\n%s\n  %5s  %-16s %5s  %-34s %s\n", title, "index", "item", "size", "raw",
                    "meaning");
    };
    for (const Section& s : kSections) {
        // The generic cursor section would show category 200 alone, so it gives way to the loop
        // over the cursors below.
        if (g_bStandard && s.category == 200) break;  // the three cursors follow
        header(s.title);
        for (std::size_t i = 0; i < s.count; ++i) PrintRow(driver, s.category, s.rows[i]);
    }
    if (g_bStandard) {
        // Cursor n answers at category 200 + n, so the pen is asked at 201. The bound must match
        // the number of titles in kStandardCursors.
        for (UINT cursor = 0; cursor < 3; ++cursor) {
            header(kStandardCursors[cursor]);
            for (const Row& row : kCursor) PrintRow(driver, 200 + cursor, row);
            for (const Row& row : kCursorStandard) PrintRow(driver, 200 + cursor, row);
        }
    }
    PrintDefaultContext(driver, 3);
    // Only the standard profile has a system context that differs; the classic heading already
    // says that 4 is the same as 3.
    if (g_bStandard) PrintDefaultContext(driver, 4);
}

constexpr const char kDescription[] =
    "Prints what WTInfoA answers an application (interface, status, device,\n"
    "cursor and default context) for the protocol mode in the settings, and\n"
    "whether this session's pad service runs: its process, the applications\n"
    "and contexts it serves and the port it holds. On Windows it loads\n"
    "wintab32.dll as an application does (the copy beside inkslab.exe first,\n"
    "else the system folder's).";

// Returns 0 once all is printed and 1 when the driver does not load or the profile cannot answer;
// bad options and a store that cannot be installed end through the parser's usage path.
int RunInfo(int argc, const char* const* argv) {
    std::optional<std::string> registry;
    std::optional<std::string> app;
    std::string profile = "classic";
    tools::CCommandLine line(
        "inkslab info", "inkslab info [--registry FILE] [--profile classic|standard] [--app NAME]",
        kDescription);
    line.Word("--profile", &profile, {"classic", "standard"}, "P",
              "classic (the default): the answers applications written\n"
              "for this driver see; standard: the answers Qt, GTK,\n"
              "Krita, Blender and Java applications see (Compatibility\n"
              "standard, or auto after a call only a Wintab 1.1+\n"
              "client makes)");
    line.Text("--registry", &registry, "FILE",
              "(Linux) read the settings from this registry file instead of\n"
              "$INKSLAB_REGISTRY, else $XDG_CONFIG_HOME/inkslab/registry.reg,\n"
              "else ~/.config/inkslab/registry.reg");
    // The callback returns the complaint for a name it refuses and an empty string for one it
    // accepts; app is set only in the second case.
    line.Value("--app", "NAME",
               "name the profile the program NAME (its file name, e.g.\n"
               "gimp.exe) gets and why, besides any program's",
               [&app](const std::string& name) {
                   if (!IsProgramName(name)) return "--app takes a program's file name";
                   app = name;
                   return "";
               });
    line.Footer("exit codes: 0 printed, 1 the driver did not load, 2 bad usage");
    // A result of 0 or more is the exit code of a run that is already over; a negative one means
    // carry on.
    if (const int rc = line.Parse(argc, argv); rc >= 0) return rc;
    g_bStandard = profile == "standard";
    std::string error;
    auto store = InstallToolRegistry(registry, &error);
    if (!store) return line.Usage(error);
    // Declared after store, so it is destroyed first: the driver unloads while its settings store
    // is still in place. Swapping the two would reverse that.
    CInfoDriver driver;
    if (!driver.Load(&error)) {
        std::fprintf(stderr, "inkslab info: the driver did not load: %s\n", error.c_str());
        return 1;
    }
    // The profile asked for answers from here on, as far as the settings
    // let it (the DLL's own setting decides on Windows).
    if (!driver.UseProfile(g_bStandard, &error)) {
        std::fprintf(stderr, "inkslab info: %s\n", error.c_str());
        return 1;
    }
    PrintAnswers(driver);
    std::printf("\nProfile\n  %s\n", DescribeProgramProfile("").c_str());
    if (app) std::printf("  %s\n", DescribeProgramProfile(*app).c_str());
    // One question to the service for both: a second would count the first
    // as a client while it closes.
    const PadServiceState service = AskPadService();
    PrintMouseMode(service);
    PrintPadService(service);
    return 0;
}

// Its constructor runs during static initialization and adds the command to the list before main
// reads it.
const InkslabCommandRegistration g_register({"info", "print the driver's WTInfoA answers",
                                             RunInfo});

}  // namespace
