/*
 * Turns each request for accounts, tokens, files, uploads, links and counters into SQL that runs
 * on a pooled connection. Open must succeed first: it creates the tables and loads the signing
 * key, and gives back no store otherwise. Most methods then go through Query, which repeats a
 * statement that lost a race with another connection, and they read the outcome from the rows that
 * come back. Decisions such as "is it already there" are left to ON CONFLICT and WHERE clauses, so
 * servers sharing a database need no lock between them. FinishUpload runs its own transaction,
 * because it changes two tables together.
 */
#include "server/Store.h"

#include "engine/core/Log.h"
#include "server/Crypto.h"

#include <chrono>
#include <thread>

namespace rieles::server {
namespace {

using V = SqlValue;

// The schema, written once for both databases; {blob} is the byte column type of the database in use.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts (id TEXT PRIMARY KEY, device_hash TEXT UNIQUE, email TEXT UNIQUE, "
    "pass_hash TEXT, user_name TEXT, created BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tokens (hash TEXT PRIMARY KEY, account TEXT NOT NULL REFERENCES accounts(id), "
    "expires BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS tokens_expires ON tokens(expires)",
    "CREATE TABLE IF NOT EXISTS files (account TEXT NOT NULL REFERENCES accounts(id), name TEXT NOT NULL, "
    "content {blob} NOT NULL, version BIGINT NOT NULL, PRIMARY KEY (account, name))",
    "CREATE TABLE IF NOT EXISTS uploads (account TEXT NOT NULL REFERENCES accounts(id), name TEXT NOT NULL, "
    "upload_id TEXT NOT NULL, expires BIGINT NOT NULL, content {blob}, PRIMARY KEY (account, name))",
    "CREATE TABLE IF NOT EXISTS links (code TEXT PRIMARY KEY, url_hash TEXT NOT NULL UNIQUE, url TEXT NOT NULL, "
    "created BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS rate (k TEXT PRIMARY KEY, win BIGINT NOT NULL, n BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

constexpr int kAttempts = 8;

// The wait doubles with each attempt: 2 ms after attempt 0, 4 ms after attempt 1, up to 256 ms
// after attempt 7. A statement that loses all eight races has therefore slept about 510 ms, and
// its caller's thread was held all that time.
void Pause(int attempt) { std::this_thread::sleep_for(std::chrono::milliseconds(2 << attempt)); }

// Swaps each {blob} for the database's own type name, so with BYTEA "content {blob} NOT NULL"
// becomes "content BYTEA NOT NULL". The 6 is the length of the marker. The search restarts from
// the beginning each time, so the type name must not contain the marker itself or the loop would
// never end.
std::string WithBlob(std::string sql, const char* blob) {
    for (auto at = sql.find("{blob}"); at != std::string::npos; at = sql.find("{blob}")) sql.replace(at, 6, blob);
    return sql;
}

}  // namespace

// Returns null on failure. Every statement says IF NOT EXISTS, so running this against a database
// that already has its tables leaves them as they are; a changed column in kSchema does not reach
// an existing table.
std::unique_ptr<Store> Store::Open(std::unique_ptr<SqlPool> pool, std::string kind, std::string* why) {
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<Store> store(new Store(std::move(pool), std::move(kind)));
    {
        // The inner scope gives this connection up before Query below takes one of its own, so
        // opening needs one connection at a time.
        auto db = store->pool_->Take();
        // The order of kSchema matters: accounts comes before the tables that reference it, and
        // tokens before its index.
        for (const char* sql : kSchema) {
            const std::string stmt = WithBlob(sql, db->BlobType());
            bool ok = false;
            for (int attempt = 0; attempt < kAttempts && !ok; ++attempt) {
                // Two servers starting together may race to create the same table.
                ok = db->Run(stmt, {}, nullptr, why);
                // Any failure other than a lost race ends the opening at once, since repeating it
                // would not help.
                if (!ok && !db->LastFailureWasRace()) return nullptr;
                if (!ok) Pause(attempt);
            }
            // Reached with ok still false after eight lost races in a row.
            if (!ok) return nullptr;
        }
    }
    std::vector<SqlRow> rows;
    // Each server offers a fresh random key, but the first one inserted stays and DO NOTHING drops
    // the others. Reading the row back, rather than using the key just generated, is what gives
    // all servers on the database the same key.
    if (store->Query("INSERT INTO settings (name, value) VALUES ('signing_key', ?) ON CONFLICT (name) DO NOTHING",
                     {V::Text(crypto::RandomToken(32))}, nullptr) != StoreStatus::Ok ||
        store->Query("SELECT value FROM settings WHERE name = 'signing_key'", {}, &rows) != StoreStatus::Ok ||
        rows.empty() || !rows[0][0]) {
        if (why) *why = "the signing key can't be read or made";
        return nullptr;
    }
    store->signingKey_ = *rows[0][0];
    return store;
}

// Runs one statement on one connection, up to kAttempts times. A repeat sends the same SQL and
// parameters, so values made by the caller, such as a random id, stay the same across attempts.
// Pass null for rows when the result isn't needed. The reason for a failure goes to the log; the
// caller learns just Failed.
StoreStatus Store::Query(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows) {
    auto db = pool_->Take();
    std::string why;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Drops what an earlier attempt may have left, so rows holds the result of a single run.
        if (rows) rows->clear();
        if (db->Run(sql, params, rows, &why)) return StoreStatus::Ok;
        if (!db->LastFailureWasRace()) break;
        Pause(attempt);
    }
    Log::Error("store: {}", why);
    return StoreStatus::Failed;
}

