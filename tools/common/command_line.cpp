/*
 * Turns option declarations into CLI11 options that check and store their own values, and turns
 * the outcome of a parse into an exit status. The typed declarers go through Declare, whose
 * callback throws CUsageFault on a refusal; Parse catches that along with CLI11's errors, then
 * asks Extra about words that nothing took. The root CCommandLine owns the CLI::App; the ones made
 * for commands point into its tree and share its CHelpLayout, which keeps headings and usage
 * lines. Declarations come first, then Parse, then queries such as Chosen and Given.
 */
#include "common/command_line.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

// A value refused by its check: the reason is the whole message.
class CUsageFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "--follow" of "-f,--follow": the name that --help lists and errors say.
std::string LongName(const std::string& names) {
    // Only the part after the last comma is kept, so the long name has to be written last; a name
    // without a comma comes back whole.
    const std::size_t at = names.rfind(',');
    return at == std::string::npos ? names : names.substr(at + 1);
}

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& words) {
    std::string text;
    // The test for the first word comes before the one for the last, so a single word gets no " or
    // " in front; two words give "a or b".
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

std::string Decimal(double value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 0.50 prints as "0.5", 1234567 as
    // "1.23457e+06". Only the message is rounded; the range check uses the double itself.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool ParseNumber(const std::string& text, double* out) {
    // strtod would skip leading blanks, so they are refused here first.
    if (text.empty() || text[0] == ' ' || text[0] == '\t') return false;
    char* end = nullptr;
    errno = 0;
    *out = std::strtod(text.c_str(), &end);
    // errno catches a value out of double's range; the end pointer catches trailing text, as in
    // "12x". *out has been written even when this returns false.
    return errno == 0 && end == text.c_str() + text.size();
}

// CLI11 says "--seconds: 1 required TEXT missing" of an option at the end
// of the line without its value.
std::string MissingValue(const std::string& what) {
    const std::string tail = " missing";
    const std::size_t colon = what.find(':');
    // Only a text that starts with '-', has a colon and ends in " missing" is reworded; other
    // mismatch messages pass unchanged. The size test must come before the compare, whose start
    // position would wrap around on a shorter text.
    if (what.rfind('-', 0) != 0 || colon == std::string::npos || what.size() < tail.size() ||
        what.compare(what.size() - tail.size(), tail.size(), tail) != 0)
        return what;
    // "--seconds: 1 required TEXT missing" becomes "--seconds needs a value", the same wording the
    // Text options use for an empty value.
    return what.substr(0, colon) + " needs a value";
}

}  // namespace

int UsageError(const std::string& tool, const std::string& reason) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", tool.c_str(), reason.c_str(), tool.c_str());
    return kExitUsage;
}

