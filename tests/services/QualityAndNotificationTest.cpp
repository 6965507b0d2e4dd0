#include "services/NotificationManager.h"
#include "services/QualityManager.h"
#include "engine/core/Files.h"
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

TEST(QualityManager, FirstStartStoresTheDefaultAndTheNextReadsItWithoutTheProcessor) {
    std::optional<int> stored;
    int processorReads = 0;
    std::vector<GraphicsQuality> applied;
    auto make = [&] {
        return QualityManager({[&] { return stored; }, [&](int v) { stored = v; }},
                              [&](GraphicsQuality q) { applied.push_back(q); },
                              [&] {
                                  ++processorReads;
                                  return 1800.0;
                              });
    };
    auto first = make();
    first.Start();
    EXPECT_EQ(first.GetGraphicsSettings(), GraphicsQuality::High);
    EXPECT_EQ(stored, 2);
    auto second = make();
    second.Start();
    EXPECT_EQ(second.GetGraphicsSettings(), GraphicsQuality::High);
    EXPECT_EQ(processorReads, 1);
    EXPECT_EQ(applied.size(), 2u);
}

TEST(QualityManager, StoredValueOutsideTheLevelsChangesNothing) {
    std::optional<int> stored = 7;
    int applies = 0;
    QualityManager q({[&] { return stored; }, [&](int v) { stored = v; }}, [&](GraphicsQuality) { ++applies; },
                     [] { return 3000.0; });
    q.Start();
    EXPECT_EQ(applies, 0);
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
    platform::FakeLocalNotifications service;
    platform::Clock::time_point now = platform::Clock::time_point(hours(24 * 20000));
    NotificationManager manager{service, [](int n) { return n - 1; }, [this] { return now; }};
};

TEST_F(NotificationFixture, EveryStartReplacesTheRemindersWithNineteenNewOnes) {
    manager.Start();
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
    manager.Start();
    EXPECT_EQ(service.cancelCount, 2);
    ASSERT_EQ(service.scheduled.size(), 19u);
    EXPECT_EQ(service.scheduled.front().fireTime, now + hours(24));
}

TEST_F(NotificationFixture, OneOffNotificationMinutesFromNow) {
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

TEST(DesktopNotifications, UnreadableScheduleIsSetAsideNotLost) {
    test::TempDir dir;
    const auto file = dir.path() / "notifications.json";
    ASSERT_EQ(Files::WriteFileAtomic(file, "{not json"), "");
    platform::DesktopLocalNotifications desk(file, [](const auto&) {});
    EXPECT_TRUE(desk.Pending().empty());
    int kept = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++kept;
    EXPECT_EQ(kept, 1);
}

}  // namespace
}  // namespace rieles
