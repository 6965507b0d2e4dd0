#pragma once
// Test support for the back-end: a server in this process on a free loopback port, the server program as a
// child process, a private PostgreSQL cluster in a temporary folder, a small HTTP caller, and the runner of
// the examples in docs/cloud-api.md.

#include "server/Server.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rieles::server::test {

// A temporary folder, removed with its content.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

// A PostgreSQL cluster of its own (initdb, pg_ctl) listening only on a Unix socket in a temporary folder. As
// root, the cluster runs as the user "nobody". Stopped and removed at the end.
class PgCluster {
public:
    // Null (with the reason) when PostgreSQL's programs are missing or the cluster can't start.
    static std::unique_ptr<PgCluster> Start(std::string* why);
    ~PgCluster();
    // A connection string to a new, empty database.
    std::string NewDatabase();

private:
    TempDir dir_;
    std::string bin_, prefix_;
    int databases_ = 0;
    bool Run(const std::string& command, std::string* output = nullptr);
};

struct Answer {
    int status = 0;  // 0: no answer
    std::string body;
    std::multimap<std::string, std::string> headers;
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Calls the server at 127.0.0.1:port. `target` is a path (with query).
Answer Call(int port, const std::string& method, const std::string& target, const std::string& body = {},
            const std::string& token = {});

// A server of this process, serving on its own thread.
class LocalServer {
public:
    explicit LocalServer(ServerOptions options);
    ~LocalServer();
    int Port() const { return port_; }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return why_; }

private:
    Server server_;
    std::thread thread_;
    int port_ = 0;
    bool ok_ = false;
    std::string why_;
};

// The program rieles-server as a child process. Start() waits until it listens.
class ServerProcess {
public:
    // Listens on `port` (0: any free port, see Port()).
    explicit ServerProcess(std::vector<std::string> args, int port = 0) : args_(std::move(args)), port_(port) {}
    ~ServerProcess() { Kill(); }
    bool Start(std::string* why);
    void Kill(int signal = 9);  // and reaps it
    int Port() const { return port_; }

private:
    std::vector<std::string> args_;
    int pid_ = -1;
    int port_ = 0;
};

// The examples of the API document, in order.
struct Example {
    std::string method, target, body;
    std::vector<std::pair<std::string, std::string>> headers;
    int status = 0;
    std::string expected;
    int line = 0;
};
std::vector<Example> ReadExamples(const std::filesystem::path& document);

// Runs the examples against a server; a failed one is reported with its line in the document.
// `values` gets the values taken by "$name" strings.
void RunExamples(int port, const std::vector<Example>& examples, std::map<std::string, std::string>& values);

std::filesystem::path ApiDocument();

}  // namespace rieles::server::test
