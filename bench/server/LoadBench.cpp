// The back-end under load on loopback: CLIENTS simultaneous clients each register, log in, upload FILES
// save files (initiate, put, finalize), list them and download every one, against the SQLite store, the
// PostgreSQL store (a private cluster in a temporary folder) and a bare cpp-httplib handler that answers
// the same requests with a fixed body, all in the same run. Prints requests per second and p50/p99 latency
// with the ratio to the bare handler, and the files lost or mixed up (must be 0).
//
//   bench_server [--clients N] [--files N] [--stores sqlite,postgres]

#include "server/ServerSupport.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace {

using namespace rieles::server;
using namespace rieles::server::test;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Runs the same client script against each server and compares the results. main measures the bare
// server first and keeps its figures, then starts one real server per chosen store and prints each
// beside that baseline. Run gives every client its own thread and connection. A Session gathers
// its latencies and counts locally and adds them to the shared Figures under a lock as it ends, so
// the Figures are complete only once Run has joined the threads.
struct Figures {
    std::string name;
    double seconds = 0;
    size_t requests = 0, failures = 0, lost = 0;
    std::vector<double> latencies;  // milliseconds
    double Rate() const { return static_cast<double>(requests) / seconds; }
    double Percentile(double p) const {
        if (latencies.empty()) return 0;
        // nth_element reorders its input, so it works on a copy and the method can stay const.
        std::vector<double> v = latencies;
        // The index is p times the count, cut to a whole number and held to the last element: for
        // 200 latencies, p99 takes index 198, the second largest.
        const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
        std::nth_element(v.begin(), v.begin() + static_cast<long>(at), v.end());
        return v[at];
    }
};

// Gives an empty string when the key is missing, the value is not a string or j is not an object.
// That last case includes the discarded value json::parse returns for bad text when exceptions are
// off.
std::string Field(const json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// One client's session; `bare` sends the same requests without reading the answers' meaning.
void Session(int port, int index, int files, bool bare, Figures& out, std::mutex& lock) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_keep_alive(true);
    cli.set_tcp_nodelay(true);
    cli.set_connection_timeout(10);
    cli.set_read_timeout(60);
    std::vector<double> lat;
    size_t failures = 0, lost = 0;
    // Sends one request and returns its status and body. Failed requests are timed too, and they
    // return an empty body, with status 0 if no answer came at all.
    auto call = [&](const std::string& method, const std::string& target, const std::string& body,
                    const std::string& token) -> std::pair<int, std::string> {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        const auto start = Clock::now();
        httplib::Result r = method == "GET"  ? cli.Get(target, h)
                            : method == "PUT" ? cli.Put(target, h, body, "application/octet-stream")
                                              : cli.Post(target, h, body, "application/json");
        lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!r || r->status != 200) {
            // The increment comes first in the condition, so every failure is counted, while only
            // the first one of clients 0, 1 and 2 is printed.
            if (failures++ == 0 && index < 3)
                std::printf("  %s %s: %d %s\n", method.c_str(), target.c_str(), r ? r->status : 0,
                            r ? r->body.substr(0, 200).c_str() : httplib::to_string(r.error()).c_str());
            return {r ? r->status : 0, {}};
        }
        return {r->status, r->body};
    };
    // The index makes each account distinct: client 7 registers as user107.
    const std::string email = "load" + std::to_string(index) + "@bench.example", password = "load-password-1";
    const json credentials = {{"email", email}, {"password", password}};
    json reg = credentials;
    reg["user_name"] = "user" + std::to_string(100 + index);
    call("POST", "/v1/register", reg.dump(), "");
    // A failed login parses to a discarded value and so gives an empty token; the session still
    // goes on, and later failures are counted one by one.
    auto login = json::parse(call("POST", "/v1/login/email", credentials.dump(), "").second, nullptr, false);
    const std::string token = bare ? "bare" : Field(login, "token");
    std::vector<std::string> contents;
    for (int k = 0; k < files; ++k) {
        const std::string name = "Save" + std::to_string(k) + ".dat";
        // The client and file numbers are part of the content, so a file swapped with another one
        // cannot compare equal. The padding varies from 2000 to 2999 characters: client 3, file 5
        // gets 2000 + (21 + 65) = 2086.
        std::string content = "{\"client\":" + std::to_string(index) + ",\"file\":" + std::to_string(k) + ",\"pad\":\"";
        content += std::string(2000 + static_cast<size_t>((index * 7 + k * 13) % 1000), 'x') + "\"}";
        contents.push_back(content);
        auto init = json::parse(call("POST", "/v1/files/" + name + "/initiate", "", token).second, nullptr, false);
        // The bare server answers {} with no upload_url, so its run uses a made-up path that its
        // catch-all route accepts.
        const std::string url = bare ? "/v1/blob/bare/" + name : Field(init, "upload_url");
        call("PUT", url, content, "");
        call("POST", "/v1/files/" + name + "/finalize", "", token);
    }
    auto list = json::parse(call("GET", "/v1/files", "", token).second, nullptr, false);
    std::map<std::string, std::string> urls;
    if (!bare && list.is_object() && list.contains("files"))
        for (const auto& f : list["files"]) urls[Field(f, "name")] = Field(f, "download_url");
    for (int k = 0; k < files; ++k) {
        const std::string name = "Save" + std::to_string(k) + ".dat";
        // A name absent from the list gives an empty target through operator[]. A failed download
        // returns an empty body, so it counts both as failed and as lost.
        auto got = call("GET", bare ? "/v1/blob/bare/" + name : urls[name], "", "");
        if (!bare && got.second != contents[static_cast<size_t>(k)]) ++lost;
    }
    std::lock_guard g(lock);
    // A session makes 4 * files + 3 requests: with 50 files that is 203, or 40,600 for 200
    // clients.
    out.requests += lat.size();
    out.failures += failures;
    out.lost += lost;
    out.latencies.insert(out.latencies.end(), lat.begin(), lat.end());
}

