// CPanelWindow: the "inkSlab Pad" window. Left the pad's settings (port and
// Find my pad, protocol mode, speed, pressure threshold, smoothing,
// compatibility), right the test area; OK, Cancel and Apply below. Laid out
// in code for the window's DPI, again whenever it changes monitor; every
// control is reached with Tab and its label's underlined letter.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/pad_service_report.h"
#include "panel/detection_runner.h"
#include "panel/driver_log.h"
#include "panel/ink_view.h"
#include "panel/mouse_mode_switch.h"
#include "panel/panel_settings.h"
#include "panel/service_watch.h"
#include "panel/setting_texts.h"

class CToolRegistry;

class CPanelWindow {
public:
    // logPath: the driver's diagnostic log this process's driver writes to.
    CPanelWindow(CToolRegistry& store, std::string logPath);
    ~CPanelWindow();
    CPanelWindow(const CPanelWindow&) = delete;
    CPanelWindow& operator=(const CPanelWindow&) = delete;

    static bool Register(HINSTANCE instance);
    bool Create(HINSTANCE instance, int show);
    HWND Handle() const { return m_window; }

private:
    struct Row;  // a label, a control and its explanation

    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnCreate();
    void OnCommand(int id, int code);
    HWND AddControl(const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                    DWORD exStyle = 0);
    void Layout();
    void SetFonts();
    int Px(int dips) const;

    // Settings side.
    void FillPorts(const std::string& select);
    void ShowValues(const PanelValues& v);
    void ShowFamily(int mode);
    bool Wanted(PanelValues* v, std::wstring* problem) const;
    void UpdateNotes();
    void UpdateApply();
    bool Apply();
    // Mouse mode: the check box and the area as the user left them, whether
    // they differ from what is stored, and showing what is stored.
    MouseModeState WantedMouseMode() const;
    bool MouseModeChanged() const;
    void ShowMouseMode(const MouseModeState& m);
    void Say(const std::wstring& text);

    // Find my pad.
    void StartFind();
    void TakeServicePort(const PadServiceState& service, std::vector<SystemPort>* ports);
    void OnPortFound(PortFinding* finding);
    // A line of the findings list, which scrolls sideways for a long one.
    void AddFinding(const std::wstring& line);
    void OnFindDone(std::vector<PortFinding>* findings);
    void ShowPadFound(const PortFinding& pad);

    // Test area.
    void OpenSession();
    void ResumeSession();
    void UpdateStatus();
    std::string PortRead(const PanelValues& loaded) const;
    void OnServiceAnswer(PadServiceState* answer);
    std::wstring PortState(const std::wstring& port) const;
    void SaveSvg();

    CToolRegistry& m_store;
    CPanelSettings m_settings;
    CDetectionRunner m_runner;
    CDriverLog m_log;
    std::string m_logPath;
    CInkView m_ink;
    HWND m_window = nullptr;
    HINSTANCE m_instance = nullptr;
    HFONT m_font = nullptr;
    UINT m_dpi = 96;
    int m_nextNote = 0;
    bool m_filling = false;            // controls being set by the program, not the user
    std::vector<std::string> m_ports;  // the port combo's names, by item
    std::vector<SettingChoice> m_modes, m_thresholds, m_smoothings, m_compats;
    std::string m_sessionError;
    std::size_t m_findTotal = 0, m_findDone = 0;
    MouseModeState m_mouse;  // as stored
    int m_servicePort = 0;   // COMn the pad service held as the search began; 0: none
    std::optional<PortFinding> m_servicePad;  // the pad it read there then
    CServiceWatch m_serviceWatch;
    std::optional<PadServiceState> m_service;  // its last word while it serves the test area
    std::vector<HWND> m_controls;
};
