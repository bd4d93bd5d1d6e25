#include "invoke/update.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tabvista {

namespace {

// The first keyword of a statement text, upper-cased, after white space and comments.
std::string first_keyword(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size()) {
        if (std::isspace(static_cast<unsigned char>(sql[i]))) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::string word;
    while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]))) {
        word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i]))));
        ++i;
    }
    return word;
}

// A statement that ends or opens a transaction would break the all-or-nothing guarantee.
bool controls_transactions(std::string_view sql) {
    static const char* const kKeywords[] = {"BEGIN",    "COMMIT",    "END",
                                            "ROLLBACK", "SAVEPOINT", "RELEASE"};
    const std::string word = first_keyword(sql);
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const char* keyword) { return word == keyword; });
}

} // namespace

void apply_edits(const DbManager& db, const std::vector<std::string>& statements) {
    auto locked = db.lock();
    sqlite::Savepoint savepoint(locked.connection(), "tabvista_update");
    for (const std::string& sql : statements) {
        if (controls_transactions(sql)) {
            throw std::runtime_error("an edit statement must not control transactions: " + sql);
        }
        locked->prepare_single(sql).run_without_rows();
    }
    savepoint.release();
}

} // namespace tabvista
