// The command lines of both programs: which arguments are files, which options, which refused.
#include "invoke/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabvista {
namespace {

// Puts a program name first, as main receives it, so the cases list only real arguments. The
// vector is taken by value, which leaves the caller's list as it was. "--new-instance" is known
// only because it is passed in here as an extra option.
CommandLine read(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tabvista");
    return read_command_line(static_cast<int>(arguments.size()), arguments.data(),
                             {{"--new-instance", "別に起動します"}});
}

TEST(CommandLine, TellsFilesFromOptions) {
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> paths;
        bool help;
        bool version;
        bool new_instance;
        std::string error;
    };
    // Reading goes on after an unknown option: "a.csv" is still collected behind the mistyped one.
    // Only the first unknown option is reported, so "-v" hides "--x". An option with "=1" attached
    // counts as unknown and is quoted whole.
    const Case cases[] = {
        {{}, {}, false, false, false, ""},
        {{"a.csv", "b c.csv"}, {"a.csv", "b c.csv"}, false, false, false, ""},
        {{"--help"}, {}, true, false, false, ""},
        {{"-h", "a.csv"}, {"a.csv"}, true, false, false, ""},
        {{"--version"}, {}, false, true, false, ""},
        {{"a.csv", "--new-instance", "b.csv"}, {"a.csv", "b.csv"}, false, false, true, ""},
        // After "--" nothing is an option; "-" alone never is.
        {{"--", "--help", "-x.csv"}, {"--help", "-x.csv"}, false, false, false, ""},
        {{"-"}, {"-"}, false, false, false, ""},
        // A mistyped option is refused rather than opened (and created) as a file.
        {{"--new-instanse", "a.csv"},
         {"a.csv"},
         false,
         false,
         false,
         "不明なオプションです: --new-instanse"},
        {{"-v", "--x"}, {}, false, false, false, "不明なオプションです: -v"},
        {{"--help=1"}, {}, false, false, false, "不明なオプションです: --help=1"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments) {
            shown += std::string(argument) + " ";
        }
        SCOPED_TRACE(shown);
        const CommandLine line = read(c.arguments);
        // All fields are compared in each case, so an error must not set a flag or drop a path on
        // the side.
        EXPECT_EQ(line.paths, c.paths);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.has("--new-instance"), c.new_instance);
        EXPECT_EQ(line.error, c.error);
    }
}

TEST(CommandLine, HelpListsEveryOptionAndTheExitStatuses) {
    const std::string text =
        help_text("tabvista", "概要です。", "説明です。", {{"--new-instance", "別に起動します"}});
    EXPECT_TRUE(text.starts_with("使い方: tabvista [オプション] [ファイル…]\n概要です。\n"));
    // The spaces are part of the check: option names are padded to 16 characters, the 14 of
    // "--new-instance" plus two, so that the descriptions line up.
    for (const char* expected :
         {"  -h, --help      この説明を表示して終了します\n",
          "  --version       バージョンを表示して終了します\n",
          "  --new-instance  別に起動します\n",
          "  --              これより後の引数はすべてファイルとして扱います\n",
          "  2  コマンドラインが正しくありません\n"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
    // The expected text uses the build's own version macro, so a new version number needs no
    // change here.
    EXPECT_EQ(version_text("tabvista-headless"),
              std::string("tabvista-headless ") + TABVISTA_VERSION + "\n");
}

} // namespace
} // namespace tabvista
