// rieles-server: the game's back-end (accounts, save files, short links) over HTTP with JSON bodies.

#include "engine/core/Log.h"
#include "server/Server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// Printed by --help. The defaults here are plain text, so a change to the port set in main, or to
// a default that ServerOptions brings, has to be repeated here.
const char* const kHelp = R"HELP(Usage: rieles-server --data-dir DIR [--listen HOST:PORT] [--postgres CONNINFO] [options]

The game's back-end: device and e-mail accounts, each account's files (the cloud copy of the save),
short links for shared levels. HTTP with JSON bodies; the routes are described in docs/cloud-api.md.

  --data-dir DIR        Folder of the embedded store (DIR/rieles.sqlite3, made with mode 0700 when missing).
  --listen HOST:PORT    Address to listen on (default 127.0.0.1:8088; port 0 takes any free port).
  --postgres CONNINFO   Keep everything in PostgreSQL instead (a libpq connection string, for example
                        "host=/run/postgresql dbname=rieles"). Several servers may share one database behind
                        any HTTP load balancer: no server keeps state between requests.
  --public-url URL      Prefix of the transfer and short-link addresses handed out (for example
                        "https://cloud.example.org"); without it they are paths on this server.
  --tls-cert FILE       PEM certificate; with --tls-key the server speaks HTTPS.
  --tls-key FILE        PEM private key of the certificate.
  --threads N           Request threads (default 64); each open connection holds one while it is served.
  --db-connections N    Database connections (default 16).
  --logins-per-minute N Log-ins and registrations allowed from one address per minute (default 30).
  --logins-per-account N
                        Log-in attempts allowed at one e-mail account per 15 minutes (default 10).
  --help                This text.

When it listens it prints one line: "rieles-server listening on HOST:PORT (store KIND)".
SIGINT or SIGTERM stops it.
)HELP";


// Accepts text that strtoll consumes to its end and that isn't negative: "64" passes, while "12x"
// stops at the x and "-5" is below zero. out is written on success alone.
bool Number(const char* text, int64_t* out) {
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (!end || *end || v < 0) return false;
    *out = v;
    return true;
}

}  // namespace

// Reads the options, prepares the data folder, then opens and runs the server. The exit status is
// 2 for a bad command line, 1 when the folder or the server fails, and 0 after --help or a run
// that ended well.
int main(int argc, char** argv) {
    rieles::server::ServerOptions o;
    o.port = 8088;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it. For "--data-dir d --threads 8", i goes from
        // 1 to 2 here, and the loop's own step then lands on --threads at 3. The next argument is
        // taken whatever it looks like, even if it starts with dashes.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rieles-server: %s needs a value (see --help)\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&]() -> int64_t {
            const char* v = value();
            int64_t n = 0;
            if (!Number(v, &n)) {
                std::fprintf(stderr, "rieles-server: %s needs a whole number, not \"%s\"\n", a.c_str(), v);
                std::exit(2);
            }
            return n;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--data-dir") {
            o.dataDir = value();
        } else if (a == "--listen") {
            const std::string v = value();
            // The last colon separates the port, so a host that contains colons keeps them:
            // "[::1]:9000" gives "[::1]" and 9000.
            const auto colon = v.rfind(':');
            int64_t port = 0;
            if (colon == std::string::npos || !Number(v.c_str() + colon + 1, &port) || port > 65535) {
                std::fprintf(stderr, "rieles-server: --listen needs HOST:PORT, not \"%s\"\n", v.c_str());
                return 2;
            }
            o.host = v.substr(0, colon);
            o.port = static_cast<int>(port);
        } else if (a == "--postgres") {
            o.postgres = value();
        } else if (a == "--public-url") {
            // Trailing slashes are cut off below, so a path that begins with a slash can follow
            // the prefix without doubling it.
            o.publicUrl = value();
            while (!o.publicUrl.empty() && o.publicUrl.back() == '/') o.publicUrl.pop_back();
        } else if (a == "--tls-cert") {
            o.tlsCert = value();
        } else if (a == "--tls-key") {
            o.tlsKey = value();
        } else if (a == "--threads") {
            // Zero is raised to 1. The explicit int64_t is needed because the literal 1 is an int
            // and std::max can't deduce one type from both.
            o.threads = static_cast<int>(std::max<int64_t>(1, number()));
        } else if (a == "--db-connections") {
            o.dbConnections = static_cast<int>(std::max<int64_t>(1, number()));
        } else if (a == "--logins-per-minute") {
            o.loginsPerAddressPerMinute = number();
        } else if (a == "--logins-per-account") {
            o.loginsPerAccountPerWindow = number();
        } else {
            std::fprintf(stderr, "rieles-server: unknown option \"%s\" (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Either option is enough. With both given, the folder is still prepared below.
    if (o.dataDir.empty() && o.postgres.empty()) {
        std::fprintf(stderr, "rieles-server: --data-dir DIR is needed (see --help)\n");
        return 2;
    }
    if (!o.dataDir.empty()) {
        std::error_code ec;
        namespace fs = std::filesystem;
        // Owner-only permissions are set on a folder made here; one that already exists keeps the
        // permissions it has.
        if (!fs::exists(o.dataDir, ec)) {
            fs::create_directories(o.dataDir, ec);
            fs::permissions(o.dataDir, fs::perms::owner_all, ec);
        }
        // Catches a folder that could not be created as well as a path that names something other
        // than a folder, since the calls above report through ec and do not throw.
        if (!fs::is_directory(o.dataDir, ec)) {
            std::fprintf(stderr, "rieles-server: the data folder %s can't be made\n", o.dataDir.c_str());
            return 1;
        }
    }

    // SIGINT and SIGTERM are taken by a thread of their own, which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before any thread is started. New threads inherit this mask, and a thread without
    // it could receive SIGTERM and end the process by the default action before sigwait sees it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
    // process; ignored, it becomes an ordinary write error.
    std::signal(SIGPIPE, SIG_IGN);

    rieles::server::Server server(o);
    std::string why;
    if (!server.Open(&why)) {
        std::fprintf(stderr, "rieles-server: %s\n", why.c_str());
        return 1;
    }
    // Waits for one of the two blocked signals and then asks the server to stop, on an ordinary
    // thread, where the limits on signal handlers don't apply.
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.Stop();
    });
    // Not joined, because if Run returns without a signal this thread is still waiting in sigwait
    // and a join would hang.
    stopper.detach();
    // Port() is asked instead of o.port, since port 0 lets the system choose.
    std::printf("rieles-server listening on %s:%d (store %s)\n", o.host.c_str(), server.Port(),
                server.StoreKind().c_str());
    // Output to a pipe is buffered, so without the flush a process waiting for this line might not
    // see it while Run is working.
    std::fflush(stdout);
    const bool ok = server.Run();
    return ok ? 0 : 1;
}
