/*
 * Checks how CSV bytes become records, stage by stage, on files written to a temporary folder.
 * LineSplitter reads a descriptor in blocks and hands over each line with its terminator,
 * parse_line turns one line into fields, and RecordReader joins lines while a quote is open.
 * split() runs the first stage alone, split_bounded() adds a limit on line length and keeps the
 * error, and records() passes the lines of split() to the reader and then calls finish(). Many
 * cases run with several block sizes, because the result must not depend on where a read ends.
 */
#include "invoke/failure_reason.hpp"
#include "invoke/import/field_parser.hpp"
#include "invoke/import/line_splitter.hpp"
#include "invoke/import/record_reader.hpp"
#include "invoke/json_dump.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace tabvista::csv {
namespace {

using testing::TempDir;

// One line as delivered: `bytes` without the terminator and still in the file's encoding, with a
// byte-order mark left in, and `end` telling which terminator followed. LineEnd::None marks a line
// that the end of the file closes.
struct Line {
    std::string bytes;
    LineEnd end;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << dump_json(testing::json(line.bytes)) << "/" << static_cast<int>(line.end);
}

std::vector<Line> split(const std::string& content, std::size_t block_size) {
    TempDir dir;
    const auto path = dir / "in.csv";
    // Binary mode keeps CR and LF as given. The stream is a temporary, closed at the end of this
    // statement, so the content is in the file before the descriptor opens.
    std::ofstream(path, std::ios::binary) << content;
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::vector<Line> lines;
    LineSplitter splitter(block_size);
    splitter.run(fd, [&](std::string_view bytes, LineEnd end) {
        lines.push_back({std::string(bytes), end});
    });
    ::close(fd);
    return lines;
}

// A block of 1 puts a read boundary inside each CR LF pair and each UTF-16 unit; 2, 3 and 5 move
// it around; the last is the splitter's own size.
const std::size_t kBlockSizes[] = {1, 2, 3, 5, 64, LineSplitter::kBlockSize};

TEST(LineSplitter, CutsAtEveryKindOfTerminatorWhateverTheBlockSize) {
    using L = LineEnd;
    struct Case {
        std::string content;
        std::vector<Line> lines;
    };
    // A final LF or CR LF is followed by one more, empty line without terminator, but a final CR
    // is not: "x\n" gives two lines and "\r" one. An empty file still gives one empty line. In
    // "a\n\r\nb" the CR after the LF starts a terminator of its own.
    const Case cases[] = {
        {"a,b\r\nc\r\n", {{"a,b", L::CrLf}, {"c", L::CrLf}, {"", L::None}}},
        {"a,b\nc\n", {{"a,b", L::Lf}, {"c", L::Lf}, {"", L::None}}},
        {"a,b\rc\r", {{"a,b", L::Cr}, {"c", L::Cr}}},
        {"a\r\rb", {{"a", L::Cr}, {"", L::Cr}, {"b", L::None}}},
        {"a\n\r\nb", {{"a", L::Lf}, {"", L::CrLf}, {"b", L::None}}},
        {"a\n\nb\n", {{"a", L::Lf}, {"", L::Lf}, {"b", L::Lf}, {"", L::None}}},
        {"no terminator", {{"no terminator", L::None}}},
        {"x\n", {{"x", L::Lf}, {"", L::None}}},
        // An LF as the first byte of the file ends no line.
        {"\nfirst", {{"first", L::None}}},
        {"", {{"", L::None}}},
        {"\r", {{"", L::Cr}}},
    };
    for (const Case& c : cases) {
        for (std::size_t block : kBlockSizes) {
            SCOPED_TRACE(testing::json(c.content).dump() + " block " + std::to_string(block));
            EXPECT_EQ(split(c.content, block), c.lines);
        }
    }
}

TEST(LineSplitter, Utf16FilesAreCutOnWholeUnits) {
    using L = LineEnd;
    // "A\r\nB" then a unit 0A 0D... at an odd offset: "\u0A41\u0D42" holds the bytes 0A and 0D at
    // odd offsets in little endian and must not end a line.
    const std::string le = std::string("\xFF\xFE"
                                       "A\0\r\0\n\0B\0\x41\x0A\x42\x0D\n\0C\0",
                                       18);
    // In big endian the bytes 0A and 0D of the two middle characters come first in their units, at
    // even offsets, so a splitter that looks at the wrong half would cut there. The length 18 is
    // given because the text contains NULs.
    const std::string be = std::string("\xFE\xFF\0A\0\r\0\n\0B\x0A\x41\x0D\x42\0\r\0C", 18);
    for (std::size_t block : kBlockSizes) {
        SCOPED_TRACE(block);
        EXPECT_EQ(split(le, block),
                  (std::vector<Line>{{std::string("\xFF\xFE"
                                                  "A\0",
                                                  4),
                                      L::CrLf},
                                     {std::string("B\0\x41\x0A\x42\x0D", 6), L::Lf},
                                     {std::string("C\0", 2), L::None}}));
        EXPECT_EQ(split(be, block),
                  (std::vector<Line>{{std::string("\xFE\xFF\0A", 4), L::CrLf},
                                     {std::string("\0B\x0A\x41\x0D\x42", 6), L::Cr},
                                     {std::string("\0C", 2), L::None}}));
    }
    // A trailing odd byte stays part of the last line; a final CR unit is its terminator.
    EXPECT_EQ(split(std::string("\xFF\xFE"
                                "A\0\r\0",
                                6),
                    3),
              (std::vector<Line>{{std::string("\xFF\xFE"
                                              "A\0",
                                              4),
                                  L::Cr}}));
    EXPECT_EQ(split(std::string("\xFF\xFE"
                                "A\0B",
                                5),
                    2),
              (std::vector<Line>{{std::string("\xFF\xFE"
                                              "A\0B",
                                              5),
                                  L::None}}));
}

TEST(LineSplitter, TheHeadChoosesTheModeOnceBeforeAnyLine) {
    // A file longer than the head, of lines "a" + digits; and a short UTF-16LE file without a
    // byte-order mark, which only the inspector can tell.
    std::string long_file;
    while (long_file.size() < LineSplitter::kHeadBytes + 300000) {
        long_file += "a" + std::to_string(long_file.size()) + "\n";
    }
    const std::string utf16 = std::string("x\0,\0y\0\r\0\n\0z\0\n\0", 16);
    struct Case {
        const char* what;
        std::string content;
        SplitterMode mode;
        std::size_t head_size;
        bool whole_file;
        std::size_t lines;
    };
    const Case cases[] = {
        {"longer than the head", long_file, SplitterMode::Bytes, LineSplitter::kHeadBytes, false,
         static_cast<std::size_t>(std::count(long_file.begin(), long_file.end(), '\n')) + 1},
        {"UTF-16LE without a mark", utf16, SplitterMode::Utf16Le, utf16.size(), true, 3},
    };
    for (const Case& c : cases) {
        for (const std::size_t block_size :
             {std::size_t{7}, std::size_t{4096}, LineSplitter::kBlockSize}) {
            SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block_size));
            TempDir dir;
            const auto path = dir / "in.csv";
            std::ofstream(path, std::ios::binary) << c.content;
            const int fd = ::open(path.c_str(), O_RDONLY);
            int inspections = 0;
            std::size_t lines = 0;
            std::string first_line;
            LineSplitter splitter(block_size);
            splitter.run(
                fd,
                [&](std::string_view bytes, LineEnd) {
                    EXPECT_EQ(inspections, 1) << "a line before the head was inspected";
                    if (lines++ == 0) {
                        first_line = bytes;
                    }
                },
                {},
                [&](std::string_view head, bool whole_file) {
                    ++inspections;
                    // With blocks of 7 bytes the head still has to arrive in one piece, so the
                    // splitter must gather many blocks before it asks for the mode.
                    EXPECT_EQ(head.size(), c.head_size);
                    EXPECT_EQ(head, std::string_view(c.content).substr(0, c.head_size));
                    EXPECT_EQ(whole_file, c.whole_file);
                    return c.mode;
                });
            ::close(fd);
            EXPECT_EQ(inspections, 1);
            // The count is what tells the modes apart for the UTF-16 file: its first line has the
            // same six bytes when cut in byte mode, but later cuts fall inside units and give more
            // lines.
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(first_line,
                      c.mode == SplitterMode::Bytes ? "a0" : std::string("x\0,\0y\0", 6));
        }
    }
}

