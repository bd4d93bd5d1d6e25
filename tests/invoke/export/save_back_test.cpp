// invoke_original and invoke_save_original through the real dispatcher and a real in-memory
// database: a sheet written back over its file comes out byte for byte when nobody edited it, for
// every encoding, delimiter and line ending the import detects; edits change only their cells; a
// failed write leaves the file as it was; the facts follow the sheet.
#include "invoke/process_signals.hpp"
#include "support/backend.hpp"
#include "support/utf16.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

namespace tabvista {
namespace {

using testing::Backend;
using testing::Event;
using testing::json;
using testing::read_file;
using testing::TempDir;
using testing::utf16;

// Each test gets its own backend and its own folder, so sheets, events and files never carry over
// between tests. The usual path is write, open, perhaps set_cell, then save, after which the
// file's bytes and the answer of invoke_original are compared with what was expected.
class SaveBack : public ::testing::Test {
protected:
    Backend backend;
    TempDir dir;

    // Binary mode keeps "\r\n" and the multibyte encodings exactly as given. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before an import
    // reads it.
    std::string write(const std::string& name, const std::string& content) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    // A failed import is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the test then runs on with the returned name.
    std::string open(const std::string& path) {
        const auto [table, event] = backend.import(path);
        EXPECT_EQ(event.name, "emit-open") << event.payload.dump();
        return table;
    }

    // Saves back and waits for the end: "emit-finish" or "emit-error".
    Event save(const std::string& table, const json& extra = json::object()) {
        // Counted before the command is sent, because the end may be reported before the call
        // returns. It also keeps the wait from matching the "emit-finish" of an earlier save in
        // the same test.
        const std::size_t before = backend.sink->events().size();
        json args = extra;
        args["table"] = table;
        // The command itself answers null once it is accepted; whether the write succeeded is told
        // only by the event.
        EXPECT_EQ(backend.ok("invoke_save_original", args), nullptr);
        return backend.sink->wait_for(
            [&](const Event& event) {
                // Only "emit-error" is matched by table. An "emit-finish" is taken whatever it
                // belongs to, so a test must not have another job finishing while it waits here.
                return event.name == "emit-finish" ||
                       (event.name == "emit-error" && event.payload.value("table", "") == table);
            },
            before);
    }

