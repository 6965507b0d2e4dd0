// Links and sharing: received links (ignored without a query or when repeated), sharing a level as a short
// link or as a file through the doors, the readiness check, the desktop event log (rotation, private fields
// left out), and the socket that hands a link to the running game (its refusals included).
#include "level/LevelData.h"
#include "platform/analytics/EventLog.h"
#include "platform/deeplink/LinkSocket.h"
#include "platform/deeplink/ShortLinks.h"
#include "platform/share/ShareSheet.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFormats.h"
#include "support/TestSupport.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace rieles {
namespace {
namespace fs = std::filesystem;

// 0.125 and 0.625 are the centres of rails 0 and 2 out of 4, and the notes are a second apart, so
// both should outlive the collision pass.
std::shared_ptr<LevelData> Nivel() {
    auto l = std::make_shared<LevelData>();
    l->strName = "Mi nivel";
    l->songId = "tren_de_medianoche";
    l->cantRielesBase = 4;
    l->notasLevel.push_back(std::make_shared<Nota>(0.125f, 1.0f, 0.0f));
    l->notasLevel.push_back(std::make_shared<Nota>(0.625f, 2.0f, 0.5f));
    l->RepartirNotasEnRielesYEliminarColisiones(4);
    return l;
}

TEST(LinkOpening, NewLinksOnceAndNothingWithoutAQuery) {
    LinkAnalyticsManager::MarcarNivelAbierto();
    // The order of the steps matters, because the manager keeps the last link between calls. Only
    // that one counts as a repeat: AAA is new again once BBB has come in between.
    const struct {
        const char* link;
        bool nuevo;
    } steps[] = {
        {"https://rieles.page.link/level", false},  // no query
        {"rieles://level?base64=AAA", true},
        {"rieles://level?base64=AAA", false},       // the same link again
        {"https://rieles.page.link/level?base64=BBB", true},
        {"rieles://level?base64=AAA", true},        // another one came in between
    };
    for (const auto& s : steps) {
        // Clears the flag left by the step before, so that the check below sees this link's effect
        // alone.
        LinkAnalyticsManager::MarcarNivelAbierto();
        LinkAnalyticsManager::AbrirUri(s.link);
        EXPECT_EQ(LinkAnalyticsManager::openedNewLevel(), s.nuevo) << s.link;
    }
    EXPECT_EQ(LinkAnalyticsManager::levelOpen(), "rieles://level?base64=AAA");
    LinkAnalyticsManager::MarcarNivelAbierto();
}

// Puts fakes in place of the share sheet and the short-link service and collects the log lines.
// The manager holds pointers to these members and the log sink captures the fixture, so TearDown
// takes both out before the fixture is destroyed.
struct Sharing : ::testing::Test {
    platform::FakeShareSheet sheet;
    platform::FakeShortLinks shortLinks;
    std::vector<std::string> lines;
    Log::Sink old;
    void SetUp() override {
        // The text lookup returns its key in angle brackets, which lets a test see which key was
        // asked for without any real translation.
        LinkAnalyticsManager::InstalarPuertas({&sheet, &shortLinks, [](std::string_view k) { return "<" + std::string(k) + ">"; }, {}});
        old = Log::SetSink([this](LogLevel, std::string_view l) { lines.emplace_back(l); });
    }
    void TearDown() override {
        Log::SetSink(old);
        LinkAnalyticsManager::InstalarPuertas({});
    }
};

TEST_F(Sharing, LevelGoesOutAsAShortLinkWithTheLocalisedTexts) {
    auto nivel = Nivel();
    shortLinks.next = {platform::ShortLinkResult::Status::Ok, "https://rieles.page.link/x7Q", {"slow"}, {}};
    LinkAnalyticsManager::CompartirDynamicLinkDeNivel(*nivel);
    ASSERT_EQ(shortLinks.asked.size(), 1u);
    std::string why;
    // Decodes the long link that was handed over for shortening, to show that it holds the level
    // itself.
    auto back = MngFormats::UriLevelData(shortLinks.asked[0], &why);
    ASSERT_TRUE(back) << why << ": the long link carries the level";
    EXPECT_EQ(back->notasLevel.size(), 2u);
    ASSERT_EQ(sheet.shared.size(), 1u);
    EXPECT_EQ(sheet.shared[0].subject, "<dynamic_link_level_title>");
    EXPECT_EQ(sheet.shared[0].text, "<dynamic_link_level_body>\nhttps://rieles.page.link/x7Q");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "-warnin: slow"), lines.end());

    // A cancelled or failed request ends without sharing: it does not fall back to the long link.
    for (auto status : {platform::ShortLinkResult::Status::Cancelled, platform::ShortLinkResult::Status::Failed}) {
        sheet.shared.clear();
        shortLinks.next = {status, "", {}, "no network"};
        LinkAnalyticsManager::CompartirDynamicLinkDeNivel(*nivel);
        EXPECT_TRUE(sheet.shared.empty()) << "nothing shown to the player";
    }

    // Without a short-link server the long link is shared.
    platform::ServerShortLinks server;
    // The text lookup is left empty this time, so only the link within the shared text is checked.
    LinkAnalyticsManager::InstalarPuertas({&sheet, &server, {}, {}});
    sheet.shared.clear();
    LinkAnalyticsManager::CompartirDynamicLinkDeNivel(*nivel);
    ASSERT_EQ(sheet.shared.size(), 1u);
    EXPECT_NE(sheet.shared[0].text.find("/level?base64="), std::string::npos);
}