TEST(LineSplitter, OnlyTheFirstBlockCanSwitchToUtf16) {
    // The second block of this UTF-8 file begins with FF FE: still byte mode.
    const std::string content = std::string("ab\n\xFF\xFE"
                                            "c\nd",
                                            8);
    // Blocks of 3 end the first read right after "ab\n", so FF FE opens the second read. A check
    // repeated on each block would take it for a byte-order mark.
    const auto lines = split(content, 3);
    EXPECT_EQ(lines, (std::vector<Line>{{"ab", LineEnd::Lf},
                                        {std::string("\xFF\xFE"
                                                     "c",
                                                     3),
                                         LineEnd::Lf},
                                        {"d", LineEnd::None}}));
}

// What a splitter with a line bound made of `content`: its lines, or the error that stopped it
// and how many bytes it had read by then.
struct Bounded {
    std::vector<Line> lines;
    std::optional<std::string> message;
    std::optional<std::string> reason;
    // Taken from the progress callback, so it holds the last count reported before the error, or 0
    // if there was no report.
    std::uint64_t bytes_read = 0;
};

Bounded split_bounded(const std::string& content, std::size_t block_size,
                      std::size_t max_line_bytes) {
    TempDir dir;
    const auto path = dir / "in.csv";
    std::ofstream(path, std::ios::binary) << content;
    const int fd = ::open(path.c_str(), O_RDONLY);
    Bounded out;
    LineSplitter splitter(block_size, max_line_bytes);
    try {
        splitter.run(
            fd,
            [&](std::string_view bytes, LineEnd end) {
                out.lines.push_back({std::string(bytes), end});
            },
            [&](std::uint64_t bytes_read, bool) { out.bytes_read = bytes_read; });
    } catch (const ReasonedError& error) {
        out.message = error.what();
        out.reason = error.reason();
    }
    ::close(fd);
    return out;
}

