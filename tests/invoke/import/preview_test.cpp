// invoke_preview: the first rows of a file exactly as invoke_open stores them, by the same choice
// of encoding and delimiter, read from the file's head alone and without the database.
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::json;
using testing::TempDir;

// Each test gets its own backend and temporary directory. A test writes bytes with write, asks
// invoke_preview about that path, and where the stored result matters opens the same path through
// imported, so the real import supplies the expected rows instead of a hand-written copy. The
// remaining tests pin the limits, the refusals and the independence from the database lock.
class Preview : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;

    // Binary mode keeps byte order marks and \r\n exactly as given. The unnamed stream is
    // destroyed at the end of its statement, so the file is flushed and closed before the path is
    // returned.
    std::string write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // The first `limit` rows of the sheet invoke_open makes of `path` with `options`, as wide as
    // the widest of them; and its report.
    std::pair<json, json> imported(const std::string& path, const json& options,
                                   std::size_t limit) {
        json args = options;
        args["file"] = path;
        // Taken before the open and handed to wait_for, because one test imports several files
        // through the same sink and earlier reports are already recorded there.
        const std::size_t before = backend.sink->events().size();
        const std::string table = backend.ok("invoke_open", args).get<std::string>();
        EXPECT_EQ(backend.sink->wait_for_table(table).name, "emit-open");
        const json report = backend.sink
                                ->wait_for(
                                    [&](const testing::Event& event) {
                                        return event.name == "emit-import-report" &&
                                               event.payload["table"] == table;
                                    },
                                    before)
                                .payload;
        const json columns = backend.ok("invoke_info", {{"table", table}})["columns"];
        json rows = backend.page(table, columns, 0, limit)["data"];
        std::size_t width = 0;
        for (const json& row : rows) {
            // The page asks for every column of the table, so rows can end in cells that none of
            // the first rows fill. With rows a,"","" and b,c,"" the filled lengths are 1 and 2,
            // and the width becomes 2.
            std::size_t filled = row.size();
            while (filled > 0 && row[filled - 1] == "") {
                --filled;
            }
            width = std::max(width, filled);
        }
        for (json& row : rows) {
            // All rows are cut at the same column, so a short row keeps its empty cells up to the
            // common width. This relies on the page giving no row shorter than that width.
            row.erase(row.begin() + static_cast<std::ptrdiff_t>(width), row.end());
        }
        return {rows, report};
    }
};

TEST_F(Preview, GivesTheRowsTheImportStoresWithTheSameEncodingAndDelimiter) {
    std::string tsv = "\xFF\xFE";
    const std::u16string text =
        u"見出し\r\n\r\n名前\t値\t備考\r\n\"タブ\tと\r\n改行\"\t1,5\t\r\nA\t\t\"x\r\n";
    for (const char16_t unit : text) {
        // Low byte first, as UTF-16LE requires: A becomes 41 00, and 名 (U+540D) becomes 0D 54,
        // whose first byte would look like a carriage return to a reader that splits lines before
        // decoding.
        tsv.push_back(static_cast<char>(unit & 0xFF));
        tsv.push_back(static_cast<char>(unit >> 8));
    }
    std::string many = "id;名前\n";
    for (int i = 0; i < 1500; ++i) {
        many += std::to_string(i) + ";行" + std::to_string(i) + "\n";
    }
    // The options go unchanged to both commands, and the expected encoding and delimiter are
    // checked against the preview and the import report alike.
    struct Case {
        const char* name;
        std::string content;
        json options;
        std::size_t limit;
        const char* encoding;
        const char* delimiter;
    };
    // The forced comma does not occur in the semicolon file, so each line stays one cell. The two
    // cases with the same bytes show that a chosen encoding decides how they are read.
    const Case cases[] = {
        // A title line, a blank line, a quoted tab and line break, an empty cell and a quote that
        // never closes.
        {"UTF-16LE tabs", tsv, json::object(), 20, "UTF-16LE", "\t"},
        {"semicolons, the first 20", many, json::object(), 20, "UTF-8", ";"},
        {"semicolons read as commas", many, {{"delimiter", ","}}, 5, "UTF-8", ","},
        {"EUC-JP chosen", "\xC6\xFC\xCB\xDC|x\n", {{"encoding", "EUC-JP"}}, 20, "EUC-JP", "|"},
        {"Shift_JIS chosen",
         "\xC6\xFC\xCB\xDC|x\n",
         {{"encoding", "Shift_JIS"}},
         20,
         "Shift_JIS",
         "|"},
        {"an empty file", "", json::object(), 20, "UTF-8", ","},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("p" + std::to_string(n++) + ".csv", c.content);
        json args = c.options;
        args["file"] = path;
        // 20 is left out of the arguments, so those cases also pin the default limit; only the
        // 1501-line file is long enough to show it.
        if (c.limit != 20) {
            args["limit"] = c.limit;
        }
        const json preview = backend.ok("invoke_preview", args);
        EXPECT_EQ(preview["encoding"], c.encoding);
        EXPECT_EQ(preview["delimiter"], c.delimiter);
        const auto [rows, report] = imported(path, c.options, c.limit);
        EXPECT_EQ(report["encoding"], c.encoding);
        EXPECT_EQ(report["delimiter"], c.delimiter);
        // For an empty file the preview must give no rows at all; of the import only the encoding
        // and delimiter are compared.
        if (c.content.empty()) {
            EXPECT_EQ(preview["rows"], json::array());
        } else {
            EXPECT_EQ(preview["rows"], rows);
        }
    }
}