// Finds the account of a device, making it on first sight. The insert does nothing for a known
// device and the random id offered with it is dropped; the select then reads whichever id is
// stored. Two simultaneous first calls for one device thus end with the same account.
StoreStatus Store::DeviceAccount(const std::string& deviceHash, int64_t now, std::string* account) {
    std::vector<SqlRow> rows;
    auto st = Query("INSERT INTO accounts (id, device_hash, created) VALUES (?, ?, ?) "
                    "ON CONFLICT (device_hash) DO NOTHING",
                    {V::Text(crypto::RandomToken(12)), V::Text(deviceHash), V::Int(now)}, nullptr);
    if (st != StoreStatus::Ok) return st;
    st = Query("SELECT id FROM accounts WHERE device_hash = ?", {V::Text(deviceHash)}, &rows);
    if (st != StoreStatus::Ok) return st;
    // The row was inserted or already present a moment ago, so its absence is reported as Failed,
    // not NotFound.
    if (rows.empty() || !rows[0][0]) return StoreStatus::Failed;
    *account = *rows[0][0];
    return StoreStatus::Ok;
}

// The UNIQUE constraint on email decides, not a look-up beforehand, so two registrations at the
// same moment can't both succeed. The address is stored and compared exactly as passed in; this
// method does not change its letter case.
StoreStatus Store::CreateEmailAccount(const std::string& email, const std::string& passwordHash,
                                      const std::string& userName, int64_t now, std::string* account) {
    std::vector<SqlRow> rows;
    const std::string id = crypto::RandomToken(12);
    auto st = Query("INSERT INTO accounts (id, email, pass_hash, user_name, created) VALUES (?, ?, ?, ?, ?) "
                    "ON CONFLICT (email) DO NOTHING RETURNING id",
                    {V::Text(id), V::Text(email), V::Text(passwordHash), V::Text(userName), V::Int(now)}, &rows);
    if (st != StoreStatus::Ok) return st;
    // RETURNING yields a row when the insert happened and none when DO NOTHING applied.
    if (rows.empty()) return StoreStatus::Exists;
    *account = id;
    return StoreStatus::Ok;
}

StoreStatus Store::FindEmailAccount(const std::string& email, std::string* account, std::string* passwordHash) {
    std::vector<SqlRow> rows;
    auto st = Query("SELECT id, pass_hash FROM accounts WHERE email = ?", {V::Text(email)}, &rows);
    if (st != StoreStatus::Ok) return st;
    // A row without a password hash counts as NotFound. Accounts made by DeviceAccount have a null
    // email, which never equals a parameter in SQL.
    if (rows.empty() || !rows[0][0] || !rows[0][1]) return StoreStatus::NotFound;
    *account = *rows[0][0];
    *passwordHash = *rows[0][1];
    return StoreStatus::Ok;
}

StoreStatus Store::AddToken(const std::string& tokenHash, const std::string& account, int64_t expires) {
    return Query("INSERT INTO tokens (hash, account, expires) VALUES (?, ?, ?)",
                 {V::Text(tokenHash), V::Text(account), V::Int(expires)}, nullptr);
}