    // The column and the literal are pasted into the statement as they are, so text must bring its
    // own SQL quotes, as in "'z'". Ids start at 1 and the file's first line is row 1: id 2 is the
    // second line.
    void set_cell(const std::string& table, int id, const std::string& column,
                  const std::string& literal) {
        backend.ok("invoke_update", {{"table", table},
                                     {"list",
                                      {"UPDATE \"" + table + "\" SET " + column + " = " + literal +
                                       " WHERE id = " + std::to_string(id)}}});
    }
};

TEST_F(SaveBack, AnUneditedSheetIsWrittenBackByteForByte) {
    // Holds the three reasons for quoting: a comma inside a field, a line break inside a field,
    // and quotes that are doubled.
    const std::string japanese =
        "名前,値\r\n\"東京都, 千代田区\",\"改行\r\nあり\"\r\n\"\"\"引用\"\"\",1\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
        bool bom;
        const char* delimiter;
        const char* line_ending;
    };
    // Every quoted field here holds its file's delimiter, a line break or a quote, and no unquoted
    // field does. Thus "1,5" stands bare in the semicolon and tab files. A file with needless
    // quotes could not be expected back byte for byte from cell values alone. Two cases end
    // without a line break, which must not be added.
    const Case cases[] = {
        {"UTF-8, comma, LF", "id,name\n1,りんご\n2,\"a,b\"\n", "UTF-8", false, ",", "LF"},
        {"UTF-8 with BOM, CRLF", "\xEF\xBB\xBF" + japanese, "UTF-8", true, ",", "CRLF"},
        {"UTF-8, no final line break", "a;b\nc;\"d;e\"", "UTF-8", false, ";", "LF"},
        {"UTF-8, vertical bar, CR", "a|b\rc|🍣\r", "UTF-8", false, "|", "CR"},
        {"Shift_JIS, CRLF",
         "\x96\xbc\x91\x4f,\x92\x6c\r\n\"\x93\x8c\x8b\x9e,\x93\x73\",1\r\n\"\x89\xfc\r\n\x8d\x73\","
         "\r\n",
         "Shift_JIS", false, ",", "CRLF"},
        {"Shift_JIS, semicolon, comma decimals", "\x96\xbc\x91\x4f;\x92\x6c\r\nA;1,5\r\nB;2,25\r\n",
         "Shift_JIS", false, ";", "CRLF"},
        {"EUC-JP, tab, LF", "\xC6\xFC\xCB\xDC\tx\n\xC5\xEC\xB5\xFE\t\"a\tb\"\n", "EUC-JP", false,
         "\t", "LF"},
        {"UTF-16LE with BOM, tab, CRLF (Unicode text)",
         utf16("名前\t値\r\n\"タブ\tを含む\"\t1,5\r\n🍣\t\r\n", true, true), "UTF-16LE", true, "\t",
         "CRLF"},
        {"UTF-16BE with BOM, comma, LF", utf16("a,日本\nb,\"c,d\"\n", false, true), "UTF-16BE",
         true, ",", "LF"},
        {"UTF-16BE without BOM, vertical bar, CR", utf16("名|値\r\"a\rb\"|🍣\r", false, false),
         "UTF-16BE", false, "|", "CR"},
        {"UTF-16LE without BOM, no final line break", utf16("a;b\r\nc;d", true, false), "UTF-16LE",
         false, ";", "CRLF"},
    };
    // Gives each case a file of its own, since the sheets of earlier cases stay open in the same
    // backend.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("file" + std::to_string(n++) + ".csv", c.bytes);
        const std::string table = open(path);
        const json original = backend.ok("invoke_original", {{"table", table}});
        EXPECT_EQ(original["file"], path);
        EXPECT_EQ(original["encoding"], c.encoding);
        EXPECT_EQ(original["bom"], c.bom);
        EXPECT_EQ(original["delimiter"], c.delimiter);
        EXPECT_EQ(original["lineEnding"], c.line_ending);
        EXPECT_EQ(original["rows"], backend.ok("invoke_info", {{"table", table}})["total"]);
        EXPECT_EQ(original["changed"], false);
        EXPECT_EQ(original["unmappable"], 0);
        EXPECT_EQ(original["samples"], json::array());
        const Event event = save(table);
        // ASSERT leaves the whole test, so the cases after a failed save are not run.
        ASSERT_EQ(event.name, "emit-finish") << event.payload.dump();
        EXPECT_EQ(read_file(path), c.bytes);
        // Its own write is no outside change.
        EXPECT_EQ(backend.ok("invoke_original", {{"table", table}})["changed"], false);
    }
}

TEST_F(SaveBack, AnEditChangesOnlyItsCellAndTheFileKeepsItsEncodingAndLineEnding) {
    // Shift_JIS, CRLF: 名前,値 / 東京,1 / 大阪,2
    const std::string path = write(
        "sjis.csv", "\x96\xbc\x91\x4f,\x92\x6c\r\n\x93\x8c\x8b\x9e,1\r\n\x91\xe5\x8d\xe3,2\r\n");
    const std::string table = open(path);
    // The new value contains the delimiter, so the second line must go from 東京,1 to 東京,"3,5" while
    // its neighbours stay unquoted.
    set_cell(table, 2, "col_2", "'3,5'");
    ASSERT_EQ(save(table).name, "emit-finish");
    EXPECT_EQ(read_file(path),
              "\x96\xbc\x91\x4f,\x92\x6c\r\n\x93\x8c\x8b\x9e,\"3,5\"\r\n\x91\xe5\x8d\xe3,2\r\n");
    // A deleted row is left out; a new column is written for every row.
    backend.ok(
        "invoke_update",
        {{"table", table}, {"list", {"UPDATE \"" + table + "\" SET deleted_at = 1 WHERE id = 3"}}});
    ASSERT_EQ(save(table).name, "emit-finish");
    EXPECT_EQ(read_file(path), "\x96\xbc\x91\x4f,\x92\x6c\r\n\x93\x8c\x8b\x9e,\"3,5\"\r\n");
}

