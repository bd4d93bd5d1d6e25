/*
 * Reads a command's optional file-format arguments with three outcomes: an absent one gives
 * nullopt, leaving the choice to the caller, a recognised one gives its value, and other text
 * throws an exception whose message quotes it.
 */
#include "invoke/file_format_args.hpp"

#include <stdexcept>
#include <string>

namespace tabvista {

std::optional<encoding::Encoding> optional_encoding_arg(const Args& args, std::string_view key) {
    const std::optional<std::string> text = args.optional_string(key);
    if (!text) {
        return std::nullopt;
    }
    if (const auto encoding = encoding::encoding_named(*text)) {
        return encoding;
    }
    throw std::invalid_argument("文字コード「" + *text +
                                "」は指定できません。UTF-8、UTF-16LE、UTF-16BE、Shift_JIS、"
                                "EUC-JP のいずれかを指定してください。");
}

std::optional<char> optional_delimiter_arg(const Args& args, std::string_view key) {
    const std::optional<std::string> text = args.optional_string(key);
    if (!text) {
        return std::nullopt;
    }
    for (const char d : kFieldDelimiters) {
        // Exactly one character is accepted, so ",," is refused rather than read as its first
        // comma, and so is an empty string.
        if (text->size() == 1 && (*text)[0] == d) {
            return d;
        }
    }
    throw std::invalid_argument("区切り文字「" + *text +
                                "」は指定できません。カンマ、タブ、セミコロン、縦棒のいずれかを"
                                "指定してください。");
}

} // namespace tabvista
