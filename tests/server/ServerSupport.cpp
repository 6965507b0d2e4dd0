/*
 * Starts throwaway back-ends for tests and talks to them over loopback HTTP. A PostgreSQL cluster
 * lives in a temporary folder and hands out connection strings; a server runs on a thread of the
 * test process or as a forked child whose port is read from its output. Requests go through one
 * blocking call, which the threaded server also uses to wait until it is ready. Documented
 * examples are parsed into requests and expected answers, then replayed in order with one shared
 * table of values, so that an earlier answer can feed a later request.
 */
#include "server/ServerSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace rieles::server::test {
namespace fs = std::filesystem;
using nlohmann::json;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "rieles-srv-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it gets the string's own buffer. On failure
    // path stays empty, which the destructor and PgCluster::Start test for.
    if (mkdtemp(tmpl.data())) path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

// --- PostgreSQL.

bool PgCluster::Run(const std::string& command, std::string* output) {
    const std::string log = (dir_.path / "command.log").string();
    const int rc = std::system((prefix_ + command + " >" + log + " 2>&1").c_str());
    if (output) {
        std::ifstream in(log);
        *output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return rc == 0;
}

std::unique_ptr<PgCluster> PgCluster::Start(std::string* why) {
    std::unique_ptr<PgCluster> pg(new PgCluster());
    std::error_code ec;
    if (fs::exists("/usr/lib/postgresql", ec)) {
        for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
            if (fs::exists(e.path() / "bin" / "initdb", ec)) pg->bin_ = (e.path() / "bin").string();
    }
    if (pg->bin_.empty()) {
        *why = "PostgreSQL's programs are not installed (scripts/install-deps installs them)";
        return nullptr;
    }
    if (pg->dir_.path.empty()) {
        *why = "no temporary folder";
        return nullptr;
    }
    if (geteuid() == 0) {
        // PostgreSQL refuses to run as root.
        const passwd* nobody = getpwnam("nobody");
        // mkdtemp creates the folder with mode 0700, so nobody could not even enter it without
        // owning it.
        if (!nobody || chown(pg->dir_.path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            *why = "the folder can't be handed to the user nobody";
            return nullptr;
        }
        pg->prefix_ = "runuser -u nobody -- ";
    }
    const std::string dir = pg->dir_.path.string();
    std::string out;
    if (!pg->Run(pg->bin_ + "/initdb -D " + dir + "/data -U rieles -A trust -E UTF8 --no-sync", &out)) {
        *why = "initdb failed: " + out;
        return nullptr;
    }
    // The socket goes into the temporary folder and TCP stays off, so clusters of parallel runs
    // don't compete for a port. With -w the command returns once the server is up, after 60 s at
    // most, so createdb can follow directly.
    if (!pg->Run(pg->bin_ + "/pg_ctl -D " + dir + "/data -l " + dir + "/server.log -w -t 60 -o \"-k " + dir +
                     " -c listen_addresses='' -c max_connections=300\" start",
                 &out)) {
        *why = "pg_ctl start failed: " + out;
        // An empty bin_ tells the destructor that there is no cluster to stop.
        pg->bin_.clear();
        return nullptr;
    }
    return pg;
}

PgCluster::~PgCluster() {
    // Runs before dir_ removes the folder, as members are destroyed after this body. The data is
    // thrown away, so immediate mode can skip the orderly shutdown.
    if (!bin_.empty()) Run(bin_ + "/pg_ctl -D " + dir_.path.string() + "/data -m immediate -w stop");
}

std::string PgCluster::NewDatabase() {
    const std::string name = "rieles" + std::to_string(++databases_);
    const std::string dir = dir_.path.string();
    std::string out;
    if (!Run(bin_ + "/createdb -h " + dir + " -U rieles " + name, &out)) ADD_FAILURE() << "createdb: " << out;
    return "host=" + dir + " user=rieles dbname=" + name;
}

// --- HTTP.

Answer Call(int port, const std::string& method, const std::string& target, const std::string& body,
            const std::string& token) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5);
    cli.set_read_timeout(30);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto send = [&]() {
        if (method == "POST") return cli.Post(target, headers, body, "application/json");
        if (method == "PUT") return cli.Put(target, headers, body, "application/octet-stream");
        if (method == "DELETE") return cli.Delete(target, headers);
        return cli.Get(target, headers);
    };
    httplib::Result r = send();
    Answer a;
    // A refused or timed-out call leaves status 0 and an empty body, which Json() turns into a
    // discarded value instead of throwing.
    if (!r) return a;
    a.status = r->status;
    a.body = r->body;
    for (const auto& [k, v] : r->headers) a.headers.emplace(k, v);
    return a;
}

// --- Servers.