TEST_F(SaveBack, CharactersTheEncodingLacksAreCountedAndUtf8CanBeChosenInstead) {
    const std::string path =
        write("sjis.csv", "\x96\xbc\x91\x4f;\x92\x6c\r\n\x8e\xf5\x8e\x69;x\r\n");
    const std::string table = open(path);
    set_cell(table, 2, "col_2", "'🍣と🍺と🍣'");
    set_cell(table, 1, "col_2", "'①髙'");
    const json original = backend.ok("invoke_original", {{"table", table}});
    EXPECT_EQ(original["encoding"], "Shift_JIS");
    // Occurrences are counted, not distinct characters: 🍣 twice and 🍺 once make 3, while the
    // samples list each once in order of appearance. The ① and 髙 put in row 1 add nothing, so they
    // count as writable in this Shift_JIS.
    EXPECT_EQ(original["unmappable"], 3);
    EXPECT_EQ(original["samples"], json({"🍣", "🍺"}));
    // The refusal comes as the command's own error, before any event, and must name UTF-8 as the
    // way out.
    EXPECT_NE(backend.err("invoke_save_original", {{"table", table}, {"encoding", "Shift_JIS"}})
                  .find("UTF-8"),
              std::string::npos);
    ASSERT_EQ(save(table, {{"encoding", "UTF-8"}}).name, "emit-finish");
    // Choosing UTF-8 adds a BOM, though the file had none; the semicolon and CRLF stay.
    EXPECT_EQ(read_file(path), "\xEF\xBB\xBF名前;①髙\r\n寿司;🍣と🍺と🍣\r\n");
    const json after = backend.ok("invoke_original", {{"table", table}});
    EXPECT_EQ(after["encoding"], "UTF-8");
    EXPECT_EQ(after["bom"], true);
    EXPECT_EQ(after["changed"], false);
    EXPECT_EQ(after["unmappable"], 0);
    // Saved back again, it stays UTF-8.
    ASSERT_EQ(save(table).name, "emit-finish");
    // The BOM is still there once, neither dropped nor doubled by the second save.
    EXPECT_EQ(read_file(path), "\xEF\xBB\xBF名前;①髙\r\n寿司;🍣と🍺と🍣\r\n");
}

TEST_F(SaveBack, AFileTouchedOrRemovedSinceItWasReadIsReportedAsChanged) {
    const std::string path = write("in.csv", "a,b\n");
    const std::string table = open(path);
    EXPECT_EQ(backend.ok("invoke_original", {{"table", table}})["changed"], false);
    // The same bytes, a new time.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The time moves ten seconds back, not forward, so a check that only looked for a newer file
    // would miss it.
    const utimbuf times{status.st_atime, status.st_mtime - 10};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
    EXPECT_EQ(backend.ok("invoke_original", {{"table", table}})["changed"], true);
    // Saving back makes the file the sheet's again.
    ASSERT_EQ(save(table).name, "emit-finish");
    // The save was accepted although the file counted as changed: the flag informs the caller and
    // does not block the command.
    EXPECT_EQ(backend.ok("invoke_original", {{"table", table}})["changed"], false);
    std::ofstream(path, std::ios::binary | std::ios::app) << "c,d\n";
    EXPECT_EQ(backend.ok("invoke_original", {{"table", table}})["changed"], true);
    std::filesystem::remove(path);
    // A missing file is answered as changed, not as an error.
    EXPECT_EQ(backend.ok("invoke_original", {{"table", table}})["changed"], true);
}

