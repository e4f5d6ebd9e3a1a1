/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. Calls go
 * Open, then writes through Write or Stream, then Commit; without an open m_file, Write, Check and
 * Commit return false. A failed Write drops the temporary file at once, while Check only keeps the
 * reason for Commit to report.
 */
#include "common/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file the name stands for, through every symbolic link, even to a
// target that does not exist yet.
fs::path FollowLinks(fs::path path) {
    std::error_code ec;
    // The limit of 40 hops ends the walk when links form a loop.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++hops) {
        fs::path next = fs::read_symlink(path, ec);
        if (ec) break;
        // A relative link counts from the folder it lies in: /a/link pointing to b/file leads to
        // /a/b/file.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

}  // namespace

bool CWholeFile::Fail(const std::string& what, int error) {
    m_error = what + ": " + std::strerror(error);
    Discard();
    return false;
}

bool CWholeFile::Open(const std::string& target) {
    // Reusing the object drops an earlier file that was never committed.
    Discard();
    m_error.clear();
    m_streamError = 0;
    m_target = FollowLinks(target).string();
    std::error_code ec;
    const fs::file_status st = fs::status(m_target, ec);
    m_inPlace = fs::exists(st) && !fs::is_regular_file(st);
    if (m_inPlace) {
        m_written = m_target;
        m_file = std::fopen(m_written.c_str(), "wb");
        if (!m_file) return Fail("cannot write " + target, errno);
        return true;
    }
    // A name of our own beside the target, so that the rename stays on its
    // file system.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !m_file; ++attempt) {
        m_written = m_target + ".tmp-" + std::to_string(random() % 1000000000u);
        // symlink_status makes a link without a target count as a name already taken.
        if (fs::exists(fs::symlink_status(m_written, ec))) continue;
        m_file = std::fopen(m_written.c_str(), "wb");
        if (!m_file) return Fail("cannot write beside " + target, errno);
    }
    if (!m_file) return Fail("cannot write beside " + target, EEXIST);
    if (fs::exists(st)) fs::permissions(m_written, st.permissions(), ec);  // keep the old mode
    return true;
}

bool CWholeFile::Write(const void* data, std::size_t size) {
    if (!m_file) return false;
    if (size && std::fwrite(data, 1, size, m_file) != size)
        return Fail("cannot write " + m_target, errno ? errno : EIO);
    return true;
}

bool CWholeFile::Check() {
    if (!m_file) return false;
    if (std::ferror(m_file)) {
        // Only the first failure is kept, as later calls may change errno; EIO stands in when
        // errno is 0.
        if (!m_streamError) m_streamError = errno ? errno : EIO;
        return false;
    }
    return true;
}

bool CWholeFile::Commit() {
    if (!m_file) return false;
    errno = 0;
    // The first Check finds failures of earlier stream writes, the second those that show only
    // when the buffer is flushed.
    const bool written = Check() && std::fflush(m_file) == 0 && Check();
    const int writeError = m_streamError ? m_streamError : (errno ? errno : EIO);
    std::FILE* f = m_file;
    // Cleared before fclose, because the stream may not be used afterwards even if closing fails;
    // Discard then cannot close it again.
    m_file = nullptr;
    const bool closed = std::fclose(f) == 0;
    const int closeError = errno ? errno : EIO;
    if (!written || !closed) {
        const std::string what = "cannot write " + m_target;
        if (!m_inPlace) {
            std::error_code ec;
            fs::remove(m_written, ec);
        }
        m_written.clear();
        m_error = what + ": " + std::strerror(!written ? writeError : closeError);
        return false;
    }
    if (!m_inPlace) {
        std::error_code ec;
        fs::rename(m_written, m_target, ec);
        if (ec) {
            m_error = "cannot replace " + m_target + ": " + ec.message();
            fs::remove(m_written, ec);
            m_written.clear();
            return false;
        }
    }
    m_written.clear();
    return true;
}

void CWholeFile::Discard() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // When writing in place, m_written is the target itself and must not be removed.
    if (!m_written.empty() && !m_inPlace) {
        std::error_code ec;
        fs::remove(m_written, ec);
    }
    m_written.clear();
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
    // The chain stops at the first failure, and the destructor clears away what an uncommitted
    // file left behind.
    CWholeFile file;
    const bool ok = file.Open(path) && file.Write(text) && file.Commit();
    if (!ok && error) *error = file.Error();
    return ok;
}
