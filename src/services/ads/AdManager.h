#pragma once
// The advertising wrapper for the whole game: interstitials between levels, paced so that one shows only when
// more than `timeToShow` seconds (15 by default, 600 after the no-advertisement gift) have passed since the last
// advertisement of either kind ended, and rewarded videos for the free gifts, the reward multiplier and the
// revive. It keeps one unit of each kind loaded and moves the network's callbacks, which may arrive on another
// thread, onto the main loop: the handlers only raise flags; once per frame at most one flag is handled, in the
// order opened, closed, reward earned, reward cancelled, and the caller's callback runs there. A reward earned
// clears a pending cancel, so a video whose reward and close both arrive before the next frame counts as
// watched. Every stored callback runs at most once.
//
// The unit ids and the application id are settings ("AdAppId", "AdInterstitialId", "AdRewardedId"). With the
// setting "NoAds" on, interstitials never show (rewarded cards still do).

#include "engine/scene/SingleInstance.h"
#include "platform/ads/AdNetwork.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace rieles {

class AdManager : public SingleInstance<AdManager> {
public:
    float timetoShowBase = 15.0f;
    float timeToShow = 15.0f;
    double lastTimeShowed = 0.0;  // real seconds since the start of the run
    std::string APP_ID, INTERSTITIAL_ID, VIDEOREWARD_ID;

    // Set before the object wakes; none: the desktop break cards of the whole run.
    platform::IAdNetwork* network = nullptr;
    // Real seconds since the start of the run; replaceable for tests.
    std::function<double()> now;

    bool CanShow() const;
    void ShowInterstitial(std::function<void()> actionFinished, std::function<void()> actionOpened = {});
    void ShowVideoReward(std::function<void()> actionFinished, std::function<void()> actionOnError,
                         std::function<void()> actionCanceled);
    void SetTimeToShow(float value) { timeToShow = value; }

    bool RewardWatched() const { return flags_->rewardWatched; }
    void RewardWatched(bool v) { flags_->rewardWatched = v; }
    bool RewardCanceled() const { return flags_->rewardCanceled; }
    void RewardCanceled(bool v) { flags_->rewardCanceled = v; }
    bool InterstitialClosed() const { return flags_->interstitialClosed; }
    void InterstitialClosed(bool v) { flags_->interstitialClosed = v; }
    bool InterstitialOpened() const { return flags_->interstitialOpened; }
    void InterstitialOpened(bool v) { flags_->interstitialOpened = v; }

    void StartManager();
    void RequestInterstitial();
    void RequestVideoReward();
    // The network's events (any thread): they only raise flags, and ask for new units on the next frame.
    void HandleUserEarnedReward() { Handle(*flags_, &Flags::rewardWatched, &Flags::needVideo); }
    void HandleRewardedAdClosed() { Handle(*flags_, &Flags::rewardCanceled, &Flags::needVideo); }
    void HandleRewardedAdFailedToShow() { Handle(*flags_, nullptr, &Flags::needVideo); }
    void HandleOnAdOpening() { Handle(*flags_, &Flags::interstitialOpened, nullptr); }
    void HandleOnAdClosed() { Handle(*flags_, &Flags::interstitialClosed, &Flags::needInterstitial); }

    // The setting that turns interstitials off.
    static bool NoAds();
    static void NoAds(bool on);
    // The desktop break cards the game draws (none when another network is in use).
    static platform::BreakCards* Cards();

protected:
    void Start() override { StartManager(); }
    void Update() override;

private:
    struct Flags {
        std::atomic<bool> rewardWatched{false}, rewardCanceled{false}, interstitialClosed{false},
            interstitialOpened{false}, needInterstitial{false}, needVideo{false};
    };
    static void Handle(Flags& f, std::atomic<bool> Flags::*flag, std::atomic<bool> Flags::*need) {
        if (flag) (f.*flag) = true;
        if (need) (f.*need) = true;
    }
    double Now() const;
    platform::IAdNetwork& Network();

    // Shared with the units' callbacks, which may outlive this component.
    std::shared_ptr<Flags> flags_ = std::make_shared<Flags>();
    std::unique_ptr<platform::IAdUnit> interstitial_, rewarded_;
    std::function<void()> actionOpenedInterstitial, actionFinishedInterstitial, actionFinishedReward,
        actionCanceledReward;
};

}  // namespace rieles
