// The advertising wrapper over a scripted network: pacing of interstitials, exactly one callback per shown
// advertisement in the documented order, callbacks from another thread handled on the main loop, late
// callbacks after the wrapper is gone, and the desktop break cards counting down on their worker thread.
#include "services/ads/AdManager.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace rieles {
namespace {

using platform::AdKind;

// The tests own the time and the network: the wrapper asks now for the time, which returns clock,
// and advertisement events are fired by hand. calls records which callbacks arrived and in what
// order.
struct Ads : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    platform::FakeAdNetwork net;
    double clock = 0.0;
    AdManager* ads = nullptr;
    std::vector<std::string> calls;

    void SetUp() override {
        Settings::SetInt("NoAds", 0);
        auto* o = GameObject::Create("Ads");
        // Kept inactive until the fake network and clock are set, so that the component starts
        // with them.
        o->SetActive(false);
        ads = o->AddComponent<AdManager>();
        ads->network = &net;
        ads->now = [this] { return clock; };
        o->SetActive(true);
        headless.RunFrames(1);
    }
    void Frame() { headless.RunFrames(1); }
    // The text is captured by value because the callback may run frames later, after the argument
    // is gone.
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what); };
    }
    void Reward() { ads->ShowVideoReward(Note("finished"), Note("error"), Note("canceled")); }
};

TEST_F(Ads, StartLoadsOneUnitOfEachKind) {
    EXPECT_TRUE(net.initialized);
    EXPECT_EQ(net.appId, "rieles-desktop");
    ASSERT_NE(net.Newest(AdKind::Interstitial), nullptr);
    ASSERT_NE(net.Newest(AdKind::Rewarded), nullptr);
    EXPECT_TRUE(net.Newest(AdKind::Rewarded)->loaded);
}

TEST_F(Ads, InterstitialsArePacedAfterEitherKindOfAdvertisement) {
    ads->ShowInterstitial(Note("finished"), Note("opened"));
    EXPECT_EQ(calls, std::vector<std::string>{"finished"}) << "not 15 s since the start yet: at once, no show";
    EXPECT_EQ(net.Newest(AdKind::Interstitial)->shows, 0);

    calls.clear();
    // 20 s have passed since the start at 0, more than the 15 s gap.
    clock = 20.0;
    ads->ShowInterstitial(Note("finished"), Note("opened"));
    EXPECT_TRUE(calls.empty()) << "shown: the caller waits";
    auto unit = net.Newest(AdKind::Interstitial);
    EXPECT_EQ(unit->shows, 1);
    // Both events arrive before a frame runs; the wrapper must still hand them over one by one.
    unit->callbacks.opened();
    unit->callbacks.closed();
    Frame();
    EXPECT_EQ(calls, std::vector<std::string>{"opened"}) << "one flag per frame, opened first";
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"opened", "finished"}));
    Frame();
    EXPECT_GT(net.Newest(AdKind::Interstitial)->loads, 0) << "a new unit after the close";
    EXPECT_NE(net.Newest(AdKind::Interstitial), unit);

    calls.clear();
    clock = 30.0;  // 10 s after the last one ended
    ads->ShowInterstitial(Note("finished"));
    EXPECT_EQ(calls, std::vector<std::string>{"finished"});

    // A rewarded video counts too; the no-advertisement gift raises the gap to ten minutes.
    calls.clear();
    clock = 100.0;
    Reward();
    net.Newest(AdKind::Rewarded)->callbacks.earned();
    Frame();
    ads->SetTimeToShow(600.0f);
    // The video was rewarded at 100, so 650 is 550 s later and inside the 600 s gap, while 701 is
    // 601 s later. The skipped request must not restart the gap, or 701 would come just 51 s after
    // it.
    clock = 650.0;
    ads->ShowInterstitial(Note("skipped"));
    clock = 701.0;
    ads->ShowInterstitial(Note("shown"));
    // "shown" is absent because that interstitial is still open: its close was not fired.
    EXPECT_EQ(calls, (std::vector<std::string>{"finished", "skipped"}));
    EXPECT_FLOAT_EQ(ads->timeToShow, 15.0f) << "a shown interstitial brings the gap back";
}

