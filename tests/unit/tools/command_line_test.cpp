// The tools' command lines: what each kind of option takes and refuses, the
// one line a usage error gives, the generated --help, commands with options
// of their own, and commands that take the rest of the line as it stands.
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What one parse returned and printed. An rc of -1 means the line was taken and the program should
// go on; 0 means help was printed, and kExitUsage that the line was refused.
struct Outcome {
    int rc = 0;
    std::string out;
    std::string err;
};

// Parses the words after the program's name, catching what it prints.
Outcome Parse(tools::CCommandLine& line, const std::vector<std::string>& words) {
    // The first entry only fills the program's place: messages use the name given to the line's
    // constructor, so "inkslab log" errors do not start with "tool". The other entries point into
    // words, which must outlive the parse.
    std::vector<const char*> argv{"tool"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    // Both streams are captured around the parse alone and released straight after it. GoogleTest
    // allows one capture per stream at a time, so a test may start its own only once Parse has
    // returned.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome o;
    o.rc = line.Parse(static_cast<int>(argv.size()), argv.data());
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

// A line with one option of each kind.
struct Tool {
    bool fast = false;
    std::optional<std::string> registry;
    std::string name = "default";
    std::string kind = "a";
    // Starts outside the accepted 0 to 255, so a mode that was never stored cannot pass for one
    // that was.
    int mode = -1;
    double seconds = 0;
    std::string key;
    std::vector<std::string> words;
    tools::CCommandLine line{"tool", "tool [OPTIONS] WORD...", "Does things."};

    // The declarations hand the line the addresses of this object's fields, and a lambda holding
    // this, so a Tool has to stay where it was built.
    Tool() {
        line.Flag("-f,--fast", &fast, "go fast");
        line.Text("--registry", &registry, "FILE", "the registry file");
        line.Text("--name", &name, "NAME", "a name");
        line.Word("--kind", &kind, {"a", "b", "c"}, "K", "a kind");
        line.Whole("--mode", &mode, 0, 255, "N", "a mode");
        line.Number("--seconds", &seconds, 0.1, 86400, "S", "a time");
        // The callback's result decides: an empty string accepts the value, and other text becomes
        // the reason in the usage error. The key is stored only after the length check, so "abc"
        // leaves it untouched.
        line.Value("--key", "HEX", "a key", [this](const std::string& v) {
            if (v.size() != 4) return std::string("--key takes 4 digits");
            key = v;
            return std::string();
        });
        line.Words("WORD", &words);
    }
};

TEST(CommandLine, TakesEachKindOfOptionAsWritten) {
    Tool t;
    // Covers both ways to give a value, as the next word and after "=", where a space inside the
    // value is kept.
    const Outcome o =
        Parse(t.line, {"--fast", "--registry", "r.reg", "--name=x y", "--kind", "c", "--mode", "7",
                       "--seconds", "2.5", "--key", "abcd", "w1", "-1", "--", "--mode"});
    // Stops here on a refused line, since the fields below would then only show how far the parse
    // got.
    ASSERT_EQ(o.rc, -1) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(t.fast);
    EXPECT_EQ(t.registry, "r.reg");
    EXPECT_EQ(t.name, "x y");
    EXPECT_EQ(t.kind, "c");
    EXPECT_EQ(t.mode, 7);
    EXPECT_EQ(t.seconds, 2.5);
    EXPECT_EQ(t.key, "abcd");
    // A negative number is a word; after "--" everything is.
    EXPECT_EQ(t.words, (std::vector<std::string>{"w1", "-1", "--mode"}));
}

// A later use overwrites an earlier one, and a flag can take a value: after -f sets fast, --fast=0
// clears it again. That each use is checked shows in the next test, where "--mode 1 --mode x" is
// refused for its second value.
TEST(CommandLine, EachUseIsCheckedAndTheLastStays) {
    struct Case {
        std::vector<std::string> words;
        int mode;
        bool fast;
    };
    const Case cases[] = {
        {{"--mode", "1", "--mode", "2"}, 2, false},
        {{"--mode=3", "-f", "--fast=0"}, 3, false},
        {{"-f", "--mode", "0"}, 0, true},
    };
    for (const Case& c : cases) {
        // A fresh Tool for each case, or values stored by the one before would carry over.
        Tool t;
        const Outcome o = Parse(t.line, c.words);
        EXPECT_EQ(o.rc, -1) << c.words.front() << ": " << o.err;
        EXPECT_EQ(t.mode, c.mode) << c.words.front();
        EXPECT_EQ(t.fast, c.fast) << c.words.front();
    }
}

TEST(CommandLine, BadUsageIsOneLineAndExitTwo) {
    struct Case {
        std::vector<std::string> words;
        const char* reason;
    };
    // An empty value counts as a missing one in both spellings. Whole numbers are read strictly: a
    // plus sign, a leading space or an exponent is refused, even though 5 and 1e2 lie in range.
    // "nan" needs care in any range check, because it compares false with both limits.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1", "w"}, "unknown option '--bogus=1'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--mode"}, "--mode needs a value"},
        {{"--fast", "--registry"}, "--registry needs a value"},
        {{"--registry", ""}, "--registry needs a value"},
        {{"--name="}, "--name needs a value"},
        {{"--mode", "256"}, "--mode takes a whole number from 0 to 255, not '256'"},
        {{"--mode", "1", "--mode", "x"}, "--mode takes a whole number from 0 to 255, not 'x'"},
        {{"--mode", "+5"}, "--mode takes a whole number from 0 to 255, not '+5'"},
        {{"--mode", " 5"}, "--mode takes a whole number from 0 to 255, not ' 5'"},
        {{"--mode", "1e2"}, "--mode takes a whole number from 0 to 255, not '1e2'"},
        {{"--seconds", "0.05"}, "--seconds takes a number from 0.1 to 86400, not '0.05'"},
        {{"--seconds", "nan"}, "--seconds takes a number from 0.1 to 86400, not 'nan'"},
        {{"--seconds", "2s"}, "--seconds takes a number from 0.1 to 86400, not '2s'"},
        {{"--kind", "d"}, "--kind takes a, b or c, not 'd'"},
        {{"--key", "abc"}, "--key takes 4 digits"},
    };
    for (const Case& c : cases) {
        Tool t;
        const Outcome o = Parse(t.line, c.words);
        EXPECT_EQ(o.rc, tools::kExitUsage) << c.reason;
        EXPECT_EQ(o.out, "") << c.reason;
        // The whole of stderr is compared, so an extra line or a usage text printed after the
        // reason would fail the test.
        EXPECT_EQ(o.err, std::string("tool: ") + c.reason + " (see tool --help)\n");
    }
}

TEST(CommandLine, AWordNoOptionTakesIsUnexpected) {
    bool quiet = false;
    tools::CCommandLine line("inkslab log", "inkslab log", "");
    line.Flag("--quiet", &quiet, "say less");
    // This line declares no words, so "stray" has nowhere to go, while the valid flag before it
    // does not save the parse.
    const Outcome o = Parse(line, {"--quiet", "stray"});
    EXPECT_EQ(o.rc, tools::kExitUsage);
    EXPECT_EQ(o.err, "inkslab log: unexpected argument 'stray' (see inkslab log --help)\n");
    // A fault found after the parse is said alike.
    testing::internal::CaptureStderr();
    // Usage both prints the line and returns the exit code, so a caller can return its result
    // directly.
    EXPECT_EQ(line.Usage("--a and --b exclude each other"), tools::kExitUsage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "inkslab log: --a and --b exclude each other (see inkslab log --help)\n");
}

TEST(CommandLine, HelpIsMadeFromTheDeclarations) {
    bool fast = false;
    std::string out;
    std::vector<std::string> files;
    // The 16 is the column where descriptions start. "  --fast" takes 8 characters and is padded
    // to 16; "  --output-file FILE" takes 20, so its description moves to the next line, indented
    // by 16.
    tools::CCommandLine line("pad", "pad [OPTIONS] FILE", "What it does,\nin two lines.", 16);
    // What is declared after a Group call is listed under that heading, up to the next one; words
    // are listed along with options, and --help closes the last group.
    line.Group("pacing (how fast it\ngoes):");
    line.Flag("-f,--fast", &fast, "as fast as it can");
    line.Group("output:");
    line.Text("--output-file", &out, "FILE", "where it goes,\nwhole or not at all");
    line.Words("FILE", &files, "what it reads");
    line.Footer("Exit status: 0 done; 2 bad usage.");
    // Help is given with rc 0 even after other options were taken.
    const Outcome o = Parse(line, {"--output-file", "x", "--help"});
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.err, "");
    // The short form -f is accepted but not listed.
    EXPECT_EQ(o.out,
              "usage: pad [OPTIONS] FILE\n"
              "\n"
              "What it does,\n"
              "in two lines.\n"
              "\n"
              "pacing (how fast it\n"
              "goes):\n"
              "  --fast        as fast as it can\n"
              "\n"
              "output:\n"
              "  --output-file FILE\n"
              "                where it goes,\n"
              "                whole or not at all\n"
              "  FILE          what it reads\n"
              "  --help        this text\n"
              "\n"
              "Exit status: 0 done; 2 bad usage.\n");
    // The same line is parsed a second time here, so the help must not depend on what an earlier
    // parse left behind.
    EXPECT_EQ(Parse(line, {"-h"}).out, o.out);
}

