#include "services/NotificationManager.h"
#include "services/QualityManager.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace rieles {
namespace {
using namespace std::chrono;

TEST(QualityManager, LevelByProcessorFrequency) {
    struct Case {
        double mhz;
        GraphicsQuality level;
    } cases[] = {{0, GraphicsQuality::Low},      {1199.9, GraphicsQuality::Low}, {1200, GraphicsQuality::Medium},
                 {1599, GraphicsQuality::Medium}, {1600, GraphicsQuality::High}, {1800, GraphicsQuality::High},
                 {2399, GraphicsQuality::High},   {2400, GraphicsQuality::Ultra}, {4000, GraphicsQuality::Ultra}};
    for (auto c : cases) EXPECT_EQ(QualityManager::LevelForFrequency(c.mhz), c.level) << c.mhz;
}

struct QualityFixture : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    std::optional<int> stored;
    int processorReads = 0;
    std::vector<GraphicsQuality> applied;
    // A manager started as the game starts it, on a processor of `mhz`.
    QualityManager* Start(double mhz) {
        auto* obj = GameObject::Create("QualityManager");
        obj->SetActive(false);
        auto* q = obj->AddComponent<QualityManager>();
        q->store = {[this] { return stored; }, [this](int v) { stored = v; }};
        q->apply = [this](GraphicsQuality l) { applied.push_back(l); };
        q->processorMHz = [this, mhz] {
            ++processorReads;
            return mhz;
        };
        obj->SetActive(true);
        headless.RunFrame();
        return q;
    }
};

TEST_F(QualityFixture, FirstStartStoresTheDefaultAndTheNextReadsItWithoutTheProcessor) {
    EXPECT_EQ(Start(1800)->GetGraphicsSettings(), GraphicsQuality::High);
    EXPECT_EQ(stored, 2);
    Destroy(QualityManager::Instance()->gameObject());
    headless.RunFrame();
    EXPECT_EQ(Start(3000)->GetGraphicsSettings(), GraphicsQuality::High);
    EXPECT_EQ(processorReads, 1);
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(QualityFixture, StoredValueOutsideTheLevelsChangesNothing) {
    stored = 7;
    Start(3000);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(stored, 7);
}

TEST(QualityManager, ReadsTheFastestCoreFromCpuInfo) {
    const char* info =
        "processor\t: 0\ncpu MHz\t\t: 1795.123\nmodel name\t: x\n"
        "processor\t: 1\ncpu MHz\t\t: 2600.000\n";
    EXPECT_DOUBLE_EQ(QualityManager::ParseCpuInfoMHz(info), 2600.0);
    EXPECT_EQ(QualityManager::ParseCpuInfoMHz("no frequency here"), 0.0);
}

struct NotificationFixture : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    platform::FakeLocalNotifications service;
    platform::Clock::time_point now = platform::Clock::time_point(hours(24 * 20000));
    NotificationManager* Make() {
        auto* obj = GameObject::Create("NotificationManager");
        obj->SetActive(false);
        auto* m = obj->AddComponent<NotificationManager>();
        m->service = &service;
        m->pickIndex = [](int n) { return n - 1; };
        m->now = [this] { return now; };
        obj->SetActive(true);
        return m;
    }
};

TEST_F(NotificationFixture, EveryStartReplacesTheRemindersWithNineteenNewOnes) {
    NotificationManager& manager = *Make();
    headless.RunFrame();  // the start of the run
    ASSERT_EQ(service.scheduled.size(), 19u);
    EXPECT_EQ(service.cancelCount, 1);
    ASSERT_EQ(service.channels.size(), 1u);
    EXPECT_EQ(service.channels[0].id, "channel_id");
    EXPECT_EQ(service.channels[0].title, "VOSK Tarvo");
    EXPECT_EQ(service.scheduled.front().fireTime, now + hours(24));
    EXPECT_EQ(service.scheduled.back().fireTime, now + hours(24 * 150));
    EXPECT_EQ(service.scheduled[0].title, "Juega al ritmo de VOSK tarvo");
    EXPECT_EQ(service.scheduled[0].smallIcon, "small_icon");
    EXPECT_EQ(service.scheduled[0].largeIcon, "large_icon");
    EXPECT_EQ(manager.notifications.size(), 7u);

    now += hours(24 * 3);  // a start on day 3 pushes everything forward
    manager.StartManager();
    EXPECT_EQ(service.cancelCount, 2);
    ASSERT_EQ(service.scheduled.size(), 19u);
    EXPECT_EQ(service.scheduled.front().fireTime, now + hours(24));
}

TEST_F(NotificationFixture, OneOffNotificationMinutesFromNow) {
    NotificationManager& manager = *Make();
    manager.SetNewNotification(90, "Ya puedes abrir los regalos gratis 💰");
    ASSERT_EQ(service.scheduled.size(), 1u);
    EXPECT_EQ(service.scheduled[0].fireTime, now + minutes(90));
    EXPECT_EQ(service.scheduled[0].title, NotificationManager::kTitle);
    EXPECT_EQ(service.scheduled[0].channelId, "channel_id");
}

TEST(DesktopNotifications, ScheduleSurvivesARestartAndDueOnesAreShownOnce) {
    test::TempDir dir;
    const auto file = dir.path() / "notifications.json";
    std::vector<std::string> shown;
    auto show = [&](const platform::LocalNotification& n) { shown.push_back(n.text); };
    const auto t0 = platform::Clock::time_point(seconds(1'800'000'000));
    {
        platform::DesktopLocalNotifications desk(file, show);
        desk.Schedule({"t", "soon", "s", "l", t0 + seconds(10), "channel_id"});
        desk.Schedule({"t", "later", "s", "l", t0 + hours(5), "channel_id"});
    }
    platform::DesktopLocalNotifications again(file, show);
    ASSERT_EQ(again.Pending().size(), 2u);
    again.Poll(t0 + seconds(11));
    again.Poll(t0 + seconds(12));
    EXPECT_EQ(shown, std::vector<std::string>{"soon"});
    EXPECT_EQ(again.Pending().size(), 1u);
    again.CancelAll();
    EXPECT_TRUE(platform::DesktopLocalNotifications(file, show).Pending().empty());
}

// The reminder series of a start is one write of the schedule, and a folder that can't take it is said once.
TEST_F(NotificationFixture, SeriesOfAStartIsOneWriteAndAFailureOneWarning) {
    test::TempDir dir;
    std::vector<std::string> warnings;
    auto previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    const auto file = dir.path() / "missing" / "notifications.json";
    platform::DesktopLocalNotifications desk(file, [](const auto&) {});
    NotificationManager& manager = *Make();
    manager.service = &desk;
    headless.RunFrame();  // the start of the run
    manager.SetNewNotification(90, "gift");
    Log::SetSink(previous);
    EXPECT_EQ(desk.Pending().size(), 20u);  // kept for this run
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(DesktopNotifications, UnreadableScheduleIsSetAsideNotLost) {
    test::TempDir dir;
    const auto file = dir.path() / "notifications.json";
    ASSERT_TRUE(Files::WriteFileAtomic(file, "{not json", nullptr));
    platform::DesktopLocalNotifications desk(file, [](const auto&) {});
    EXPECT_TRUE(desk.Pending().empty());
    int kept = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++kept;
    EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace rieles
