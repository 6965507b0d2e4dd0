#pragma once
// A small SQL door with two forms, SQLite and PostgreSQL. Statements are written once with `?` placeholders;
// every statement is prepared once per connection and run with bound parameters, never with text pasted in.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::server {

struct SqlValue {
    enum class Kind { Null, Int, Text, Blob } kind = Kind::Null;
    int64_t i = 0;
    std::string s;

    static SqlValue Int(int64_t v) { return {Kind::Int, v, {}}; }
    static SqlValue Text(std::string v) { return {Kind::Text, 0, std::move(v)}; }
    static SqlValue Blob(std::string v) { return {Kind::Blob, 0, std::move(v)}; }
};

// One row of a result: a text (or the bytes of a blob) per column, nullopt for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // Runs one statement; the rows it returns (RETURNING included) go to `rows` when given.
    [[nodiscard]] virtual bool Run(std::string_view sql, const std::vector<SqlValue>& params,
                                   std::vector<SqlRow>* rows, std::string* why) = 0;
    // A transaction that will write (SQLite takes the write lock at once, so two writers never deadlock).
    [[nodiscard]] virtual bool Begin(std::string* why) = 0;
    [[nodiscard]] virtual bool Commit(std::string* why) = 0;
    virtual void Rollback() = 0;
    // The column type for bytes ("BLOB", "BYTEA").
    virtual const char* BlobType() const = 0;
    // Whether the last failure was a lost race (a transaction that may succeed when tried again).
    virtual bool LastFailureWasRace() const = 0;
};

// A fixed set of connections shared by the request threads; Lease() waits for a free one.
class SqlPool {
public:
    explicit SqlPool(std::vector<std::unique_ptr<SqlConnection>> connections);

    class Lease {
    public:
        Lease(SqlPool& pool, SqlConnection* c) : pool_(pool), c_(c) {}
        ~Lease() { pool_.Return(c_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlConnection* operator->() const { return c_; }
        SqlConnection& operator*() const { return *c_; }

    private:
        SqlPool& pool_;
        SqlConnection* c_;
    };
    Lease Take();
    size_t Size() const { return all_.size(); }

private:
    std::vector<std::unique_ptr<SqlConnection>> all_;
    std::vector<SqlConnection*> free_;
    std::mutex mutex_;
    std::condition_variable available_;
    void Return(SqlConnection* c);
};

// SQLite: the database file in WAL mode with full syncs; `count` connections.
std::unique_ptr<SqlPool> OpenSqlite(const std::string& file, int count, std::string* why);
// PostgreSQL through libpq: `count` connections to `conninfo`.
std::unique_ptr<SqlPool> OpenPostgres(const std::string& conninfo, int count, std::string* why);

}  // namespace rieles::server
