// Shell services the pages ask for through __tabvista.shell(name, args): the version, window
// titles, the Documents folder, the open and save dialogs, clipboard text, windows by label, the
// files opened lately and those another start handed over, and in the test build the two
// services only tests use. A table maps each name to the code that decodes its arguments and
// answers, over the platform's calls (platform.hpp); the same on every platform.
#pragma once

#include "shell/platform.hpp"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tabvista::shell {

// Only the main window's page may use the services; other windows' pages (the console) get the
// backend's commands and nothing more. `reply` is answered exactly once, maybe later.
void handle_service(Platform& platform, const std::string& window_label, const std::string& name,
                    const nlohmann::json& args, const std::shared_ptr<const Reply>& reply);

} // namespace tabvista::shell
