// The headless driver as scripts use it: a real process, JSON lines in and out.
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tabvista {
namespace {

using testing::json;
using testing::TempDir;

struct HeadlessRun {
    int status = -1;
    std::vector<json> lines;
};

// `prefix` goes before the driver's path in the shell command line: limits for a run that could
// otherwise hang or take the machine's memory.
HeadlessRun run_headless(const std::string& input, const std::string& arguments = "",
                         const std::string& prefix = "") {
    TempDir dir;
    std::ofstream(dir / "in.jsonl", std::ios::binary) << input;
    const std::string command = prefix + std::string(TABVISTA_HEADLESS_PATH) + " " + arguments +
                                " < " + (dir / "in.jsonl").string() + " > " +
                                (dir / "out.jsonl").string();
    HeadlessRun run;
    run.status = std::system(command.c_str());
    std::ifstream out(dir / "out.jsonl", std::ios::binary);
    for (std::string line; std::getline(out, line);) {
        run.lines.push_back(json::parse(line));
    }
    return run;
}

TEST(Headless, AnswersInOrderReportsGarbageAndWaitsForWorkers) {
    const HeadlessRun run = run_headless(
        R"({"id":1,"cmd":"invoke_init","args":{}})"
        "\n"
        "not json\n"
        "[1,2]\n"
        R"({"id":9,"cmd":"invoke_info","args":{"table":1e400}})"
        "\n"
        R"({"id":"two","cmd":"invoke_nothing"})"
        "\n"
        R"({"id":3,"cmd":"invoke_info","args":{}})"
        "\n"
        R"({"id":{"n":4},"cmd":"invoke_query_console","args":{"query":"SELECT 'a\"b', 1.5"}})"
        "\n"
        R"({"cmd":"invoke_init","args":"x"})"
        "\n"
        // The last request starts a worker: its event must still be printed before exit.
        R"({"id":5,"cmd":"invoke_create_sheet","args":{"column":2,"record":3}})"
        "\n",
        "'first path.csv' second.csv");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 10u);
    EXPECT_EQ(run.lines[0], json::parse(R"({"id":1,"ok":["first path.csv","second.csv"]})"));
    for (int i : {1, 2, 3, 7}) {
        EXPECT_EQ(run.lines[i]["id"], nullptr);
        EXPECT_TRUE(run.lines[i]["err"].is_string());
    }
    EXPECT_EQ(run.lines[4],
              json::parse(R"({"id":"two","err":"Command invoke_nothing not found"})"));
    EXPECT_EQ(run.lines[5]["err"], "invalid args `table` for command `invoke_info`: command "
                                   "invoke_info missing required key table");
    EXPECT_EQ(run.lines[6], json::parse(R"({"id":{"n":4},"ok":[["a\"b","1.5"]]})"));
    // The worker's event may come before or after the answer that started it.
    json answer;
    json event;
    for (int i : {8, 9}) {
        (run.lines[i].contains("event") ? event : answer) = run.lines[i];
    }
    EXPECT_EQ(answer["id"], 5);
    EXPECT_EQ(event, json({{"event", "emit-open"}, {"payload", answer["ok"]}}));
}

TEST(Headless, AConsoleStatementHoldsUpTheLinesAfterIt) {
    // Unlike the window's shell, the driver runs the console's statement in line order: a
    // script reading its answers one per line can count on that.
    const HeadlessRun run = run_headless(
        R"({"id":1,"cmd":"invoke_query_console","args":{"query":"WITH RECURSIVE r(n) AS )"
        R"((SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 500000) SELECT max(n) FROM r"}})"
        "\n"
        R"({"id":2,"cmd":"invoke_init","args":{}})"
        "\n",
        "a.csv");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], json::parse(R"({"id":1,"ok":[["500000"]]})"));
    EXPECT_EQ(run.lines[1], json::parse(R"({"id":2,"ok":["a.csv"]})"));
}

TEST(Headless, FailedWorkersReportTheirReasonInJapanese) {
    TempDir dir;
    std::string line;
    for (int i = 1; i <= 700; ++i) {
        line += (i > 1 ? "," : "") + std::to_string(i);
    }
    const auto file = dir / "wide.csv";
    std::ofstream(file, std::ios::binary) << "a,b\nc,d\n" << line << "\n";
    const HeadlessRun run = run_headless(
        json({{"id", 1}, {"cmd", "invoke_open"}, {"args", {{"file", file.string()}}}}).dump() +
        "\n" +
        json({{"id", 2},
              {"cmd", "invoke_create_sheet"},
              {"args", {{"column", 50}, {"record", 4294967295u}}}})
            .dump() +
        "\n");
    ASSERT_EQ(run.status, 0);
    std::map<json, json> answers;
    std::vector<json> errors;
    for (const json& output : run.lines) {
        if (output.contains("id")) {
            answers[output["id"]] = output["ok"];
        } else if (output["event"] == "emit-error") {
            errors.push_back(output["payload"]);
        }
    }
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_EQ(errors.size(), 2u);
    if (errors[0]["kind"] != "import") {
        std::swap(errors[0], errors[1]);
    }
    EXPECT_EQ(
        errors[0],
        json({{"kind", "import"},
              {"table", answers[1]},
              {"file", file.string()},
              {"message", "line 3 has 700 fields; at most 665 data columns fit in a sheet"},
              {"reason", "このファイルには 700 列のデータがありますが、1 つのシートに読み込める"
                         "列は最大 665 列です（3 行目）。"}}));
    EXPECT_NE(errors[1]["message"].get<std::string>().find("is too large"), std::string::npos);
    EXPECT_EQ(
        errors[1],
        json({{"kind", "create"},
              {"table", answers[2]},
              {"file", ""},
              {"message", errors[1]["message"]},
              {"reason", "50 列 × 4294967295 行のシートは大きすぎるため作成できませんでした。"}}));
}