TEST_F(Sharing, FilesGoOutAsPlainText) {
    // The test never creates this file; the fake sheet just records the path it is given.
    LinkAnalyticsManager::CompartirArchivo("/tmp/levels/Mi nivel.json");
    ASSERT_EQ(sheet.shared.size(), 1u);
    EXPECT_EQ(sheet.shared[0].subject, "Archivo de Nivel Vosk Tarvo");
    EXPECT_EQ(sheet.shared[0].mimeType, "text/plain");
    EXPECT_EQ(sheet.shared[0].file, fs::path("/tmp/levels/Mi nivel.json"));
}

TEST(DesktopShare, ClipboardAndFolderWithAMessage) {
    platform::DesktopShareSheet desk;
    std::string clip, told;
    fs::path opened;
    // The three hooks stand in for the clipboard, the file manager and the message to the player,
    // so nothing on the real desktop is touched.
    desk.copyToClipboard = [&](const std::string& s) { clip = s; return true; };
    desk.openFolder = [&](const fs::path& p, std::string*) { opened = p; return true; };
    desk.tell = [&](const std::string& s) { told = s; };
    desk.ShareText("subject", "body\nhttps://x/level?base64=A");
    EXPECT_EQ(clip, "body\nhttps://x/level?base64=A");
    EXPECT_EQ(told, desk.textCopied);
    // A file cannot be attached here: its folder is opened and its full path goes to the
    // clipboard.
    desk.ShareFile("s", "t", "/data/Creados/a.json", "text/plain");
    EXPECT_EQ(opened, fs::path("/data/Creados"));
    EXPECT_EQ(clip, "/data/Creados/a.json");
    std::string why;
    EXPECT_FALSE(platform::DesktopShareSheet::OpenFolder("/no/such/folder", &why));
}

TEST(Readiness, EventsBeforeTheCheckEndsAreDroppedAndAFailedCheckKeepsItOff) {
    std::vector<std::string> sent;
    // Holds the check open on its own thread until the early event has been sent. It is atomic
    // because the two threads share it.
    std::atomic<bool> release{false};
    LinkAnalyticsManager::StartManagerAsync(
        [&](std::string*) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return true;
        },
        [&](const EventoAnalitico& e) { sent.push_back(e.nombre); });
    // This event is dropped and not queued: after the check ends, only "late" arrives.
    LinkAnalyticsManager::AddEvent("early");
    release = true;
    LinkAnalyticsManager::WaitUntilStarted();
    LinkAnalyticsManager::AddEvent("late");
    EXPECT_EQ(sent, std::vector<std::string>{"late"});

    // Starts over with a check that fails. The count staying at 1 below shows that its sink never
    // got an event.
    LinkAnalyticsManager::StartManagerAsync([](std::string* why) { *why = "no data folder"; return false; },
                                            [&](const EventoAnalitico& e) { sent.push_back(e.nombre); });
    LinkAnalyticsManager::WaitUntilStarted();
    LinkAnalyticsManager::AddEvent("never");
    EXPECT_FALSE(LinkAnalyticsManager::isReady());
    EXPECT_EQ(sent.size(), 1u);
    // The callbacks refer to locals of this test, so the manager is stopped before they go out of
    // scope.
    LinkAnalyticsManager::Stop();
}