// `inkslab config`: commands with words and options of their own, after
// which the line's own options still count.
struct Config {
    std::optional<std::string> registry;
    std::string type = "sz";
    bool clear = false;
    std::vector<std::string> words;
    tools::CCommandLine line{"inkslab config", "inkslab config [--registry FILE] COMMAND",
                             "Settings.", 14};

    Config() {
        line.Text("--registry", &registry, "FILE", "the file");
        line.Command("show", "", "the settings");
        // Command returns a line of the command's own, on which its words and options are
        // declared; "show" declares none and so refuses both.
        tools::CCommandLine& set = line.Command("set", "NAME VALUE [--type T]", "store a value");
        set.Words("NAME VALUE", &words);
        set.Word("--type", &type, {"sz", "dword"}, "T", "its form");
        line.Command("app", "NAME PROFILE", "a program's own").Flag("--clear", &clear, "remove it");
    }
};

TEST(CommandLine, CommandsTakeTheirOwnWordsAndOptions) {
    struct Case {
        std::vector<std::string> words;
        const char* chosen;
        // An empty string stands for "not given". That is unambiguous, as the parser refuses an
        // empty value for such an option.
        const char* registry;
        const char* type;
        std::vector<std::string> taken;
    };
    // Once "set" is chosen, "show" and "app" are plain words to it, and --registry still reaches
    // the outer line from behind them. An empty line is no error: it leaves Chosen empty for the
    // caller to deal with.
    const Case cases[] = {
        {{"--registry", "r", "set", "a", "-1", "--type", "dword"},
         "set",
         "r",
         "dword",
         {"a", "-1"}},
        {{"set", "a", "b", "--registry", "r"}, "set", "r", "sz", {"a", "b"}},
        {{"set", "show", "app"}, "set", "", "sz", {"show", "app"}},
        {{"show"}, "show", "", "sz", {}},
        {{}, "", "", "sz", {}},
    };
    for (const Case& c : cases) {
        Config t;
        const Outcome o = Parse(t.line, c.words);
        EXPECT_EQ(o.rc, -1) << o.err;
        EXPECT_EQ(t.line.Chosen(), c.chosen);
        EXPECT_EQ(t.registry.value_or(""), c.registry);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.words, c.taken);
    }
    Config t;
    // "app" runs without its NAME and PROFILE: the parse does not count words, so the caller has
    // to.
    ASSERT_EQ(Parse(t.line, {"app", "--clear"}).rc, -1);
    EXPECT_TRUE(t.clear);
}

