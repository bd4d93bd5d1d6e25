// The platform-independent half of the desktop shell: the embedded interface files, the bridge's
// message format and the command thread, on the real bundle and the real dispatcher.
#include "shell/assets.hpp"
#include "shell/bridge_message.hpp"
#include "shell/command_thread.hpp"
#include "shell/recent_files.hpp"
#include "support/backend.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tabvista::shell {
namespace {

using nlohmann::json;

// Gives the path of the first embedded file under assets/ with this ending, or an empty string
// when there is none. Callers check for the empty string before they use the result, and put "/"
// or "/editor/" in front because embedded paths carry no leading slash.
std::string first_asset_ending(std::string_view suffix) {
    for (const Asset& asset : embedded_assets()) {
        if (std::string_view(asset.path).starts_with("assets/") &&
            std::string_view(asset.path).ends_with(suffix)) {
            return asset.path;
        }
    }
    return {};
}

TEST(EmbeddedAssets, EveryFileInflatesToItsOriginalSize) {
    ASSERT_FALSE(embedded_assets().empty());
    for (const Asset& asset : embedded_assets()) {
        SCOPED_TRACE(asset.path);
        // The file is fetched by the path a request would carry, so this checks the lookup as well
        // as the unpacking. The size recorded with the asset is what the served body has to match.
        const auto file = serve_asset(std::string("/") + asset.path);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->body.size(), asset.raw_size);
    }
}

TEST(EmbeddedAssets, PagePathsServeTheEntryPage) {
    const auto root = serve_asset("/");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->mime_type, "text/html; charset=utf-8");
    EXPECT_NE(root->body.find("id=\"root\""), std::string::npos);
    // No request may leave the program for a favicon.
    EXPECT_NE(root->body.find("rel=\"icon\" href=\"data:,\""), std::string::npos);
    // The editor's address names no embedded file of its own. It has to give the same page as "/",
    // so that the interface also loads when the web view starts from that address or reloads it.
    for (const char* path : {"/editor/sql", "/index.html"}) {
        SCOPED_TRACE(path);
        const auto page = serve_asset(path);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->body, root->body);
    }
}

TEST(EmbeddedAssets, BundleFilesAreFoundFromEveryPageAndTyped) {
    // The script and the style are looked up by their endings, so the test does not depend on the
    // names the bundle gives its files.
    const std::string script = first_asset_ending(".js");
    const std::string style = first_asset_ending(".css");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(style.empty());
    const auto from_root = serve_asset("/" + script);
    // From the page /editor/sql, a relative reference to assets/x.js resolves to
    // /editor/assets/x.js. The same file must therefore be found under that prefix too.
    const auto from_console = serve_asset("/editor/" + script);
    ASSERT_TRUE(from_root && from_console);
    EXPECT_EQ(from_root->body, from_console->body);
    // A module script served with any other type is refused by the web view.
    EXPECT_EQ(from_root->mime_type, "text/javascript; charset=utf-8");
    EXPECT_EQ(serve_asset("/" + style)->mime_type, "text/css; charset=utf-8");
}

