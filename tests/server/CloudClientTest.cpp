// The game's cloud client against the real server: the device account's save reaches the server, an e-mail
// account carries progress to a second device, logout leaves a fresh record; and a server that is away,
// slow or answers garbage costs one log line per failure and nothing of the local save.

#include "platform/cloud/CloudTransfers.h"
#include "platform/cloud/HttpCloudService.h"
#include "platform/credentials/CredentialStore.h"
#include "progress/BackendManager.h"
#include "progress/GlobalData.h"
#include "progress/SaveFile.h"
#include "progress/SaveJson.h"
#include "progress/SaveManager.h"
#include "server/ServerSupport.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "support/TestSupport.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>

namespace rieles::server::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One installation of the game: its data folder, device id, kept login and cloud client.
struct Device {
    rieles::test::TempDir data;
    std::string id;
    std::unique_ptr<cloud::HttpCloudService> service;
    std::unique_ptr<CloudTransfers> cloud;
    std::unique_ptr<platform::FileCredentialStore> login;

    Device(int port, std::string deviceId, cloud::HttpCloudOptions o = {}) : id(std::move(deviceId)) {
        o.baseUrl = "http://127.0.0.1:" + std::to_string(port);
        service = std::make_unique<cloud::HttpCloudService>(o);
        cloud = std::make_unique<CloudTransfers>(*service);
        login = std::make_unique<platform::FileCredentialStore>(data.path() / "credentials" / "login.json");
    }

    // Starts the game's cloud and save system as a start of the program does.
    void Start() {
        SaveManager::ResetState();
        GlobalData::ResetState();
        BackendManager::ResetState();
        SaveManager::SetFolder(data.path());
        BackendManager::Setup(cloud.get(), login.get(), id);
        SaveManager::SetCloud(cloud.get());
        BackendManager::StartManager();
        SaveManager::StartManager();
    }

    // Frames until `done` holds (answers handed over, the save system's per-frame work), at most 15 s.
    bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            service->Poll();
            SaveManager::CloudCheckerStep();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool Idle() {
        return Until([this] { return service->Pending() == 0 && !cloud->Locked() && SaveManager::initialized; });
    }
};

class CloudClientTest : public ::testing::Test {
protected:
    TempDir serverData;
    std::unique_ptr<LocalServer> server;
    PopupsGrabador popups;

    void SetUp() override {
        ServerOptions o;
        o.dataDir = serverData.path.string();
        server = std::make_unique<LocalServer>(o);
        ASSERT_TRUE(server->Ok()) << server->Error();
        Popups::Install(&popups);
    }
    void TearDown() override {
        Popups::Install(nullptr);
        SaveManager::SetCloud(nullptr);
        SaveManager::ResetState();
        GlobalData::ResetState();
        BackendManager::ResetState();
    }

    // The account's "SaveCloud.dat" as the server holds it, read with that account's token.
    std::optional<SaveData> CloudCopy(const std::string& token) {
        Answer list = Call(server->Port(), "GET", "/v1/files", "", token);
        const json files = list.Json();
        if (!files.is_object()) return std::nullopt;
        for (const auto& f : files["files"]) {
            if (f["name"] != SaveManager::CloudFileName) continue;
            std::string why;
            return SaveFromJson(Call(server->Port(), "GET", f["download_url"].get<std::string>()).body, &why);
        }
        return std::nullopt;
    }
    std::string DeviceToken(const std::string& deviceId) {
        return Call(server->Port(), "POST", "/v1/login/device", json{{"device_id", deviceId}}.dump()).Json()["token"];
    }
    std::string EmailToken(const std::string& email, const std::string& password) {
        Answer a = Call(server->Port(), "POST", "/v1/login/email", json{{"email", email}, {"password", password}}.dump());
        return a.status == 200 ? a.Json()["token"].get<std::string>() : std::string();
    }
};

