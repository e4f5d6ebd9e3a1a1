// Writes a file whole or not at all. The bytes go to a temporary file beside
// the target, which replaces the target only once every write and the close
// have succeeded; on any failure, or when the writer is dropped before
// Commit(), the temporary file is removed and the target is as it was. A
// target reached through symbolic links is replaced where the links lead, so
// the links stay. A target that exists and is no regular file (a device, a
// pipe, a terminal) cannot be replaced: it is written in place.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CWholeFile {
public:
    CWholeFile() = default;
    ~CWholeFile() { Discard(); }
    CWholeFile(const CWholeFile&) = delete;
    CWholeFile& operator=(const CWholeFile&) = delete;

    bool Open(const std::string& target);
    bool Write(const void* data, std::size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // The open stream, for formatted writes; Commit() checks them too.
    std::FILE* Stream() const { return m_file; }
    // False once a write to the stream has failed (the reason kept): call
    // it after formatted writes, while errno still says why.
    bool Check();
    // Closes and puts the file in place; false (and nothing replaced) when
    // any write, the close or the rename failed.
    bool Commit();
    // Drops what was written: the target stays as it was.
    void Discard();

    // Why the last call failed, with the file's name.
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& what, int error);

    std::string m_target;   // where the links lead
    std::string m_written;  // the temporary file, or the target itself
    std::FILE* m_file = nullptr;
    bool m_inPlace = false;
    int m_streamError = 0;  // errno when a formatted write was seen failing
    std::string m_error;
};

// The text as the whole file; false with the reason in *error.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error);