TEST(CommandLine, CommandsRefuseWhatIsNotTheirs) {
    struct Case {
        std::vector<std::string> words;
        const char* reason;
    };
    // --type belongs to "set" alone, so "show" does not know it.
    const Case cases[] = {
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"show", "extra"}, "unexpected argument 'extra'"},
        {{"show", "--type", "sz"}, "unknown option '--type'"},
        {{"set", "a", "b", "--type", "qword"}, "--type takes sz or dword, not 'qword'"},
        {{"show", "--registry"}, "--registry needs a value"},
    };
    for (const Case& c : cases) {
        Config t;
        const Outcome o = Parse(t.line, c.words);
        EXPECT_EQ(o.rc, tools::kExitUsage) << c.reason;
        // Faults inside a command are still reported under the outer line's name.
        EXPECT_EQ(o.err,
                  std::string("inkslab config: ") + c.reason + " (see inkslab config --help)\n");
    }
}

TEST(CommandLine, HelpListsTheCommandsAndEachHasItsOwn) {
    Config t;
    const Outcome all = Parse(t.line, {"--help"});
    EXPECT_EQ(all.rc, 0);
    // The leading newline ties the heading to the start of a line.
    EXPECT_NE(all.out.find("\ncommands:\n"
                           "  show        the settings\n"
                           "  set NAME VALUE [--type T]\n"
                           "              store a value\n"
                           "  app NAME PROFILE\n"
                           "              a program's own\n"),
              std::string::npos)
        << all.out;
    Config u;
    const Outcome set = Parse(u.line, {"set", "--help"});
    EXPECT_EQ(set.rc, 0);
    // The usage joins the outer name, the command and its synopsis. The description column of 14
    // carries over from the outer line, whose --registry is not listed here though it is accepted.
    EXPECT_EQ(set.out,
              "usage: inkslab config set NAME VALUE [--type T]\n"
              "\n"
              "store a value\n"
              "\n"
              "options:\n"
              "  --type T    its form\n"
              "  --help      this text\n");
}