TEST(Headless, AnExportThatCannotWriteLeavesTheOldFileAsItWas) {
    TempDir dir;
    const auto file = dir / "out.csv";
    const std::string old_content = "old,content\r\n";
    std::ofstream(file, std::ios::binary) << old_content;
    const auto request = [](int id, const std::string& command, const json& args) {
        return json({{"id", id}, {"cmd", command}, {"args", args}}).dump() + "\n";
    };
    // About 2 MB of rows in a table of the sheet's shape, made in order by the console.
    const std::string input =
        // As every import sets it: otherwise the export's sort would spill into a temporary file
        // that the limit below stops too, failing in SQLite before our file is written.
        request(0, "invoke_query_console", {{"query", "PRAGMA temp_store = MEMORY"}}) +
        request(1, "invoke_query_console",
                {{"query", "CREATE TABLE \"Tbig\" (id INTEGER PRIMARY KEY, ordinal INTEGER, "
                           "deleted_at INTEGER, col_1 TEXT)"}}) +
        request(2, "invoke_query_console",
                {{"query", "INSERT INTO \"Tbig\" (ordinal, col_1) WITH RECURSIVE n(i) AS "
                           "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "SELECT i, printf('%0100d', i) FROM n"}}) +
        request(3, "invoke_export",
                {{"filename", file.string()},
                 {"table", "Tbig"},
                 {"columns", {"col_1"}},
                 {"limit", 0},
                 {"offset", 0}});
    // No file of the process may grow past 512 KiB (1024 blocks of 512 bytes): writing the
    // export fails part-way as on a full disk. With SIGXFSZ ignored the write fails with EFBIG
    // instead of the signal ending the process.
    const HeadlessRun run = run_headless(input, "", "trap '' XFSZ; ulimit -f 1024; exec ");
    ASSERT_EQ(run.status, 0);
    std::vector<json> events;
    for (const json& output : run.lines) {
        if (output.contains("id")) {
            EXPECT_TRUE(output.contains("ok")) << output.dump();
        } else {
            events.push_back(output);
        }
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"], "emit-error");
    EXPECT_EQ(events[0]["payload"]["kind"], "export");
    EXPECT_EQ(events[0]["payload"]["message"], "cannot write " + file.string() + ": File too large")
        << events[0].dump();
    EXPECT_EQ(testing::read_file(file), old_content);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"out.csv"});
}

// `levels` arrays nested in one another: "[[…]]".
std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// `levels` objects nested in one another: {"a":{"a":…{}}}.
std::string nested_objects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 1; i < levels; ++i) {
        text += "{\"a\":";
    }
    return text + "{}" + std::string(levels - 1, '}');
}