Figures Run(const std::string& name, int port, int clients, int files, bool bare) {
    Figures f;
    f.name = name;
    std::mutex lock;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    // The index is captured by value because the loop changes it while earlier threads run. The
    // references to f and lock hold because all threads are joined before Run returns.
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] { Session(port, i, files, bare, f, lock); });
    for (auto& t : threads) t.join();
    f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return f;
}

// The baseline: cpp-httplib with the same settings answering every route with a fixed body.
class BareServer {
public:
    explicit BareServer(int threads) {
        // The server takes ownership of the pool returned here.
        http_.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        http_.set_keep_alive_timeout(2);
        http_.set_tcp_nodelay(true);
        auto answer = [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); };
        http_.Get(".*", answer);
        http_.Post(".*", answer);
        http_.Put(".*", answer);
        int listening = -1;  // the same wider backlog as rieles-server's
        // A custom callback replaces the library's own socket setup, so the defaults are applied
        // explicitly. It runs during bind_to_any_port, while the local it writes to still exists.
        http_.set_socket_options([&listening](int sock) {
            httplib::default_socket_options(sock);
            listening = sock;
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        // The socket is already listening after the bind; a second listen call only changes its
        // backlog.
        if (listening >= 0) ::listen(listening, SOMAXCONN);
        // listen_after_bind blocks until the server stops, so it needs its own thread. The wait
        // for is_running means that clients find the server ready and that the destructor's stop()
        // does not come before it is running, which would leave join waiting.
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BareServer() {
        http_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

void Print(const Figures& f, const Figures& bare) {
    // A rate ratio below 1 or a latency factor above 1 means slower than bare. The 1e-9 floor
    // avoids dividing by a zero latency.
    std::printf("%-22s %9.0f req/s (%.3f of bare)  p50 %7.2f ms (%5.1fx)  p99 %8.2f ms (%5.1fx)  %zu requests, "
                "%zu failed, %zu files lost or mixed up, %.1f s\n",
                f.name.c_str(), f.Rate(), f.Rate() / bare.Rate(), f.Percentile(0.5),
                f.Percentile(0.5) / std::max(1e-9, bare.Percentile(0.5)), f.Percentile(0.99),
                f.Percentile(0.99) / std::max(1e-9, bare.Percentile(0.99)), f.requests, f.failures, f.lost, f.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 200, files = 50;
    std::string stores = "sqlite,postgres";
    // The bound leaves room for a value after each flag, so a flag in last place is ignored, as
    // are unknown words. Counts that are not numbers become 0 and are raised to 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--files")) files = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--stores")) stores = argv[++i];
    }
    const int threads = clients + 16;  // every client's connection is served at once, by either server
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("bench_server: %d clients x (register, log in, %d uploads, list, %d downloads); %d server threads\n",
                clients, files, files, threads);
    Figures bare;
    {
        BareServer server(threads);
        bare = Run("bare cpp-httplib", server.Port(), clients, files, true);
    }
    Print(bare, bare);
    // Declared outside the loop so that the cluster outlives the server that uses it.
    std::unique_ptr<PgCluster> pg;
    int status = 0;
    for (const char* kind : {"sqlite", "postgres"}) {
        if (stores.find(kind) == std::string::npos) continue;
        // Declared before the server, so it is destroyed after it.
        TempDir data;
        ServerOptions o;
        o.dataDir = data.path.string();
        o.threads = threads;
        o.loginsPerAddressPerMinute = 1'000'000;  // every client comes from 127.0.0.1
        if (std::string(kind) == "postgres") {
            std::string why;
            if (!pg) pg = PgCluster::Start(&why);
            if (!pg) {
                std::printf("postgres: %s\n", why.c_str());
                // A store that cannot start makes the exit status 1 but does not stop the other
                // from being measured.
                status = 1;
                continue;
            }
            o.postgres = pg->NewDatabase();
        }
        LocalServer server(o);
        if (!server.Ok()) {
            std::printf("%s: %s\n", kind, server.Error().c_str());
            status = 1;
            continue;
        }
        Figures f = Run(std::string("rieles-server ") + kind, server.Port(), clients, files, false);
        Print(f, bare);
        if (f.lost || f.failures) status = 1;
    }
    return status;
}