TEST(LineSplitter, RefusesALineLongerThanTheBound) {
    using namespace std::string_literals;
    struct Case {
        std::string name;
        std::string content;
        std::uint64_t refused_line; // 0: every line fits
    };
    const std::string utf16_le_bom = "\xFF\xFE";
    // The bound is 8 bytes and the terminator does not count: 8 bytes and CR LF pass, 9 bytes
    // fail. UTF-16 is measured in bytes as well: the mark and three units are 8 and pass, five
    // units are 10 and fail.
    const Case cases[] = {
        {"8 bytes then LF", "ab\n12345678\nc", 0},
        {"8 bytes then CR LF", "12345678\r\nc", 0},
        {"8 bytes then a final CR", "12345678\r", 0},
        {"8 bytes, last line", "ab\n12345678", 0},
        {"9 bytes then LF", "ab\n123456789\nc", 2},
        {"9 bytes then CR", "123456789\rx", 1},
        {"9 bytes, last line", "ab\ncd\r\n123456789", 3},
        {"9 bytes ending in CR, last line", "ab\n123456789\r", 2},
        // The byte-order mark is part of the first line's bytes.
        {"UTF-16, 8 bytes then a final CR unit", utf16_le_bom + "a\0b\0c\0\r\0"s, 0},
        {"UTF-16, 10 bytes then LF", utf16_le_bom + "a\0\n\0b\0c\0d\0e\0f\0\n\0"s, 2},
        {"UTF-16, 10 bytes, last line", utf16_le_bom + "a\0\n\0b\0c\0d\0e\0f\0"s, 2},
    };
    for (const Case& c : cases) {
        for (std::size_t block : kBlockSizes) {
            SCOPED_TRACE(c.name + ", block " + std::to_string(block));
            const Bounded got = split_bounded(c.content, block, 8);
            if (c.refused_line == 0) {
                EXPECT_FALSE(got.message) << *got.message;
                EXPECT_EQ(got.lines, split(c.content, block));
                continue;
            }
            ASSERT_TRUE(got.message);
            const std::string n = std::to_string(c.refused_line);
            EXPECT_EQ(*got.message,
                      "line " + n +
                          " has no line break within 8 bytes, the most one line may hold");
            EXPECT_EQ(*got.reason, n + " 行目が改行のないまま 8 "
                                       "バイトを超えたため、読み込みを中止しました（1 行は最大 8 "
                                       "バイトです）。");
            // Every line before it was handed over.
            EXPECT_EQ(got.lines.size(), c.refused_line - 1);
        }
    }
}

