/*
 * Shows advertisements and brings their outcome back to the caller on the main loop. A Show method
 * stores the caller's callbacks and starts a loaded unit; the unit's events raise atomic flags,
 * and Update turns those flags into callbacks and requests for fresh units. When no unit is ready,
 * the Show methods ask for one and answer the caller straight away instead of waiting. The end of
 * an advertisement, interstitial or rewarded, restarts the clock that CanShow reads.
 */
#include "services/ads/AdManager.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"

namespace rieles {
namespace {

// Runs a stored callback once: it is taken out of its slot first, so a callback that shows another
// advertisement cannot be run twice.
void RunOnce(std::function<void()>& slot) {
    auto f = std::move(slot);
    // A moved-from std::function is in an unspecified state, so the slot is emptied explicitly.
    slot = nullptr;
    if (f) f();
}

}  // namespace

platform::BreakCards* AdManager::Cards() {
    // Built on the first call and kept for the run, so a later change of the setting has no effect
    // on the cards.
    static platform::BreakCards cards(Settings::GetFloat("AdsBreakSeconds", 5.0f));
    return &cards;
}

bool AdManager::NoAds() { return Settings::GetInt("NoAds", 0) != 0; }
void AdManager::NoAds(bool on) { Settings::SetInt("NoAds", on ? 1 : 0); }

double AdManager::Now() const { return now ? now() : Time::RealtimeSinceStartup(); }

platform::IAdNetwork& AdManager::Network() { return network ? *network : *Cards(); }

// The comparison is strict: with a wait of 15 and a last end at 100, second 115 is still too
// early. As lastTimeShowed starts at 0, the first interstitial of a run has to wait too.
bool AdManager::CanShow() const { return timeToShow < Now() - lastTimeShowed; }

void AdManager::StartManager() {
    timeToShow = timetoShowBase;
    if (APP_ID.empty()) APP_ID = Settings::GetString("AdAppId", "rieles-desktop");
    if (INTERSTITIAL_ID.empty()) INTERSTITIAL_ID = Settings::GetString("AdInterstitialId", "break-card");
    if (VIDEOREWARD_ID.empty()) VIDEOREWARD_ID = Settings::GetString("AdRewardedId", "reward-card");
    Network().Initialize(APP_ID);
    RequestInterstitial();
    RequestVideoReward();
}

void AdManager::RequestInterstitial() {
    // The callbacks hold the flags weakly, so an event that arrives after this component is gone
    // finds nothing to lock and does nothing.
    std::weak_ptr<Flags> f = flags_;
    platform::AdCallbacks cb;
    cb.opened = [f] { if (auto s = f.lock()) Handle(*s, &Flags::interstitialOpened, nullptr); };
    cb.closed = [f] { if (auto s = f.lock()) Handle(*s, &Flags::interstitialClosed, &Flags::needInterstitial); };
    // An interstitial that fails to show ends at once: its caller is waiting for the finished callback.
    cb.failedToShow = [f] { if (auto s = f.lock()) Handle(*s, &Flags::interstitialClosed, &Flags::needInterstitial); };
    interstitial_ = Network().Create(platform::AdKind::Interstitial, INTERSTITIAL_ID, std::move(cb));
    if (interstitial_) interstitial_->Load();
}

void AdManager::RequestVideoReward() {
    std::weak_ptr<Flags> f = flags_;
    platform::AdCallbacks cb;
    cb.earned = [f] { if (auto s = f.lock()) Handle(*s, &Flags::rewardWatched, &Flags::needVideo); };
    cb.closed = [f] { if (auto s = f.lock()) Handle(*s, &Flags::rewardCanceled, &Flags::needVideo); };
    cb.failedToShow = [f] { if (auto s = f.lock()) Handle(*s, nullptr, &Flags::needVideo); };
    rewarded_ = Network().Create(platform::AdKind::Rewarded, VIDEOREWARD_ID, std::move(cb));
    if (rewarded_) rewarded_->Load();
}

void AdManager::ShowInterstitial(std::function<void()> actionFinished, std::function<void()> actionOpened) {
    if (!NoAds() && CanShow()) {
        if (interstitial_ && interstitial_->IsLoaded()) {
            // Flags left over from an earlier advertisement would otherwise fire the callbacks
            // stored just below.
            flags_->interstitialClosed = false;
            flags_->interstitialOpened = false;
            actionFinishedInterstitial = std::move(actionFinished);
            actionOpenedInterstitial = std::move(actionOpened);
            // A longer wait set through SetTimeToShow lasts only until the next interstitial is
            // shown; a wait of 600 drops back to the base here.
            timeToShow = timetoShowBase;
            interstitial_->Show();
            return;
        }
        if (interstitial_)
            RequestInterstitial();
        else
            StartManager();
    }
    if (actionFinished) actionFinished();
}

void AdManager::ShowVideoReward(std::function<void()> actionFinished, std::function<void()> actionOnError,
                                std::function<void()> actionCanceled) {
    if (rewarded_ && rewarded_->IsLoaded()) {
        flags_->rewardWatched = false;
        flags_->rewardCanceled = false;
        actionFinishedReward = std::move(actionFinished);
        actionCanceledReward = std::move(actionCanceled);
        rewarded_->Show();
        return;
    }
    if (rewarded_)
        RequestVideoReward();
    else
        StartManager();
    if (actionOnError) actionOnError();
}

void AdManager::Update() {
    // New units asked for by the network's events (made here, on the main thread).
    if (flags_->needInterstitial.exchange(false)) RequestInterstitial();
    // exchange reads and clears in one step, so a request raised on another thread right
    // afterwards stays set for the next frame.
    if (flags_->needVideo.exchange(false)) RequestVideoReward();

    Flags& f = *flags_;
    if (f.interstitialOpened) {
        // Lowered before the callback runs, because the callback may itself show another
        // advertisement that uses the same flags.
        f.interstitialOpened = false;
        RunOnce(actionOpenedInterstitial);
    } else if (f.interstitialClosed) {
        lastTimeShowed = Now();
        f.interstitialClosed = false;
        RunOnce(actionFinishedInterstitial);
    } else if (f.rewardWatched) {
        lastTimeShowed = Now();
        f.rewardWatched = false;
        f.rewardCanceled = false;
        // If the close event comes in a later frame and no new video has been started, it finds
        // this slot empty and only moves lastTimeShowed.
        actionCanceledReward = nullptr;
        RunOnce(actionFinishedReward);
    } else if (f.rewardCanceled) {
        lastTimeShowed = Now();
        f.rewardCanceled = false;
        actionFinishedReward = nullptr;
        RunOnce(actionCanceledReward);
    }
}

}  // namespace rieles
