/*
 * Checks the graphics level and the local reminders, both through managers that take their
 * surroundings as replaceable members: a store, a processor reading, a clock, a notification
 * service. The fixtures add the manager to an inactive object, set those members, then activate
 * the object, and a headless frame runs its start. Quality tests follow a level from the processor
 * or the store to the render scale and particle counts. Notification tests look at what reaches a
 * fake service, or at the schedule file the desktop service keeps. QualitySettings and the log
 * sink are shared by the whole process, so they have to be put back after use.
 */
#include "services/NotificationManager.h"
#include "services/QualityManager.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/render/Particles.h"
#include "engine/render/Quality.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace rieles {
namespace {
using namespace std::chrono;

// Each limit belongs to the level above it: 1199.9 is Low and 1200 is Medium, with further steps
// at 1600 and 2400. A reading of 0, which ParseCpuInfoMHz gives when it finds no frequency, ends
// up as Low.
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
    // The engine's quality settings are static and would leak into the next test.
    ~QualityFixture() override {
        QualitySettings::SetActive({});
        QualitySettings::SetLevel(0);
    }
    Engine engine;
    HeadlessBackend headless{engine};
    std::optional<int> stored;
    int processorReads = 0;
    std::vector<GraphicsQuality> applied;
    // A manager started as the game starts it, on a processor of `mhz`.
    QualityManager* Start(double mhz) {
        auto* obj = GameObject::Create("QualityManager");
        // The object stays inactive until the members below are set, so the manager can't start
        // with its default store or read the real processor.
        obj->SetActive(false);
        auto* q = obj->AddComponent<QualityManager>();
        q->store = {[this] { return stored; }, [this](int v) { stored = v; }};
        // This hook just records the level. The tests below still expect QualitySettings to
        // change, so the manager must not depend on the hook for that.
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
    // The first manager has to be gone before the second starts, and the destruction needs a frame
    // to take effect.
    Destroy(QualityManager::Instance()->gameObject());
    headless.RunFrame();
    // 3000 MHz would give Ultra on a first start. High shows that the stored 2 was used, and
    // processorReads stays at 1.
    EXPECT_EQ(Start(3000)->GetGraphicsSettings(), GraphicsQuality::High);
    EXPECT_EQ(processorReads, 1);
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(QualityFixture, StoredValueOutsideTheLevelsChangesNothingWithOneWarning) {
    stored = 7;
    // Values that differ from the built-in levels, so that any level applied by mistake would
    // show.
    QualitySettings::SetActive({0.8f, 0.6f});
    int warnings = 0;
    auto previous = Log::SetSink([&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
    Start(3000);
    // The sink refers to a local counter, so the earlier one has to be back before the test ends.
    Log::SetSink(previous);
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(stored, 7);
    EXPECT_EQ(warnings, 1);
    EXPECT_FLOAT_EQ(QualitySettings::Active().renderScale, 0.8f);  // the engine keeps its own settings
}

// Each level as the game applies it: the 3D scene's size for a 1920x1080 window and the particles that a
// thousand asked-for ones (in bursts of 3, so the shares' fractions carry over) become.
TEST_F(QualityFixture, EachLevelSetsTheRenderScaleAndTheParticleShare) {
    struct Case {
        int level;
        glm::ivec2 scene;
        // The sizes follow from render scales of 0.5, 0.75, 1 and 1, and the particle counts from
        // shares of a quarter, a half, three quarters and all.
        std::size_t particles;
    } cases[] = {{0, {960, 540}, 250}, {1, {1440, 810}, 500}, {2, {1920, 1080}, 750}, {3, {1920, 1080}, 1000}};
    for (const Case& c : cases) {
        stored = c.level;
        QualityManager* q = Start(1000);
        EXPECT_EQ(QualitySettings::Level(), c.level);
        EXPECT_EQ(QualitySettings::ScaledSize({1920, 1080}), c.scene) << c.level;
        ParticleSettings ps;
        ps.lifetime = 10.0f;
        // The cap is high enough not to interfere: a quarter of 5000 is still 1250, above the 250
        // expected at level 0. Nothing advances time here, so no particle expires before the
        // count.
        ps.maxParticles = 5000;
        ParticleSystem particles(ps);
        // 333 bursts of 3 and a last single one ask for 1000. At a quarter share a burst is worth
        // 0.75 particles, so rounding each one down would give none at all; carrying the fraction
        // gives 250.
        for (int i = 0; i < 333; ++i) particles.Emit({0, 0, 0}, 3);
        particles.Emit({0, 0, 0}, 1);
        EXPECT_EQ(particles.AliveCount(), c.particles) << c.level;
        // A system's cap shrinks with the share too.
        ps.maxParticles = 100;
        ParticleSystem capped(ps);
        // The request is far above the cap at any level. At level 0 the cap of 100 becomes 25,
        // which is 250 / 10.
        capped.Emit({0, 0, 0}, 1000);
        EXPECT_EQ(capped.AliveCount(), c.particles / 10) << c.level;
        Destroy(q->gameObject());
        headless.RunFrame();
    }
    // Changing the level (the options pop-up) applies it at once.
    QualityManager* q = Start(1000);
    // The manager started on level 3, left in the store by the last case. No frame runs between
    // this call and the checks, so the scale and the stored value must change within the call.
    q->SetGraphicsSettings(GraphicsQuality::Low);
    EXPECT_FLOAT_EQ(QualitySettings::Active().renderScale, 0.5f);
    EXPECT_EQ(stored, 0);
}

// A refusal has to name the path of the bad value, such as levels[0].renderScale, so that whoever
// edits the file can find it. The messages are matched by a fragment, which leaves the rest of the
// wording free.
TEST(QualityManager, LevelsComeFromTheDataFileAndABadOneIsRefusedByName) {
    const auto shipped = QualityManager::LoadLevels(test::SourceDir() / "assets" / "graphics_quality.json");
    EXPECT_FLOAT_EQ(shipped[0].renderScale, 0.5f);
    EXPECT_FLOAT_EQ(shipped[3].particleFraction, 1.0f);
    struct Case {
        const char* json;
        const char* why;
    } cases[] = {
        {"{\"levels\": []}", "levels: expected 4 levels"},
        {"{\"levels\": [{\"renderScale\": 0.1, \"particles\": 1}, {}, {}, {}]}", "levels[0].renderScale: expected a scale"},
        {"{\"levels\": [{\"renderScale\": 1, \"particles\": 2}, {}, {}, {}]}", "levels[0].particles: expected a share"},
        {"{\"levels\": [{\"renderScale\": \"x\", \"particles\": 1}, {}, {}, {}]}", "levels[0].renderScale: expected"},
        {"[1, 2]", "expected an object"},
        {"{levels", "not valid JSON"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(QualityManager::ParseLevels(c.json, &why)) << c.json;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.json << " -> " << why;
    }
    // A file that cannot be read leaves the built-in levels.
    EXPECT_FLOAT_EQ(QualityManager::LoadLevels("/nonexistent/graphics_quality.json")[1].renderScale, 0.75f);
}

// Cores can report different speeds, and the highest counts: 2600 wins over 1795.123 although it
// comes second.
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
    // A fixed moment, 20000 days after the clock's epoch, keeps the expected times exact.
    platform::Clock::time_point now = platform::Clock::time_point(hours(24 * 20000));
    NotificationManager* Make() {
        auto* obj = GameObject::Create("NotificationManager");
        obj->SetActive(false);
        auto* m = obj->AddComponent<NotificationManager>();
        m->service = &service;
        // Always takes the last entry, in place of a choice the test could not predict.
        m->pickIndex = [](int n) { return n - 1; };
        m->now = [this] { return now; };
        obj->SetActive(true);
        return m;
    }
};

// The reminders run from 24 hours to 150 days after the start. Old ones are cancelled before the
// new series is scheduled, so a second start leaves 19 and not 38, all counted from the new time.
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
    // No frame has run, so the start has not scheduled its series and this is the single entry. It
    // must already carry the channel id.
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
        // The inner scope destroys this service, so the next one can know the two entries from the
        // file alone.
        platform::DesktopLocalNotifications desk(file, show);
        desk.Schedule({"t", "soon", "s", "l", t0 + seconds(10), "channel_id"});
        desk.Schedule({"t", "later", "s", "l", t0 + hours(5), "channel_id"});
    }
    platform::DesktopLocalNotifications again(file, show);
    ASSERT_EQ(again.Pending().size(), 2u);
    // One second past the first entry's time. The second poll must not show it again, and the
    // entry due in five hours stays pending.
    again.Poll(t0 + seconds(11));
    again.Poll(t0 + seconds(12));
    EXPECT_EQ(shown, std::vector<std::string>{"soon"});
    EXPECT_EQ(again.Pending().size(), 1u);
    again.CancelAll();
    // A fresh service reads the file again, which shows that CancelAll also cleared the saved
    // schedule.
    EXPECT_TRUE(platform::DesktopLocalNotifications(file, show).Pending().empty());
}

// The reminder series of a start is one write of the schedule, and a folder that can't take it is said once.
TEST_F(NotificationFixture, SeriesOfAStartIsOneWriteAndAFailureOneWarning) {
    test::TempDir dir;
    std::vector<std::string> warnings;
    auto previous = Log::SetSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    // The folder "missing" is not created, so every write of the schedule fails.
    const auto file = dir.path() / "missing" / "notifications.json";
    platform::DesktopLocalNotifications desk(file, [](const auto&) {});
    NotificationManager& manager = *Make();
    // Make() has set the fake service. It has to be swapped before the frame, because the start
    // sends its series there.
    manager.service = &desk;
    headless.RunFrame();  // the start of the run
    manager.SetNewNotification(90, "gift");
    Log::SetSink(previous);
    // The 19 reminders of the start plus the one-off. Both writes fail, yet just the first gives a
    // warning.
    EXPECT_EQ(desk.Pending().size(), 20u);  // kept for this run
    EXPECT_EQ(warnings.size(), 1u);
}

// A schedule that can't be parsed starts empty, and its file is kept in the same folder under a
// name containing ".corrupt-".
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
