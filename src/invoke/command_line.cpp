/*
 * Sorts the arguments into paths, flags and an error message in one pass, and builds the help and
 * version texts. Nothing is printed here and no exit status is chosen: both are left to the
 * caller. The reader and the help text each take the list of extra options, so both need the same
 * list to agree.
 */
#include "invoke/command_line.hpp"

#include "invoke/version.hpp"

#include <algorithm>

namespace tabvista {

bool CommandLine::has(std::string_view option) const {
    return std::find(options.begin(), options.end(), option) != options.end();
}

CommandLine read_command_line(int argc, const char* const* argv,
                              const std::vector<OptionSpec>& known) {
    CommandLine line;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // "-" alone is no option; a path it is, as odd as it is.
        if (options_end || !argument.starts_with('-') || argument == "-") {
            // An empty argument lands here too, and after "--" so does everything, even "--help"
            // or a second "--".
            line.paths.emplace_back(argument);
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help" || argument == "-h") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (std::any_of(known.begin(), known.end(),
                               [&](const OptionSpec& spec) { return spec.name == argument; })) {
            // An option given twice is stored twice, which has() does not notice.
            line.options.emplace_back(argument);
        } else if (line.error.empty()) {
            // Only the first unknown option is kept. Reading goes on, so `help` or `version` can
            // be set beside the error.
            line.error = "不明なオプションです: " + std::string(argument);
        }
    }
    return line;
}

std::string help_text(std::string_view program, std::string_view summary,
                      std::string_view description, const std::vector<OptionSpec>& known) {
    std::string text = "使い方: " + std::string(program) + " [オプション] [ファイル…]\n";
    text += std::string(summary) + "\n\n";
    text += std::string(description) + "\n\nオプション:\n";
    std::vector<OptionSpec> all = {{"-h, --help", "この説明を表示して終了します"},
                                   {"--version", "バージョンを表示して終了します"}};
    all.insert(all.end(), known.begin(), known.end());
    all.push_back({"--", "これより後の引数はすべてファイルとして扱います"});
    std::size_t width = 0;
    for (const OptionSpec& option : all) {
        width = std::max(width, option.name.size());
    }
    for (const OptionSpec& option : all) {
        // With "-h, --help" the longest at 10 bytes, "--version" (9) gets 3 spaces and "--" gets
        // 10.
        text += "  " + std::string(option.name) + std::string(width - option.name.size() + 2, ' ') +
                std::string(option.help) + "\n";
    }
    text += "\n終了ステータス:\n"
            "  0  正常に終了しました\n"
            "  1  起動できませんでした（画面やデータベースを開けないなど）\n"
            "  2  コマンドラインが正しくありません\n";
    return text;
}

std::string version_text(std::string_view program) {
    return std::string(program) + " " + kProgramVersion + "\n";
}

} // namespace tabvista
