// The choice of a file's delimiter from its head, on files as people have them.
#include "encoding/detection.hpp"
#include "invoke/import/delimiter_detection.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tabvista::csv {
namespace {

// UTF-16LE bytes of ASCII text, as a spreadsheet's "Unicode text" save writes them.
std::string utf16le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string lines(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += line + "\n";
    }
    return out;
}

TEST(DelimiterDetection, ChoosesTheDelimiterWithTheMostRecordsAgreeing) {
    struct Case {
        const char* name;
        std::string bytes;
        bool whole_file;
        char expected;
    };
    const Case cases[] = {
        {"a plain comma file", "id,name,price\n1,りんご,100\n2,みかん,80\n", true, ','},
        {"a one-column file", "名前\n田中\n鈴木\n", true, ','},
        {"an empty file", "", true, ','},
        {"a tab file", "a\tb\tc\r\n1\t2\t3\r\n", true, '\t'},
        {"tabs inside quotes only", "\"a\tb\",c\n\"d\te\",f\n", true, ','},
        {"semicolons inside quotes, tabs outside", "\"a;b;c\"\tx\n\"d;e;f\"\ty\n", true, '\t'},
        {"a quoted line break holding tabs", "a|\"x\ty\nz\tw\"|b\nc|d|e\n", true, '|'},
        {"a title line of one field", "売上報告 2024年\nname;value;note\nA;1;x\nB;2;y\n", true,
         ';'},
        {"a comma-decimal semicolon file", "名前;値\nA;1,5\nB;2,25\n", true, ';'},
        {"ragged lines", "a;b;c\nd;e\nf, g;h;i\nj;k;l\n", true, ';'},
        {"a vertical bar file", "a|b\nc|d\n", true, '|'},
        {"a UTF-16LE tab file with BOM", utf16le("名\tvalue\r\nx\t1,5\r\ny\t2\r\n"), true, '\t'},
        // Semicolon and comma each agree on every record: the tie is comma's.
        {"a tie", "a,b;c\nd,e;f\n", true, ','},
        // Three different counts: nothing agrees on half the records.
        {"nothing consistent", "a;b\nc;d;e\nf;g;h;i\nj\nk\n", true, ','},
        // The head ends inside its last record: that record does not count.
        {"a head cut inside a record", "a\tb\nc\td\ne;f;g;h;i;j", false, '\t'},
        // Only the first records are read.
        {"the first hundred records decide", lines("a;b", 100) + lines("a,b,c", 200), true, ';'},
        {"blank records are passed over", "\n\n;;\na|b\n\nc|d\n", true, '|'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const encoding::FileEncoding chosen = encoding::detect_file_encoding(c.bytes, c.whole_file);
        EXPECT_EQ(detect_delimiter(c.bytes, chosen, c.whole_file), c.expected);
    }
}

} // namespace
} // namespace tabvista::csv
