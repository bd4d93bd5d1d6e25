#include "invoke/import/record_reader.hpp"

#include "invoke/import/field_parser.hpp"

#include <algorithm>

namespace tabvista::csv {

RecordReader::RecordReader(RecordConsumer consume) : consume_(std::move(consume)) {}

RecordReader::~RecordReader() = default;

void RecordReader::use_encoding(encoding::FileEncoding chosen) {
    encoding_ = chosen;
    decoder_ = std::make_unique<encoding::LineDecoder>(chosen.encoding);
}

ReadingReport RecordReader::report() const {
    ReadingReport report{encoding_.encoding, dropped_lines_, dropped_line_numbers_,
                         decoder_ ? decoder_->replacements() : 0};
    report.delimiter = delimiter_;
    report.bom = encoding_.bom_length > 0;
    const auto count = [&](LineEnd end) { return ends_[static_cast<int>(end)]; };
    if (count(LineEnd::Lf) > count(LineEnd::CrLf) && count(LineEnd::Lf) >= count(LineEnd::Cr)) {
        report.line_ending = LineEnd::Lf;
    } else if (count(LineEnd::Cr) > count(LineEnd::CrLf) &&
               count(LineEnd::Cr) > count(LineEnd::Lf)) {
        report.line_ending = LineEnd::Cr;
    }
    // The splitter hands over an empty last line after a final LF or CR LF, and none after a
    // final CR, which it takes for that line's terminator.
    report.ends_with_line_break = last_end_ != LineEnd::None || (last_empty_ && line_count_ >= 2);
    return report;
}

void RecordReader::add_line(std::string_view bytes, LineEnd end) {
    ++line_count_;
    ++ends_[static_cast<int>(end)];
    last_end_ = end;
    last_empty_ = bytes.empty();
    if (line_count_ == 1) {
        if (!decoder_) {
            use_encoding(encoding::detect_file_encoding(bytes, false));
        }
        // The file's byte-order mark is not text.
        bytes.remove_prefix(std::min(encoding_.bom_length, bytes.size()));
    }
    const std::string_view text = decoder_->decode(bytes);
    if (open_.empty()) {
        // The common case: one line, one record, no copy of the text. A line that ends inside
        // quotes opens a record that continues on the next line.
        if (parse_line(text, fields_, delimiter_)) {
            consume_(Record{line_count_, line_count_, &fields_});
            return;
        }
    }
    std::deque<PendingLine> queue;
    queue.push_back(PendingLine{line_count_, std::string(text), end});
    drain(queue);
}

void RecordReader::drain(std::deque<PendingLine>& queue) {
    while (!queue.empty()) {
        PendingLine line = std::move(queue.front());
        queue.pop_front();
        if (open_.empty()) {
            if (!ends_inside_quotes(line.text, false)) {
                if (parse_line(line.text, fields_, delimiter_)) {
                    consume_(Record{line.number, line.number, &fields_});
                }
            } else {
                open_bytes_ = line.text.size();
                open_.push_back(std::move(line));
            }
            continue;
        }
        const std::size_t separator = line_end_text(open_.back().end).size();
        if (open_.size() + 1 > kMaxRecordLines ||
            open_bytes_ + separator + line.text.size() > kMaxRecordBytes) {
            queue.push_front(std::move(line));
            give_up_open_record(queue);
            continue;
        }
        const bool still_open = ends_inside_quotes(line.text, true);
        open_bytes_ += separator + line.text.size();
        open_.push_back(std::move(line));
        if (!still_open) {
            emit_joined();
        }
    }
}

void RecordReader::emit_joined() {
    joined_.clear();
    joined_.reserve(open_bytes_);
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (i > 0) {
            joined_ += line_end_text(open_[i - 1].end);
        }
        joined_ += open_[i].text;
    }
    const std::uint64_t first = open_.front().number;
    const std::uint64_t last = open_.back().number;
    open_.clear();
    open_bytes_ = 0;
    if (parse_line(joined_, fields_, delimiter_)) {
        consume_(Record{first, last, &fields_});
    }
}

void RecordReader::give_up_open_record(std::deque<PendingLine>& queue) {
    // The first line gives no record; the others go back to the front of the queue, in order.
    ++dropped_lines_;
    if (dropped_line_numbers_.size() < kMaxDroppedLineNumbers) {
        dropped_line_numbers_.push_back(open_.front().number);
    }
    open_.pop_front();
    while (!open_.empty()) {
        queue.push_front(std::move(open_.back()));
        open_.pop_back();
    }
    open_bytes_ = 0;
}

void RecordReader::finish() {
    std::deque<PendingLine> queue;
    while (!open_.empty()) {
        // Replayed lines may open a record again, but each pass drops one line, so the loop ends.
        give_up_open_record(queue);
        drain(queue);
    }
}

} // namespace tabvista::csv
