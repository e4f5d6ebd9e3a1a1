// The tool writes UTF-8 (the level name "Höchste"); a Windows console shows
// it as such only in the UTF-8 code page. Set for the tool's run and given
// back at exit, so the console the user typed in keeps its own. Output to a
// file or a pipe is UTF-8 bytes either way.
#include <windows.h>

namespace {

class CUtf8Console {
public:
    CUtf8Console() : m_previous(GetConsoleOutputCP()) {
        if (m_previous != 0 && m_previous != CP_UTF8) SetConsoleOutputCP(CP_UTF8);
    }
    ~CUtf8Console() {
        if (m_previous != 0 && m_previous != CP_UTF8) SetConsoleOutputCP(m_previous);
    }

private:
    UINT m_previous;
};

const CUtf8Console s_console;

}  // namespace
