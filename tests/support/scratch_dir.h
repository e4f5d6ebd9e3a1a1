// A folder of the test's own under the temporary directory: made new (never
// one that another test, or another run from another build tree, holds) and
// removed with all it holds on destruction.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

class CScratchDir {
public:
    explicit CScratchDir(const std::string& stem) {
        namespace fs = std::filesystem;
        const fs::path base = fs::temp_directory_path();
        std::random_device random;
        // create_directory is false when the name exists: then another one.
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path p = base / (stem + "-" + std::to_string(random()) + std::to_string(random()));
            if (fs::create_directory(p)) {
                m_path = std::move(p);
                return;
            }
        }
        throw std::runtime_error("no free scratch folder name under " + base.string());
    }
    ~CScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CScratchDir(const CScratchDir&) = delete;
    CScratchDir& operator=(const CScratchDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
