// The server killed with SIGKILL at random moments while clients upload: afterwards every account's file is
// its previous or its new content, whole; each client's transfer lock is free and its next save arrives.

#include "platform/cloud/CloudTransfers.h"
#include "platform/cloud/HttpCloudService.h"
#include "server/ServerSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace rieles::server::test {
namespace {

using nlohmann::json;

PgCluster* Postgres() {
    static std::string why;
    static std::unique_ptr<PgCluster> cluster = PgCluster::Start(&why);
    if (!cluster) ADD_FAILURE() << why;
    return cluster.get();
}

constexpr int kKills = 200;
constexpr int kClients = 4;

struct Client {
    std::string deviceId, content, confirmed;  // confirmed: what the server surely holds
    std::string token;                          // a login of the test's own, to read what the server holds
    std::unique_ptr<cloud::HttpCloudService> service;
    std::unique_ptr<CloudTransfers> cloud;
};

// Content that tells client, version and length apart, of a length from 1 KiB to 256 KiB.
std::string Content(int client, int version, std::mt19937& random) {
    const size_t size = std::uniform_int_distribution<size_t>(1 << 10, 256 << 10)(random);
    std::string head = "client " + std::to_string(client) + " version " + std::to_string(version) + " size " +
                       std::to_string(size) + "\n";
    std::string text = head;
    while (text.size() < size) text += head;
    text.resize(size);
    return text;
}

class KillTest : public ::testing::TestWithParam<std::string> {};

TEST_P(KillTest, EveryFileIsWholeAfterKillsDuringUploads) {
    TempDir data;
    std::vector<std::string> args = {"--data-dir", data.path.string(), "--threads", "16", "--db-connections", "4",
                                     "--logins-per-minute", "1000000"};
    if (GetParam() == "postgres") {
        auto* pg = Postgres();
        ASSERT_TRUE(pg);
        args.push_back("--postgres");
        args.push_back(pg->NewDatabase());
    }
    auto server = std::make_unique<ServerProcess>(args);
    std::string why;
    ASSERT_TRUE(server->Start(&why)) << why;
    const int port = server->Port();

    std::mt19937 random(20261223);
    std::vector<Client> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        auto& c = clients[static_cast<size_t>(i)];
        c.deviceId = "kill-test-device-" + std::to_string(i);
        cloud::HttpCloudOptions o;
        o.baseUrl = "http://127.0.0.1:" + std::to_string(port);
        o.connectTimeoutMs = 1000;
        o.timeoutMs = 10000;  // a loaded machine may take seconds to answer; a killed server fails at once
        o.retries = 1;
        o.backoffMs = 5;
        c.service = std::make_unique<cloud::HttpCloudService>(o);
        c.cloud = std::make_unique<CloudTransfers>(*c.service);
        c.cloud->SetPayload([&c](const std::string&) { return c.content; });
        c.cloud->LoginWithDevice(c.deviceId);
        c.token = Call(port, "POST", "/v1/login/device", json{{"device_id", c.deviceId}}.dump()).Json().value("token", "");
    }
    const auto pollUntil = [&](const std::function<bool()>& done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            for (auto& c : clients) c.service->Poll();
            if (done() || std::chrono::steady_clock::now() > end) return done();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    const auto allFree = [&] {
        for (auto& c : clients)
            if (c.cloud->Locked() || c.service->Pending()) return false;
        return true;
    };
    ASSERT_TRUE(pollUntil([&] {
        for (auto& c : clients)
            if (!c.cloud->isLogged) return false;
        return true;
    }, 10000));

    // The server's content of each client's file, read with a token of its own.
    const auto held = [&](const Client& c) -> std::optional<std::string> {
        const json list = Call(port, "GET", "/v1/files", "", c.token).Json();
        if (!list.is_object() || !list.contains("files")) return std::nullopt;
        if (list["files"].empty()) return std::string();
        Answer bytes = Call(port, "GET", list["files"][0]["download_url"].get<std::string>());
        if (bytes.status != 200) return std::nullopt;
        return bytes.body;
    };

    int killedMidUpload = 0, arrivedBeforeKill = 0, wrong = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        std::vector<int> doneBefore;
        for (int i = 0; i < kClients; ++i) {
            auto& c = clients[static_cast<size_t>(i)];
            c.content = Content(i, kill, random);
            doneBefore.push_back(c.cloud->UploadsDone());
            ASSERT_TRUE(c.cloud->UploadFile("SaveCloud.dat"));
        }
        pollUntil([] { return false; }, std::uniform_int_distribution<int>(0, 30)(random));
        const bool busy = !allFree();
        server->Kill(SIGKILL);
        if (busy) ++killedMidUpload;

        // With the server gone, every transfer ends and frees its lock.
        ASSERT_TRUE(pollUntil(allFree, 20000)) << "a transfer lock was not released after kill " << kill;
        server = std::make_unique<ServerProcess>(args, port);
        ASSERT_TRUE(server->Start(&why)) << why;

        for (int i = 0; i < kClients; ++i) {
            auto& c = clients[static_cast<size_t>(i)];
            const bool arrived = c.cloud->UploadsDone() > doneBefore[static_cast<size_t>(i)];
            arrivedBeforeKill += arrived;
            auto now = held(c);
            ASSERT_TRUE(now);
            const bool whole = *now == c.confirmed || *now == c.content;
            if (!whole || (arrived && *now != c.content)) ++wrong;
            EXPECT_TRUE(whole) << "client " << i << " after kill " << kill << " holds " << now->size() << " bytes";
        }
        // The next save reaches the server (a pending upload of the killed run is aborted and tried again).
        // A save that fails on a slow machine (a time limit) is saved again, as the game does at its next
        // save; three tries that all miss are a fault.
        for (int i = 0; i < kClients; ++i) {
            auto& c = clients[static_cast<size_t>(i)];
            std::optional<std::string> now;
            for (int intento = 0; intento < 3; ++intento) {
                ASSERT_TRUE(c.cloud->UploadFile("SaveCloud.dat"));
                ASSERT_TRUE(pollUntil(allFree, 40000));
                now = held(c);
                if (now == c.content) break;
            }
            EXPECT_TRUE(now == c.content) << "client " << i << " after kill " << kill << " holds "
                                          << (now ? std::to_string(now->size()) + " bytes" : "nothing readable")
                                          << " instead of its last save's " << c.content.size();
            if (now == c.content) c.confirmed = c.content;
        }
    }
    std::printf("[ figures  ] %s: %d SIGKILLs, %d with transfers running, %d uploads finished just before a kill, "
                "%d files partial or mixed up\n",
                GetParam().c_str(), kKills, killedMidUpload, arrivedBeforeKill, wrong);
    EXPECT_GT(killedMidUpload, kKills / 4);
}

INSTANTIATE_TEST_SUITE_P(Stores, KillTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
}  // namespace rieles::server::test