LocalServer::LocalServer(ServerOptions options) : server_(std::move(options)) {
    ok_ = server_.Open(&why_);
    if (!ok_) return;
    port_ = server_.Port();
    thread_ = std::thread([this] { server_.Run(); });
    for (int i = 0; i < 500 && Call(port_, "GET", "/health").status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

LocalServer::~LocalServer() {
    // Run() occupies the thread, so Stop() has to come before join(). When Open() failed there is
    // no thread, hence the joinable() test.
    server_.Stop();
    if (thread_.joinable()) thread_.join();
}

bool ServerProcess::Start(std::string* why) {
    int out[2];
    if (pipe(out) != 0) return false;
    const std::string program = std::string(RIELES_BUILD_DIR) + "/src/server/rieles-server";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args_.begin(), args_.end());
    all.push_back("--listen");
    all.push_back("127.0.0.1:" + std::to_string(port_));
    std::vector<char*> argv;
    // These pointers lead into all, which must not change from here to execv. The list is built
    // before fork, so the child has nothing to allocate.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While this process held the write end, read would not report the end of the output of a
    // child that died.
    close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    std::smatch m;
    if (!std::regex_search(line, m, std::regex(R"(listening on [0-9.]+:([0-9]+))"))) {
        *why = "the server did not start: " + line;
        Kill();
        return false;
    }
    // With port 0 the system picks one, so the real number comes from the printed line. It is
    // kept: a second Start() of this object would ask for the same port.
    port_ = std::stoi(m[1]);
    return true;
}

void ServerProcess::Kill(int signal) {
    // After the first call pid_ is -1, so a repeated Kill() or the destructor does nothing; kill()
    // with -1 would signal every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

// --- Examples of the API document.

fs::path ApiDocument() { return fs::path(RIELES_SOURCE_DIR) / "docs" / "cloud-api.md"; }

// An example is a fenced block: method and target, headers, body, a line "---", then the status
// and the expected body. A block with nothing on one side of the "---" is skipped.
std::vector<Example> ReadExamples(const fs::path& document) {
    std::ifstream in(document);
    std::vector<Example> out;
    std::string line;
    int number = 0;
    const std::regex header(R"(^([A-Za-z-]+): (.*)$)");
    while (std::getline(in, line)) {
        ++number;
        if (line != "```example") continue;
        Example e;
        e.line = number;
        std::vector<std::string> request, answer;
        bool inAnswer = false;
        while (std::getline(in, line) && line != "```") {
            ++number;
            if (line == "---") {
                inAnswer = true;
            } else {
                (inAnswer ? answer : request).push_back(line);
            }
        }
        ++number;
        if (request.empty() || answer.empty()) continue;
        std::istringstream first(request[0]);
        first >> e.method >> e.target;
        size_t i = 1;
        std::smatch m;
        for (; i < request.size() && std::regex_match(request[i], m, header); ++i) e.headers.emplace_back(m[1], m[2]);
        // A blank line between headers and body vanishes, because no newline is added while the
        // body is still empty: "" and then "{}" gives "{}".
        for (; i < request.size(); ++i) e.body += (e.body.empty() ? "" : "\n") + request[i];
        e.status = std::stoi(answer[0]);
        for (size_t j = 1; j < answer.size(); ++j) e.expected += (j > 1 ? "\n" : "") + answer[j];
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

// The search goes on in the text after each match, so inserted values are not expanded again.
// Unknown names stay: with id = 7, "/f/$id/$x" becomes "/f/7/$x".
std::string Substitute(std::string text, const std::map<std::string, std::string>& values) {
    static const std::regex name(R"(\$([a-z_]+))");
    std::string out;
    std::smatch m;
    while (std::regex_search(text, m, name)) {
        auto it = values.find(m[1]);
        out += m.prefix().str() + (it == values.end() ? m[0].str() : it->second);
        text = m.suffix();
    }
    return out + text;
}

// Every field of `want` is in `got` with the same value; "$name" strings take or compare values.
bool Matches(const json& want, const json& got, std::map<std::string, std::string>& values, std::string* where) {
    if (want.is_string()) {
        const std::string w = want.get<std::string>();
        static const std::regex name(R"(^\$([a-z_]+)$)");
        std::smatch m;
        if (std::regex_match(w, m, name)) {
            if (!got.is_string()) return false;
            // emplace stores the value at the first sight of a name and leaves a known one alone,
            // so later sightings must equal the first.
            auto [it, fresh] = values.emplace(m[1], got.get<std::string>());
            return fresh || it->second == got.get<std::string>();
        }
        return got == want;
    }
    if (want.is_object()) {
        if (!got.is_object()) return false;
        // Fields of got that want lacks are ignored. The path is appended while the recursion
        // returns, innermost key first: a mismatch in user.name reads ".name.user".
        for (const auto& [k, v] : want.items()) {
            if (!got.contains(k) || !Matches(v, got[k], values, where)) {
                *where += "." + k;
                return false;
            }
        }
        return true;
    }
    if (want.is_array()) {
        if (!got.is_array() || got.size() != want.size()) return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (!Matches(want[i], got[i], values, where)) return false;
        return true;
    }
    return got == want;
}

}  // namespace

void RunExamples(int port, const std::vector<Example>& examples, std::map<std::string, std::string>& values) {
    for (const auto& e : examples) {
        SCOPED_TRACE("example at docs/cloud-api.md:" + std::to_string(e.line) + " " + e.method + " " + e.target);
        std::string token;
        for (const auto& [k, v] : e.headers) {
            const std::string value = Substitute(v, values);
            // Call() puts "Bearer " in front itself, so its 7 characters come off here.
            if (k == "Authorization" && value.rfind("Bearer ", 0) == 0) token = value.substr(7);
        }
        const Answer a = Call(port, e.method, Substitute(e.target, values), Substitute(e.body, values), token);
        EXPECT_EQ(a.status, e.status) << a.body;
        // Parsing without exceptions marks text that is not JSON as discarded; if either side is,
        // the bodies must be equal byte for byte.
        const json want = json::parse(e.expected, nullptr, false);
        const json got = a.Json();
        std::string where;
        if (!want.is_discarded() && !got.is_discarded()) {
            EXPECT_TRUE(Matches(want, got, values, &where)) << "at " << where << ": " << a.body;
        } else {
            EXPECT_EQ(a.body, e.expected);
        }
    }
}

}  // namespace rieles::server::test
