// Why a background job failed, in words for the user.
//
// A worker that ends with a failure sends "emit-error" {kind, table, file, message, reason}:
// `message` is the failure's own English text (SQLite's, the system's or ours), kept as detail;
// `reason` is one polite Japanese sentence saying what went wrong, which the page shows.
#pragma once

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tabvista {

enum class FailureKind { Import, Create, Export };

// A failure the code recognises itself and can explain better than any result code: what() is
// the English detail, reason() the sentence for the user.
class ReasonedError : public std::runtime_error {
public:
    ReasonedError(const std::string& message, const std::string& reason)
        : std::runtime_error(message), reason_(std::make_shared<const std::string>(reason)) {}
    const std::string& reason() const noexcept { return *reason_; }

private:
    // Shared, so that copying the exception cannot throw.
    std::shared_ptr<const std::string> reason_;
};

// The Japanese sentence for a failure of a job of this kind: a ReasonedError's own reason, a
// system error told by its errno, a SQLite error told by its result code, otherwise a general
// sentence for the kind.
std::string failure_reason(FailureKind kind, const std::exception& error);

// The "emit-error" payload; a job without a file (a blank sheet) passes "".
nlohmann::json failure_payload(FailureKind kind, const std::string& table, const std::string& file,
                               const std::exception& error);

// The event that ends a worker's job, to be sent once the worker has let go of everything.
struct WorkerEvent {
    std::string_view name;
    nlohmann::json payload;
};

// "emit-error" with the failure's payload: the one place every worker's failure is told from.
WorkerEvent failure_event(FailureKind kind, const std::string& table, const std::string& file,
                          const std::exception& error);

} // namespace tabvista