TEST(LineSplitter, StopsReadingALongLineWithinABlockOfTheBound) {
    // 4 MiB with no line break after one short line: what the splitter holds, and so what it
    // reads, stays within the bound and a block of it.
    const std::string content = "a,b\n" + std::string(std::size_t{4} << 20, 'x');
    const Bounded got = split_bounded(content, 64, 1000);
    ASSERT_TRUE(got.message);
    EXPECT_EQ(got.lines, (std::vector<Line>{{"a,b", LineEnd::Lf}}));
    // The first line takes 4 bytes, then come the bound of 1000 and one block of 64: the limit of
    // 1071 is far below the 4 MiB of the file. Gathering the full line before measuring it would
    // fail here.
    EXPECT_LE(got.bytes_read, 4 + 1000 + 3 + 64);

    // A bound of whole mebibytes, as the real one is, is named in them.
    const Bounded mib =
        split_bounded(std::string((std::size_t{1} << 20) + 1, 'y'), 4096, std::size_t{1} << 20);
    ASSERT_TRUE(mib.message);
    EXPECT_EQ(*mib.message,
              "line 1 has no line break within 1048576 bytes (1 MiB), the most one line may hold");
    EXPECT_EQ(*mib.reason, "1 行目が改行のないまま 1 MiB を超えたため、読み込みを中止しました（1 "
                           "行は最大 1 MiB です）。");
}

