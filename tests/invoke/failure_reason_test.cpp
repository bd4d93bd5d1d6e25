// The Japanese reason sent with "emit-error", for every kind of failure a worker can meet.
#include "db_manager/sqlite.hpp"
#include "invoke/failure_reason.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <ios>
#include <new>
#include <system_error>

namespace tabvista {
namespace {

using sqlite::SqliteError;

// The code sits in the generic category, whose values are errno numbers. The path in the text is
// the same for import and export cases, so the expected reasons cannot depend on it.
std::system_error from_errno(int code) {
    return std::system_error(code, std::generic_category(), "cannot open /x");
}

TEST(FailureReason, NamesTheCauseInJapanese) {
    struct Case {
        std::string name;
        // The same error can read differently by kind: ENOSPC is a file that could not be created
        // on import, but one that could not be written on export. SQLITE_FULL, on the other hand,
        // gives one sentence for import and create, since it speaks of the database.
        FailureKind kind;
        // Throws instead of holding an exception object: a std::exception member would cut off the
        // derived part, and with it the error code that the reason depends on.
        std::function<void()> fail;
        std::string reason;
    };
    // A reason is an opening sentence, with the cause in brackets where there is one to add. Some
    // codes share a cause: ENOENT and ENOTDIR, EACCES and EPERM, ENOSPC and EDQUOT. SQLite needs
    // the extended code: SQLITE_IOERR_WRITE, SQLITE_IOERR_SHORT_READ and SQLITE_IOERR_NOMEM have
    // the same primary code but mean a write error, a read error and lack of memory. A third
    // argument of EFBIG turns the write error into the file-size limit. A code without words of
    // its own, such as EINVAL or SQLITE_ERROR, ends in the general sentence of its kind.
    const Case cases[] = {
        // Files, by errno.
        {"import, no such file", FailureKind::Import, [] { throw from_errno(ENOENT); },
         "ファイルを開けませんでした（ファイルまたはフォルダーが見つかりません）。"},
        {"import, a folder on the way is a file", FailureKind::Import,
         [] { throw from_errno(ENOTDIR); },
         "ファイルを開けませんでした（ファイルまたはフォルダーが見つかりません）。"},
        {"import, permission denied", FailureKind::Import, [] { throw from_errno(EACCES); },
         "ファイルを開けませんでした（アクセス権がありません）。"},
        {"import, a folder", FailureKind::Import, [] { throw from_errno(EISDIR); },
         "ファイルを開けませんでした（ファイルではなくフォルダーです）。"},
        {"import, read error", FailureKind::Import, [] { throw from_errno(EIO); },
         "ファイルの読み込み中にエラーが発生しました。"},
        {"import, name too long", FailureKind::Import, [] { throw from_errno(ENAMETOOLONG); },
         "ファイルを開けませんでした（ファイル名が長すぎます）。"},
        {"import, too many open files", FailureKind::Import, [] { throw from_errno(EMFILE); },
         "ファイルを開けませんでした（開いているファイルが多すぎます）。"},
        {"import, no room for the blank template", FailureKind::Import,
         [] { throw from_errno(ENOSPC); },
         "ファイルを作成できませんでした（ディスクの空き容量が不足しています）。"},
        {"import, blank template on a read-only disk", FailureKind::Import,
         [] { throw from_errno(EROFS); },
         "ファイルを作成できませんでした（読み取り専用の場所です）。"},
        {"import, an errno without words of its own", FailureKind::Import,
         [] { throw from_errno(EINVAL); }, "ファイルの読み込みに失敗しました。"},
        {"import, errno through the system category", FailureKind::Import,
         [] { throw std::system_error(EACCES, std::system_category(), "cannot open /x"); },
         "ファイルを開けませんでした（アクセス権がありません）。"},
        // Value 1 is also EPERM: only errno categories are read as errno.
        {"import, a code that is not an errno", FailureKind::Import,
         [] { throw std::system_error(std::make_error_code(std::io_errc::stream)); },
         "ファイルの読み込みに失敗しました。"},
        {"export, permission denied", FailureKind::Export, [] { throw from_errno(EPERM); },
         "エクスポート先のファイルを作成できませんでした（アクセス権がありません）。"},
        {"export, read-only disk", FailureKind::Export, [] { throw from_errno(EROFS); },
         "エクスポート先のファイルを作成できませんでした（読み取り専用の場所です）。"},
        {"export, disk full", FailureKind::Export, [] { throw from_errno(ENOSPC); },
         "エクスポート先のファイルに書き込めませんでした（ディスクの空き容量が不足しています）。"},
        {"export, quota exceeded", FailureKind::Export, [] { throw from_errno(EDQUOT); },
         "エクスポート先のファイルに書き込めませんでした（ディスクの空き容量が不足しています）。"},
        {"export, write error", FailureKind::Export, [] { throw from_errno(EIO); },
         "エクスポート先のファイルへの書き込み中にエラーが発生しました。"},
        {"export, past the file-size limit", FailureKind::Export, [] { throw from_errno(EFBIG); },
         "エクスポート先のファイルに書き込めませんでした（ファイルサイズの上限を超えています）。"},
        {"export, the pipe's reader gone", FailureKind::Export, [] { throw from_errno(EPIPE); },
         "エクスポート先のファイルに書き込めませんでした（書き込み先のパイプを読み取るプログラムが"
         "終了しました）。"},
        {"create, out of memory", FailureKind::Create, [] { throw from_errno(ENOMEM); },
         "シートの作成に失敗しました（メモリが不足しています）。"},
        // The database, by SQLite result code (extended codes included).
        {"import, database full", FailureKind::Import,
         [] { throw SqliteError(SQLITE_FULL, "database or disk is full"); },
         "データベースへの書き込みに失敗しました（ディスクの空き容量が不足しています）。"},
        {"create, database full", FailureKind::Create,
         [] { throw SqliteError(SQLITE_FULL, "database or disk is full"); },
         "データベースへの書き込みに失敗しました（ディスクの空き容量が不足しています）。"},
        {"import, write error", FailureKind::Import,
         [] { throw SqliteError(SQLITE_IOERR_WRITE, "disk I/O error"); },
         "データベースへの書き込み中にエラーが発生しました。"},
        {"create, a file base past the file-size limit", FailureKind::Create,
         [] { throw SqliteError(SQLITE_IOERR_WRITE, "disk I/O error", EFBIG); },
         "データベースへの書き込みに失敗しました（ファイルサイズの上限を超えています）。"},
        {"import, sync error", FailureKind::Import,
         [] { throw SqliteError(SQLITE_IOERR_FSYNC, "disk I/O error"); },
         "データベースへの書き込み中にエラーが発生しました。"},
        {"export, read error", FailureKind::Export,
         [] { throw SqliteError(SQLITE_IOERR_SHORT_READ, "disk I/O error"); },
         "データベースの読み込み中にエラーが発生しました。"},
        {"import, memory during I/O", FailureKind::Import,
         [] { throw SqliteError(SQLITE_IOERR_NOMEM, "out of memory"); },
         "ファイルの読み込みに失敗しました（メモリが不足しています）。"},
        {"create, out of memory", FailureKind::Create,
         [] { throw SqliteError(SQLITE_NOMEM, "out of memory"); },
         "シートの作成に失敗しました（メモリが不足しています）。"},
        {"import, read-only database", FailureKind::Import,
         [] { throw SqliteError(SQLITE_READONLY_DBMOVED, "attempt to write a readonly database"); },
         "データベースへの書き込みに失敗しました（データベースが読み取り専用です）。"},
        {"export, busy", FailureKind::Export,
         [] { throw SqliteError(SQLITE_BUSY_SNAPSHOT, "database is locked"); },
         "エクスポートに失敗しました（データベースが別の処理で使用中です）。"},
        {"import, corrupt", FailureKind::Import,
         [] { throw SqliteError(SQLITE_CORRUPT, "database disk image is malformed"); },
         "ファイルの読み込みに失敗しました（データベースファイルが壊れています）。"},
        {"import, too big", FailureKind::Import,
         [] { throw SqliteError(SQLITE_TOOBIG, "string or blob too big"); },
         "ファイルの読み込みに失敗しました（データが大きすぎます）。"},
        {"create, a plain SQL error", FailureKind::Create,
         [] { throw SqliteError(SQLITE_ERROR, "too many columns on T"); },
         "シートの作成に失敗しました。"},
        {"export, a constraint", FailureKind::Export,
         [] { throw SqliteError(SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed"); },
         "エクスポートに失敗しました。"},
        // Failures the code explains itself keep their own words, whatever the kind.
        {"the column limit", FailureKind::Import,
         [] {
             // The first text is the English detail and the second the Japanese reason, which has
             // to come back unchanged, with nothing about the kind put before it. The numbers are
             // fixed in both texts; the column limit itself is not exercised here.
             throw ReasonedError("line 3 has 700 fields; at most 665 data columns fit in a sheet",
                                 "このファイルには 700 列のデータがありますが、1 つのシートに"
                                 "読み込める列は最大 665 列です（3 行目）。");
         },
         "このファイルには 700 列のデータがありますが、1 つのシートに読み込める列は最大 665 "
         "列です（3 行目）。"},
        {"a reasoned export failure", FailureKind::Export,
         [] { throw ReasonedError("detail", "独自の理由です。"); }, "独自の理由です。"},
        // Anything else: one general sentence per kind.
        {"import, unknown", FailureKind::Import, [] { throw std::runtime_error("something odd"); },
         "ファイルの読み込みに失敗しました。"},
        {"create, unknown", FailureKind::Create,
         [] { throw std::invalid_argument("something odd"); }, "シートの作成に失敗しました。"},
        {"export, unknown", FailureKind::Export, [] { throw std::logic_error("something odd"); },
         "エクスポートに失敗しました。"},
        {"export, out of memory", FailureKind::Export, [] { throw std::bad_alloc(); },
         "エクスポートに失敗しました（メモリが不足しています）。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
            // Without this a case whose `fail` returns normally would pass unnoticed. It records a
            // failure and by default does not throw, so the loop goes on.
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::exception& error) {
            // `error` is a reference to the base class, but the object keeps its real type, from
            // which failure_reason has to tell a ReasonedError, a SqliteError or a
            // std::system_error. A copy caught by value would lose that.
            EXPECT_EQ(failure_reason(c.kind, error), c.reason);
        }
    }
}

TEST(FailureReason, ThePayloadKeepsTheEnglishMessageAsDetail) {
    // The error is built by hand from a code and a text, so no full disk is needed. The code
    // decides the reason, and the text alone becomes the message.
    const SqliteError error(SQLITE_FULL, "database or disk is full");
    // The whole object is compared, so a missing key fails and so does an extra one. `message` is
    // the error's what() in English, and `reason` is the sentence the table above expects for the
    // same kind and error.
    EXPECT_EQ(failure_payload(FailureKind::Import, "T1", "/d/a.csv", error),
              nlohmann::json({{"kind", "import"},
                              {"table", "T1"},
                              {"file", "/d/a.csv"},
                              {"message", "database or disk is full"},
                              {"reason", "データベースへの書き込みに失敗しました（ディスクの空き"
                                         "容量が不足しています）。"}}));
    // An empty file name stays in the payload as an empty string; the key is not left out. A plain
    // runtime_error has no code to read, so the reason is the general one for create.
    EXPECT_EQ(failure_payload(FailureKind::Create, "T2", "", std::runtime_error("x")),
              nlohmann::json({{"kind", "create"},
                              {"table", "T2"},
                              {"file", ""},
                              {"message", "x"},
                              {"reason", "シートの作成に失敗しました。"}}));
    // Just the kind is compared: the message of this error also carries the platform's own text
    // for ENOENT, which a fixed string would tie to one system.
    EXPECT_EQ(failure_payload(FailureKind::Export, "T3", "/o.csv", from_errno(ENOENT))["kind"],
              "export");
}

} // namespace
} // namespace tabvista
