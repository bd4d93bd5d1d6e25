// Where the backend's events go: the desktop shell delivers them to every window, the headless
// driver writes them to standard output. emit() may be called from any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace tabvista {

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view name, const nlohmann::json& payload) = 0;
};

} // namespace tabvista