TEST_F(CloudClientTest, ProgressTravelsWithTheEmailAccountAndLogoutLeavesAFreshRecord) {
    const std::string email = "ana@example.org", password = "tren-de-medianoche";
    auto first = std::make_unique<Device>(server->Port(), "first-device-0001");

    // First start: the device account is made, it has no copy, a fresh record starts; a change reaches it.
    first->Start();
    ASSERT_TRUE(first->Idle());
    ASSERT_TRUE(BackendManager::isLogged());
    EXPECT_FALSE(BackendManager::LoggedWithMail());
    SaveManager::save->currencyData.monedas = 750;
    ASSERT_TRUE(SaveManager::SaveGameData(true));
    ASSERT_TRUE(first->Idle());
    ASSERT_EQ(first->cloud->UploadsDone(), 1);
    EXPECT_EQ(CloudCopy(DeviceToken(first->id)).value_or(SaveData{}).currencyData.monedas, 750);

    // Register: the record goes to the new e-mail account; the login is kept without the password.
    BackendManager::RegisterWithEmail(email, password);
    ASSERT_TRUE(first->Until([] { return BackendManager::LoggedWithMail(); }));
    ASSERT_TRUE(first->Idle());
    ASSERT_FALSE(popups.mensajes.empty());
    EXPECT_EQ(popups.mensajes.back().text, LanguageManager::Trad("settings_register_success"));
    EXPECT_EQ(CloudCopy(EmailToken(email, password)).value_or(SaveData{}).currencyData.monedas, 750);
    const fs::path kept = first->data.path() / "credentials" / "login.json";
    const std::string keptText = Files::ReadFile(kept).value_or("");
    EXPECT_NE(keptText.find(email), std::string::npos);
    EXPECT_EQ(keptText.find(password), std::string::npos);
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(kept.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    // A later start with the kept login logs in with its token, to the e-mail account.
    first->Start();
    ASSERT_TRUE(first->Until([] { return BackendManager::LoggedWithMail(); }));
    EXPECT_EQ(BackendManager::emailUser, email);

    // A second device logs in with the e-mail account and, after the restart, plays on with that progress.
    auto second = std::make_unique<Device>(server->Port(), "second-device-0002");
    second->Start();
    ASSERT_TRUE(second->Idle());
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 0);
    popups.mensajes.clear();
    BackendManager::LoginWithEmail(email, password, true);
    ASSERT_TRUE(second->Until([&] { return !popups.mensajes.empty(); }));
    EXPECT_EQ(popups.mensajes[0].text, LanguageManager::Trad("settings_log_success"));
    popups.mensajes[0].onClose();  // the player closes the message: the account's record is taken
    ASSERT_TRUE(second->Idle());
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 750);
    EXPECT_EQ(SaveFromJson(SaveManager::CloudPayload(), nullptr)->currencyData.monedas, 750);

    // Logout: a fresh local record, the token is revoked and the kept login gone; the account keeps its copy.
    const std::string secondToken = json::parse(Files::ReadFile(second->data.path() / "credentials" / "login.json")
                                                    .value_or("{}"))
                                        .value("LoginToken", "");
    ASSERT_FALSE(secondToken.empty());
    BackendManager::LogOut();
    ASSERT_TRUE(second->Until([] { return BackendManager::isLogged(); }));
    ASSERT_TRUE(second->Idle());
    EXPECT_FALSE(BackendManager::LoggedWithMail());
    EXPECT_EQ(*SaveManager::save, SaveData{});
    EXPECT_FALSE(second->login->Load());
    EXPECT_EQ(Call(server->Port(), "POST", "/v1/login/token", "", secondToken).status, 401);
    EXPECT_EQ(CloudCopy(EmailToken(email, password)).value_or(SaveData{}).currencyData.monedas, 750);
}

TEST_F(CloudClientTest, WrongPasswordShowsTheErrorAndFallsBackToTheDeviceAccount) {
    Device device(server->Port(), "some-device-0003");
    device.Start();
    ASSERT_TRUE(device.Idle());
    bool optionsOpened = false;
    BackendManager::openOptions = [&] { optionsOpened = true; };
    BackendManager::LoginWithEmail("nobody@example.org", "wrong", true);
    ASSERT_TRUE(device.Until([&] { return !popups.mensajes.empty(); }));
    EXPECT_EQ(popups.mensajes[0].text, LanguageManager::Trad("settings_log_error"));
    popups.mensajes[0].onClose();
    EXPECT_TRUE(optionsOpened);
    ASSERT_TRUE(device.Until([] { return BackendManager::isLogged(); }));
    EXPECT_FALSE(BackendManager::LoggedWithMail());
    EXPECT_FALSE(device.login->Load());
}