TEST(EventLog, RotatesKeepsThreeFilesAndLeavesPrivateFieldsOut) {
    test::TempDir dir;
    const fs::path file = dir.path() / "analytics.jsonl";
    // At most 400 bytes per file and three files: the current one, .1 and .2. Forty events are
    // more than they can hold, so the oldest are lost and no .3 appears.
    platform::EventLog log(file, 400, 3);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(log.Write("RopaEquipada", {{"RopaValue", "top_basic"}, {"n", i}, {"email", "a@b.co"},
                                               {"loginToken", "secret"}, {"who", "ana@example.org"}}));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(dir.path() / "analytics.jsonl.1"));
    EXPECT_TRUE(fs::exists(dir.path() / "analytics.jsonl.2"));
    EXPECT_FALSE(fs::exists(dir.path() / "analytics.jsonl.3"));
    EXPECT_LE(fs::file_size(file), 400u);
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    // The newest event is the last line of the current file, so n is 39, the last of 0 to 39.
    auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j["event"], "RopaEquipada");
    EXPECT_EQ(j["params"]["n"], 39);
    EXPECT_FALSE(j["params"].contains("email"));
    EXPECT_FALSE(j["params"].contains("loginToken"));
    // Two rules are at work: fields with a private name are left out, while an e-mail address
    // under a harmless name keeps its key and has its value replaced.
    EXPECT_EQ(j["params"]["who"], "[redacted]");
    EXPECT_EQ(last.find("secret"), std::string::npos);

    // Through the game's sink, and off with the setting.
    auto sink = LinkAnalyticsManager::RegistroDeEventos(dir.path() / "game.jsonl");
    // Integers must stay integers in the log, hence the search for 4 and not 4.0.
    sink(EventoAnalitico{"level_end", {{"Stars", int64_t{4}}, {"Accuracy", 87.5}}});
    auto text = Files::ReadFile(dir.path() / "game.jsonl");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"Stars\":4"), std::string::npos) << *text;
}

TEST(LinkSocket, HandsLinksToTheRunningGameAndRefusesTheRest) {
    test::TempDir dir;
    ::chmod(dir.path().c_str(), 0700);
    // The test does not make the "run" folder, so the listener has to.
    const fs::path sock = dir.path() / "run" / "links.sock";
    std::string why;
    EXPECT_EQ(platform::SendLinkToRunningGame("rieles://level?base64=A", &why, sock), platform::LinkHandOff::NoGameRunning);

    platform::LinkListener game;
    ASSERT_TRUE(game.Start(&why, sock)) << why;
    struct stat st{};
    ASSERT_EQ(::stat(sock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the owner's only";
    platform::LinkListener second;
    // The first listener is still alive, so a second one must fail and not take over its socket.
    EXPECT_FALSE(second.Start(&why, sock));
    EXPECT_NE(why.find("already running"), std::string::npos) << why;

    EXPECT_EQ(platform::SendLinkToRunningGame("rieles://level?base64=AAAA", &why, sock), platform::LinkHandOff::Delivered);
    EXPECT_EQ(platform::SendLinkToRunningGame(std::string(70 * 1024, 'a'), &why, sock), platform::LinkHandOff::Refused);
    EXPECT_EQ(platform::SendLinkToRunningGame("bad\x01link", &why, sock), platform::LinkHandOff::Refused);
    // Makes the listener treat its peers as another user, which lets the ownership check be tested
    // without root.
    game.RefuseAllPeersForTesting(true);
    EXPECT_EQ(platform::SendLinkToRunningGame("rieles://level?base64=BBBB", &why, sock), platform::LinkHandOff::Refused);
    EXPECT_NE(why.find("not this user"), std::string::npos) << why;
    game.RefuseAllPeersForTesting(false);

    // Another user cannot even connect (run as root, the test tries as nobody).
    if (::geteuid() == 0) {
        // The child leaves through _exit, so it does not run the test framework's cleanup or
        // remove the temporary folder that the parent still uses.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The group goes first: once the user is no longer root, it could not be changed. Exit
            // code 3 means the switch failed, 1 that the link got through and 0 that it was
            // stopped; the parent accepts only 0.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            std::string w;
            ::_exit(platform::SendLinkToRunningGame("rieles://level?base64=CCCC", &w, sock) == platform::LinkHandOff::Delivered ? 1 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another user's link went through";
    }
    EXPECT_EQ(game.Take(), std::vector<std::string>{"rieles://level?base64=AAAA"});
    // The oversized link, the one with a control byte and the one from the refused peer. The
    // child's attempt adds nothing, since it never gets a connection.
    EXPECT_EQ(game.Refused(), 3);
    game.Stop();
    EXPECT_FALSE(fs::exists(sock));

    // A socket file left by a game that died is replaced.
    {
        // bind creates the socket file and closing the descriptor does not remove it, which leaves
        // what a crashed game would: a file with nobody listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, sock.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    platform::LinkListener again;
    // The file existing is not enough to refuse a start. A live listener blocked the second one
    // above, but a dead file has to give way.
    EXPECT_TRUE(again.Start(&why, sock)) << why;
}

}  // namespace
}  // namespace rieles