// The bundle is split into chunks that scripts load on first use and styles that name fonts:
// every file one of them names must be embedded and served with a type the web view accepts
// (a chunk that is missing or served as anything but a script breaks the part that needs it
// only when the user first opens it), and nothing may point outside the program.
TEST(EmbeddedAssets, EveryFileTheBundleNamesIsServedWithItsType) {
    // Matches a name that starts with "./" after a double quote or an opening url(, and captures
    // it without the "./". The text "./grid.js" in quotes gives grid.js. The character class has
    // no slash, so a name that goes through a folder, such as ./assets/x.js, does not match.
    const std::regex named(R"re((?:"|url\(\s*"?)\./([A-Za-z0-9_.-]+\.(?:js|css|woff2?))"?)re");
    // Matches an address with a host, with or without http: or https:, but only where it would be
    // loaded or linked: in url(), @import, src or href. An address that merely stands in a
    // script's string does not match.
    const std::regex outside(
        R"re((?:url\(\s*["']?|@import\s+["']?|src=["']|href=["'])(?:https?:)?//)re");
    std::size_t scripts = 0;
    std::size_t names = 0;
    for (const Asset& asset : embedded_assets()) {
        const std::string path = asset.path;
        // Only scripts, styles and pages are searched for names. Other files, such as fonts, are
        // checked when one of these names them.
        if (!path.ends_with(".js") && !path.ends_with(".css") && !path.ends_with(".html")) {
            continue;
        }
        SCOPED_TRACE(path);
        const auto file = serve_asset("/" + path);
        ASSERT_TRUE(file.has_value());
        EXPECT_FALSE(std::regex_search(file->body, outside));
        scripts += path.ends_with(".js") ? 1 : 0;
        // The iterators point into file->body, so the file has to stay alive for the whole loop.
        // Each match is one name, and a file named twice is checked twice.
        for (auto it = std::sregex_iterator(file->body.begin(), file->body.end(), named);
             it != std::sregex_iterator(); ++it) {
            // The names are relative to the file they stand in, and the bundle's files lie in
            // assets/. So "./grid.js" becomes assets/grid.js, which is then asked for as
            // /assets/grid.js and /editor/assets/grid.js.
            const std::string target = "assets/" + (*it)[1].str();
            SCOPED_TRACE(target);
            ++names;
            for (const char* page : {"/", "/editor/"}) {
                const auto chunk = serve_asset(page + target);
                ASSERT_TRUE(chunk.has_value()) << page;
                EXPECT_EQ(chunk->mime_type, mime_type_for(target));
                // Comparing with mime_type_for is not enough: for an ending it does not know, both
                // sides would be application/octet-stream and still agree.
                EXPECT_NE(chunk->mime_type, "application/octet-stream");
            }
        }
    }
    // The console's editor and the grid are chunks of their own, loaded by name.
    EXPECT_GT(scripts, 2u);
    // If the pattern stopped matching the way the bundle writes its names, the loop above would
    // check nothing and still pass. This lower bound makes that case fail.
    EXPECT_GT(names, 2u);
}

TEST(EmbeddedAssets, UnknownPathsAreNotFound) {
    // An unknown path must not fall back to the entry page. That holds for paths close to a real
    // page as well: /editor/sql is served, but /editor/other and /editor/sql/x are not, and the
    // empty path is not the same as "/".
    for (const char* path : {"/nope.js", "/assets/nope.js", "/editor/other", "", "/editor/sql/x"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(serve_asset(path).has_value());
    }
}

TEST(EmbeddedAssets, MimeTypes) {
    // Only the last ending decides, so a.css.map is not taken for a style. An ending without a
    // type of its own gets application/octet-stream.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.woff2", "font/woff2"},
        {"a.svg", "image/svg+xml"},
        {"a.json", "application/json"},
        {"a.bin", "application/octet-stream"},
        {"a.css.map", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(mime_type_for(path), type) << path;
    }
}

TEST(BridgeMessage, ReadsNameAndArguments) {
    struct Case {
        const char* text;
        const char* name;      // nullptr: refused
        const char* args_json; // expected args
    };
    // Missing args and null args both read as an empty object, so a command without arguments can
    // leave them out. Args of another kind, a name that is not a string, and a message that is not
    // an object are refused.
    const std::vector<Case> cases = {
        {R"({"name":"invoke_info","args":{"table":"T1"}})", "invoke_info", R"({"table":"T1"})"},
        {R"({"name":"invoke_init"})", "invoke_init", "{}"},
        {R"({"name":"invoke_init","args":null})", "invoke_init", "{}"},
        {R"({"name":"x","args":[1]})", nullptr, nullptr},
        {R"({"name":7,"args":{}})", nullptr, nullptr},
        {R"(["invoke_init"])", nullptr, nullptr},
        {"not json", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto message = read_bridge_message(c.text);
        // A refused message comes back as the string alternative of the variant, holding the
        // reason, which must not be empty. An accepted one comes back as a BridgeMessage.
        if (c.name == nullptr) {
            ASSERT_TRUE(std::holds_alternative<std::string>(message));
            EXPECT_FALSE(std::get<std::string>(message).empty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BridgeMessage>(message));
        EXPECT_EQ(std::get<BridgeMessage>(message).name, c.name);
        EXPECT_EQ(std::get<BridgeMessage>(message).args, json::parse(c.args_json));
    }
}

// `levels` arrays nested in one another: "[[…]]".
std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// `levels` objects nested in one another: {"a":{"a":…{}}}.
std::string nested_objects(std::size_t levels) {
    std::string text;
    // The loop starts at 1 because the innermost {} is a level too. For 3 levels it opens two
    // objects, adds {} and closes two. Levels must be at least 1, as levels - 1 would wrap around
    // at 0.
    for (std::size_t i = 1; i < levels; ++i) {
        text += "{\"a\":";
    }
    return text + "{}" + std::string(levels - 1, '}');
}

TEST(BridgeMessage, RefusesMessagesNestedTooDeeply) {
    // Levels count the message object itself: {"args":{"a":[…]}} nests the arrays two deep.
    struct Case {
        std::string what;
        std::string value; // the value of args.a, or of "other" beside args
        bool under_args;
        bool refused;
    };
    // Under args, the message and args take two of the 512 levels, so 510 more fit and 511 make
    // 513. Beside args only the message counts, so 512 are already one too many. In the string
    // case the escaped quote must not end the string, or the 600 braces after it would count as
    // levels.
    const std::vector<Case> cases = {
        {"arrays, far too deep", nested_arrays(100000), true, true},
        {"objects, far too deep", nested_objects(100000), true, true},
        {"arrays beside args, far too deep", nested_arrays(100000), false, true},
        {"arrays at the bound", nested_arrays(510), true, false},
        {"objects at the bound", nested_objects(510), true, false},
        {"arrays past the bound", nested_arrays(511), true, true},
        {"objects past the bound", nested_objects(511), true, true},
        {"objects beside args past the bound", nested_objects(512), false, true},
        {"brackets in a string",
         "\"" + std::string(600, '[') + "\\\"" + std::string(600, '{') + "\"", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value beside args stands in front of them and under a key the bridge does not need.
        // The depth has to be checked over the whole message, not just over the part that is
        // passed on.
        const std::string text =
            c.under_args ? R"({"name":"invoke_init","args":{"a":)" + c.value + "}}"
                         : R"({"name":"invoke_init","other":)" + c.value + R"(,"args":{}})";
        const auto message = read_bridge_message(text);
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<std::string>(message));
            EXPECT_EQ(std::get<std::string>(message),
                      "the request nests arrays and objects deeper than 512 levels");
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BridgeMessage>(message));
        EXPECT_EQ(std::get<BridgeMessage>(message).name, "invoke_init");
        // The library turns a list of pairs that start with a string into an object, so the
        // expected value is {"a": value}. Comparing it shows that a message at the bound arrives
        // complete.
        EXPECT_EQ(std::get<BridgeMessage>(message).args, json({{"a", json::parse(c.value)}}));
    }
}

// The dispatcher has to be given an event sink. These tests look only at the answers to commands,
// so this one drops what it receives.
class NoEvents : public EventSink {
public:
    void emit(std::string_view, const json&) override {}
};

TEST(CommandThread, AnswersInArrivalOrderOffTheCallingThread) {
    // The last argument is the list of files the program was started with as far as invoke_init is
    // concerned: its answer further down is exactly this list.
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {"a.csv"});
    // Declared after the dispatcher it works on, so it is destroyed first. The other tests of the
    // command thread keep the same order.
    CommandThread commands(dispatcher);

    std::mutex mutex;
    // The console's statements and the other commands, each in their own order.
    std::vector<std::string> console_answers;
    std::vector<std::string> other_answers;
    std::vector<std::thread::id> threads;
    std::promise<void> all_done;
    const std::vector<std::pair<std::string, json>> requests = {
        {"invoke_query_console", {{"query", "CREATE TABLE t(x)"}}},
        {"invoke_init", json::object()},
        {"invoke_query_console", {{"query", "INSERT INTO t VALUES (1), (2)"}}},
        {"Invoke_init", json::object()},
        {"invoke_query_console", {{"query", "SELECT count(*) FROM t"}}},
    };
    for (const auto& [name, args] : requests) {
        // Whether the request is a console statement is worked out when it is posted and copied
        // into the callback. The answers go into two lists because only the order within each kind
        // is fixed, not the order between them.
        commands.post(name, args, [&, console = name == "invoke_query_console"](Outcome outcome) {
            std::lock_guard guard(mutex);
            (console ? console_answers : other_answers)
                .push_back((outcome.ok ? "ok " : "err ") + outcome.text);
            threads.push_back(std::this_thread::get_id());
            // The list of threads grows by one with each answer of either kind, so its size tells
            // when the last has come. The check runs under the lock, which lets just one callback
            // set the promise; setting it twice would throw.
            if (threads.size() == requests.size()) {
                all_done.set_value();
            }
        });
    }
    // Once the future is ready, all the callbacks have written their entries, so the lists can be
    // read below without the lock.
    ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(console_answers, (std::vector<std::string>{"ok []", "ok []", "ok [[\"2\"]]"}));
    // Command names are compared with their case: Invoke_init is not invoke_init. The unknown name
    // still gets an answer, in its turn, instead of being dropped.
    EXPECT_EQ(other_answers,
              (std::vector<std::string>{"ok [\"a.csv\"]", "err Command Invoke_init not found"}));
    for (const auto& id : threads) {
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

// Posts a command and waits for its answer.
Outcome answer_to(CommandThread& commands, const std::string& name, const json& args) {
    std::promise<Outcome> answer;
    commands.post(name, args, [&](Outcome outcome) { answer.set_value(std::move(outcome)); });
    std::future<Outcome> future = answer.get_future();
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
    // timeout the test has failed, but get() goes on waiting, so the promise that the callback
    // refers to stays alive until it is set.
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
    return future.get();
}

TEST(CommandThread, PagesAreAnsweredWhileALongConsoleReadRuns) {
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {});
    CommandThread commands(dispatcher);
    // A table with the columns that invoke_select is asked to page through. Its col_1 holds v1 to
    // v1000 in the order of the rows, so the expected text can be worked out from the offset.
    answer_to(commands, "invoke_query_console",
              {{"query", "CREATE TABLE sheet AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
                         "SELECT n + 1 FROM r WHERE n < 1000) SELECT n AS id, n AS ordinal, "
                         "NULL AS deleted_at, 'v' || n AS col_1, NULL AS col_1_real, "
                         "NULL AS col_1_date FROM r"}});
    std::promise<Outcome> read_answer;
    // The statement counts to 5,000,000 but returns only every 50,000th number, so it runs for
    // long with a small result. It also reads the sheet, the same table the pages are read from.
    commands.post("invoke_query_console",
                  {{"query", "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                             "WHERE n < 5000000) SELECT n, (SELECT count(*) FROM sheet) FROM r "
                             "WHERE n % 50000 = 0"},
                   {"header", true}},
                  [&](Outcome outcome) { read_answer.set_value(std::move(outcome)); });
    std::future<Outcome> read = read_answer.get_future();
    // Gives the statement time to start. The check after it makes sure that it has not ended
    // already, as the pages would then prove nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(read.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    for (int i = 0; i < 5; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        const Outcome page = answer_to(commands, "invoke_select",
                                       {{"table", "sheet"},
                                        {"columns", {"col_1"}},
                                        {"offset", i * 100},
                                        {"limit", 2},
                                        {"order", json::object()},
                                        {"filters", json::array()}});
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
        ASSERT_TRUE(page.ok) << page.text;
        // Offset 0 is the row v1, so a page starts at offset + 1: for i = 2 the offset is 200 and
        // the rows are v201 and v202.
        EXPECT_EQ(json::parse(page.text)["data"],
                  json({{"v" + std::to_string(i * 100 + 1)}, {"v" + std::to_string(i * 100 + 2)}}));
    }
    EXPECT_NE(read.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the pages were not asked for while the statement ran";

    ASSERT_EQ(read.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Outcome outcome = read.get();
    ASSERT_TRUE(outcome.ok) << outcome.text;
    const json rows = json::parse(outcome.text);
    // 5,000,000 / 50,000 gives 100 rows, and the header asked for adds one at index 0. The first
    // number, 50000, is therefore at index 1 and the last at index 100.
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(rows[1], json({"50000", "1000"}));
    EXPECT_EQ(rows[100], json({"5000000", "1000"}));
}

TEST(CommandThread, PagesAreAnsweredWhileTheOriginalFilesRowsAreCounted) {
    // A Shift_JIS file: the count reads every row and encodes it.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tabvista-original-" + std::to_string(::getpid()) + ".csv");
    {
        // Binary mode keeps the bytes and the line ends as written. The second column counts from
        // 0, so the row at offset 5 holds "5".
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 300000; ++i) {
            out << "\x93\xfa\x96\x7b," << i << "\r\n";
        }
    }
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {});
    const Outcome opened = dispatcher.invoke("invoke_open", {{"file", path.string()}});
    ASSERT_TRUE(opened.ok) << opened.text;
    // The import goes on in workers after invoke_open has answered. The file may be removed only
    // when they are done, and the count below has to work without it.
    dispatcher.wait_for_workers();
    std::filesystem::remove(path);
    const std::string table = json::parse(opened.text);
    CommandThread commands(dispatcher);
    std::promise<Outcome> original_answer;
    commands.post("invoke_original", {{"table", table}},
                  [&](Outcome outcome) { original_answer.set_value(std::move(outcome)); });
    std::future<Outcome> original = original_answer.get_future();
    const Outcome page = answer_to(commands, "invoke_select",
                                   {{"table", table},
                                    {"columns", {"col_2"}},
                                    {"offset", 5},
                                    {"limit", 1},
                                    {"order", json::object()},
                                    {"filters", json::array()}});
    ASSERT_TRUE(page.ok) << page.text;
    EXPECT_EQ(json::parse(page.text)["data"], json::array({json::array({"5"})}));
    // The count was posted before the page. If it is still running once the page has been
    // answered, the page did not queue behind it.
    EXPECT_NE(original.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the page waited for the count";
    ASSERT_EQ(original.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Outcome counted = original.get();
    ASSERT_TRUE(counted.ok) << counted.text;
    EXPECT_EQ(json::parse(counted.text)["rows"], 300000);
}

TEST(CommandThread, PagesAreAnsweredWhileAColumnOfALargeSheetIsProfiled) {
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {});
    CommandThread commands(dispatcher);
    // A million distinct texts: the profile reads for the better part of a second.
    const Outcome made = answer_to(
        commands, "invoke_query_console",
        {{"query", "CREATE TABLE sheet AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + "
                   "1 FROM r WHERE n < 1000000) SELECT n AS id, n AS ordinal, NULL AS "
                   "deleted_at, 'v' || n AS col_1, n % 1000 AS col_1_real, NULL AS col_1_date "
                   "FROM r"}});
    ASSERT_TRUE(made.ok) << made.text;
    std::promise<Outcome> profile_answer;
    commands.post("invoke_profile", {{"table", "sheet"}, {"column", "col_1"}},
                  [&](Outcome outcome) { profile_answer.set_value(std::move(outcome)); });
    std::future<Outcome> profile = profile_answer.get_future();
    for (int i = 0; i < 3; ++i) {
        const Outcome page = answer_to(commands, "invoke_select",
                                       {{"table", "sheet"},
                                        {"columns", {"col_1"}},
                                        {"offset", 1000 * i},
                                        {"limit", 1},
                                        {"order", json::object()},
                                        {"filters", json::array()}});
        ASSERT_TRUE(page.ok) << page.text;
        EXPECT_EQ(json::parse(page.text)["data"],
                  json::array({json::array({"v" + std::to_string(1000 * i + 1)})}));
    }
    // All three pages came after the profile in the queue. The profile must still be unfinished
    // here, or the pages could simply have waited for it.
    EXPECT_NE(profile.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the pages waited for the profile";
    ASSERT_EQ(profile.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Outcome profiled = profile.get();
    ASSERT_TRUE(profiled.ok) << profiled.text;
    const json figures = json::parse(profiled.text);
    EXPECT_EQ(figures["rows"], 1000000);
    EXPECT_EQ(figures["distinct"], 1000000);
    EXPECT_EQ(figures["numeric"]["count"], 1000000);
    EXPECT_EQ(figures["numeric"]["max"], 999.0);
}

TEST(CommandThread, AConsoleResultIsReadWhileTheWindowsCommandsWaitForTheDatabase) {
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {});
    CommandThread commands(dispatcher);
    // The answer to the run names its result, and invoke_console_rows reads the rows by that name
    // without running the statement again.
    const Outcome run = answer_to(commands, "invoke_console_run",
                                  {{"query", "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT "
                                             "n + 1 FROM r WHERE n < 100) SELECT n FROM r"}});
    ASSERT_TRUE(run.ok) << run.text;
    const json result = json::parse(run.text)["result"];

    // Something holds the sheets' database (a mode switch, say): the main window's next command
    // waits for it, the console's result does not.
    std::optional<LockedConnection> held(dispatcher.db().lock());
    std::promise<Outcome> info_answer;
    commands.post("invoke_info", {{"table", "nothing"}},
                  [&](Outcome outcome) { info_answer.set_value(std::move(outcome)); });
    // Posted after invoke_info, but it must be answered first, while the lock is held. Offset 98
    // of 100 rows leaves two, so a limit of 5 gives just 99 and 100.
    const Outcome rows = answer_to(commands, "invoke_console_rows",
                                   {{"result", result}, {"offset", 98}, {"limit", 5}});
    ASSERT_TRUE(rows.ok) << rows.text;
    EXPECT_EQ(json::parse(rows.text)["data"], json::parse(R"([["99"],["100"]])"));
    std::future<Outcome> info = info_answer.get_future();
    EXPECT_NE(info.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // Lets go of the lock, which is why it is kept in an optional. The command waiting for it can
    // then go on, and its error about the missing table shows that it really reached the database.
    held.reset();
    ASSERT_EQ(info.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(info.get().text, "no such table: nothing");
}

TEST(CommandThread, APageBuildingItsIndexWaitsOnItsOwnWhileOtherPagesAreAnswered) {
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {});
    CommandThread commands(dispatcher);
    // Builds a sheet of the given size. The lambda returns nothing, so ASSERT can be used in it,
    // but a failure leaves only the lambda and not the test.
    const auto sheet = [&](const std::string& name, int rows) {
        const Outcome made = answer_to(
            commands, "invoke_query_console",
            {{"query", "CREATE TABLE " + name +
                           " AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                           "WHERE n < " +
                           std::to_string(rows) +
                           ") SELECT n AS id, n AS ordinal, NULL AS deleted_at, 'v' || n AS "
                           "col_1, n * 7919 % 100003 AS col_1_real, NULL AS col_1_date FROM r"}});
        ASSERT_TRUE(made.ok) << made.text;
    };
    // Its index takes the better part of a second to build.
    sheet("large", 1000000);
    sheet("small", 10);
    const auto page = [](const std::string& table, const json& order) {
        return json{{"table", table}, {"columns", {"col_1"}}, {"offset", 0},
                    {"limit", 3},     {"order", order},       {"filters", json::array()}};
    };

    std::mutex mutex;
    std::vector<std::string> answered;
    // The answers do not come in the order of the requests. Each callback writes to the place of
    // its own request, so the list has its full size from the start.
    std::vector<Outcome> outcomes(4);
    std::promise<void> all_done;
    const std::vector<std::pair<std::string, json>> requests = {
        {"sorted", page("large", {{"col_1_real", "desc"}})},
        {"small", page("small", json::object())},
        {"large", page("large", json::object())},
        {"sorted again", page("large", {{"col_1_real", "asc"}})},
    };
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The index is copied, because the loop has moved on by the time the answer comes. The
        // rest is captured by reference and guarded by the lock.
        commands.post("invoke_select", requests[i].second, [&, i](Outcome outcome) {
            std::lock_guard guard(mutex);
            outcomes[i] = std::move(outcome);
            answered.push_back(requests[i].first);
            if (answered.size() == requests.size()) {
                all_done.set_value();
            }
        });
    }
    ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // The pages that need no index did not wait behind the one that does; the pages waiting
    // for it come in their order.
    EXPECT_EQ(answered, (std::vector<std::string>{"small", "large", "sorted", "sorted again"}));
    for (const Outcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.ok) << outcome.text;
    }
    // The largest number, 100002, and 0 come every 100,003 rows; equal numbers in the order of
    // the index, walked backwards for a descending sort.
    EXPECT_EQ(json::parse(outcomes[0].text)["data"], json({{"v952712"}, {"v852709"}, {"v752706"}}));
    // The remainder 0 falls on the multiples of 100003, in rising order. The remainder 100002
    // falls on row 52685 and every 100,003 rows after it. The last of these within the million is
    // 52685 + 9 * 100003 = 952712, where the descending page starts.
    EXPECT_EQ(json::parse(outcomes[3].text)["data"], json({{"v100003"}, {"v200006"}, {"v300009"}}));
}

TEST(CommandThread, StopsAConsoleStatementThatNeverEndsWithoutQueueingTheStop) {
    Dispatcher dispatcher(DbManager::create_in_memory(), std::make_shared<NoEvents>(), {});
    CommandThread commands(dispatcher);
    std::promise<Outcome> endless_answer;
    // The recursion has no limit and count(*) gives its row only at the end, so this statement is
    // never answered unless it is stopped.
    commands.post("invoke_query_console",
                  {{"query", "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                             "SELECT count(*) FROM r"}},
                  [&](Outcome outcome) { endless_answer.set_value(std::move(outcome)); });
    std::future<Outcome> endless = endless_answer.get_future();

    // Stopping an import does not wait behind the statement either.
    bool cancel_answered = false;
    // The callback has already run when post returns, so a plain bool is enough here. The answer
    // is false because no import is running for that table.
    commands.post(CommandThread::kCancelImportCommand, {{"table", "Tnothing1"}},
                  [&](Outcome outcome) {
                      EXPECT_EQ(outcome.text, "false");
                      cancel_answered = true;
                  });
    EXPECT_TRUE(cancel_answered);

    // Asked until the statement has started; every stop is answered on this thread at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string stopped = "false";
    // A stop sent before the statement has started finds nothing to stop and answers false, so it
    // is sent again every 5 ms. The deadline keeps the test from looping forever if the statement
    // never starts.
    while (stopped != "true" && std::chrono::steady_clock::now() < deadline) {
        const std::thread::id caller = std::this_thread::get_id();
        bool answered = false;
        commands.post(CommandThread::kImmediateCommand, json::object(), [&](Outcome outcome) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_TRUE(outcome.ok);
            stopped = outcome.text;
            answered = true;
        });
        // Set by the callback during post itself. If the stop were queued behind the endless
        // statement, this would still be false.
        ASSERT_TRUE(answered);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(stopped, "true");
    ASSERT_EQ(endless.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Outcome outcome = endless.get();
    EXPECT_FALSE(outcome.ok);
    // The stopped statement is answered as an error with this text, and not with the count it had
    // reached.
    EXPECT_EQ(outcome.text, "interrupted");

    // Commands after it run as usual.
    std::promise<Outcome> next_answer;
    commands.post("invoke_query_console", {{"query", "SELECT 1"}},
                  [&](Outcome outcome) { next_answer.set_value(std::move(outcome)); });
    std::future<Outcome> next = next_answer.get_future();
    ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(next.get().text, "[[\"1\"]]");
}

TEST(RecentFiles, AFileCountsAsUsedWhenItWasReadOrWrittenWhole) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    // The files have to exist, since a path that is gone does not count as used. Each stream is a
    // temporary, so its file is written and closed by the end of the line.
    for (const char* name : {"a.csv", "out.csv", "b.csv"}) {
        std::ofstream(dir / name) << "x";
    }
    const std::string d = dir.path().string();
    const std::filesystem::path was = std::filesystem::current_path();
    // The relative path among the cases is resolved against the working folder, so it has to be
    // the folder that holds b.csv.
    std::filesystem::current_path(dir.path());
    struct Case {
        const char* event;
        json payload;
        // Empty when the event does not count as a use. The path is then not compared.
        std::optional<RecentUse> use;
        std::string path;
    };
    const Case cases[] = {
        {"emit-import-report",
         {{"table", "T1"}, {"file", d + "/a.csv"}},
         RecentUse::opened,
         d + "/a.csv"},
        {"emit-export-report",
         {{"table", "T1"}, {"file", d + "/out.csv"}},
         RecentUse::exported,
         d + "/out.csv"},
        // The list holds absolute paths: a relative one is the program's working folder's.
        {"emit-import-report", {{"file", "sub/../b.csv"}}, RecentUse::opened, d + "/b.csv"},
        // Written to a device, or gone since: nothing to come back to.
        {"emit-export-report", {{"file", "/dev/null"}}, std::nullopt, ""},
        {"emit-export-report", {{"file", d + "/gone.csv"}}, std::nullopt, ""},
        // A failed or stopped job, or another event: nothing was opened or written.
        {"emit-error", {{"kind", "import"}, {"file", d + "/a.csv"}}, std::nullopt, ""},
        {"emit-open", "T1", std::nullopt, ""},
        {"emit-import-report", {{"file", ""}}, std::nullopt, ""},
        {"emit-export-report", {{"file", 3}}, std::nullopt, ""},
        {"emit-export-report", json::array(), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + c.payload.dump());
        const auto used = recent_use_of(c.event, c.payload);
        // Stops here when only one side has a value, so the comparison below can read c.use
        // without a check of its own.
        ASSERT_EQ(used.has_value(), c.use.has_value());
        if (used) {
            EXPECT_EQ(used->use, *c.use);
            EXPECT_EQ(used->path, c.path);
        }
    }
    // The working folder belongs to the whole process, so it is set back for the tests that run
    // after this one.
    std::filesystem::current_path(was);
}

TEST(RecentFiles, TheStartScreenLearnsWhichFilesCanStillBeOpened) {
    testing::TempDir dir;
    // Five bytes, with the line end kept by binary mode; this is the size expected below. The name
    // is not ASCII, so it also has to come through unchanged in the path and the name.
    std::ofstream(dir / "売上.csv", std::ios::binary) << "a,b\r\n";
    std::filesystem::create_directory(dir / "folder.csv");
    std::ofstream(dir / "secret.csv", std::ios::binary) << "x";
    std::filesystem::permissions(dir / "secret.csv", std::filesystem::perms::none);
    struct Case {
        std::string name;
        // Null when there is no file whose size could be told: for a missing file and for a
        // folder. The problem is null when the file can be opened.
        json size;
        json problem;
    };
    std::vector<Case> cases = {
        {"売上.csv", 5, nullptr},
        {"gone.csv", nullptr, "missing"},
        {"folder.csv", nullptr, "not-a-file"},
    };
    // Whoever may read every file (root) reads this one too.
    if (::geteuid() != 0) {
        // Reading a file's size needs no right to read its contents, so this file is reported with
        // its size of 1 and a problem at the same time.
        cases.push_back({"secret.csv", 1, "unreadable"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        // The whole object is compared, so a field too many fails as well. The name and the folder
        // are the two parts of the path, and the time of use is passed on as it was given.
        EXPECT_EQ(describe_recent_file(RecentFile{path, 1767225600}),
                  json({{"path", path},
                        {"name", c.name},
                        {"folder", dir.path().string()},
                        {"size", c.size},
                        {"usedAt", 1767225600},
                        {"problem", c.problem}}));
    }
}

} // namespace
} // namespace tabvista::shell