// A server that answers every request in its own bad way.
class BadServer {
public:
    explicit BadServer(std::function<void(const httplib::Request&, httplib::Response&)> answer) {
        http_.Get(".*", answer);
        http_.Post(".*", answer);
        http_.Put(".*", answer);
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BadServer() {
        http_.stop();
        thread_.join();
    }
    int Port() const { return port_; }

private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

TEST_F(CloudClientTest, AnUnusableServerCostsOneLogLinePerFailureAndNoProgress) {
    const std::string garbage = "<html>\x01\x02 not json";
    struct Case {
        const char* what;
        std::function<void(const httplib::Request&, httplib::Response&)> answer;  // null: nothing listens
    };
    const Case cases[] = {
        {"unreachable", nullptr},
        {"slower than the client's time limit",
         [](const httplib::Request&, httplib::Response& res) {
             std::this_thread::sleep_for(std::chrono::milliseconds(600));
             res.set_content("{}", "application/json");
         }},
        {"garbage", [&](const httplib::Request&, httplib::Response& res) { res.set_content(garbage, "text/html"); }},
        {"server errors",
         [](const httplib::Request&, httplib::Response& res) {
             res.status = 503;
             res.set_content("down", "text/plain");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<BadServer> bad;
        int port = 1;  // nothing listens on port 1
        if (c.answer) {
            bad = std::make_unique<BadServer>(c.answer);
            port = bad->Port();
        }
        cloud::HttpCloudOptions o;
        o.timeoutMs = 300;
        o.connectTimeoutMs = 300;
        o.backoffMs = 10;
        Device device(port, "device-of-a-bad-day", o);
        // Progress made earlier on this device.
        SaveData progress;
        progress.currencyData.monedas = 321;
        ASSERT_TRUE(Files::WriteFileAtomic(device.data.path() / SaveManager::FileName, WriteSaveFile(progress), nullptr));

        std::vector<std::string> lines;
        auto previous = Log::SetSink([&](LogLevel level, std::string_view line) {
            if (level != LogLevel::Debug) lines.emplace_back(line);
        });
        device.Start();
        ASSERT_TRUE(device.Until([&] { return device.service->Pending() == 0; }));
        EXPECT_FALSE(BackendManager::isLogged());
        EXPECT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);

        // Pretend the login went through: an upload then fails once, logs once and frees the lock.
        lines.clear();
        device.cloud->SetLoggedIn({"someone", "title_player_account"});
        SaveManager::save->currencyData.monedas = 322;
        EXPECT_TRUE(SaveManager::SaveGameData(true));
        ASSERT_TRUE(device.Until([&] { return !device.cloud->Locked(); }));
        Log::SetSink(previous);
        EXPECT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
        std::string why;
        auto onDisk = ReadSaveFile(Files::ReadFile(device.data.path() / SaveManager::FileName).value_or(""), &why);
        ASSERT_TRUE(onDisk) << why;
        EXPECT_EQ(onDisk->currencyData.monedas, 322);
        EXPECT_EQ(device.cloud->UploadsDone(), 0);
    }
}

TEST_F(CloudClientTest, QuittingDuringARequestDoesNotWaitForItsTimeLimit) {
    std::atomic<bool> release{false};
    BadServer slow([&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("{}", "application/json");
    });
    cloud::HttpCloudOptions o;
    o.baseUrl = "http://127.0.0.1:" + std::to_string(slow.Port());
    o.timeoutMs = 60000;
    auto service = std::make_unique<cloud::HttpCloudService>(o);
    bool answered = false;
    service->LoginWithDeviceId("a-device-id-0004", true, [&](auto, const auto&) { answered = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    service.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "the time limit is a minute";
    EXPECT_FALSE(answered) << "no answer is handed over after the service is gone";
    release = true;
}

}  // namespace
}  // namespace rieles::server::test
