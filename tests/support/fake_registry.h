// An in-memory HKEY_CURRENT_USER for tests. Behaves like the ANSI registry
// calls the driver uses: key paths and value names compare without regard to
// case, a size query reports the stored size, a short buffer gets
// ERROR_MORE_DATA with the needed size. Calls can be made to fail on demand,
// and open handles are counted so that tests can catch leaks.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

// Two maps hold the registry: one leads from a lower-cased path to that key's values, the other
// from an open handle to its path. CreateKey and OpenKey issue handles, and the value calls and
// EnumKey go from handle to path to values, so two handles on one path see the same data. The
// test-side setters and Get reach the same key map by path and need no handle. A call that has an
// Op is counted first and then checked for a forced failure, before it reads or changes either
// map. One mutex guards all of this state.
class CFakeRegistry : public platform::IRegistry {
public:
    static constexpr long kFileNotFound = 2;   // ERROR_FILE_NOT_FOUND
    static constexpr long kInvalidHandle = 6;  // ERROR_INVALID_HANDLE
    static constexpr long kMoreData = 234;     // ERROR_MORE_DATA

    enum class Op { CreateKey, OpenKey, QueryValue, SetValue, CloseKey, DeleteValue };

    struct Value {
        std::string name;  // as first written
        std::uint32_t type = platform::kRegNone;
        std::vector<std::uint8_t> data;
    };

    // ---- IRegistry ---------------------------------------------------------
    long CreateKey(const char* path, platform::RegKey* key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Count(Op::CreateKey);
        // Cleared before the forced failure is looked up, so a caller never keeps an old handle
        // after a failed call.
        if (key) *key = nullptr;
        if (auto f = Failure(Op::CreateKey)) return *f;
        if (!path || !key) return 87;  // ERROR_INVALID_PARAMETER
        // For "A\B\C" the keys entered are "a", "a\b" and "a\b\c". Indexing the map adds only what
        // is absent, so creating an existing key keeps its values.
        std::string k = Lower(path);
        // Creates it, and every key above it, if need be.
        for (std::size_t at = k.find('\\'); at != std::string::npos; at = k.find('\\', at + 1))
            m_keys[k.substr(0, at)];
        m_keys[k];
        *key = NewHandle(k);
        return platform::kRegSuccess;
    }

    long OpenKey(const char* path, platform::RegKey* key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Count(Op::OpenKey);
        if (key) *key = nullptr;
        if (auto f = Failure(Op::OpenKey)) return *f;
        if (!path || !key) return 87;
        std::string k = Lower(path);
        // Looked up with find, because indexing the map would create the key that is being tested
        // for.
        if (m_keys.find(k) == m_keys.end()) return kFileNotFound;
        *key = NewHandle(k);
        return platform::kRegSuccess;
    }

