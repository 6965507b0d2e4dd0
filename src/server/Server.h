#pragma once
// rieles-server: the game's back-end over HTTP with JSON bodies. Device and e-mail accounts, login tokens,
// each account's files with signed, expiring transfer addresses, and short links for shared levels. The
// routes, bodies, answers and error codes are described in docs/cloud-api.md.

#include "server/Crypto.h"
#include "server/Store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace rieles::server {

struct ServerOptions {
    std::string dataDir;              // the SQLite file lives here ("rieles.sqlite3")
    std::string host = "127.0.0.1";
    int port = 0;                     // 0: any free port (see Server::Port)
    std::string postgres;             // libpq connection string; empty: SQLite
    std::string publicUrl;            // prefix of the addresses handed out; empty: paths relative to the server
    std::string tlsCert, tlsKey;      // PEM files; both set: HTTPS
    int threads = 64;                 // request threads (each open connection holds one while it is served)
    int dbConnections = 16;
    int64_t loginsPerAddressPerMinute = 30;   // log-ins and registrations from one address
    int64_t loginsPerAccountPerWindow = 10;   // log-in attempts at one e-mail account per window
    int64_t accountWindowSeconds = 15 * 60;
    int64_t deviceTokenSeconds = 30 * 24 * 3600;
    int64_t loginTokenSeconds = 365 * 24 * 3600;  // the token kept by a client after an e-mail login
    int64_t uploadSeconds = 10 * 60;              // an initiated upload stays pending this long
    int64_t addressSeconds = 15 * 60;             // transfer addresses expire after this long
    size_t maxFileBytes = 1 << 20;
    size_t maxJsonBytes = 16 << 10;
    size_t maxLinkBytes = 256 << 10;
    crypto::PasswordCost passwordCost;
    std::function<int64_t()> clock;  // seconds since the epoch; default: the system clock
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the store and binds the listening socket; false with the reason.
    [[nodiscard]] bool Open(std::string* why);
    int Port() const { return port_; }
    const std::string& StoreKind() const;
    // Serves until Stop() (from any thread or a signal handler's thread).
    bool Run();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

}  // namespace rieles::server
