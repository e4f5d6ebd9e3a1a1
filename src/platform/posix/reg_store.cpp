#include "platform/posix/reg_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/posix/reg_file.h"

namespace platform {
namespace {

using regfile::RegDocument;
using regfile::SameName;

constexpr const char kRoot[] = "HKEY_CURRENT_USER\\";

std::string FullKey(const char* path) { return std::string(kRoot) + path; }

bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

bool KeyExists(const RegDocument& doc, const std::string& key) {
    // A key exists when it has a section or a section lies below it.
    for (const auto& s : doc.sections)
        if (regfile::IsSameOrBelow(s.key, key)) return true;
    return false;
}

regfile::RegValue* FindValue(RegDocument& doc, const std::string& key, const char* name) {
    for (auto& s : doc.sections)
        if (SameName(s.key, key))
            for (auto& e : s.entries)
                if (!e.isComment && SameName(e.value.name, name)) return &e.value;
    return nullptr;
}

// Reads the document: a missing file is an empty registry.
long Load(const std::string& path, RegDocument* doc, std::string* error) {
    *doc = RegDocument{};
    if (path.empty()) return kRegSuccess;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return kRegSuccess;
        *error = path + ": " + std::strerror(errno);
        return CRegFileRegistry::kIoFailed;
    }
    std::string bytes;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = path + ": " + std::strerror(errno);
            close(fd);
            return CRegFileRegistry::kIoFailed;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    *doc = regfile::Parse(bytes);
    return kRegSuccess;
}

bool MakeParents(const std::string& path) {
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
         pos = path.find('/', pos + 1)) {
        std::string dir = path.substr(0, pos);
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Temporary file beside the target, then rename: the file is always whole.
long Save(const std::string& name, const RegDocument& doc, std::string* error) {
    // A file kept elsewhere through a symbolic link is replaced where it is,
    // so the link survives.
    std::string path = name;
    struct stat link;
    if (!name.empty() && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* real = realpath(name.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    if (path.empty()) {
        *error = "no registry file: set INKSLAB_REGISTRY or HOME";
        return CRegFileRegistry::kIoFailed;
    }
    if (!doc.problems.empty()) {
        *error = path + ": not changed, it holds content that does not parse (" +
                 doc.problems.front() + ")";
        return CRegFileRegistry::kBadDb;
    }
    if (!MakeParents(path)) {
        *error = path + ": cannot create its folder: " + std::strerror(errno);
        return CRegFileRegistry::kIoFailed;
    }
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = path + ": cannot write beside it: " + std::strerror(errno);
        return CRegFileRegistry::kIoFailed;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
    const std::string bytes = regfile::Format(doc);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && fsync(fd) == 0;
    const int savedErrno = errno;
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        *error = path + ": write failed: " + std::strerror(ok ? errno : savedErrno);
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
    RegDocument doc;
    if (long r = Load(file, &doc, &m_lastError); r != kRegSuccess) return r;
    if (!KeyExists(doc, full)) {
        if (!create) return kFileNotFound;
        doc.sections.push_back(regfile::RegSection{full, {}});
        if (long r = Save(file, doc, &m_lastError); r != kRegSuccess) return r;
    }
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
    RegDocument doc;
    if (long r = Load(File(), &doc, &m_lastError); r != kRegSuccess) return r;
    const regfile::RegValue* v = FindValue(doc, h->second, name ? name : "");
    if (!v) return kFileNotFound;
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
    const std::string file = File();
    RegDocument doc;
    if (long r = Load(file, &doc, &m_lastError); r != kRegSuccess) return r;
    regfile::RegValue value{valueName, type, std::vector<std::uint8_t>(data, data + (data ? size : 0))};
    regfile::RegValue* existing = FindValue(doc, h->second, valueName.c_str());
    if (existing) {
        value.name = existing->name;  // keep the spelling already stored
        *existing = std::move(value);
    } else {
        regfile::RegSection* section = nullptr;
        for (auto& s : doc.sections)
            if (SameName(s.key, h->second)) section = &s;
        if (!section) {
            doc.sections.push_back(regfile::RegSection{h->second, {}});
            section = &doc.sections.back();
        }
        section->entries.push_back(regfile::RegEntry{false, {}, std::move(value)});
    }
    return Save(file, doc, &m_lastError);
}

long CRegFileRegistry::DeleteValue(RegKey key, const char* name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError.clear();
    auto h = m_handles.find(key);
    if (h == m_handles.end()) return kInvalidHandle;
    const std::string file = File();
    RegDocument doc;
    if (long r = Load(file, &doc, &m_lastError); r != kRegSuccess) return r;
    if (!regfile::RemoveValue(doc, h->second, name ? name : "")) return kFileNotFound;
    return Save(file, doc, &m_lastError);
}

long CRegFileRegistry::CloseKey(RegKey key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handles.erase(key) ? kRegSuccess : kInvalidHandle;
}

}  // namespace platform