    long QueryValue(platform::RegKey key, const char* name, std::uint32_t* type, std::uint8_t* data,
                    std::uint32_t* size) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Count(Op::QueryValue);
        if (auto f = Failure(Op::QueryValue)) return *f;
        auto* values = ValuesOf(key);
        if (!values) return kInvalidHandle;
        auto it = values->find(Lower(name ? name : ""));
        if (it == values->end()) return kFileNotFound;
        const Value& v = it->second;
        if (type) *type = v.type;
        auto n = static_cast<std::uint32_t>(v.data.size());
        if (!data) {
            if (size) *size = n;
            return platform::kRegSuccess;
        }
        if (!size) return 87;
        // The type has already been stored by now, but the data buffer stays untouched: with 4
        // bytes stored and *size at 2, the caller gets kMoreData and *size becomes 4.
        if (*size < n) {
            *size = n;
            return kMoreData;
        }
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n) std::memcpy(data, v.data.data(), n);
        *size = n;
        return platform::kRegSuccess;
    }

    long SetValue(platform::RegKey key, const char* name, std::uint32_t type,
                  const std::uint8_t* data, std::uint32_t size) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Count(Op::SetValue);
        if (auto f = Failure(Op::SetValue)) return *f;
        auto* values = ValuesOf(key);
        if (!values) return kInvalidHandle;
        // Null data is accepted with a size of zero and stores an empty value.
        if (size && !data) return 998;  // ERROR_NOACCESS
        Store(*values, name ? name : "", type,
              std::vector<std::uint8_t>(data, data + (data ? size : 0)));
        return platform::kRegSuccess;
    }

    long CloseKey(platform::RegKey key) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Count(Op::CloseKey);
        // A forced failure returns before the erase, so the handle stays open and OpenHandles
        // still counts it.
        if (auto f = Failure(Op::CloseKey)) return *f;
        auto it = m_handles.find(key);
        if (it == m_handles.end()) return kInvalidHandle;
        m_handles.erase(it);
        return platform::kRegSuccess;
    }

    long DeleteValue(platform::RegKey key, const char* name) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        Count(Op::DeleteValue);
        if (auto f = Failure(Op::DeleteValue)) return *f;
        auto* values = ValuesOf(key);
        if (!values) return kInvalidHandle;
        return values->erase(Lower(name ? name : "")) ? platform::kRegSuccess : kFileNotFound;
    }

    long EnumKey(platform::RegKey key, std::uint32_t index, char* name,
                 std::uint32_t* size) override {
        // This call has no Op, so it is neither counted nor made to fail. Both name and size must
        // be non-null, since they are used unchecked.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto h = m_handles.find(key);
        if (h == m_handles.end()) return kInvalidHandle;
        // The trailing separator keeps siblings out: with "a\" as the prefix, "a\b" matches but
        // "ab" does not.
        const std::string prefix = h->second + "\\";
        std::vector<std::string> names;
        for (const auto& [path, values] : m_keys) {
            if (path.compare(0, prefix.size(), prefix) != 0) continue;
            // Cuts out the one path component after the prefix: under "a\", the path "a\b\c" gives
            // "b". Without a further separator the count is huge and substr stops at the end of
            // the string. Names come out in lower case, as the paths are stored.
            const std::string child =
                path.substr(prefix.size(), path.find('\\', prefix.size()) - prefix.size());
            if (!child.empty() && (names.empty() || names.back() != child)) names.push_back(child);
        }
        if (index >= names.size()) return platform::kRegNoMoreItems;
        // On entry *size must have room for the terminator, but on success it is set to the length
        // without it: "abc" needs 4 and reports 3. When the buffer is too short, *size is left as
        // it was.
        if (names[index].size() + 1 > *size) return kMoreData;
        std::memcpy(name, names[index].c_str(), names[index].size() + 1);
        *size = static_cast<std::uint32_t>(names[index].size());
        return platform::kRegSuccess;
    }

    // ---- test side ---------------------------------------------------------
    // Seeds or inspects values directly, without a handle.
    void Set(const std::string& path, const std::string& name, std::uint32_t type,
             std::vector<std::uint8_t> data) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Enters this one path only. Unlike CreateKey it adds no keys above it, so OpenKey on a
        // parent still fails unless that parent was entered separately.
        Store(m_keys[Lower(path)], name, type, std::move(data));
    }
    // Takes no lock itself, because Set locks the mutex and it is not recursive; the same goes for
    // SetDword and SetBinary. The terminating zero is part of the stored data, so "ab" has a size
    // of 3.
    void SetString(const std::string& path, const std::string& name, const std::string& text) {
        std::vector<std::uint8_t> d(text.begin(), text.end());
        d.push_back(0);
        Set(path, name, platform::kRegSz, std::move(d));
    }
    void SetDword(const std::string& path, const std::string& name, std::uint32_t v) {
        // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
        Set(path, name, platform::kRegDword,
            {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    }
    void SetBinary(const std::string& path, const std::string& name,
                   std::vector<std::uint8_t> data) {
        Set(path, name, platform::kRegBinary, std::move(data));
    }
    // Returns a copy, which stays valid when the value is later changed or deleted.
    std::optional<Value> Get(const std::string& path, const std::string& name) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto k = m_keys.find(Lower(path));
        if (k == m_keys.end()) return std::nullopt;
        auto v = k->second.find(Lower(name));
        if (v == k->second.end()) return std::nullopt;
        return v->second;
    }

    // Every later call of `op` returns `status`.
    void FailWith(Op op, long status) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second status for the same op replaces the first.
        m_failures[op] = status;
    }

    int Calls(Op op) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_calls.find(op);
        return it == m_calls.end() ? 0 : it->second;
    }
    std::size_t OpenHandles() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_handles.size();
    }

private:
    using Values = std::map<std::string, Value>;  // by lower-case name

    // Folds ASCII letters only, so the result does not depend on the locale. Both maps' lookups by
    // path or name rely on it.
    static std::string Lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }
    static void Store(Values& values, const std::string& name, std::uint32_t type,
                      std::vector<std::uint8_t> data) {
        Value& v = values[Lower(name)];
        // Overwriting a value keeps the spelling it was first given, while deleting it and setting
        // it again takes the new spelling.
        if (v.name.empty()) v.name = name;
        v.type = type;
        v.data = std::move(data);
    }

    // This and the private helpers below take no lock; the caller must already hold the mutex.
    void Count(Op op) { ++m_calls[op]; }
    std::optional<long> Failure(Op op) const {
        auto it = m_failures.find(op);
        if (it == m_failures.end()) return std::nullopt;
        return it->second;
    }

    platform::RegKey NewHandle(const std::string& path) {
        // Handles are opaque cookies; each open gets a fresh one, as Win32 does.
        auto h =
            reinterpret_cast<platform::RegKey>(static_cast<std::uintptr_t>(++m_nextHandle * 8));
        m_handles[h] = path;
        return h;
    }
    Values* ValuesOf(platform::RegKey key) {
        auto h = m_handles.find(key);
        if (h == m_handles.end()) return nullptr;
        // The pointer leads into m_keys, so it may be used only while the mutex is held.
        return &m_keys[h->second];
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Values> m_keys;  // by lower-case path
    std::map<platform::RegKey, std::string> m_handles;
    std::map<Op, long> m_failures;
    std::map<Op, int> m_calls;
    // Raised before each use and never lowered, so a closed handle's number does not come back and
    // using it gives kInvalidHandle. The first handle is 0x1001 * 8 = 0x8008, which cannot be
    // mistaken for null.
    std::uintptr_t m_nextHandle = 0x1000;
};

// Installs a registry for the life of a scope.
class CRegistryInstall {
public:
    // The registry is not deleted here, so it should be declared before this object and outlive
    // it. The destructor installs null rather than whatever was there before, so an inner scope
    // that ends leaves an outer one without its registry.
    explicit CRegistryInstall(platform::IRegistry* r) { platform::InstallRegistry(r); }
    ~CRegistryInstall() { platform::InstallRegistry(nullptr); }
    CRegistryInstall(const CRegistryInstall&) = delete;
    CRegistryInstall& operator=(const CRegistryInstall&) = delete;
};