// `inkslab`: each command gets the rest of the line exactly as it was typed.
struct Dispatcher {
    bool version = false;
    tools::CCommandLine line{"inkslab", "inkslab COMMAND [OPTIONS]", "The tools.", 13};

    Dispatcher() {
        line.Flag("--version", &version, "print the version");
        line.Passthrough("capture", "capture a signature");
        line.Passthrough("config", "the settings");
        // An empty description keeps a command out of the help, yet it can still be chosen.
        line.Passthrough("help", "");
    }
};

TEST(CommandLine, APassthroughCommandGetsTheRestAsItStands) {
    struct Case {
        std::vector<std::string> words;
        const char* chosen;
        bool version;
        std::vector<std::string> rest;
    };
    // After the command nothing is interpreted: --help prints nothing, --version leaves the flag
    // alone and "--" is kept. Before it, "--" is dropped and --version counts.
    const Case cases[] = {
        {{"capture", "--help", "--", "-", "--version", "config"},
         "capture",
         false,
         {"--help", "--", "-", "--version", "config"}},
        {{"--version", "config", "show"}, "config", true, {"show"}},
        {{"--", "config"}, "config", false, {}},
        {{"help"}, "help", false, {}},
        {{}, "", false, {}},
    };
    for (const Case& c : cases) {
        Dispatcher t;
        const Outcome o = Parse(t.line, c.words);
        EXPECT_EQ(o.rc, -1) << o.err;
        EXPECT_EQ(t.line.Chosen(), c.chosen);
        EXPECT_EQ(t.version, c.version);
        EXPECT_EQ(t.line.Rest(), c.rest);
    }
    Dispatcher t;
    EXPECT_EQ(Parse(t.line, {"frob", "x"}).err,
              "inkslab: unknown command 'frob' (see inkslab --help)\n");
    // The parse fails at the bad option, before it reaches the valid command.
    Dispatcher u;
    EXPECT_EQ(Parse(u.line, {"--bogus", "capture"}).err,
              "inkslab: unknown option '--bogus' (see inkslab --help)\n");
    Dispatcher v;
    // Help returns the text without printing it and needs no parse first.
    EXPECT_EQ(v.line.Help(),
              "usage: inkslab COMMAND [OPTIONS]\n"
              "\n"
              "The tools.\n"
              "\n"
              "options:\n"
              "  --version  print the version\n"
              "  --help     this text\n"
              "\n"
              "commands:\n"
              "  capture    capture a signature\n"
              "  config     the settings\n");
}

TEST(CommandLine, LastGivenFollowsTheLine) {
    struct Case {
        std::vector<std::string> words;
        const char* last;
    };
    // Position on the line decides, not the order of the names asked about; a repeated --key moves
    // back to last place. With neither name given the answer is empty.
    const Case cases[] = {
        {{"--name", "x", "--key", "abcd"}, "--key"},
        {{"--key", "abcd", "--name", "x"}, "--name"},
        {{"--key", "abcd", "--name", "x", "--key", "dcba"}, "--key"},
        {{"--mode", "1"}, ""},
    };
    for (const Case& c : cases) {
        Tool t;
        ASSERT_EQ(Parse(t.line, c.words).rc, -1);
        EXPECT_EQ(t.line.LastGiven({"--name", "--key"}), c.last);
        // Looking at the first word is enough only while --mode, where a case has it, comes first.
        EXPECT_EQ(t.line.Given("--mode"), c.words.front() == "--mode");
    }
}

}  // namespace
