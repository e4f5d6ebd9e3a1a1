// Changes to a .reg document that keep every line they do not change: the
// user's comments, blank lines, deletions ([-key], "name"=-) and the layout
// of other values stay as written, so the file still imports on Windows as
// the user meant it. Each takes a document that read cleanly and gives the
// file's new lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/reg_file.h"

namespace platform::regfile {

// The value set in the key: its lines replaced where it holds now, else
// added after the last value of the key's last section, else in a new
// section at the end.
std::vector<std::string> WithValue(const RegDocument& doc, std::string_view key,
                                   const RegValue& value);
// Every line that gives the value (the lines it overrides too) removed;
// false when the key has no such value.
bool WithoutValue(const RegDocument& doc, std::string_view key, std::string_view name,
                  std::vector<std::string>* lines);
// An empty section for the key added at the end.
std::vector<std::string> WithKey(const RegDocument& doc, std::string_view key);

// The key's value as it holds now, or nullptr.
const RegEntry* FindValue(const RegDocument& doc, std::string_view key, std::string_view name);
// A key exists when it has a section or a section lies below it.
bool KeyExists(const RegDocument& doc, std::string_view key);
// The names of the keys right below the key, in file order, each once.
std::vector<std::string> SubKeyNames(const RegDocument& doc, std::string_view key);

}  // namespace platform::regfile
