// The encoding and the field delimiter a command may name (invoke_open, invoke_preview,
// invoke_export, invoke_save_original): encodings by the names emit-import-report gives them,
// delimiters as the character itself. A name or delimiter outside these fails the command with a
// Japanese sentence.
#pragma once

#include "encoding/encoding.hpp"
#include "invoke/args.hpp"

#include <optional>
#include <string_view>

namespace tabvista {

// Comma, tab, semicolon and vertical bar.
inline constexpr char kFieldDelimiters[] = {',', '\t', ';', '|'};

std::optional<encoding::Encoding> optional_encoding_arg(const Args& args, std::string_view key);
std::optional<char> optional_delimiter_arg(const Args& args, std::string_view key);

} // namespace tabvista