TEST(Headless, RefusesRequestsNestedTooDeeplyAndGoesOn) {
    // Levels count the request object itself: {"args":{"a":[…]}} nests the arrays two deep.
    const std::size_t bound = 512;
    const std::size_t huge = 100000;
    const std::string refused =
        R"({"id":null,"err":"the request nests arrays and objects deeper than 512 levels"})";
    // Brackets in strings are text, also after an escaped quote; an escaped backslash ends
    // nothing, so the quote after it does close the string.
    const std::string brackets = std::string(600, '[') + "\\\"" + std::string(600, '{');
    struct Case {
        std::string name;
        std::string line;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"arrays under args",
         R"({"id":1,"cmd":"invoke_init","args":{"a":)" + nested_arrays(huge) + "}}", refused},
        {"objects under args",
         R"({"id":2,"cmd":"invoke_init","args":{"a":)" + nested_objects(huge) + "}}", refused},
        {"arrays under id",
         R"({"id":)" + nested_arrays(huge) + R"(,"cmd":"invoke_init","args":{}})", refused},
        {"objects under id",
         R"({"id":)" + nested_objects(huge) + R"(,"cmd":"invoke_init","args":{}})", refused},
        {"arrays under args at the bound",
         R"({"id":5,"cmd":"invoke_init","args":{"a":)" + nested_arrays(bound - 2) + "}}",
         R"({"id":5,"ok":["a.csv"]})"},
        {"objects under args at the bound",
         R"({"id":6,"cmd":"invoke_init","args":{"a":)" + nested_objects(bound - 2) + "}}",
         R"({"id":6,"ok":["a.csv"]})"},
        {"arrays under args past the bound",
         R"({"id":7,"cmd":"invoke_init","args":{"a":)" + nested_arrays(bound - 1) + "}}", refused},
        {"objects under args past the bound",
         R"({"id":8,"cmd":"invoke_init","args":{"a":)" + nested_objects(bound - 1) + "}}", refused},
        {"arrays under id at the bound",
         R"({"id":)" + nested_arrays(bound - 1) + R"(,"cmd":"invoke_init"})",
         R"({"id":)" + nested_arrays(bound - 1) + R"(,"ok":["a.csv"]})"},
        {"objects under id at the bound",
         R"({"id":)" + nested_objects(bound - 1) + R"(,"cmd":"invoke_nothing"})",
         R"({"id":)" + nested_objects(bound - 1) + R"(,"err":"Command invoke_nothing not found"})"},
        {"arrays under id past the bound",
         R"({"id":)" + nested_arrays(bound) + R"(,"cmd":"invoke_init"})", refused},
        {"objects under id past the bound",
         R"({"id":)" + nested_objects(bound) + R"(,"cmd":"invoke_init"})", refused},
        {"brackets in strings",
         R"({"id":12,"cmd":"invoke_query_console","args":{"query":"SELECT ')" + brackets +
             R"('"}})",
         R"({"id":12,"ok":[[")" + brackets + R"("]]})"},
        {"deep arrays after an escaped backslash",
         R"({"id":"\\","cmd":"invoke_init","args":{"a":)" + nested_arrays(huge) + "}}", refused},
        {"the next line", R"({"id":"next","cmd":"invoke_init"})",
         R"({"id":"next","ok":["a.csv"]})"},
    };
    std::string input;
    for (const Case& c : cases) {
        input += c.line + "\n";
    }
    const HeadlessRun run = run_headless(input, "a.csv");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(run.lines[i], json::parse(cases[i].answer));
    }
}

TEST(Headless, OnlyRegularFilesAreImportedAndTheDriverStillEndsWithItsInput) {
    TempDir dir;
    const std::string fifo = (dir / "pipe.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string fifo_link = (dir / "pipe-link.csv").string();
    std::filesystem::create_symlink(fifo, fifo_link);
    const std::string socket_path = (dir / "socket.csv").string();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        socket_path.copy(address.sun_path, socket_path.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    const std::string folder = dir.path().string();
    struct Case {
        std::string path;
        std::string message;
        std::string reason;
    };
    const std::string device = "ファイルを開けませんでした（通常のファイルではなくデバイスです）。";
    const std::string pipe =
        "ファイルを開けませんでした（通常のファイルではなく名前付きパイプです）。";
    const Case cases[] = {
        {fifo, "cannot import " + fifo + ": it is a named pipe (FIFO), not a regular file", pipe},
        {fifo_link,
         "cannot import " + fifo_link + ": it is a named pipe (FIFO), not a regular file", pipe},
        {"/dev/zero", "cannot import /dev/zero: it is a character device, not a regular file",
         device},
        {"/dev/null", "cannot import /dev/null: it is a character device, not a regular file",
         device},
        {socket_path, "cannot import " + socket_path + ": it is a socket, not a regular file",
         "ファイルを開けませんでした（通常のファイルではなくソケットです）。"},
        {folder, "cannot import " + folder + ": Is a directory",
         "ファイルを開けませんでした（ファイルではなくフォルダーです）。"},
    };
    std::string input;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        input +=
            json({{"id", i}, {"cmd", "invoke_open"}, {"args", {{"file", cases[i].path}}}}).dump() +
            "\n";
    }
    // A driver that waits on a pipe forever, or reads /dev/zero into memory, must fail the test
    // rather than hang it or take the machine's memory.
    const HeadlessRun run = run_headless(input, "", "ulimit -v 2097152; exec timeout -k 5 60 ");
    ASSERT_EQ(run.status, 0);
    std::map<json, std::string> tables;
    std::map<std::string, json> errors;
    for (const json& output : run.lines) {
        if (output.contains("id")) {
            tables[output["id"]] = output.value("ok", "");
        } else {
            EXPECT_EQ(output["event"], "emit-error") << output.dump();
            errors[output["payload"].value("table", "")] = output["payload"];
        }
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        const std::string table = tables[json(i)];
        EXPECT_EQ(errors[table], json({{"kind", "import"},
                                       {"table", table},
                                       {"file", c.path},
                                       {"message", c.message},
                                       {"reason", c.reason}}));
    }
}

} // namespace
} // namespace tabvista
