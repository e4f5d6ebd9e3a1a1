// A pad service address of the test's own, never one a real service or
// another test uses: a pipe name with the process id and a random part on
// Windows, a socket in a scratch folder elsewhere.
#pragma once

#include <memory>
#include <random>
#include <string>

#include "platform/platform.h"
#include "support/scratch_dir.h"

class CTestPadAddress {
public:
    CTestPadAddress() {
        std::random_device random;
#if defined(_WIN32)
        m_address = "\\\\.\\pipe\\inkslab-test-" + std::to_string(platform::CurrentProcessId()) +
                    "-" + std::to_string(random());
#else
        m_dir = std::make_unique<CScratchDir>("inkslab-pad");
        m_address = (m_dir->Path() / "pad.sock").string();
#endif
    }
    const char* c_str() const { return m_address.c_str(); }
    const std::string& str() const { return m_address; }

private:
    std::unique_ptr<CScratchDir> m_dir;
    std::string m_address;
};
