#include "invoke/failure_reason.hpp"

#include "db_manager/sqlite.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

namespace tabvista {

namespace {

constexpr std::string_view kOutOfMemory = "メモリが不足しています";
constexpr std::string_view kDiskFull = "ディスクの空き容量が不足しています";
constexpr std::string_view kFileSizeLimit = "ファイルサイズの上限を超えています";

std::string_view kind_name(FailureKind kind) {
    switch (kind) {
    case FailureKind::Import:
        return "import";
    case FailureKind::Create:
        return "create";
    case FailureKind::Export:
        return "export";
    }
    return "import";
}

// "The job failed", without the full stop, so that a cause in brackets can follow.
std::string_view failed(FailureKind kind) {
    switch (kind) {
    case FailureKind::Import:
        return "ファイルの読み込みに失敗しました";
    case FailureKind::Create:
        return "シートの作成に失敗しました";
    case FailureKind::Export:
        return "エクスポートに失敗しました";
    }
    return "処理に失敗しました";
}

std::string sentence(std::string_view head) {
    return std::string(head) + "。";
}

// For example, a failed Create with kOutOfMemory gives "シートの作成に失敗しました（メモリが不足しています）。".
std::string with_cause(std::string_view head, std::string_view cause) {
    return std::string(head) + "（" + std::string(cause) + "）。";
}

std::optional<std::string_view> file_cause(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return "ファイルまたはフォルダーが見つかりません";
    case EACCES:
    case EPERM:
        return "アクセス権がありません";
    case EISDIR:
        return "ファイルではなくフォルダーです";
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    // The process's own limit (ulimit -f), or the file system's largest file.
    case EFBIG:
        return kFileSizeLimit;
    case EPIPE:
        return "書き込み先のパイプを読み取るプログラムが終了しました";
    case EROFS:
        return "読み取り専用の場所です";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます";
    case EMFILE:
    case ENFILE:
        return "開いているファイルが多すぎます";
    default:
        return std::nullopt;
    }
}

// An errno from a file operation. An import reads its file, and writes only the blank template
// a path that does not exist yet is created with; an export creates its file, then writes.
std::string system_reason(FailureKind kind, int code) {
    if (code == ENOMEM) {
        return with_cause(failed(kind), kOutOfMemory);
    }
    if (code == EIO) {
        switch (kind) {
        case FailureKind::Import:
            return "ファイルの読み込み中にエラーが発生しました。";
        case FailureKind::Export:
            return "エクスポート先のファイルへの書き込み中にエラーが発生しました。";
        case FailureKind::Create:
            break;
        }
    }
    const std::optional<std::string_view> cause = file_cause(code);
    if (!cause) {
        return sentence(failed(kind));
    }
    // What fails only once writing has begun.
    const bool writing = code == ENOSPC || code == EDQUOT || code == EFBIG || code == EPIPE;
    switch (kind) {
    case FailureKind::Import:
        return with_cause(writing || code == EROFS ? "ファイルを作成できませんでした"
                                                   : "ファイルを開けませんでした",
                          *cause);
    case FailureKind::Export:
        return with_cause(writing ? "エクスポート先のファイルに書き込めませんでした"
                                  : "エクスポート先のファイルを作成できませんでした",
                          *cause);
    case FailureKind::Create:
        break;
    }
    return with_cause(failed(kind), *cause);
}

// A SQLite result code; extended codes are on, so the primary code is the low byte.
// `system_errno` is the errno behind an I/O failure, when known.
std::string sqlite_reason(FailureKind kind, int code, int system_errno) {
    if ((code & 0xff) == SQLITE_IOERR && system_errno == EFBIG) {
        return with_cause("データベースへの書き込みに失敗しました", kFileSizeLimit);
    }
    if (code == SQLITE_IOERR_NOMEM) {
        return with_cause(failed(kind), kOutOfMemory);
    }
    if (code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ) {
        return "データベースの読み込み中にエラーが発生しました。";
    }
    switch (code & 0xff) {
    case SQLITE_FULL:
        return with_cause("データベースへの書き込みに失敗しました", kDiskFull);
    case SQLITE_IOERR:
        return "データベースへの書き込み中にエラーが発生しました。";
    case SQLITE_READONLY:
        return with_cause("データベースへの書き込みに失敗しました",
                          "データベースが読み取り専用です");
    case SQLITE_NOMEM:
        return with_cause(failed(kind), kOutOfMemory);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return with_cause(failed(kind), "データベースが別の処理で使用中です");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return with_cause(failed(kind), "データベースファイルが壊れています");
    case SQLITE_TOOBIG:
        return with_cause(failed(kind), "データが大きすぎます");
    default:
        return sentence(failed(kind));
    }
}

} // namespace

std::string failure_reason(FailureKind kind, const std::exception& error) {
    if (const auto* reasoned = dynamic_cast<const ReasonedError*>(&error)) {
        return reasoned->reason();
    }
    if (const auto* sqlite_error = dynamic_cast<const sqlite::SqliteError*>(&error)) {
        return sqlite_reason(kind, sqlite_error->code(), sqlite_error->system_errno());
    }
    if (const auto* system_error = dynamic_cast<const std::system_error*>(&error)) {
        // Only a code that stands for an errno value says anything about the file.
        const std::error_condition condition = system_error->code().default_error_condition();
        if (condition.category() == std::generic_category()) {
            return system_reason(kind, condition.value());
        }
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return with_cause(failed(kind), kOutOfMemory);
    }
    return sentence(failed(kind));
}

nlohmann::json failure_payload(FailureKind kind, const std::string& table, const std::string& file,
                               const std::exception& error) {
    // The JSON holds its own copies of these strings, so the payload stays valid after the
    // exception is gone.
    return {{"kind", kind_name(kind)},
            {"table", table},
            {"file", file},
            {"message", error.what()},
            {"reason", failure_reason(kind, error)}};
}

WorkerEvent failure_event(FailureKind kind, const std::string& table, const std::string& file,
                          const std::exception& error) {
    // Only builds the event; the caller emits it, as export_csv does in its catch block.
    return {"emit-error", failure_payload(kind, table, file, error)};
}

} // namespace tabvista
