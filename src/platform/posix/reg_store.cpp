#include "platform/posix/reg_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/posix/reg_edit.h"
#include "platform/posix/reg_file.h"

namespace platform {
namespace {

using regfile::RegDocument;

constexpr const char kRoot[] = "HKEY_CURRENT_USER\\";
// A settings file is a few hundred bytes; anything this large is not one,
// and reading it whole would cost the driver's load dearly.
constexpr off_t kLargestFile = off_t{16} * 1024 * 1024;

std::string FullKey(const char* path) { return std::string(kRoot) + path; }

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

std::string Errno(const std::string& path, const char* what = nullptr) {
    return path + ": " + (what ? std::string(what) + ": " : std::string()) + std::strerror(errno);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

std::string NotAFile(const std::string& path, mode_t mode) {
    return path + ": " + KindOf(mode) + ", not a registry file";
}

// The file's bytes; a missing file is no bytes. Only a regular file (or a
// link to one) of sane size is read: opening without blocking keeps a FIFO
// from hanging the caller, and the checks on the open file keep a device
// from being read without end.
long ReadBytes(const std::string& path, std::string* bytes, std::string* error) {
    bytes->clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return kRegSuccess;
        *error = Errno(path);
        return CRegFileRegistry::kIoFailed;
    }
    struct stat st;
    long result = kRegSuccess;
    if (fstat(fd, &st) != 0) {
        *error = Errno(path);
        result = CRegFileRegistry::kIoFailed;
    } else if (!S_ISREG(st.st_mode)) {
        *error = NotAFile(path, st.st_mode);
        result = CRegFileRegistry::kIoFailed;
    } else if (st.st_size > kLargestFile) {
        *error = path + ": larger than 16 MB, not a registry file";
        result = CRegFileRegistry::kIoFailed;
    }
    char buf[65536];
    while (result == kRegSuccess) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = Errno(path);
            result = CRegFileRegistry::kIoFailed;
        } else if (n == 0) {
            break;
        } else if (bytes->size() + static_cast<std::size_t>(n) > kLargestFile) {
            *error = path + ": larger than 16 MB, not a registry file";  // it grew
            result = CRegFileRegistry::kIoFailed;
        } else {
            bytes->append(buf, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    if (result != kRegSuccess) bytes->clear();
    return result;
}

}  // namespace

// Reads the document: a missing file is an empty registry. The file is read
// on every call; it is parsed again only when its bytes differ from the last
// ones parsed (a settings load reads it a dozen times).
long CRegFileRegistry::Load(const std::string& path, const RegDocument** doc,
                            std::string* error) const {
    std::string bytes;
    if (!path.empty()) {
        if (long r = ReadBytes(path, &bytes, error); r != kRegSuccess) return r;
    }
    if (!m_parsed || bytes != m_parsedBytes) {
        m_parsed = std::make_unique<RegDocument>(regfile::Parse(bytes));
        m_parsedBytes = std::move(bytes);
    }
    *doc = m_parsed.get();
    return kRegSuccess;
}

namespace {

std::string Describe(const std::vector<std::string>& problems) {
    std::string text = problems.front();
    if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more)";
    return text;
}

bool MakeParents(const std::string& path) {
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
         pos = path.find('/', pos + 1)) {
        std::string dir = path.substr(0, pos);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// The file a name stands for: symbolic links followed to their end, even to
// a target that does not exist yet, so that a write lands there and the
// links survive.
bool ResolveLinks(const std::string& name, std::string* target, std::string* error) {
    std::string path = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            *error = Errno(path, "cannot read the link");
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty() || link[0] != '/') {
            const std::size_t slash = path.rfind('/');
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation): once per link
            link = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
        }
        path = link;
    }
    *error = name + ": too many levels of symbolic links";
    return false;
}

// An advisory lock on "<file>.lock" while a writer reads, changes and
// renames, so that two writers (tools or drivers in other processes) never
// lose each other's change. The lock file is removed again when released: a
// writer that locked a file another has just removed sees that the name
// now names another file (or none) and locks again.
class CWriteLock {
public:
    explicit CWriteLock(std::string path) : m_path(std::move(path)) {}
    ~CWriteLock() {
        if (m_fd < 0) return;
        unlink(m_path.c_str());
        close(m_fd);  // releases the lock
    }
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;

