// CDriverLog: what the driver says about its port, read from its diagnostic
// log (the TraceFile setting, or INKSLAB_TRACE, which the window sets for
// its own process when the user has no log). Only the lines of this process
// count, from where the log ended when the driver was loaded: whether the
// port opened, does not open (and why: absent, held by another program) or
// went away.
#pragma once

#include <cstdint>
#include <string>

class CDriverLog {
public:
    enum class EPort {
        Unknown,  // the driver has said nothing yet
        Open,     // the port is open at the configured speed
        Absent,   // no such port
        Busy,     // the port exists but another program holds it
        Failed,   // it does not open for another reason (Reason() says which)
        Lost,     // it was open and went away
        Shared,   // the pad service reads it, for every application
    };

    // Follows the log at path from its present end, for the lines of the
    // process pid. An empty path follows nothing.
    void Follow(const std::string& path, std::uint32_t pid);
    // Reads what the driver has written since; true when the state changed.
    bool Poll();
    // Takes one log line (without its end of line) as Poll does.
    bool Take(const std::string& line);

    EPort Port() const { return m_port; }
    // The port's name as the driver opens it ("COM5"), once it has said it.
    const std::string& PortName() const { return m_name; }
    // The system's words for a failed open.
    const std::string& Reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_tag;  // "[pid:" of this process's lines
    std::uint64_t m_offset = 0;
    std::string m_partial;  // a line not yet ended
    EPort m_port = EPort::Unknown;
    std::string m_name;
    std::string m_reason;
};
