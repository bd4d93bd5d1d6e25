#include "invoke/import/preview.hpp"

#include "invoke/failure_reason.hpp"
#include "invoke/file_path.hpp"
#include "invoke/import/source_file.hpp"
#include "invoke/json_text.hpp"

#include <algorithm>
#include <stdexcept>

namespace tabvista {

namespace {

// Thrown through the reading to end it once enough is read.
struct EnoughRead {};

} // namespace

Preview preview_csv(const std::string& path, const csv::ReadingChoice& choice, std::size_t limit) {
    limit = std::min(limit, kPreviewMaxRows);
    Preview preview;
    try {
        require_plain_path(path);
        const import::SourceFile file = import::SourceFile::open_existing(path);
        csv::CsvSource source(choice, [&](const csv::Record& record) {
            // The head was seen before the first record: the choice is made by now.
            if (preview.rows.size() < limit && !csv::is_blank_record(*record.fields)) {
                preview.rows.push_back(*record.fields);
            }
            if (preview.rows.size() >= limit) {
                throw EnoughRead{};
            }
        });
        csv::LineSplitter splitter;
        try {
            source.run(file.fd(), splitter, [](std::uint64_t bytes_read, bool at_end) {
                // Told after a read, before its bytes are cut into lines: the lines of the
                // bytes before it have been taken, and those of this read are not.
                if (!at_end && bytes_read > kPreviewBytes) {
                    throw EnoughRead{};
                }
            });
        } catch (const EnoughRead&) {
        }
        const csv::ReadingReport report = source.report();
        preview.encoding = report.encoding;
        preview.delimiter = report.delimiter;
    } catch (const std::exception& error) {
        throw std::runtime_error(failure_reason(FailureKind::Import, error));
    }
    std::size_t width = 0;
    for (const auto& row : preview.rows) {
        width = std::max(width, row.size());
    }
    for (auto& row : preview.rows) {
        row.resize(width);
    }
    return preview;
}

std::string preview_json(const Preview& preview) {
    std::string out = "{\"encoding\":";
    json_text::append_string(out, encoding::name(preview.encoding));
    out += ",\"delimiter\":";
    json_text::append_string(out, std::string_view(&preview.delimiter, 1));
    out += ",\"rows\":[";
    for (std::size_t r = 0; r < preview.rows.size(); ++r) {
        out += r > 0 ? ",[" : "[";
        for (std::size_t c = 0; c < preview.rows[r].size(); ++c) {
            if (c > 0) {
                out.push_back(',');
            }
            json_text::append_string(out, json_text::to_valid_utf8(preview.rows[r][c]));
        }
        out.push_back(']');
    }
    out += "]}";
    return out;
}

} // namespace tabvista