bool ParseWhole(const std::string& text, long low, long high, long* out) {
    long value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks and takes no plus sign, and it reports overflow through ec. It
    // stops at the first character that is no digit, so "12x" leaves ptr short of end. *out is
    // written only once the range check has passed too.
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// --help as the tools print it: the usage line, the description, each
// group of options with its heading, the commands, then the footer. Each
// entry's description starts at the column; a description's own line
// breaks keep that indent.
class CHelpLayout : public CLI::Formatter {
public:
    explicit CHelpLayout(std::size_t column) { column_width(column); }

    void Synopsis(const CLI::App* app, std::string synopsis, std::string listed) {
        // Keyed by the app's address, because CLI11 hands the formatter only the app. make_help
        // reads this with at(), which throws for an app that was never registered; both
        // CCommandLine constructors register theirs.
        m_synopsis[app] = std::move(synopsis);
        m_listed[app] = std::move(listed);
    }

    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::ostringstream out;
        out << "usage: " << m_synopsis.at(app) << "\n";
        if (!app->get_description().empty()) out << "\n" << app->get_description() << "\n";
        for (const std::string& group : app->get_groups()) {
            // The empty group holds what is not to be listed, such as Words declared without help.
            if (group.empty()) continue;
            const auto options = app->get_options(
                [&group](const CLI::Option* o) { return o->get_group() == group; });
            if (options.empty()) continue;
            // The group's name is normally a key made by Heading; a name not found there is
            // printed as it stands.
            const auto heading = m_headings.find(group);
            out << "\n" << (heading == m_headings.end() ? group : heading->second) << "\n";
            for (const CLI::Option* o : options) out << make_option(o, o->get_positional());
        }
        out << make_subcommands(app, CLI::AppFormatMode::Normal) << PassthroughList(app);
        if (const std::string footer = app->get_footer(); !footer.empty())
            out << "\n" << footer << (footer.back() == '\n' ? "" : "\n");
        return out.str();
    }

    std::string make_option_name(const CLI::Option* o, bool positional) const override {
        if (positional) return o->get_name();
        // Only one name is shown: the first long one, or the first short one if there is no long
        // name. "-f,--follow" is listed as "--follow".
        const std::vector<std::string>& names = o->get_lnames();
        return names.empty() ? "-" + o->get_snames().front() : "--" + names.front();
    }

    std::string make_option_opts(const CLI::Option* o) const override {
        // Only the value's name follows the option; the notes CLI11 would add by default, such as
        // defaults or REQUIRED, are left out.
        return o->get_type_name().empty() ? std::string() : " " + o->get_type_name();
    }

    std::string make_subcommand(const CLI::App* sub) const override {
        std::ostringstream out;
        const auto listed = m_listed.find(sub);
        CLI::detail::format_help(out, listed == m_listed.end() ? sub->get_name() : listed->second,
                                 sub->get_description(), get_column_width());
        return out.str();
    }

    // CLI11 takes no line break in a group's name: the heading is kept here.
    std::string Heading(const std::string& heading) {
        // Nothing is erased from m_headings, so its size gives a fresh key each time: "group 0",
        // "group 1". The layout is shared with the commands, so their keys do not collide either,
        // and the same heading used twice stays two groups.
        std::string key = "group " + std::to_string(m_headings.size());
        m_headings[key] = heading;
        return key;
    }

    void Passthrough(const CLI::App* app, std::string name, std::string summary) {
        m_passthrough[app].emplace_back(std::move(name), std::move(summary));
    }

private:
    // The commands that take the rest of the line, which CLI11 does not see.
    std::string PassthroughList(const CLI::App* app) const {
        const auto list = m_passthrough.find(app);
        if (list == m_passthrough.end()) return {};
        std::ostringstream out;
        out << "\ncommands:\n";
        for (const auto& [name, summary] : list->second)
            if (!summary.empty()) CLI::detail::format_help(out, name, summary, get_column_width());
        return out.str();
    }

    std::map<const CLI::App*, std::string> m_synopsis;
    std::map<const CLI::App*, std::string> m_listed;
    std::map<std::string, std::string> m_headings;
    std::map<const CLI::App*, std::vector<std::pair<std::string, std::string>>> m_passthrough;
};

// The members are initialised in the order the header declares them: m_own copies name before
// m_name moves it away. Swapping those declarations would give the app an empty name.
CCommandLine::CCommandLine(std::string name, std::string synopsis, std::string description,
                           std::size_t column)
    : m_own(std::make_unique<CLI::App>(std::move(description), name)),
      m_app(m_own.get()),
      m_name(std::move(name)),
      m_layout(std::make_shared<CHelpLayout>(column)) {
    // Set before any command is added, since CLI11's subcommands inherit the formatter from their
    // parent when they are created.
    m_app->formatter(m_layout);
    m_layout->Synopsis(m_app, std::move(synopsis), "");
    Group("options:");
    // Unknown words are said by Extra(), in the tools' own words.
    m_app->allow_extras();
    // Without arguments this removes CLI11's built-in help flag; AddHelpFlags puts one back once
    // the other options are declared, so that it is listed after them.
    m_app->set_help_flag();
}

// m_own stays null here, as the parent app owns the subcommand. The parent's name is kept, so a
// command's errors begin with the tool's name and point to the tool's --help.
CCommandLine::CCommandLine(CLI::App* app, const CCommandLine& parent, const std::string& synopsis)
    : m_app(app), m_name(parent.m_name), m_layout(parent.m_layout) {
    m_app->allow_extras();
    m_app->set_help_flag();
    // The root's options (--registry) may come after the command's words.
    m_app->fallthrough();
    Group("options:");
    // For the tool "inkslab config", the command "set" and the synopsis "KEY VALUE", the usage
    // line reads "inkslab config set KEY VALUE" and the parent's list shows "set KEY VALUE". An
    // empty synopsis leaves no trailing space.
    m_layout->Synopsis(m_app,
                       m_name + " " + m_app->get_name() + (synopsis.empty() ? "" : " ") + synopsis,
                       m_app->get_name() + (synopsis.empty() ? "" : " ") + synopsis);
}

// Defined here because the header only forward-declares CLI::App, and unique_ptr needs the
// complete type to delete it.
CCommandLine::~CCommandLine() = default;

void CCommandLine::Group(const std::string& heading) { m_group = m_layout->Heading(heading); }

void CCommandLine::Footer(const std::string& text) { m_app->footer(text); }

