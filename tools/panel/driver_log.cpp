/*
 * Works out the driver's port state from text that is appended to its log. Follow notes where the
 * log ends, Poll reads what has come since and cuts it into whole lines, and Take changes the
 * state for lines that carry this process's tag. The state stays as it is between polls and on
 * lines that say nothing of the port.
 */
#include "panel/driver_log.h"

#include <cstdio>
#include <fstream>

#include "service/service_program.h"

namespace {

// "\\.\COM5" as the driver opens it, "COM5" as users name it.
std::string UserName(std::string name) {
    const std::string device = "\\\\.\\";
    if (name.compare(0, device.size(), device) == 0) name.erase(0, device.size());
    return name;
}

// The system error number in the driver's "error N: text".
long ErrorNumber(const std::string& why) {
    long n = 0;
    return std::sscanf(why.c_str(), "error %ld", &n) == 1 ? n : 0;
}

}  // namespace

void CDriverLog::Follow(const std::string& path, std::uint32_t pid) {
    m_path = path;
    // The closing colon keeps pid 12 from matching a line of pid 123.
    m_tag = "[" + std::to_string(pid) + ":";
    m_partial.clear();
    m_port = EPort::Unknown;
    m_name.clear();
    m_reason.clear();
    m_offset = 0;
    if (path.empty()) return;
    // Opened at its end, so tellg gives the size. A log that does not exist yet leaves the offset
    // at 0 and is later read from its first line.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (file) m_offset = static_cast<std::uint64_t>(file.tellg());
}

bool CDriverLog::Poll() {
    if (m_path.empty()) return false;
    std::ifstream file(m_path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::uint64_t size = static_cast<std::uint64_t>(file.tellg());
    // A log that has been begun anew (at its size limit) is read from its start.
    if (size < m_offset) {
        m_offset = 0;
        m_partial.clear();
    }
    if (size == m_offset) return false;
    file.seekg(static_cast<std::streamoff>(m_offset));
    std::string text(static_cast<std::size_t>(size - m_offset), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    m_offset += text.size();
    bool changed = false;
    // The driver may be halfway through a line; the piece without a line feed waits here for the
    // next poll.
    m_partial += text;
    std::size_t start = 0;
    for (std::size_t end; (end = m_partial.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = m_partial.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        changed |= Take(line);
    }
    m_partial.erase(0, start);
    return changed;
}

bool CDriverLog::Take(const std::string& line) {
    const std::size_t tag = line.find(m_tag);
    if (tag == std::string::npos) return false;
    const std::size_t close = line.find("] ", tag);
    if (close == std::string::npos) return false;
    const std::string event = line.substr(close + 2);
    const EPort before = m_port;
    const std::string reasonBefore = m_reason;
    if (event == kServiceReadsLine) {
        m_port = EPort::Shared;
        return m_port != before;
    }
    if (event.compare(0, 5, "port ") != 0) return false;
    const std::string rest = event.substr(5);
    const std::size_t space = rest.find(' ');
    const std::string name = rest.substr(0, space);
    const std::string what = space == std::string::npos ? "" : rest.substr(space + 1);
    // These two events have a word where the others have the port's name, so they are tested
    // before name is used.
    if (event.rfind("port lost", 0) == 0) {
        m_port = EPort::Lost;
    } else if (event == "port back") {
        m_port = EPort::Open;
    } else if (what.rfind("open at ", 0) == 0) {
        m_name = UserName(name);
        m_port = EPort::Open;
        m_reason.clear();
    } else if (what.rfind("does not open: ", 0) == 0) {
        m_name = UserName(name);
        // "port COM5 does not open: error 5: denied" gives the name COM5, the reason "error 5:
        // denied" and the state Busy. Without a number ErrorNumber gives 0, which ends as Failed.
        m_reason = what.substr(15);
        switch (ErrorNumber(m_reason)) {
            case 2:  // ERROR_FILE_NOT_FOUND
            case 3:  // ERROR_PATH_NOT_FOUND
                m_port = EPort::Absent;
                break;
            case 5:   // ERROR_ACCESS_DENIED: another program opened it unshared
            case 32:  // ERROR_SHARING_VIOLATION
                m_port = EPort::Busy;
                break;
            default: m_port = EPort::Failed; break;
        }
    }
    // A new reason counts as a change even when the state is the same.
    return m_port != before || m_reason != reasonBefore;
}
