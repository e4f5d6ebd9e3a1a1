// A pad on a real pseudo-terminal for native tests and runners: the driver
// opens the terminal's slave side as "COMn" (through INKSLAB_COM<n> and a
// symbolic link that stays the same when the pad is plugged in again), the
// test writes the pad's bytes to the master side. Unplugging closes the
// master, so the driver's open slave sees the other side gone; plugging in
// makes a new terminal behind the same link.
#pragma once

#if !defined(_WIN32)

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CPtyPad {
public:
    // link: the path that INKSLAB_COM<port> names; it is replaced.
    CPtyPad(int port, std::string link) : m_port(port), m_link(std::move(link)) {}
    ~CPtyPad() {
        Unplug();
        ::unlink(m_link.c_str());
    }
    CPtyPad(const CPtyPad&) = delete;
    CPtyPad& operator=(const CPtyPad&) = delete;

    // A new terminal behind the link. False when none can be made.
    bool Plug() {
        Unplug();
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0) return false;
        if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            Unplug();
            return false;
        }
        char name[128];
        if (::ptsname_r(m_master, name, sizeof name) != 0) {
            Unplug();
            return false;
        }
        // The master keeps the terminal alive while no driver holds the
        // slave; without a slave open the kernel would hang it up.
        m_keeper = ::open(name, O_RDWR | O_NOCTTY);
        ::unlink(m_link.c_str());
        if (::symlink(name, m_link.c_str()) != 0) {
            Unplug();
            return false;
        }
        const std::string var = "INKSLAB_COM" + std::to_string(m_port);
        ::setenv(var.c_str(), m_link.c_str(), 1);
        return true;
    }

    // The cable is pulled: the master side goes away.
    void Unplug() {
        if (m_keeper >= 0) ::close(m_keeper);
        if (m_master >= 0) ::close(m_master);
        m_keeper = -1;
        m_master = -1;
    }

    int MasterFd() const { return m_master; }

    // Writes every byte (blocking); false once the terminal is gone.
    bool Write(const std::vector<std::uint8_t>& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            if (m_master < 0) return false;
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_port;
    std::string m_link;
    int m_master = -1;
    int m_keeper = -1;
};

#endif
