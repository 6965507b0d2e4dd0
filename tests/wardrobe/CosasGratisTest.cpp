// The free-gift chain over a waiting period, on a clock the test sets: gifts in order, the countdown and its
// reminder, a restart in the middle of the period, the period's end mid-chain, and a clock set back.
#include "wardrobe/CosasGratisManager.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/NotificationManager.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

using namespace std::chrono;

FechaLocal At(int hour, int minute = 0) {
    return local_days{year{2026} / December / 23} + hours(hour) + minutes(minute);
}

struct Gifts : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    platform::FakeLocalNotifications notes;
    FechaLocal now = At(12);

    void SetUp() override {
        GlobalData::ResetState();
        SaveManager::save = std::make_unique<SaveData>();
        GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        auto* n = GameObject::Create("Notifications");
        n->SetActive(false);
        auto* nm = n->AddComponent<NotificationManager>();
        nm->service = &notes;
        nm->now = [] { return platform::Clock::time_point{}; };
        n->SetActive(true);
    }
    void TearDown() override {
        SaveManager::save.reset();
        GlobalData::ResetState();
    }
    CosasGratisManager* Start() {
        if (auto* old = CosasGratisManager::Instance()) {
            Destroy(old->gameObject());
            headless.RunFrames(1);
        }
        auto* o = GameObject::Create("Gifts");
        o->SetActive(false);
        auto* m = o->AddComponent<CosasGratisManager>();
        m->rewards.assign(3, false);
        m->timeToRestart = 4;
        m->ahora = [this] { return now; };
        o->SetActive(true);
        headless.RunFrames(1);
        return m;
    }
    // Minutes from now of the newest free-gift reminder.
    long ReminderMinutes() const {
        for (auto it = notes.scheduled.rbegin(); it != notes.scheduled.rend(); ++it)
            if (it->text == CosasGratisManager::kRecordatorio)
                return duration_cast<minutes>(it->fireTime - platform::Clock::time_point{}).count();
        return -1;
    }
};

TEST_F(Gifts, ChainInOrderOverAPeriodThatEndsMidChain) {
    CosasGratisManager* m = Start();
    EXPECT_EQ(m->rewards, (std::vector<bool>{true, false, false})) << "a fresh start offers the first gift";
    EXPECT_EQ(m->timeLeft, "");

    m->SetActiveNext();  // gift 1 of 3 at 12:00
    EXPECT_EQ(m->rewards, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(ReminderMinutes(), 240);
    EXPECT_NE(m->timeLeft.find("04:00:00"), std::string::npos) << m->timeLeft;
    EXPECT_TRUE(GlobalData::RewardChainActivated());

    // A restart at 13:30 resumes the countdown and schedules the reminder for 16:00.
    now = At(13, 30);
    m = Start();
    EXPECT_EQ(m->rewards, (std::vector<bool>{false, true, false}));
    EXPECT_NE(m->timeLeft.find("02:30:00"), std::string::npos) << m->timeLeft;
    EXPECT_EQ(ReminderMinutes(), 150);

    m->SetActiveNext();
    m->SetActiveNext();
    EXPECT_EQ(m->rewards, (std::vector<bool>{false, false, false})) << "after the last gift, none until the end";

    // At 16:00 the chain starts over (here with gifts 2 and 3 taken; untaken ones are lost the same way).
    now = At(16);
    headless.RunFrames(40);
    EXPECT_EQ(m->rewards, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(m->timeLeft, "");
    EXPECT_FALSE(GlobalData::RewardChainActivated());
    EXPECT_EQ(GlobalData::CurrentRewardIndex(), 0);
}

TEST_F(Gifts, ClockSetBackRestartsTheWaitInFullAndKeepsTakenGifts) {
    CosasGratisManager* m = Start();
    m->SetActiveNext();  // 12:00
    now = At(9);         // the player sets the clock back three hours
    m = Start();
    EXPECT_EQ(m->rewards, (std::vector<bool>{false, true, false})) << "the chain did not come back early";
    EXPECT_NE(m->timeLeft.find("04:00:00"), std::string::npos) << m->timeLeft;
    now = At(13);  // four hours after the moment it was noticed: not locked for longer
    headless.RunFrames(40);
    EXPECT_EQ(m->rewards, (std::vector<bool>{true, false, false}));
}

TEST(FormatoHoras, HoursMinutesSecondsWithoutDays) {
    EXPECT_EQ(FormatoHoras(hours(4)), "04:00:00");
    EXPECT_EQ(FormatoHoras(hours(2) + minutes(29) + seconds(59)), "02:29:59");
    EXPECT_EQ(FormatoHoras(hours(25)), "01:00:00");
    EXPECT_EQ(FormatoHoras(seconds(-5)), "00:00:00");
}

}  // namespace
}  // namespace rieles
