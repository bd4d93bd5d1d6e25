// The headless driver as scripts use it: a real process, JSON lines in and out.
#include "invoke/command_line.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tabvista {
namespace {

using testing::json;
using testing::TempDir;

// Runs the headless driver as a child process and checks what it prints. A test writes its
// requests as JSON lines, run_headless passes them as standard input, and the exit status and
// parsed output lines come back in this struct. Lines with an id answer a request, while lines
// with an event come from workers and may arrive between answers, so tests that start workers sort
// the two apart before comparing. Whatever a single request meets, the driver is expected to read
// on to the end of its input and exit with 0.
struct HeadlessRun {
    int status = -1;
    std::vector<json> lines;
};

// `prefix` goes before the driver's path in the shell command line: limits for a run that could
// otherwise hang or take the machine's memory.
HeadlessRun run_headless(const std::string& input, const std::string& arguments = "",
                         const std::string& prefix = "") {
    TempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it.
    std::ofstream(dir / "in.jsonl", std::ios::binary) << input;
    // The pieces are joined into one shell command without quoting, so a caller must quote
    // arguments that hold spaces, as in 'first path.csv'.
    const std::string command = prefix + std::string(TABVISTA_HEADLESS_PATH) + " " + arguments +
                                " < " + (dir / "in.jsonl").string() + " > " +
                                (dir / "out.jsonl").string();
    HeadlessRun run;
    // Blocks until the process has ended, so the output file is complete when it is read. The
    // value is a wait status rather than a bare exit code; 0 means a normal exit with code 0.
    run.status = std::system(command.c_str());
    std::ifstream out(dir / "out.jsonl", std::ios::binary);
    // A line that isn't JSON makes parse() throw and so fails the test: the driver may print
    // nothing but JSON lines here.
    for (std::string line; std::getline(out, line);) {
        run.lines.push_back(json::parse(line));
    }
    return run;
}

// The driver started by fork and exec rather than through a shell, so that SIGPIPE and SIGXFSZ
// have their default action in it (ending the process) whatever the test inherited: a shell
// started with a signal ignored cannot undo that. With `file_size_limit` (bytes) no file it
// writes may grow past that size (ulimit -f). Reading its output waits until it has ended.
class HeadlessChild {
public:
    explicit HeadlessChild(const std::string& input,
                           std::optional<rlim_t> file_size_limit = std::nullopt) {
        std::ofstream(dir_ / "in.jsonl", std::ios::binary) << input;
        const std::string in = (dir_ / "in.jsonl").string();
        const std::string out = (dir_ / "out.jsonl").string();
        const char* const argv[] = {TABVISTA_HEADLESS_PATH, nullptr};
        pid_ = ::fork();
        if (pid_ != 0) {
            return;
        }
        // Only async-signal-safe calls between fork and exec: the test process has threads.
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &default_action, nullptr);
        ::sigaction(SIGXFSZ, &default_action, nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (file_size_limit) {
            const rlimit limit{*file_size_limit, *file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int in_fd = ::open(in.c_str(), O_RDONLY);
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0) {
            ::_exit(126);
        }
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    HeadlessChild(const HeadlessChild&) = delete;
    HeadlessChild& operator=(const HeadlessChild&) = delete;
    ~HeadlessChild() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The wait status (0 for a driver that exited with 0) and the lines it wrote.
    HeadlessRun wait() {
        HeadlessRun run;
        EXPECT_GT(pid_, 0) << "fork failed";
        if (pid_ > 0) {
            ::waitpid(pid_, &run.status, 0);
            waited_ = true;
        }
        if (WIFSIGNALED(run.status)) {
            ADD_FAILURE() << "the driver was ended by signal " << WTERMSIG(run.status) << " ("
                          << ::strsignal(WTERMSIG(run.status)) << ")";
        }
        std::ifstream out(dir_ / "out.jsonl", std::ios::binary);
        for (std::string line; std::getline(out, line);) {
            run.lines.push_back(json::parse(line));
        }
        return run;
    }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

std::string request_line(int id, const std::string& command, const json& args) {
    return json({{"id", id}, {"cmd", command}, {"args", args}}).dump() + "\n";
}

// The events a run printed, in order.
std::vector<json> events_of(const HeadlessRun& run) {
    std::vector<json> events;
    for (const json& output : run.lines) {
        if (output.contains("event")) {
            events.push_back(output);
        }
    }
    return events;
}

// Each request's answer by its (integer) id.
std::map<int, json> answers_of(const HeadlessRun& run) {
    std::map<int, json> answers;
    for (const json& output : run.lines) {
        if (output.contains("id") && output["id"].is_number_integer()) {
            answers[output["id"].get<int>()] = output;
        }
    }
    return answers;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Console requests that make `table`, a table of the sheet's shape holding `rows` rows of 100
// characters in col_1 (about 110 bytes a row on disk), in order.
std::string big_table_lines(int first_id, const std::string& table, int rows) {
    return request_line(first_id, "invoke_query_console",
                        {{"query", "CREATE TABLE \"" + table +
                                       "\" (id INTEGER PRIMARY KEY, ordinal INTEGER, "
                                       "deleted_at INTEGER, col_1 TEXT)"}}) +
           request_line(
               first_id + 1, "invoke_query_console",
               {{"query", "INSERT INTO \"" + table +
                              "\" (ordinal, col_1) WITH RECURSIVE n(i) AS (SELECT 1 "
                              "UNION ALL SELECT i + 1 FROM n WHERE i < " +
                              std::to_string(rows) + ") SELECT i, printf('%0100d', i) FROM n"}});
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
    // Nine input lines give nine answers, and the worker that fills the new sheet adds one event.
    ASSERT_EQ(run.lines.size(), 10u);
    EXPECT_EQ(run.lines[0], json::parse(R"({"id":1,"ok":["first path.csv","second.csv"]})"));
    // These answer the text that isn't JSON, the array, the number 1e400 and the request whose
    // args are a string. 1e400 doesn't fit in a double, so that whole line fails to parse and its
    // id 9 is lost; the last of them had no id to repeat.
    for (int i : {1, 2, 3, 7}) {
        EXPECT_EQ(run.lines[i]["id"], nullptr);
        EXPECT_TRUE(run.lines[i]["err"].is_string());
    }
    EXPECT_EQ(run.lines[4],
              json::parse(R"({"id":"two","err":"Command invoke_nothing not found"})"));
    EXPECT_EQ(run.lines[5]["err"], "invalid args `table` for command `invoke_info`: command "
                                   "invoke_info missing required key table");
    // An id may be any JSON value and comes back unchanged, here an object. The number 1.5 is
    // returned as text, like other console results.
    EXPECT_EQ(run.lines[6], json::parse(R"({"id":{"n":4},"ok":[["a\"b","1.5"]]})"));
    // The worker's event may come before or after the answer that started it.
    json answer;
    json event;
    // Both branches are json variables, so the conditional yields a reference and each line is
    // stored in the one it belongs to, whichever came first.
    for (int i : {8, 9}) {
        (run.lines[i].contains("event") ? event : answer) = run.lines[i];
    }
    EXPECT_EQ(answer["id"], 5);
    // The event must name the same table that the answer returned.
    EXPECT_EQ(event, json({{"event", "emit-open"}, {"payload", answer["ok"]}}));
}

// The version the windows' titles show, answered without a window.
TEST(Headless, AnswersTheProgramsVersion) {
    const HeadlessRun run = run_headless(R"({"id":1,"cmd":"invoke_version"})"
                                         "\n"
                                         R"({"id":2,"cmd":"invoke_version","args":{"x":1}})"
                                         "\n");
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 2u);
    for (const json& line : run.lines) {
        SCOPED_TRACE(line.dump());
        ASSERT_TRUE(line.contains("ok"));
        EXPECT_EQ(line["ok"], TABVISTA_VERSION);
        EXPECT_TRUE(
            std::regex_match(line["ok"].get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")));
    }
}

TEST(Headless, OptionsAreAnsweredAndAMistypedOneIsRefused) {
    // Options come before any request is read: the input is never looked at.
    TempDir dir;
    const auto text_of = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string version =
        std::string(TABVISTA_HEADLESS_PATH) + " --version < /dev/null > " + (dir / "v").string();
    EXPECT_EQ(std::system(version.c_str()), 0);
    EXPECT_EQ(text_of(dir / "v"), std::string("tabvista-headless ") + TABVISTA_VERSION + "\n");

    const std::string err = (dir / "err.txt").string();
    const HeadlessRun refused =
        run_headless("{\"id\":1,\"cmd\":\"invoke_init\"}\n", "--bogus a.csv 2> " + err);
    ASSERT_TRUE(WIFEXITED(refused.status));
    EXPECT_EQ(WEXITSTATUS(refused.status), kExitUsage);
    EXPECT_TRUE(refused.lines.empty());
    const std::string message = text_of(err);
    EXPECT_NE(message.find("不明なオプションです: --bogus"), std::string::npos) << message;

    // After "--" a name that looks like an option is a file, as invoke_init answers it.
    const HeadlessRun paths =
        run_headless("{\"id\":1,\"cmd\":\"invoke_init\"}\n", "-- --bogus -x.csv");
    ASSERT_EQ(paths.status, 0);
    ASSERT_EQ(paths.lines.size(), 1u);
    EXPECT_EQ(paths.lines[0]["ok"], json::array({"--bogus", "-x.csv"}));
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
    // Both requests are accepted and answered with a table name; their failures follow as events.
    // The second asks for 4294967295 rows, the largest unsigned 32-bit value.
    const HeadlessRun run = run_headless(
        json({{"id", 1}, {"cmd", "invoke_open"}, {"args", {{"file", file.string()}}}}).dump() +
        "\n" +
        json({{"id", 2},
              {"cmd", "invoke_create_sheet"},
              {"args", {{"column", 50}, {"record", 4294967295u}}}})
            .dump() +
        "\n");
    ASSERT_EQ(run.status, 0);
    // The two jobs may fail in either order, so answers are kept by id, and the errors are swapped
    // below if the import's isn't first.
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
    // Only this part of the message is fixed. The full text is taken from the event itself for the
    // comparison below, which therefore checks the other fields and the Japanese reason.
    EXPECT_NE(errors[1]["message"].get<std::string>().find("is too large"), std::string::npos);
    EXPECT_EQ(
        errors[1],
        json({{"kind", "create"},
              {"table", answers[2]},
              {"file", ""},
              {"message", errors[1]["message"]},
              {"reason", "50 列 × 4294967295 行のシートは大きすぎるため作成できませんでした。"}}));
}

TEST(Headless, AnExportPastTheFileSizeLimitFailsAndLeavesTheOldFileAsItWas) {
    TempDir dir;
    const auto file = dir / "out.csv";
    const std::string old_content = "old,content\r\n";
    std::ofstream(file, std::ios::binary) << old_content;
    const std::string input =
        // As every import sets it: otherwise the export's sort would spill into a temporary file
        // that the limit below stops too, failing in SQLite before our file is written.
        request_line(0, "invoke_query_console", {{"query", "PRAGMA temp_store = MEMORY"}}) +
        // About 2 MB of rows.
        big_table_lines(1, "Tbig", 20000) +
        request_line(3, "invoke_export",
                     {{"filename", file.string()},
                      {"table", "Tbig"},
                      {"columns", {"col_1"}},
                      {"limit", 0},
                      {"offset", 0}}) +
        // The driver goes on with its sheets afterwards.
        request_line(4, "invoke_info", {{"table", "Tbig"}});
    // No file of the process may grow past 512 KiB: the export fails part-way, by EFBIG once the
    // program keeps SIGXFSZ from ending it.
    HeadlessChild child(input, 512 * 1024);
    const HeadlessRun run = child.wait();
    ASSERT_EQ(run.status, 0);
    std::map<int, json> answers = answers_of(run);
    for (const auto& [id, answer] : answers) {
        EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    }
    EXPECT_EQ(answers[4], json({{"id", 4}, {"ok", {{"total", 20000}, {"columns", {"col_1"}}}}}));
    const std::vector<json> events = events_of(run);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              json({{"event", "emit-error"},
                    {"payload",
                     {{"kind", "export"},
                      {"table", "Tbig"},
                      {"file", file.string()},
                      {"message", "cannot write " + file.string() + ": File too large"},
                      {"reason", "エクスポート先のファイルに書き込めませんでした（ファイル"
                                 "サイズの上限を超えています）。"}}}}));
    EXPECT_EQ(testing::read_file(file), old_content);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(Headless, AFileBasePastTheFileSizeLimitFailsItsWriteAndKeepsTheSheets) {
    TempDir dir;
    const std::string kept = (dir / "kept.sqlite").string();
    const std::string growing = (dir / "growing.sqlite").string();
    // A file base the failed switch must leave as it was: a small sheet, saved by the driver.
    {
        HeadlessChild child(request_line(1, "invoke_create_sheet", {{"column", 1}, {"record", 3}}) +
                            request_line(2, "invoke_query_console", {{"query", "SELECT 1"}}) +
                            request_line(3, "invoke_to_file_base", {{"file", kept}}));
        ASSERT_EQ(child.wait().status, 0);
    }
    const std::string kept_bytes = testing::read_file(kept);
    ASSERT_FALSE(kept_bytes.empty());

    const std::string input =
        big_table_lines(1, "Tbig", 20000) +
        // About 2.5 MB: the copy into the file fails part-way.
        request_line(3, "invoke_to_file_base", {{"file", kept}}) +
        request_line(4, "invoke_info", {{"table", "Tbig"}}) +
        // A small database fits; then a new sheet grows it past the limit.
        request_line(5, "invoke_query_console", {{"query", "DROP TABLE \"Tbig\""}}) +
        request_line(51, "invoke_query_console", {{"query", "VACUUM"}}) +
        request_line(6, "invoke_to_file_base", {{"file", growing}}) +
        request_line(7, "invoke_create_sheet", {{"column", 4}, {"record", 100000}});
    HeadlessChild child(input, 512 * 1024);
    const HeadlessRun run = child.wait();
    ASSERT_EQ(run.status, 0);
    std::map<int, json> answers = answers_of(run);
    EXPECT_EQ(answers[3], json({{"id", 3}, {"err", "disk I/O error"}}));
    // Still in memory, every sheet there.
    EXPECT_EQ(answers[4], json({{"id", 4}, {"ok", {{"total", 20000}, {"columns", {"col_1"}}}}}));
    // Compared whole, printed by size: the file is binary.
    const std::string kept_after = testing::read_file(kept);
    EXPECT_TRUE(kept_after == kept_bytes)
        << kept_after.size() << " bytes, before " << kept_bytes.size();
    EXPECT_FALSE(std::filesystem::exists(kept + "-journal"));
    EXPECT_EQ(answers[6], json({{"id", 6}, {"ok", nullptr}}));
    const std::vector<json> events = events_of(run);
    ASSERT_FALSE(events.empty());
    const json& failed = events.back();
    EXPECT_EQ(failed["event"], "emit-error") << failed.dump();
    EXPECT_EQ(failed["payload"]["kind"], "create");
    EXPECT_EQ(failed["payload"]["table"], answers[7]["ok"]);
    EXPECT_EQ(failed["payload"]["reason"],
              "データベースへの書き込みに失敗しました（ファイルサイズの上限を超えています）。");
}

TEST(Headless, AnExportWhosePipeReaderGoesAwayFailsAndTheDriverGoesOn) {
    TempDir dir;
    const auto fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open before the driver starts, so that the export finds a reader.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string input = big_table_lines(1, "Tbig", 20000) +
                              request_line(3, "invoke_export",
                                           {{"filename", fifo.string()},
                                            {"table", "Tbig"},
                                            {"columns", {"col_1"}},
                                            {"limit", 0},
                                            {"offset", 0}}) +
                              request_line(4, "invoke_info", {{"table", "Tbig"}});
    HeadlessChild child(input);
    // The first bytes come, then the reader goes: the export's next write finds no reader.
    pollfd ready{reader, POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 60000), 1);
    char some[4096];
    EXPECT_GT(::read(reader, some, sizeof some), 0);
    ::close(reader);
    const HeadlessRun run = child.wait();
    ASSERT_EQ(run.status, 0);
    std::map<int, json> answers = answers_of(run);
    EXPECT_EQ(answers[4], json({{"id", 4}, {"ok", {{"total", 20000}, {"columns", {"col_1"}}}}}));
    const std::vector<json> events = events_of(run);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              json({{"event", "emit-error"},
                    {"payload",
                     {{"kind", "export"},
                      {"table", "Tbig"},
                      {"file", fifo.string()},
                      {"message", "cannot write " + fifo.string() + ": Broken pipe"},
                      {"reason", "エクスポート先のファイルに書き込めませんでした（書き込み"
                                 "先のパイプを読み取るプログラムが終了しました）。"}}}}));
}

TEST(Headless, WhenItsAnswersCannotBeReadTheDriverEnds) {
    // Input through a pipe the test keeps open, so that the driver never sees its end; output
    // into a pipe nobody reads.
    int input[2];
    int output[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    ::close(output[0]);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &default_action, nullptr);
        if (::dup2(input[0], 0) < 0 || ::dup2(output[1], 1) < 0) {
            ::_exit(126);
        }
        ::execl(TABVISTA_HEADLESS_PATH, TABVISTA_HEADLESS_PATH, nullptr);
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    const std::string line = request_line(1, "invoke_init", json::object());
    EXPECT_EQ(::write(input[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    int status = -1;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        ADD_FAILURE() << "the driver still waits for input nobody would see answered";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(input[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
}

// `levels` arrays nested in one another: "[[…]]".
std::string nested_arrays(std::size_t levels) {
    // The depth equals the number of pairs: 2 gives "[[]]".
    return std::string(levels, '[') + std::string(levels, ']');
}

// `levels` objects nested in one another: {"a":{"a":…{}}}.
std::string nested_objects(std::size_t levels) {
    std::string text;
    // Adds one opener fewer than levels, because the closing {} is the last level; 2 gives
    // {"a":{}}. A value of 0 is not allowed, as levels - 1 is unsigned.
    for (std::size_t i = 1; i < levels; ++i) {
        text += "{\"a\":";
    }
    return text + "{}" + std::string(levels - 1, '}');
}

TEST(Headless, RefusesRequestsNestedTooDeeplyAndGoesOn) {
    // Levels count the request object itself: {"args":{"a":[…]}} nests the arrays two deep.
    const std::size_t bound = 512;
    // Deep enough that reading the value with one call per level could exhaust the stack, so the
    // refusal has to come without such recursion.
    const std::size_t huge = 100000;
    // The id is null even when the request had a usable one: a line nested too deeply is refused
    // as a whole.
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
    // Under args two levels are already taken, so 510 more fit and 511 don't; under id only the
    // request itself counts, so 511 fit and 512 don't. An accepted deep id must also be written
    // back in full. In the case with the escaped backslash, taking the quote after it as escaped
    // would leave the string open and hide the arrays that follow. The last, ordinary request
    // shows that the driver still answers after all the refusals.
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
    // The loop below pairs lines and cases by index. That works because each request gives one
    // answer and none of them starts a worker that would add events.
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
    // The link leads to the pipe, so the file's kind has to be judged after following it, while
    // the message must still show the path as it was given.
    const std::string fifo_link = (dir / "pipe-link.csv").string();
    std::filesystem::create_symlink(fifo, fifo_link);
    const std::string socket_path = (dir / "socket.csv").string();
    {
        // Binding a Unix socket creates its file, which stays in the folder after the descriptor
        // is closed. Nothing listens on it; only the kind of file matters.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less leaves room for the ending NUL. copy() writes none, so it comes from the
        // zeroed address.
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
    // The two devices differ when read, /dev/zero without end and /dev/null empty at once, yet
    // both are refused for their kind. The folder is the one case whose message uses the system's
    // error text.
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
        // The index serves as the id, so that each answer can be traced back to its case below.
        input +=
            json({{"id", i}, {"cmd", "invoke_open"}, {"args", {{"file", cases[i].path}}}}).dump() +
            "\n";
    }
    // A driver that waits on a pipe forever, or reads /dev/zero into memory, must fail the test
    // rather than hang it or take the machine's memory.
    const HeadlessRun run = run_headless(input, "", "ulimit -v 2097152; exec timeout -k 5 60 ");
    // The status is also the check for hanging: timeout ends a driver still running after 60
    // seconds and then returns a code other than 0. The memory limit is given in KiB, so 2097152
    // is 2 GiB.
    ASSERT_EQ(run.status, 0);
    // Errors may arrive in any order, so a case is matched in two steps: its id gives the table
    // name, and the name gives the error event.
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
        // Looking up a missing key in these maps adds an empty entry, so an absent answer or event
        // shows as a failed comparison for its case and the remaining ones are still checked.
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