TEST_F(Ads, ExactlyOneRewardCallbackWhateverTheNetworkReports) {
    // "-" stands for a frame between events. A video that fails to show yields none of the three
    // callbacks, in contrast to an interstitial, whose caller is told that it finished.
    const struct {
        const char* what;
        std::vector<const char*> events;  // fired before the next frame
        std::vector<std::string> expected;
    } cases[] = {
        {"reward and close before the next frame", {"earned", "closed"}, {"finished"}},
        {"closed without the reward", {"closed"}, {"canceled"}},
        {"failed to show after loading", {"failed"}, {}},
        {"reward, then a close a frame later", {"earned", "-", "closed"}, {"finished"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        Reward();
        // Taken before the events, as a new unit takes its place as the newest once this one ends.
        auto unit = net.Newest(AdKind::Rewarded);
        ASSERT_EQ(unit->shows, 1) << c.what;
        for (const char* e : c.events) {
            const std::string ev = e;
            if (ev == "-") {
                Frame();
                continue;
            }
            // The network reports from its own thread.
            platform::FakeAdNetwork::FireFromThread([&] {
                if (ev == "earned") unit->callbacks.earned();
                if (ev == "closed") unit->callbacks.closed();
                if (ev == "failed") unit->callbacks.failedToShow();
            });
        }
        // More frames than there are events, so that a second callback delivered late would be
        // caught.
        for (int i = 0; i < 4; ++i) Frame();
        EXPECT_EQ(calls, c.expected) << c.what;
        EXPECT_NE(net.Newest(AdKind::Rewarded), unit) << c.what << ": a new video is requested";
        EXPECT_TRUE(net.Newest(AdKind::Rewarded)->loaded) << c.what;
    }
    // No video ready: the error at once, and a new request.
    calls.clear();
    // Set before the request, so the unit it creates does not become ready. No frame runs
    // afterwards: the error has to come from within the call.
    net.failLoads = true;
    ads->RequestVideoReward();
    Reward();
    EXPECT_EQ(calls, std::vector<std::string>{"error"});
}

TEST_F(Ads, InterstitialThatFailsToShowStillEndsForItsCaller) {
    clock = 20.0;
    ads->ShowInterstitial(Note("finished"));
    net.Newest(AdKind::Interstitial)->callbacks.failedToShow();
    Frame();
    EXPECT_EQ(calls, std::vector<std::string>{"finished"});
}

TEST_F(Ads, NoAdsSettingSkipsInterstitialsButNotRewards) {
    AdManager::NoAds(true);
    // Far beyond the 15 s gap, so that pacing can't be the cause of the skip.
    clock = 100.0;
    ads->ShowInterstitial(Note("finished"));
    EXPECT_EQ(calls, std::vector<std::string>{"finished"});
    EXPECT_EQ(net.Newest(AdKind::Interstitial)->shows, 0);
    Reward();
    EXPECT_EQ(net.Newest(AdKind::Rewarded)->shows, 1);
    // Settings outlive the fixture, so the switch is put back for the tests that follow.
    AdManager::NoAds(false);
}

TEST_F(Ads, LateCallbacksAfterTheWrapperIsGoneTouchNothing) {
    Reward();
    // Holding the unit keeps its callbacks callable after the component has gone.
    auto unit = net.Newest(AdKind::Rewarded);
    Destroy(ads->gameObject());
    headless.RunFrames(2);
    unit->callbacks.earned();  // would write freed memory if the callbacks held the component
    unit->callbacks.closed();
    // A frame in which a report that was still queued would reach calls.
    headless.RunFrames(1);
    EXPECT_TRUE(calls.empty());
}

TEST(BreakCards, RewardOnlyWhenTheCardRanToItsEnd) {
    platform::BreakCards cards(0.05, {"Tip: hold long notes to the end"});
    // Atomic because the worker thread runs the callbacks while this one reads the counters.
    std::atomic<int> earned{0}, closed{0}, opened{0};
    platform::AdCallbacks cb;
    cb.opened = [&] { ++opened; };
    cb.earned = [&] { ++earned; };
    cb.closed = [&] { ++closed; };
    auto unit = cards.Create(AdKind::Rewarded, "reward-card", cb);
    unit->Load();
    unit->Show();
    auto card = cards.Current();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->text, "Tip: hold long notes to the end");
    // Waits about 1 s at most for a card of 50 ms. The checks below rely on the reward being
    // reported before the close.
    for (int i = 0; i < 200 && closed == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(opened.load(), 1);
    EXPECT_EQ(earned.load(), 1);
    EXPECT_EQ(closed.load(), 1);
    EXPECT_FALSE(cards.Current());

    // Closed before its end: no reward.
    platform::BreakCards slow(30.0);
    earned = closed = 0;
    auto second = slow.Create(AdKind::Rewarded, "reward-card", cb);
    second->Load();
    second->Show();
    EXPECT_FALSE(second->IsLoaded()) << "a unit shows once per load";
    // The card would run for 30 s and the wait below lasts about 1 s, so the close has to come
    // from this call.
    slow.Close();
    for (int i = 0; i < 200 && closed == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(earned.load(), 0);
    EXPECT_EQ(closed.load(), 1);
}

}  // namespace
}  // namespace rieles