// A token is good while expires is greater than now: one with expires 1000 is accepted at 999 and
// refused at 1000. DropExpiredTokens uses the exact opposite test, so it never deletes a token
// that would still be accepted at the same now. Keep the two in step.
StoreStatus Store::TokenAccount(const std::string& tokenHash, int64_t now, std::string* account) {
    std::vector<SqlRow> rows;
    auto st = Query("SELECT account FROM tokens WHERE hash = ? AND expires > ?", {V::Text(tokenHash), V::Int(now)},
                    &rows);
    if (st != StoreStatus::Ok) return st;
    if (rows.empty() || !rows[0][0]) return StoreStatus::NotFound;
    *account = *rows[0][0];
    return StoreStatus::Ok;
}

// Deleting no row is still a success, so revoking an unknown token answers Ok.
StoreStatus Store::RevokeToken(const std::string& tokenHash) {
    return Query("DELETE FROM tokens WHERE hash = ?", {V::Text(tokenHash)}, nullptr);
}

StoreStatus Store::DropExpiredTokens(int64_t now) {
    return Query("DELETE FROM tokens WHERE expires <= ?", {V::Int(now)}, nullptr);
}

StoreStatus Store::ListFiles(const std::string& account, std::vector<StoredFile>* files) {
    std::vector<SqlRow> rows;
    // The database measures the content, so listing does not fetch the files' bytes.
    auto st = Query("SELECT name, length(content), version FROM files WHERE account = ? ORDER BY name",
                    {V::Text(account)}, &rows);
    if (st != StoreStatus::Ok) return st;
    files->clear();
    for (const auto& r : rows) {
        // Values arrive as optional text; each must be present before it is dereferenced and
        // parsed. The list may be partly filled when this returns Failed.
        if (r.size() < 3 || !r[0] || !r[1] || !r[2]) return StoreStatus::Failed;
        files->push_back({*r[0], std::stoll(*r[1]), std::stoll(*r[2])});
    }
    return StoreStatus::Ok;
}

StoreStatus Store::ReadFile(const std::string& account, const std::string& name, std::string* bytes) {
    std::vector<SqlRow> rows;
    auto st = Query("SELECT content FROM files WHERE account = ? AND name = ?", {V::Text(account), V::Text(name)},
                    &rows);
    if (st != StoreStatus::Ok) return st;
    if (rows.empty() || !rows[0][0]) return StoreStatus::NotFound;
    *bytes = std::move(*rows[0][0]);
    return StoreStatus::Ok;
}

// The primary key allows one upload per account and file name. With an upload that expires at 500,
// a call at 499 fails the WHERE, changes nothing and gets no row, hence Pending; a call at 500
// takes the row over with the new id. Setting content to NULL then keeps bytes of the old upload
// from being finished as part of the new one.
StoreStatus Store::BeginUpload(const std::string& account, const std::string& name, const std::string& uploadId,
                               int64_t expires, int64_t now) {
    std::vector<SqlRow> rows;
    // One statement: a new upload, or one that replaces an upload whose time has run out.
    auto st = Query("INSERT INTO uploads (account, name, upload_id, expires, content) VALUES (?, ?, ?, ?, NULL) "
                    "ON CONFLICT (account, name) DO UPDATE SET upload_id = excluded.upload_id, "
                    "expires = excluded.expires, content = NULL WHERE uploads.expires <= ? RETURNING upload_id",
                    {V::Text(account), V::Text(name), V::Text(uploadId), V::Int(expires), V::Int(now)}, &rows);
    if (st != StoreStatus::Ok) return st;
    return rows.empty() ? StoreStatus::Pending : StoreStatus::Ok;
}

// The upload_id in the WHERE stops a late sender from writing into an upload that has since
// replaced its own. Sending again before the time runs out overwrites the earlier bytes.
StoreStatus Store::PutUpload(const std::string& account, const std::string& name, const std::string& uploadId,
                             const std::string& bytes, int64_t now) {
    std::vector<SqlRow> rows;
    auto st = Query("UPDATE uploads SET content = ? WHERE account = ? AND name = ? AND upload_id = ? AND expires > ? "
                    "RETURNING name",
                    {V::Blob(bytes), V::Text(account), V::Text(name), V::Text(uploadId), V::Int(now)}, &rows);
    if (st != StoreStatus::Ok) return st;
    return rows.empty() ? StoreStatus::NotFound : StoreStatus::Ok;
}

