// The tools' command lines, declared through CLI11 in one way: each option
// once, with its value's check and its line of help; --help is made from
// the declarations. Every tool answers bad usage alike: one line on standard
// error, "<tool>: <reason> (see <tool> --help)", and exit status 2.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tools {

// Exit status of bad usage.
constexpr int kExitUsage = 2;

// Bad usage of the tool named e.g. "inkslab detect", said in one line on
// standard error; returns kExitUsage.
int UsageError(const std::string& tool, const std::string& reason);

// A whole number as options take it: the entire text is decimal digits with
// an optional minus sign, within [low, high].
bool ParseWhole(const std::string& text, long low, long high, long* out);

class CHelpLayout;

class CCommandLine {
public:
    // name: what the errors begin with ("inkslab detect"); synopsis: the
    // usage line after "usage: "; description: the text under it; column:
    // where the options' descriptions begin.
    CCommandLine(std::string name, std::string synopsis, std::string description,
                 std::size_t column = 20);
    ~CCommandLine();
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    // The options declared next are listed under this heading (its own
    // colon included); the first ones, under "options:".
    void Group(const std::string& heading);
    // Text after the options in --help.
    void Footer(const std::string& text);

    // A check of one value: empty when it is taken, else the reason.
    using Take = std::function<std::string(const std::string& value)>;

    // names: "--fast", or "-f,--follow" (--help lists the long name).
    void Flag(const std::string& names, bool* target, const std::string& help);
    // A value that cannot be empty.
    void Text(const std::string& name, std::string* target, const std::string& valueName,
              const std::string& help);
    void Text(const std::string& name, std::optional<std::string>* target,
              const std::string& valueName, const std::string& help);
    // One of a few words, as written.
    void Word(const std::string& name, std::string* target, const std::vector<std::string>& words,
              const std::string& valueName, const std::string& help);
    // Whole decimal numbers within [low, high], and numbers within them.
    template <class T>
    void Whole(const std::string& name, T* target, long low, long high,
               const std::string& valueName, const std::string& help) {
        WholeTo(name, low, high, valueName, help,
                [target](long value) { *target = static_cast<T>(value); });
    }
    template <class T>
    void Number(const std::string& name, T* target, double low, double high,
                const std::string& valueName, const std::string& help) {
        NumberTo(name, low, high, valueName, help, [target](double value) { *target = value; });
    }
    // Any other value: take checks and keeps it. Every use of an option is
    // checked, in order; the last one given is what stays.
    void Value(const std::string& name, const std::string& valueName, const std::string& help,
               Take take);
    // The words that are no option, in order (help empty: not listed).
    void Words(const std::string& name, std::vector<std::string>* target,
               const std::string& help = "");

    // A command of this one, with options of its own (`inkslab config set`);
    // the options of this line may follow it too.
    CCommandLine& Command(const std::string& name, const std::string& synopsis,
                          const std::string& summary);
    // A command that takes the rest of the line as it stands, to parse it
    // itself (`inkslab capture`); summary empty: not listed.
    void Passthrough(const std::string& name, const std::string& summary);

    // -1 when the line is good; else the exit status: 0 after --help was
    // printed, kExitUsage after a usage error was said.
    int Parse(int argc, const char* const* argv);
    // The same line about a fault found after the parse; kExitUsage.
    int Usage(const std::string& reason) const;

    // The command given (Command or Passthrough), or empty.
    std::string Chosen() const;
    // A passthrough command's words after its name.
    std::vector<std::string> Rest() const;
    // Whether the option was given.
    bool Given(const std::string& name) const;
    // Of these options, the one given last, or empty.
    std::string LastGiven(std::initializer_list<const char*> names) const;
    // The help text; with the help flag listed, as --help prints it.
    std::string Help();

private:
    CCommandLine(CLI::App* app, const CCommandLine& parent, const std::string& synopsis);
    void WholeTo(const std::string& name, long low, long high, const std::string& valueName,
                 const std::string& help, const std::function<void(long)>& store);
    void NumberTo(const std::string& name, double low, double high, const std::string& valueName,
                  const std::string& help, const std::function<void(double)>& store);
    void Declare(const std::string& names, const std::string& valueName, const std::string& help,
                 Take take);
    void AddHelpFlags();
    std::string Extra() const;
    std::vector<std::string> PassthroughLine() const;
    bool PassthroughChosen() const;

    std::unique_ptr<CLI::App> m_own;  // the root's; a command's belongs to the root
    CLI::App* m_app;
    std::string m_name;
    std::string m_group;  // the key of the heading the next options go under
    std::shared_ptr<CHelpLayout> m_layout;
    std::vector<std::unique_ptr<CCommandLine>> m_commands;
    std::vector<std::string> m_passthrough;
    bool m_helpAdded = false;
    bool m_takesCommands = false;
};

}  // namespace tools
