// The PostgreSQL form of the SQL door, through libpq: `?` placeholders become $1..$n, each statement is
// prepared once per connection (PQprepare) and run with bound parameters (PQexecPrepared); blobs travel as
// binary parameters and come back as bytea. A broken connection is opened again on the next statement.

#include "server/Sql.h"

#include <libpq-fe.h>

#include <map>

namespace rieles::server {
namespace {

// Compared with a column's type to tell which values arrive escaped and must be decoded.
constexpr Oid kByteaOid = 17;

// Numbers follow the order of appearance, so "a = ? AND b = ?" becomes "a = $1 AND b = $2" and
// parameters must be passed in that order. Each question mark counts, even one inside a quoted
// literal.
std::string Numbered(std::string_view sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// Owns one libpq session together with the names of the statements prepared in it; the two must be
// dropped together.
class PostgresConnection final : public SqlConnection {
public:
    ~PostgresConnection() override {
        if (conn_) PQfinish(conn_);
    }

    bool Open(const std::string& conninfo, std::string* why) {
        // A failed attempt still yields an object that holds the error text; the destructor frees
        // it.
        conn_ = PQconnectdb(conninfo.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            if (why) *why = PQerrorMessage(conn_);
            return false;
        }
        // Notices (such as "relation already exists, skipping") are not errors.
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
        return true;
    }

    // Rows are appended to `rows`, which is not cleared first. A statement that finds the
    // connection breaking under it fails and is not repeated; the next call reconnects.
    bool Run(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
             std::string* why) override {
        lastRace_ = false;
        if (PQstatus(conn_) != CONNECTION_OK) {
            PQreset(conn_);
            // Prepared statements end with their session, so a kept name would refer to nothing on
            // the new one.
            statements_.clear();
            if (PQstatus(conn_) != CONNECTION_OK) {
                if (why) *why = PQerrorMessage(conn_);
                return false;
            }
        }
        const std::string* name = Prepare(sql, static_cast<int>(params.size()), why);
        if (!name) return false;
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        // Holds the digits of integer parameters until the call below. It is sized up front
        // because growing it could move the strings and leave `values` with dangling pointers.
        std::vector<std::string> ints(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const auto& p = params[i];
            switch (p.kind) {
                case SqlValue::Kind::Null: values[i] = nullptr; break;
                case SqlValue::Kind::Int:
                    ints[i] = std::to_string(p.i);
                    values[i] = ints[i].c_str();
                    break;
                // Text parameters end at their terminator and libpq ignores their length, so only
                // blobs fill in `lengths` and `formats`.
                case SqlValue::Kind::Text: values[i] = p.s.c_str(); break;
                case SqlValue::Kind::Blob:
                    values[i] = p.s.data();
                    lengths[i] = static_cast<int>(p.s.size());
                    formats[i] = 1;
                    break;
            }
        }
        // The final 0 asks for results as text, which is why bytea columns need unescaping below
        // although blobs are sent as binary.
        PGresult* res = PQexecPrepared(conn_, name->c_str(), static_cast<int>(params.size()), values.data(),
                                       lengths.data(), formats.data(), 0);
        const bool ok = Check(res, why);
        if (ok && rows) {
            const int nrows = PQntuples(res), ncols = PQnfields(res);
            for (int r = 0; r < nrows; ++r) {
                SqlRow row;
                for (int c = 0; c < ncols; ++c) {
                    // PQgetvalue gives an empty string for NULL, so only this test keeps the two
                    // apart.
                    if (PQgetisnull(res, r, c)) {
                        row.emplace_back(std::nullopt);
                    } else if (PQftype(res, c) == kByteaOid) {
                        size_t n = 0;
                        // libpq allocates this buffer; the bytes are copied with their explicit
                        // length, since they may contain zeros, and then released with PQfreemem.
                        unsigned char* bytes =
                            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(res, r, c)), &n);
                        row.emplace_back(std::string(reinterpret_cast<char*>(bytes), n));
                        PQfreemem(bytes);
                    } else {
                        row.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c))));
                    }
                }
                rows->push_back(std::move(row));
            }
        }
        PQclear(res);
        return ok;
    }

    bool Begin(std::string* why) override { return Simple("BEGIN", why); }
    bool Commit(std::string* why) override { return Simple("COMMIT", why); }
    // Outside a transaction nothing is sent. A rollback that succeeds leaves lastRace_ alone, so
    // the caller can still ask afterwards whether the failed statement was a race.
    void Rollback() override {
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) (void)Simple("ROLLBACK", nullptr);
    }
    const char* BlobType() const override { return "BYTEA"; }
    bool LastFailureWasRace() const override { return lastRace_; }

private:
    PGconn* conn_ = nullptr;
    // Maps the SQL text, still with its `?` marks, to the prepared name. The transparent
    // comparison allows lookups by string_view without building a string.
    std::map<std::string, std::string, std::less<>> statements_;
    bool lastRace_ = false;

    // Reads the result but does not free it; callers clear it afterwards. A null result counts as
    // a failure without a code, so it is not reported as a race.
    bool Check(PGresult* res, std::string* why) {
        const auto status = PQresultStatus(res);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        const std::string code = state ? state : "";
        // Serialization failure, deadlock and unique violation: the errors that concurrent
        // transactions can cause in each other.
        lastRace_ = code == "40001" || code == "40P01" || code == "23505";
        if (why) *why = PQresultErrorMessage(res);
        return false;
    }

    // For transaction commands, which take no parameters. It does not reconnect; only Run does.
    bool Simple(const char* sql, std::string* why) {
        PGresult* res = PQexec(conn_, sql);
        const bool ok = Check(res, why);
        PQclear(res);
        return ok;
    }

    // Names count up as s0, s1 and so on. Only a success adds an entry, so a failed prepare leaves
    // its name for the next attempt. The returned pointer refers into the map and holds until a
    // reconnect clears it.
    const std::string* Prepare(std::string_view sql, int nparams, std::string* why) {
        if (auto it = statements_.find(sql); it != statements_.end()) return &it->second;
        std::string name = "s" + std::to_string(statements_.size());
        PGresult* res = PQprepare(conn_, name.c_str(), Numbered(sql).c_str(), nparams, nullptr);
        const bool ok = Check(res, why);
        PQclear(res);
        if (!ok) return nullptr;
        return &statements_.emplace(std::string(sql), std::move(name)).first->second;
    }
};

}  // namespace

// Opens all connections up front. If one fails, those already open are closed as the vector goes
// away, `why` holds that connection's error and the result is null.
std::unique_ptr<SqlPool> OpenPostgres(const std::string& conninfo, int count, std::string* why) {
    std::vector<std::unique_ptr<SqlConnection>> all;
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<PostgresConnection>();
        if (!c->Open(conninfo, why)) return nullptr;
        all.push_back(std::move(c));
    }
    return std::make_unique<SqlPool>(std::move(all));
}

}  // namespace rieles::server
