// CKey: the driver's only access to the registry. One object opens the
// settings key of the current user and reads and writes typed values under
// it, each value kind with one fixed stored form.
#pragma once

#include <cstdint>
#include <string>

#include "framework/object.h"
#include "platform/platform.h"
#include "wintab/wintab.h"

// The settings key under HKEY_CURRENT_USER.
constexpr const char kSettingsKeyPath[] = "Software\\Corvane\\inkSlab";

class CKey : public CObject {
public:
    CKey();  // opens (creating if need be) the settings key
    ~CKey() override;
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;

    const CRuntimeClass* GetRuntimeClass() const override;
    static const CRuntimeClass classCKey;

    // Every key lives under HKEY_CURRENT_USER, the one root the driver uses.
    BOOL OpenKey(const char* path);           // RegOpenKeyA, after EnsureKey
    BOOL OpenExistingKey(const char* path);   // RegOpenKeyA alone: nothing is made
    void EnsureKey(const std::string& path);  // RegCreateKeyA into m_hCreatedKey
    void CloseKey();
    bool IsOpen() const { return m_hKey != nullptr; }

    // Virtual operations in the class's slot order (after CObject's five).
    virtual BOOL WriteIntQuad(const char* name, std::int32_t a, std::int32_t b, std::int32_t c,
                              std::int32_t d);
    virtual BOOL WriteBinary(const char* name, const BYTE* data, DWORD count);
    virtual BOOL WriteDouble(const char* name, double value);
    virtual BOOL WriteText(const char* name, const char* text);
    virtual BOOL WriteString(const char* name, const std::string& value);
    virtual BOOL WriteInt(const char* name, std::int32_t value);
    virtual BOOL WriteLong(const char* name, std::int32_t value);
    virtual BOOL WriteBool(const char* name, BOOL value);
    // The buffer is allocated with new BYTE[n] and belongs to the caller, who
    // releases it with delete[] whenever it is not null, also on rejection.
    virtual BOOL ReadBinary(const char* name, BYTE** buffer, DWORD* count);
    virtual BOOL ReadDouble(const char* name, double* value);
    virtual BOOL ReadString(const char* name, std::string* value);
    // Four blank-terminated fields; a text that ends early gives 0 for the
    // fields it lacks.
    virtual BOOL ReadIntQuad(const char* name, std::int32_t values[4]);
    // A 4-byte REG_DWORD gives its number; any other value is read as text.
    virtual BOOL ReadLong(const char* name, std::int32_t* value);
    virtual BOOL ReadInt(const char* name, std::int32_t* value);
    virtual BOOL ReadBool(const char* name, BOOL* value);
    virtual BOOL CreateKey(const char* path);  // RegCreateKeyA, after EnsureKey

    // Setting readers with table defaults and level rules. The string answer
    // is one shared object, overwritten by the next call: the settings load's
    // alone (LoadSettings, on the loading thread).
    const std::string& ReadStringSetting(const std::string& name);
    std::int32_t ReadIntSetting(const std::string& name);
    // The same text as ReadStringSetting gives, by value: for every reader
    // but the load (the tools, the settings window, the pad service).
    std::string ReadTextSetting(const std::string& name);

    // Removes a value (the settings tool only; the driver never writes).
    BOOL DeleteValue(const char* name);

private:
    BOOL AttachKey(const char* path, bool create);
    // The stored text, else the table default, else empty, into *text.
    void ReadTextSettingInto(const std::string& name, std::string* text);
    // Size query, then a read into a zero-filled buffer of that size; the
    // stored type goes to storedType when it is given.
    bool QueryBytes(const char* name, std::string* bytes, std::uint32_t* storedType = nullptr);

    std::string m_strNumberFormat;
    std::string m_strFalse;
    std::string m_strTrue;
    platform::RegKey m_hKey = nullptr;
    platform::RegKey m_hCreatedKey = nullptr;
};

// atol as a 32-bit C library gives it: leading white space, an optional
// sign, decimal digits up to the first other character; saturates on
// overflow instead of wrapping.
std::int32_t TextToLong(const char* text, std::size_t length);
