#pragma once
// Everything the server keeps: accounts, login tokens (hashed), players' files and their pending uploads,
// short links, rate-limit counters and the signing key. All of it lives in the database, so several server
// processes can share one PostgreSQL and no process keeps state between requests.
//
// A file changes only when a finished upload is finalized, in one statement: a crash at any moment leaves
// either the previous or the new content, never part of one.

#include "server/Sql.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rieles::server {

enum class StoreStatus { Ok, NotFound, Exists, Pending, Failed };

struct StoredFile {
    std::string name;
    int64_t size = 0;
    int64_t version = 0;
};

class Store {
public:
    // Creates the tables when missing. `kind` is what /health reports ("sqlite", "postgres").
    static std::unique_ptr<Store> Open(std::unique_ptr<SqlPool> pool, std::string kind, std::string* why);

    const std::string& Kind() const { return kind_; }
    // The key that signs transfer addresses; made once, shared by every server on this database.
    const std::string& SigningKey() const { return signingKey_; }

    // --- Accounts. Device ids and tokens arrive here only as hashes.
    StoreStatus DeviceAccount(const std::string& deviceHash, int64_t now, std::string* account);
    // Exists when the e-mail already has an account.
    StoreStatus CreateEmailAccount(const std::string& email, const std::string& passwordHash,
                                   const std::string& userName, int64_t now, std::string* account);
    StoreStatus FindEmailAccount(const std::string& email, std::string* account, std::string* passwordHash);

    StoreStatus AddToken(const std::string& tokenHash, const std::string& account, int64_t expires);
    // NotFound for an unknown, revoked or expired token.
    StoreStatus TokenAccount(const std::string& tokenHash, int64_t now, std::string* account);
    StoreStatus RevokeToken(const std::string& tokenHash);
    StoreStatus DropExpiredTokens(int64_t now);

    // --- Files of one account.
    StoreStatus ListFiles(const std::string& account, std::vector<StoredFile>* files);
    StoreStatus ReadFile(const std::string& account, const std::string& name, std::string* bytes);
    // Pending while an unexpired upload of that file exists.
    StoreStatus BeginUpload(const std::string& account, const std::string& name, const std::string& uploadId,
                            int64_t expires, int64_t now);
    // NotFound when that upload is not pending any more (aborted, finalized, expired or replaced).
    StoreStatus PutUpload(const std::string& account, const std::string& name, const std::string& uploadId,
                          const std::string& bytes, int64_t now);
    // The sent bytes become the file. NotFound when no upload of the file has bytes.
    StoreStatus FinishUpload(const std::string& account, const std::string& name);
    StoreStatus AbortUpload(const std::string& account, const std::string& name);

    // --- Short links. PutLink answers the code already kept for the same long address, if any.
    StoreStatus PutLink(const std::string& code, const std::string& url, int64_t now, std::string* storedCode);
    StoreStatus GetLink(const std::string& code, std::string* url);

    // --- Rate limits: adds one to `key` in the window that starts at `window` and answers the new count.
    StoreStatus Count(const std::string& key, int64_t window, int64_t* count);

private:
    Store(std::unique_ptr<SqlPool> pool, std::string kind) : pool_(std::move(pool)), kind_(std::move(kind)) {}
    std::unique_ptr<SqlPool> pool_;
    std::string kind_;
    std::string signingKey_;

    StoreStatus Query(std::string_view sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows);
};

}  // namespace rieles::server