TEST(ParseLine, FollowsTheQuotingRules) {
    struct Case {
        std::string line;
        std::optional<std::vector<std::string>> fields;
    };
    // A quote toggles whether commas separate, even inside a field, so ab"c,d"e is one field.
    // Quotes are removed just when they enclose the field as a whole; "a"b keeps them. An odd
    // number leaves the line open, and parse_line returns false: that is the nullopt here. Spaces
    // are kept, and an empty line has one empty field.
    const Case cases[] = {
        {R"("a","b,c")", {{"a", "b,c"}}},
        {R"("a""b",x)", {{"a\"b", "x"}}},
        {R"("",x)", {{"", "x"}}},
        {R"(ab"c,d"e)", {{"ab\"c,d\"e"}}},
        {R"("a"b,c)", {{"\"a\"b", "c"}}},
        {R"(a""b)", {{"a\"\"b"}}},
        {R"(x,"y)", std::nullopt},
        {R"(z",w)", std::nullopt},
        {"   ", {{"   "}}},
        {",,", {{"", "", ""}}},
        {"", {{""}}},
        {R"(" a ", b )", {{" a ", " b "}}},
        {R"("""")", {{"\""}}},
        {"\"multi\nline\",z", {{"multi\nline", "z"}}},
        {"日本,\"語,\"", {{"日本", "語,"}}},
    };
    // The vector is reused from case to case: parse_line has to replace what is in it, not append,
    // also when the line has fewer fields.
    std::vector<std::string> fields = {"stale", "values", "from", "before", "here"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const bool parsed = parse_line(c.line, fields);
        // ASSERT, since the comparison below dereferences c.fields, which is empty for an open
        // line. What the vector holds after a false result is left unchecked.
        ASSERT_EQ(parsed, c.fields.has_value());
        if (parsed) {
            EXPECT_EQ(fields, *c.fields);
        }
    }
}

struct ReadRecord {
    std::uint64_t first_line;
    std::uint64_t last_line;
    std::vector<std::string> fields;
    bool operator==(const ReadRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadRecord& record) {
    return out << record.first_line << "-" << record.last_line << " "
               << testing::json(record.fields).dump();
}

std::vector<ReadRecord> records(const std::string& content) {
    std::vector<ReadRecord> out;
    RecordReader reader([&](const Record& record) {
        out.push_back({record.first_line, record.last_line, *record.fields});
    });
    for (const Line& line : split(content, 7)) {
        reader.add_line(line.bytes, line.end);
    }
    // The reader learns from this that no closing quote can come; lines held back behind an open
    // quote are given out now. Leaving it out would lose them.
    reader.finish();
    return out;
}

TEST(RecordReader, KeepsQuotedLineBreaksAsTheyStoodInTheFile) {
    EXPECT_EQ(records("a,\"one\r\ntwo\nthree\rfour\",b\r\nnext,row\r\n"),
              (std::vector<ReadRecord>{{1, 4, {"a", "one\r\ntwo\nthree\rfour", "b"}},
                                       {5, 5, {"next", "row"}},
                                       {6, 6, {""}}}));
    EXPECT_EQ(records("x,\"\"\"\nquoted\"\"\",y\nz"),
              (std::vector<ReadRecord>{{1, 2, {"x", "\"\nquoted\"", "y"}}, {3, 3, {"z"}}}));
}

TEST(RecordReader, AQuoteThatNeverClosesDoesNotSwallowTheFile) {
    // Until the end of the file: the opening line gives nothing, the rest are read one by one.
    EXPECT_EQ(
        records("a\nb,\"open\nc\nd,e\n"),
        (std::vector<ReadRecord>{{1, 1, {"a"}}, {3, 3, {"c"}}, {4, 4, {"d", "e"}}, {5, 5, {""}}}));
    // A later line that opens a quote of its own is read on its own terms again.
    EXPECT_EQ(records("\"1\n2\n\"3\n4\""), (std::vector<ReadRecord>{{1, 3, {"\"1\n2\n\"3"}}}));

    // Past the line bound.
    std::string many = "head,\"open\n";
    for (int i = 0; i < 10000; ++i) {
        many += "r" + std::to_string(i) + "\n";
    }
    const auto read = records(many);
    ASSERT_EQ(read.size(), 10001u);
    EXPECT_EQ(read.front(), (ReadRecord{2, 2, {"r0"}}));
    EXPECT_EQ(read[9999], (ReadRecord{10001, 10001, {"r9999"}}));

    // Past the size bound: a quoted field that would grow beyond 1 MiB.
    const std::string half(std::size_t{1} << 20, 'x');
    const auto big = records("\"" + half + "\n" + half + "\nend\",tail\nlast\n");
    EXPECT_EQ(big, (std::vector<ReadRecord>{{2, 2, {half}}, {4, 4, {"last"}}, {5, 5, {""}}}));
    // Below it, a large record is joined as usual.
    const std::string quarter(std::size_t{1} << 18, 'y');
    const auto joined = records("\"" + quarter + "\n" + quarter + "\",tail\n");
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0], (ReadRecord{1, 2, {quarter + "\n" + quarter, "tail"}}));
}

} // namespace
} // namespace tabvista::csv