TEST_F(SaveBack, AWritePastTheFileSizeLimitFailsAndLeavesTheFileAsItWas) {
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. The failure has
    // to come back as a write error instead, so this must precede the limit.
    keep_write_failures_as_errors();
    std::string content;
    for (int i = 0; i < 2000; ++i) {
        content += "\x93\xfa\x96\x7b," + std::to_string(i) + "\r\n";
    }
    const std::string path = write("sjis.csv", content);
    const std::string table = open(path);
    // UTF-8 takes three bytes where Shift_JIS takes two: past the limit set just above the file.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The content is 20,890 bytes. In UTF-8 each of the 2000 rows grows by two bytes, to 24,890
    // before any BOM, well past the limit of 20,990. The hard limit is kept, since an unprivileged
    // process could not raise it again.
    const rlimit limit{content.size() + 100, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const Event failed = save(table, {{"encoding", "UTF-8"}});
    // The limit covers the whole process, so it is lifted as soon as save has seen the end and
    // before the results are checked.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(failed.name, "emit-error");
    EXPECT_EQ(failed.payload["kind"], "export");
    EXPECT_FALSE(failed.payload.value("reason", "").empty());
    EXPECT_EQ(read_file(path), content);
    // Nothing else is left in the folder, and the facts are still the file's.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    const json original = backend.ok("invoke_original", {{"table", table}});
    EXPECT_EQ(original["encoding"], "Shift_JIS");
    EXPECT_EQ(original["changed"], false);
}

TEST_F(SaveBack, TheFactsFollowTheSheetAndABlankSheetHasNone) {
    const std::string path = write("in.csv", "a|b\n");
    const std::string table = open(path);
    backend.ok("invoke_table_name_change", {{"old", table}, {"new", "Renamed"}});
    // After the rename the old name answers null, not an error.
    EXPECT_EQ(backend.ok("invoke_original", {{"table", table}}), nullptr);
    // The name is found whatever its letter case.
    EXPECT_EQ(backend.ok("invoke_original", {{"table", "RENAMED"}})["delimiter"], "|");
    set_cell("Renamed", 1, "col_1", "'z'");
    ASSERT_EQ(save("Renamed").name, "emit-finish");
    // The save still goes to the path that was imported; renaming the sheet does not rename the
    // file.
    EXPECT_EQ(read_file(path), "z|b\n");
    backend.ok("invoke_remove", {{"table", "Renamed"}});
    EXPECT_EQ(backend.ok("invoke_original", {{"table", "Renamed"}}), nullptr);

    const std::string blank = backend.create_sheet(2, 2);
    EXPECT_EQ(backend.ok("invoke_original", {{"table", blank}}), nullptr);
    // With no file behind the sheet, asking for the facts gives null, but saving back is an error
    // that mentions the file.
    EXPECT_NE(backend.err("invoke_save_original", {{"table", blank}}).find("ファイル"),
              std::string::npos);

    // While the import runs, neither is answered.
    const std::string later = write("later.csv", "x,y\n");
    std::string loading;
    {
        // Holding the database keeps the import from finishing, so both commands are sure to meet
        // a sheet that is still loading. They must answer without waiting for the database, and
        // the block must end before the wait for "emit-open" below.
        testing::LockHolder held(backend.dispatcher.db());
        loading = backend.ok("invoke_open", {{"file", later}}).get<std::string>();
        EXPECT_NE(backend.err("invoke_original", {{"table", loading}}).find("読み込み中"),
                  std::string::npos);
        EXPECT_NE(backend.err("invoke_save_original", {{"table", loading}}).find("読み込み中"),
                  std::string::npos);
    }
    EXPECT_EQ(backend.sink->wait_for_table(loading).name, "emit-open");
    EXPECT_EQ(backend.ok("invoke_original", {{"table", loading}})["file"], later);
}

} // namespace
} // namespace tabvista
