/*
 * Builds the script text that delivers an event, writing its name and payload as JSON literals.
 */
#include "shell/bridge_script.hpp"

#include "invoke/json_dump.hpp"

namespace tabvista::shell {

std::string event_script(std::string_view name, const nlohmann::json& payload) {
    // Read through window, a missing function is undefined, so the call is skipped instead of
    // throwing.
    std::string script = "window.__tabvistaEmit&&window.__tabvistaEmit(";
    script += dump_json(name);
    script += ',';
    script += dump_json(payload);
    script += ");";
    return script;
}

} // namespace tabvista::shell
