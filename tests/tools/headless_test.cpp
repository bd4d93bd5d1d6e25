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