void CCommandLine::Flag(const std::string& names, bool* target, const std::string& help) {
    // CLI11 keeps a reference to *target and writes it during the parse, so the target must
    // outlive Parse. The same holds for the pointers that the value options capture.
    m_app->add_flag(names, *target, help)
        ->group(m_group)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void CCommandLine::Text(const std::string& name, std::string* target, const std::string& valueName,
                        const std::string& help) {
    Declare(name, valueName, help, [target, name](const std::string& value) {
        if (value.empty()) return LongName(name) + " needs a value";
        *target = value;
        return std::string();
    });
}

void CCommandLine::Text(const std::string& name, std::optional<std::string>* target,
                        const std::string& valueName, const std::string& help) {
    // The optional is touched only when a value is taken, so after the parse an unset one tells
    // that the option was not given.
    Declare(name, valueName, help, [target, name](const std::string& value) {
        if (value.empty()) return LongName(name) + " needs a value";
        *target = value;
        return std::string();
    });
}

void CCommandLine::Word(const std::string& name, std::string* target,
                        const std::vector<std::string>& words, const std::string& valueName,
                        const std::string& help) {
    // The words are copied into the callback, which runs in Parse, when the caller's list may be
    // gone. The comparison is exact, case included.
    Declare(name, valueName, help, [target, name, words](const std::string& value) {
        for (const std::string& w : words) {
            if (w != value) continue;
            *target = value;
            return std::string();
        }
        return LongName(name) + " takes " + Alternatives(words) + ", not '" + value + "'";
    });
}

void CCommandLine::WholeTo(const std::string& name, long low, long high,
                           const std::string& valueName, const std::string& help,
                           const std::function<void(long)>& store) {
    // store runs only after the check, so a refused value leaves the target alone. Whole's store
    // casts to the target's type without a check of its own: low and high must fit that type.
    Declare(name, valueName, help, [=](const std::string& value) {
        long n = 0;
        if (!ParseWhole(value, low, high, &n))
            return LongName(name) + " takes a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not '" + value + "'";
        store(n);
        return std::string();
    });
}

void CCommandLine::NumberTo(const std::string& name, double low, double high,
                            const std::string& valueName, const std::string& help,
                            const std::function<void(double)>& store) {
    Declare(name, valueName, help, [=](const std::string& value) {
        double n = 0;
        // The range is written as a negated "inside" test because strtod accepts "nan":
        // comparisons with NaN are false, so this form refuses it, where n < low || n > high would
        // let it through.
        if (!ParseNumber(value, &n) || !(n >= low && n <= high))
            return LongName(name) + " takes a number from " + Decimal(low) + " to " +
                   Decimal(high) + ", not '" + value + "'";
        store(n);
        return std::string();
    });
}

void CCommandLine::Value(const std::string& name, const std::string& valueName,
                         const std::string& help, Take take) {
    Declare(name, valueName, help, std::move(take));
}

// take both checks and stores, once for each use: "--seconds 5 --seconds 9" stores 5, then 9. A
// bad later use ends the parse with the earlier value already stored.
void CCommandLine::Declare(const std::string& names, const std::string& valueName,
                           const std::string& help, Take take) {
    // Each use is checked as it stands on the line; a refusal ends the parse
    // with its reason, which CLI11 would otherwise prefix.
    m_app->add_option(names, help)
        ->type_name(valueName)
        ->group(m_group)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->each([take = std::move(take)](const std::string& value) {
            const std::string reason = take(value);
            // CUsageFault does not derive from CLI::Error, so it reaches its own handler in Parse
            // with the reason untouched.
            if (!reason.empty()) throw CUsageFault(reason);
        });
}

void CCommandLine::Words(const std::string& name, std::vector<std::string>* target,
                         const std::string& help) {
    m_app->add_option(name, *target, help)->type_name("")->group(help.empty() ? "" : m_group);
}

CCommandLine& CCommandLine::Command(const std::string& name, const std::string& synopsis,
                                    const std::string& summary) {
    CLI::App* sub = m_app->add_subcommand(name, summary);
    sub->group("commands");
    // One command a line: a later word that names another is the command's.
    m_app->require_subcommand(0, 1);
    // Makes Extra call a stray word an unknown command as long as no command was chosen.
    m_takesCommands = true;
    // NOLINTNEXTLINE(modernize-make-unique): the constructor is private
    m_commands.push_back(std::unique_ptr<CCommandLine>(new CCommandLine(sub, *this, synopsis)));
    // The reference stays good when further commands are added: the vector may move its pointers,
    // but not the objects they own.
    return *m_commands.back();
}

void CCommandLine::Passthrough(const std::string& name, const std::string& summary) {
    // The first word that is no option, and every word after it, are left
    // as they stand ("--" included): the command's own line.
    m_app->prefix_command();
    m_takesCommands = true;
    // CLI11 never learns this name; PassthroughLine finds it again among the words left over.
    m_passthrough.push_back(name);
    m_layout->Passthrough(m_app, name, summary);
}

void CCommandLine::AddHelpFlags() {
    // Help and Parse both come here, so the flag is added once. A command declared after the first
    // such call gets no help flag.
    if (m_helpAdded) return;
    m_helpAdded = true;
    m_app->set_help_flag("-h,--help", "this text")->group(m_group);
    for (auto& command : m_commands) command->AddHelpFlags();
}

int CCommandLine::Parse(int argc, const char* const* argv) {
    AddHelpFlags();
    try {
        // CallForHelp and ArgumentMismatch derive from CLI::Error, so their handlers must stand
        // before the general one.
        m_app->parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    } catch (const CLI::ArgumentMismatch& e) {
        return Usage(MissingValue(e.what()));
    } catch (const CLI::Error& e) {
        return Usage(e.what());
    } catch (const CUsageFault& e) {
        return Usage(e.what());
    }
    // Since extras are allowed, CLI11 does not fail on unknown words; they are refused here.
    if (const std::string extra = Extra(); !extra.empty()) return Usage(extra);
    // Zero is already the exit status after --help, so a good line needs a value that is no exit
    // status.
    return -1;
}

int CCommandLine::Usage(const std::string& reason) const { return UsageError(m_name, reason); }

// The first word that nothing took, said as what it is.
std::string CCommandLine::Extra() const {
    if (PassthroughChosen()) return {};  // the rest is the command's own line
    for (const std::string& arg : m_app->remaining()) {
        if (arg == "--") continue;  // the end of the options, taken as such
        // A lone "-" is not taken for an option; it falls through to the messages for plain words.
        if (arg.size() > 1 && arg[0] == '-') return "unknown option '" + arg + "'";
        if (m_takesCommands && Chosen().empty()) return "unknown command '" + arg + "'";
        return "unexpected argument '" + arg + "'";
    }
    // A command keeps leftover words of its own, so the one that was parsed is asked in turn.
    for (const auto& command : m_commands)
        if (command->m_app->parsed())
            if (std::string extra = command->Extra(); !extra.empty()) return extra;
    return {};
}

// What the passthrough command got: its name, then its line; empty when
// the first word left over names none.
std::vector<std::string> CCommandLine::PassthroughLine() const {
    std::vector<std::string> rest = m_app->remaining();
    // A "--" ahead of the command's name only ended this line's options; one after the name
    // belongs to the command and stays.
    if (!rest.empty() && rest.front() == "--") rest.erase(rest.begin());
    for (const std::string& name : m_passthrough)
        if (!rest.empty() && name == rest.front()) return rest;
    // An unknown option before the name also ends here: with "--bad capture" the first word left
    // is "--bad", so no command counts as chosen and Extra reports the option.
    return {};
}

bool CCommandLine::PassthroughChosen() const { return !PassthroughLine().empty(); }

std::string CCommandLine::Chosen() const {
    // Passthrough commands are looked up first, as they do not appear among CLI11's subcommands.
    if (const auto line = PassthroughLine(); !line.empty()) return line.front();
    const std::vector<CLI::App*> chosen = m_app->get_subcommands();
    return chosen.empty() ? std::string() : chosen.front()->get_name();
}

std::vector<std::string> CCommandLine::Rest() const {
    const std::vector<std::string> line = PassthroughLine();
    // A command without further words gives the same empty list as no command at all; Chosen tells
    // them apart.
    return line.empty() ? line : std::vector<std::string>(line.begin() + 1, line.end());
}

// CLI11 throws OptionNotFound for a name that was not declared on this line, so a command's
// options are asked of the object Command returned.
bool CCommandLine::Given(const std::string& name) const { return m_app->count(name) > 0; }

std::string CCommandLine::LastGiven(std::initializer_list<const char*> names) const {
    const std::vector<CLI::Option*>& order = m_app->parse_order();
    // The parse order has an entry for each use, so walking it backwards meets the latest first:
    // after "--a --b --a" the answer is "--a". What is returned is the caller's spelling, not the
    // one on the line.
    for (auto o = order.rbegin(); o != order.rend(); ++o)
        for (const char* name : names)
            if ((*o)->check_name(name)) return name;
    return {};
}

std::string CCommandLine::Help() {
    AddHelpFlags();
    // Once a command has been parsed, CLI11 passes this call on to it, so "--help" after a
    // command's name prints that command's help.
    return m_app->help();
}

}  // namespace tools