TEST_F(Preview, ReadsAtMostAThousandRowsAndAFewMebibytes) {
    std::string many;
    for (int i = 0; i < 3000; ++i) {
        many += std::to_string(i) + ",x\n";
    }
    const std::string path = write("many.csv", many);
    // The limit of 5000 and the 3000 lines both exceed the cap, so 1000 can only come from the cap
    // itself.
    EXPECT_EQ(backend.ok("invoke_preview", {{"file", path}, {"limit", 5000}})["rows"].size(),
              1000U);
    EXPECT_EQ(backend.ok("invoke_preview", {{"file", path}, {"limit", 0}})["rows"], json::array());
    // A limit of 0 is valid: it gives no rows, yet the delimiter is still reported.
    EXPECT_EQ(backend.ok("invoke_preview", {{"file", path}, {"limit", 0}})["delimiter"], ",");
    // A first record of 6 MiB: nothing of it is shown, and the rest of the file is never read.
    std::string wide = "\"" + std::string(std::size_t{6} << 20, 'a') + "\";b\n1;2\n";
    const std::string big = write("big.csv", wide);
    const json preview = backend.ok("invoke_preview", {{"file", big}});
    EXPECT_EQ(preview["rows"], json::array());
    // The only semicolons lie behind 6 MiB of quoted text. The answer is the same comma an empty
    // file gets, which shows that they did not take part in the choice.
    EXPECT_EQ(preview["delimiter"], ",");
}

TEST_F(Preview, AFileThatCannotBeReadIsAJapaneseErrorAndNothingIsCreated) {
    const auto missing = dir / "missing.csv";
    const auto fifo = dir / "fifo";
    // Opening a FIFO for reading normally blocks until a writer appears. None does here, so a
    // preview that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {missing.string(), dir.path().string(), fifo.string()}) {
        SCOPED_TRACE(path);
        const std::string error = backend.err("invoke_preview", {{"file", path}});
        EXPECT_NE(error.find("ファイル"), std::string::npos) << error;
        // The system's English error text must not reach the user.
        EXPECT_EQ(error.find("No such"), std::string::npos) << error;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    const std::string path = write("in.csv", "a,b\n");
    EXPECT_NE(
        backend.err("invoke_preview", {{"file", path}, {"encoding", "SJIS"}}).find("文字コード"),
        std::string::npos);
    EXPECT_NE(
        backend.err("invoke_preview", {{"file", path}, {"delimiter", " "}}).find("区切り文字"),
        std::string::npos);
    // Workers must be finished before the events are counted, or a late event could arrive after
    // the check and go unnoticed.
    backend.dispatcher.wait_for_workers();
    EXPECT_EQ(backend.sink->events().size(), 0U);
}

TEST_F(Preview, NeverWaitsForTheDatabase) {
    const std::string path = write("in.csv", "a\tb\n");
    // The holder lives to the end of the test, so the preview has to answer while the database is
    // locked; a call that needed the lock would not return.
    testing::LockHolder held(backend.dispatcher.db());
    EXPECT_EQ(backend.ok("invoke_preview", {{"file", path}})["rows"],
              json::array({json::array({"a", "b"})}));
}

} // namespace
} // namespace tabvista
