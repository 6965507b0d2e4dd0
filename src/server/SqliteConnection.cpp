// The SQLite form of the SQL door: one database file in WAL mode, synchronous=FULL, a busy timeout so that
// request threads queue for the write lock instead of failing.

#include "server/Sql.h"

#include <sqlite3.h>

#include <map>

namespace rieles::server {
namespace {

// One connection and its prepared statements. It has no lock of its own and opens SQLite without
// one, so one thread at a time may use it, which a pool's Lease provides.
class SqliteConnection final : public SqlConnection {
public:
    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a connection that still has some.
        for (auto& [sql, st] : statements_) sqlite3_finalize(st);
        if (db_) sqlite3_close(db_);
    }

    bool Open(const std::string& file, std::string* why) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            if (why) *why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        sqlite3_busy_timeout(db_, 30000);
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
            if (!Run(pragma, {}, nullptr, why)) return false;
        }
        return true;
    }

    bool Run(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
             std::string* why) override {
        lastRace_ = false;
        sqlite3_stmt* st = Prepare(sql, why);
        if (!st) return false;
        for (size_t i = 0; i < params.size(); ++i) {
            const auto& p = params[i];
            // SQLite numbers placeholders from 1, so params[0] goes to the first `?`.
            const int n = static_cast<int>(i + 1);
            switch (p.kind) {
                case SqlValue::Kind::Null: sqlite3_bind_null(st, n); break;
                case SqlValue::Kind::Int: sqlite3_bind_int64(st, n, p.i); break;
                case SqlValue::Kind::Text:
                    sqlite3_bind_text64(st, n, p.s.data(), p.s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                case SqlValue::Kind::Blob: sqlite3_bind_blob64(st, n, p.s.data(), p.s.size(), SQLITE_TRANSIENT); break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Rows are stepped through even when the caller wants none, so that the statement runs
            // to its end.
            if (!rows) continue;
            SqlRow row;
            const int cols = sqlite3_column_count(st);
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    // An empty blob comes back as a null pointer with length 0 and must become an
                    // empty string, not nullopt, which stands for NULL.
                    const void* data = sqlite3_column_blob(st, c);
                    const int n = sqlite3_column_bytes(st, c);
                    row.emplace_back(std::string(static_cast<const char*>(data ? data : ""), static_cast<size_t>(n)));
                }
            }
            rows->push_back(std::move(row));
        }
        const bool ok = rc == SQLITE_DONE;
        if (!ok) {
            // Only lock conflicts count as a race; a broken constraint, say, would fail again.
            lastRace_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
            if (why) *why = sqlite3_errmsg(db_);
        }
        // Done after failures too: the statement is cached, and binding to one that hasn't been
        // reset fails.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return ok;
    }

    bool Begin(std::string* why) override { return Run("BEGIN IMMEDIATE", {}, nullptr, why); }
    bool Commit(std::string* why) override { return Run("COMMIT", {}, nullptr, why); }
    void Rollback() override {
        // SQLite ends the transaction itself on some errors; autocommit is then back on and a
        // ROLLBACK would fail.
        if (!sqlite3_get_autocommit(db_)) (void)Run("ROLLBACK", {}, nullptr, nullptr);
    }
    const char* BlobType() const override { return "BLOB"; }
    bool LastFailureWasRace() const override { return lastRace_; }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
    // Cleared at the start of each Run, the one inside Rollback included, so it has to be read
    // before rolling back.
    bool lastRace_ = false;

    sqlite3_stmt* Prepare(std::string_view sql, std::string* why) {
        // The map's std::less<> lets this look up a string_view without building a string.
        if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st,
                               nullptr) != SQLITE_OK) {
            if (why) *why = sqlite3_errmsg(db_);
            return nullptr;
        }
        statements_.emplace(std::string(sql), st);
        return st;
    }
};

}  // namespace

std::unique_ptr<SqlPool> OpenSqlite(const std::string& file, int count, std::string* why) {
    std::vector<std::unique_ptr<SqlConnection>> all;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<SqliteConnection>();
        // All or nothing: the connections opened so far are closed when `all` goes away.
        if (!c->Open(file, why)) return nullptr;
        all.push_back(std::move(c));
    }
    return std::make_unique<SqlPool>(std::move(all));
}

}  // namespace rieles::server