// Moves the sent bytes from uploads to files inside a transaction, so the new content and the
// removal of the upload take effect together. A new file starts at version 1; one at version 3
// becomes 4. It bypasses Query because a lost race must repeat the whole transaction, not a single
// statement.
StoreStatus Store::FinishUpload(const std::string& account, const std::string& name) {
    auto db = pool_->Take();
    std::string why;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<SqlRow> moved;
        const std::vector<SqlValue> key = {V::Text(account), V::Text(name)};
        // The && chain stops at the first step that fails. When the insert moves nothing, the
        // delete is skipped, which leaves an upload still waiting for its bytes in place, and the
        // empty transaction is committed.
        const bool ok =
            db->Begin(&why) &&
            db->Run("INSERT INTO files (account, name, content, version) "
                    "SELECT account, name, content, 1 FROM uploads WHERE account = ? AND name = ? AND content IS NOT NULL "
                    "ON CONFLICT (account, name) DO UPDATE SET content = excluded.content, version = files.version + 1 "
                    "RETURNING version",
                    key, &moved, &why) &&
            (moved.empty() || db->Run("DELETE FROM uploads WHERE account = ? AND name = ?", key, nullptr, &why)) &&
            db->Commit(&why);
        if (ok) return moved.empty() ? StoreStatus::NotFound : StoreStatus::Ok;
        // Read before Rollback, so that it describes the step that failed and not the rollback.
        const bool race = db->LastFailureWasRace();
        db->Rollback();
        if (!race) break;
        Pause(attempt);
    }
    Log::Error("store: {}", why);
    return StoreStatus::Failed;
}

// Removes whatever upload the file has, and answers Ok when there was none.
StoreStatus Store::AbortUpload(const std::string& account, const std::string& name) {
    return Query("DELETE FROM uploads WHERE account = ? AND name = ?", {V::Text(account), V::Text(name)}, nullptr);
}

// Uniqueness is kept on the hash of the address, not on its full text. If the address is already
// known, the insert does nothing and storedCode receives the older code, so callers must hand out
// storedCode and not the code they passed. DO NOTHING covers url_hash alone; a code already used
// for another address is not absorbed by it.
StoreStatus Store::PutLink(const std::string& code, const std::string& url, int64_t now, std::string* storedCode) {
    const std::string hash = crypto::Sha256Hex(url);
    std::vector<SqlRow> rows;
    auto st = Query("INSERT INTO links (code, url_hash, url, created) VALUES (?, ?, ?, ?) "
                    "ON CONFLICT (url_hash) DO NOTHING",
                    {V::Text(code), V::Text(hash), V::Text(url), V::Int(now)}, nullptr);
    if (st != StoreStatus::Ok) return st;
    st = Query("SELECT code FROM links WHERE url_hash = ?", {V::Text(hash)}, &rows);
    if (st != StoreStatus::Ok) return st;
    if (rows.empty() || !rows[0][0]) return StoreStatus::Failed;
    *storedCode = *rows[0][0];
    return StoreStatus::Ok;
}

StoreStatus Store::GetLink(const std::string& code, std::string* url) {
    std::vector<SqlRow> rows;
    auto st = Query("SELECT url FROM links WHERE code = ?", {V::Text(code)}, &rows);
    if (st != StoreStatus::Ok) return st;
    if (rows.empty() || !rows[0][0]) return StoreStatus::NotFound;
    *url = *rows[0][0];
    return StoreStatus::Ok;
}

// Keeps one row per key and counts in a single statement, so parallel calls can't lose an
// increment. Calls with window 60 answer 1, 2, 3; the first call with window 120 finds a different
// stored win and starts again at 1. The CASE still sees the old rate.win, because SET expressions
// read the row as it was before the update.
StoreStatus Store::Count(const std::string& key, int64_t window, int64_t* count) {
    std::vector<SqlRow> rows;
    auto st = Query("INSERT INTO rate (k, win, n) VALUES (?, ?, 1) ON CONFLICT (k) DO UPDATE SET "
                    "n = CASE WHEN rate.win = excluded.win THEN rate.n + 1 ELSE 1 END, win = excluded.win "
                    "RETURNING n",
                    {V::Text(key), V::Int(window)}, &rows);
    if (st != StoreStatus::Ok) return st;
    if (rows.empty() || !rows[0][0]) return StoreStatus::Failed;
    *count = std::stoll(*rows[0][0]);
    return StoreStatus::Ok;
}

}  // namespace rieles::server