    bool Acquire(std::string* error) {
        for (;;) {
            m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd < 0) {
                *error = Errno(m_path, "cannot make the lock file");
                return false;
            }
            // A writer holds the lock for milliseconds; one that holds it far
            // longer (stopped, hung) must not hang the driver's load.
            int r;
            for (int waited = 0;; ++waited) {
                r = flock(m_fd, LOCK_EX | LOCK_NB);
                if (r == 0 || (errno != EWOULDBLOCK && errno != EINTR) || waited >= kLockWaitMs)
                    break;
                const timespec ms{0, 1000000};
                nanosleep(&ms, nullptr);
            }
            struct stat held, named;
            if (r != 0 || fstat(m_fd, &held) != 0) {
                *error = errno == EWOULDBLOCK
                             ? m_path + ": another writer has held the lock for 10 s"
                             : Errno(m_path, "cannot lock");
                close(m_fd);
                m_fd = -1;
                return false;
            }
            if (stat(m_path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                named.st_ino == held.st_ino)
                return true;
            close(m_fd);  // removed by the writer before us: lock the new one
            m_fd = -1;
        }
    }

private:
    static constexpr int kLockWaitMs = 10000;
    std::string m_path;
    int m_fd = -1;
};

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary file beside the target, then rename: the file is always whole.
long Replace(const std::string& path, const std::string& bytes, std::string* error) {
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    // The rename would replace a file nobody may write; refuse as an editor
    // would (the write bits count for root too).
    if (exists && ((st.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0)) {
        *error = path + ": the file is read-only, not changed";
        return CRegFileRegistry::kAccessDenied;
    }
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = Errno(path, "cannot write beside it");
        return CRegFileRegistry::kIoFailed;
    }
    if (exists) fchmod(fd, st.st_mode & 07777);
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        errno = savedErrno;
        *error = Errno(path, "write failed");
        unlink(tmp.c_str());
        return CRegFileRegistry::kIoFailed;
    }
    return kRegSuccess;
}

}  // namespace

std::string DefaultRegistryFile() {
    if (const char* p = std::getenv("INKSLAB_REGISTRY"); p && *p) return p;
    // XDG: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::string(x) + "/inkslab/registry.reg";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.config/inkslab/registry.reg";
    return {};
}

CRegFileRegistry::CRegFileRegistry(std::string path) : m_path(std::move(path)) {}
CRegFileRegistry::~CRegFileRegistry() = default;

std::unique_ptr<ISettingsFile> OpenSettingsFile(const std::string& path) {
    return std::make_unique<CRegFileRegistry>(path);
}

std::string CRegFileRegistry::File() const {
    return m_path.empty() ? DefaultRegistryFile() : m_path;
}

std::string CRegFileRegistry::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

// Read, change and write the file under the write lock.
long CRegFileRegistry::Modify(const std::string& name, const Change& change) {
    std::string* error = &m_lastError;
    if (name.empty()) {
        *error = "no registry file: set INKSLAB_REGISTRY or HOME";
        return CRegFileRegistry::kIoFailed;
    }
    std::string path;
    if (!ResolveLinks(name, &path, error)) return CRegFileRegistry::kIoFailed;
    // No lock file beside a device or a FIFO: it is refused as it is read.
    if (struct stat st; stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = NotAFile(path, st.st_mode);
        return CRegFileRegistry::kIoFailed;
    }
    if (!MakeParents(path)) {
        *error = Errno(path, "cannot create its folder");
        return CRegFileRegistry::kIoFailed;
    }
    CWriteLock lock(path + ".lock");
    if (!lock.Acquire(error)) return CRegFileRegistry::kIoFailed;
    const RegDocument* doc = nullptr;
    if (long r = Load(path, &doc, error); r != kRegSuccess) return r;
    if (!doc->problems.empty()) {
        *error = path + ": not changed, it holds content that does not parse (" +
                 Describe(doc->problems) + ")";
        return CRegFileRegistry::kBadDb;
    }
    std::vector<std::string> lines;
    if (long r = change(*doc, &lines); r != kRegSuccess) return r;
    return Replace(path, regfile::Encode(lines, doc->encoding), error);
}

std::string CRegFileRegistry::FileTrouble() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const RegDocument* doc = nullptr;
    std::string error;
    if (Load(File(), &doc, &error) != kRegSuccess) return error;
    return doc->problems.empty() ? std::string() : File() + ": " + Describe(doc->problems);
}

