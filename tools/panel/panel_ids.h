// The window's control identifiers. Tests find the controls by these and set
// them through their messages, as a user's keyboard or mouse would.
#pragma once

enum EPanelControl {
    IDC_PANEL_PORT = 1001,        // combo box: the system's ports
    IDC_PANEL_FIND = 1002,        // button: Find my pad
    IDC_PANEL_PROGRESS = 1003,    // progress bar of the detection
    IDC_PANEL_FINDINGS = 1004,    // list box: one line per port, as `inkslab detect` prints
    IDC_PANEL_MODE = 1005,        // combo box: protocol mode
    IDC_PANEL_SPEED = 1006,       // combo box with an edit field: line speed
    IDC_PANEL_THRESHOLD = 1007,   // combo box: pressure threshold levels
    IDC_PANEL_SMOOTHING = 1008,   // combo box: averaging length levels
    IDC_PANEL_COMPAT = 1009,      // combo box: compatibility profile
    IDC_PANEL_MESSAGE = 1010,     // static: what Apply or Find my pad did, or why not
    IDC_PANEL_INK = 1011,         // the test area
    IDC_PANEL_STATUS = 1012,      // static: pad found / port busy / no pad, packets/s, pen
    IDC_PANEL_CLEAR = 1013,       // button
    IDC_PANEL_SAVE = 1014,        // button: Save as SVG...
    IDC_PANEL_APPLY = 1015,       // button; OK and Cancel are IDOK and IDCANCEL
    IDC_PANEL_LIBRARY = 1016,     // static: which wintab32.dll the test area loaded
    IDC_PANEL_RELOAD = 1017,      // static: when applications read the settings
    IDC_PANEL_MOUSE_MODE = 1018,  // check box: mouse mode
    IDC_PANEL_MOUSE_AREA = 1019,  // edit: the mouse area (empty: the whole screen)
    IDC_PANEL_APPS = 1020,        // button: the Applications page
    // The Applications page (its own window): the programs, the chosen one's
    // own profile, what the last choice did.
    IDC_PANEL_APPS_LIST = 1201,
    IDC_PANEL_APPS_PROFILE = 1202,
    IDC_PANEL_APPS_MESSAGE = 1203,
    IDC_PANEL_FIRST_NOTE = 1100,  // statics: the labels and explanations
};

// The window class, for tests that find the window.
constexpr wchar_t kPanelWindowClass[] = L"InkSlabPadWindow";
constexpr wchar_t kApplicationsWindowClass[] = L"InkSlabPadApplications";
