// The command dispatcher: the one place where the page's commands arrive. It matches the command
// name exactly, decodes the arguments in the command's order and runs the handler. Handlers that
// fail answer an error string; every exception stops here.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/console_results.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/original_files.hpp"
#include "invoke/workers.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

struct Outcome {
    bool ok = false;
    // ok: the result as JSON text; otherwise the error string itself (not JSON).
    std::string text;
    // Only with may_defer: nothing was done, and the command is to be handled again elsewhere,
    // without may_defer, since it starts with long work (building the index a page sorts by).
    bool deferred = false;
};

class Dispatcher {
public:
    // `paths`: the command-line arguments after the program path, as invoke_init returns them.
    Dispatcher(DbManager db, std::shared_ptr<EventSink> events, std::vector<std::string> paths);

    // `may_defer`: the caller has another thread on which a command that must first build an
    // index may wait (a second on a million rows) without holding up the commands after it.
    Outcome invoke(std::string_view command, const nlohmann::json& args, bool may_defer = false);
    // Blocks until every worker started by a command has ended.
    void wait_for_workers() const { workers_.wait_until_idle(); }

    const DbManager& db() const noexcept { return db_; }

private:
    DbManager db_;
    std::shared_ptr<EventSink> events_;
    std::vector<std::string> paths_;
    Workers workers_;
    // Shared with the console's workers, which fill its results after their command answered.
    std::shared_ptr<ConsoleResults> console_results_ = std::make_shared<ConsoleResults>();
    // What each sheet's import found of its file, for writing it back there.
    std::shared_ptr<OriginalFiles> originals_ = std::make_shared<OriginalFiles>();
};

} // namespace tabvista