long CRegFileRegistry::OpenOrCreate(const char* path, RegKey* key, bool create) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    if (key) *key = nullptr;
    if (!path || !key || HasLineBreak(path)) {
        m_lastError = "invalid key name";
        return kInvalidParameter;
    }
    const std::string file = File();
    const std::string full = FullKey(path);
    const RegDocument* doc = nullptr;
    if (long r = Load(file, &doc, &m_lastError); r != kRegSuccess) return r;
    if (!regfile::KeyExists(*doc, full)) {
        if (!create) {
            // Not there, perhaps because the file does not read: say so.
            if (!doc->problems.empty()) m_lastError = file + ": " + Describe(doc->problems);
            return kFileNotFound;
        }
        long r = Modify(file, [&](const RegDocument& now, std::vector<std::string>* lines) {
            if (regfile::KeyExists(now, full)) {
                *lines = now.lines;  // made meanwhile by another writer
                return kRegSuccess;
            }
            *lines = regfile::WithKey(now, full);
            return kRegSuccess;
        });
        if (r != kRegSuccess) return r;
    }
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle is a number, never dereferenced
    *key = reinterpret_cast<RegKey>(m_nextHandle++ * 8);
    m_handles[*key] = full;
    return kRegSuccess;
}

long CRegFileRegistry::CreateKey(const char* path, RegKey* key) {
    return OpenOrCreate(path, key, true);
}

long CRegFileRegistry::OpenKey(const char* path, RegKey* key) {
    return OpenOrCreate(path, key, false);
}

long CRegFileRegistry::QueryValue(RegKey key, const char* name, std::uint32_t* type,
                                  std::uint8_t* data, std::uint32_t* size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    auto h = m_handles.find(key);
    if (h == m_handles.end()) return kInvalidHandle;
    const RegDocument* doc = nullptr;
    if (long r = Load(File(), &doc, &m_lastError); r != kRegSuccess) return r;
    const regfile::RegEntry* e = regfile::FindValue(*doc, h->second, name ? name : "");
    if (!e) return kFileNotFound;
    const regfile::RegValue* v = &e->value;
    if (type) *type = v->type;
    const auto n = static_cast<std::uint32_t>(v->data.size());
    if (!data) {
        if (size) *size = n;
        return kRegSuccess;
    }
    if (!size) return kInvalidParameter;
    if (*size < n) {
        *size = n;
        return kMoreData;
    }
    if (n) std::memcpy(data, v->data.data(), n);
    *size = n;
    return kRegSuccess;
}

long CRegFileRegistry::SetValue(RegKey key, const char* name, std::uint32_t type,
                                const std::uint8_t* data, std::uint32_t size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    auto h = m_handles.find(key);
    if (h == m_handles.end()) return kInvalidHandle;
    const std::string valueName = name ? name : "";
    if (HasLineBreak(valueName) || (size && !data)) {
        m_lastError = "invalid value name or data";
        return kInvalidParameter;
    }
    const std::string& full = h->second;
    return Modify(File(), [&](const RegDocument& doc, std::vector<std::string>* lines) {
        regfile::RegValue value{valueName, type,
                                std::vector<std::uint8_t>(data, data + (data ? size : 0))};
        if (const regfile::RegEntry* existing = regfile::FindValue(doc, full, valueName))
            value.name = existing->value.name;  // keep the spelling already stored
        *lines = regfile::WithValue(doc, full, value);
        return kRegSuccess;
    });
}

long CRegFileRegistry::DeleteValue(RegKey key, const char* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    auto h = m_handles.find(key);
    if (h == m_handles.end()) return kInvalidHandle;
    const std::string& full = h->second;
    return Modify(File(), [&](const RegDocument& doc, std::vector<std::string>* lines) {
        return regfile::WithoutValue(doc, full, name ? name : "", lines) ? kRegSuccess
                                                                         : kFileNotFound;
    });
}

long CRegFileRegistry::EnumKey(RegKey key, std::uint32_t index, char* name, std::uint32_t* size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    auto h = m_handles.find(key);
    if (h == m_handles.end()) return kInvalidHandle;
    if (!name || !size) return kInvalidParameter;
    const RegDocument* doc = nullptr;
    if (long r = Load(File(), &doc, &m_lastError); r != kRegSuccess) return r;
    const std::vector<std::string> names = regfile::SubKeyNames(*doc, h->second);
    if (index >= names.size()) return kRegNoMoreItems;
    const std::string& found = names[index];
    if (found.size() + 1 > *size) {
        *size = static_cast<std::uint32_t>(found.size() + 1);
        return kMoreData;
    }
    std::memcpy(name, found.c_str(), found.size() + 1);
    *size = static_cast<std::uint32_t>(found.size());
    return kRegSuccess;
}

long CRegFileRegistry::CloseKey(RegKey key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handles.erase(key) ? kRegSuccess : kInvalidHandle;
}

}  // namespace platform
