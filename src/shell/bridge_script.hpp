// The script the shell puts into every page before the page's own scripts run. It is the page's
// only door to the shell:
//   __tabvista.invoke(name, args)  a backend command; resolves with the parsed JSON result,
//                                  rejects with the error string
//   __tabvista.shell(name, args)   a shell service (dialogs, clipboard, windows, version)
//   __tabvista.listen(name, fn)    events; fn({payload}); returns a function that stops listening
// The shell delivers events by running event_script(name, payload) in the page, which calls
// __tabvistaEmit(name, payload). Both web views the program targets expose script message
// handlers with replies under window.webkit.messageHandlers, and run a script given as text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tabvista::shell {

inline constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__tabvista) return;
  const handlers = window.webkit.messageHandlers;
  const listeners = new Map();
  const reason = (error) => (error instanceof Error ? error.message : String(error));
  const send = (channel, name, args) =>
    handlers[channel]
      .postMessage(JSON.stringify({ name, args: args ?? {} }))
      .then((text) => JSON.parse(text), (error) => Promise.reject(reason(error)));
  const bridge = {
    invoke: (name, args) => send("invoke", name, args),
    shell: (name, args) => send("shell", name, args),
    listen(name, handler) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(handler);
      return () => listeners.get(name).delete(handler);
    },
  };
  Object.defineProperty(window, "__tabvista", { value: Object.freeze(bridge) });
  Object.defineProperty(window, "__tabvistaEmit", {
    value: (name, payload) => {
      for (const handler of [...(listeners.get(name) ?? [])]) {
        try {
          handler({ payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
})();)JS";

// The script that hands one event to a page's listeners. A page whose bridge is not set up yet
// (still loading) lets the event pass: it asks for what it needs once it has started.
std::string event_script(std::string_view name, const nlohmann::json& payload);

} // namespace tabvista::shell
