// rieles-server's requests on arbitrary bytes, sent over loopback to a server of this process (SQLite in a
// temporary folder): the first byte picks a route, the rest is the body or the file name. Every answer must be
// a success or one of the API's client errors with a JSON error body; a 5xx or a crash is a finding.
#include "server/Server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using rieles::server::Server;
using rieles::server::ServerOptions;

struct Running {
    Server server;
    std::thread thread;
    std::string token;
    explicit Running(ServerOptions o) : server(std::move(o)) {}
};

char g_folder[] = "/tmp/rieles-fuzz-XXXXXX";

Running& Start() {
    static Running* running = [] {
        char* folder = g_folder;
        if (!mkdtemp(folder)) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_folder, ec);
        });
        ServerOptions o;
        o.dataDir = folder;
        o.threads = 4;
        o.dbConnections = 2;
        o.loginsPerAddressPerMinute = 1'000'000'000;
        o.loginsPerAccountPerWindow = 1'000'000'000;
        o.passwordCost = {1, 8192};  // the cheapest argon2id: the hash is not what is looked at here
        auto* r = new Running(o);
        std::string why;
        if (!r->server.Open(&why)) std::abort();
        r->thread = std::thread([r] { r->server.Run(); });
        httplib::Client cli("127.0.0.1", r->server.Port());
        for (int i = 0; i < 500 && !cli.Get("/health"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto login = cli.Post("/v1/login/device", R"({"device_id":"fuzzing-device-0001"})", "application/json");
        if (!login || login->status != 200) std::abort();
        r->token = nlohmann::json::parse(login->body)["token"];
        return r;
    }();
    return *running;
}

std::string Escaped(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Running& r = Start();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    httplib::Client cli("127.0.0.1", r.server.Port());
    httplib::Headers auth = {{"Authorization", "Bearer " + r.token}};
    const std::string name = Escaped(rest);
    auto send = [&]() {
        switch (data[0] % 10) {
            case 0: return cli.Post("/v1/login/device", rest, "application/json");
            case 1: return cli.Post("/v1/login/email", rest, "application/json");
            case 2: return cli.Post("/v1/register", rest, "application/json");
            case 3: return cli.Post("/v1/links", auth, rest, "application/json");
            case 4: return cli.Post("/v1/files/" + name + "/initiate", auth, "", "application/json");
            case 5: return cli.Post("/v1/files/" + name + "/finalize", auth, "", "application/json");
            case 6: return cli.Get("/v1/blob/" + name);
            case 7: return cli.Put("/v1/blob/x/SaveCloud.dat?" + name, rest, "application/octet-stream");
            case 8: return cli.Get("/v1/links/" + name);
            default: return cli.Get("/v1/files", {{"Authorization", "Bearer " + rest}});
        }
    };
    httplib::Result res = send();
    if (!res) return 0;  // a request the client itself would not send
    if (res->status >= 500) std::abort();
    if (res->status >= 400) {
        auto body = nlohmann::json::parse(res->body, nullptr, false);
        if (!body.is_object() || !body.contains("error") || !body["error"]["code"].is_number()) std::abort();
    }
    return 0;
}
