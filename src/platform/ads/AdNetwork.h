#pragma once
// The door to an advertising network: initialise with an application id, make interstitial and rewarded units
// by unit id, load them, ask whether they are loaded, show them. A unit reports what happens through its
// callbacks — opened, closed, reward earned, failed to show — which may arrive on another thread; whoever
// listens must only note them and act on its own thread.
//
// The desktop has no advertising network. Its form is an in-game break card: showing a unit starts a worker
// thread that counts the card down (a setting, 5 s by default) and reports the events as a network would; the
// game draws the card from `BreakCards::Current()` and closes it through `BreakCards::Close()`. A rewarded
// card earns its reward only once it has run to its end; closing it before is a cancel. The fake form is
// scripted by tests: loads that fail, shows that fail, cancels, and callbacks delivered late or from another
// thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rieles::platform {

enum class AdKind { Interstitial, Rewarded };

struct AdCallbacks {
    std::function<void()> opened;
    std::function<void()> closed;
    std::function<void()> earned;         // rewarded units only
    std::function<void()> failedToShow;
};

class IAdUnit {
public:
    virtual ~IAdUnit() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

class IAdNetwork {
public:
    virtual ~IAdNetwork() = default;
    virtual void Initialize(const std::string& appId) = 0;
    // A new unit; its callbacks are set before it can fire.
    virtual std::unique_ptr<IAdUnit> Create(AdKind kind, const std::string& unitId, AdCallbacks callbacks) = 0;
};

// What the desktop break card shows: the kind, how long it runs and how long is left, whether its reward was
// earned, and a text (a tip or a song's credits).
struct BreakCard {
    AdKind kind = AdKind::Interstitial;
    double seconds = 5.0;
    double left = 5.0;
    bool finished = false;
    std::string text;
};

// The desktop break cards: one at a time, counted down by a worker thread.
class BreakCards final : public IAdNetwork {
public:
    // The card's length and its texts (one is picked per card, in turn).
    explicit BreakCards(double seconds = 5.0, std::vector<std::string> texts = {});
    ~BreakCards() override;

    void Initialize(const std::string& appId) override;
    std::unique_ptr<IAdUnit> Create(AdKind kind, const std::string& unitId, AdCallbacks callbacks) override;

    // The card on screen, if any (a copy; safe from any thread).
    std::optional<BreakCard> Current() const;
    // The player closes the card: a rewarded one that has not run to its end is cancelled.
    void Close();
    void SetTexts(std::vector<std::string> texts);

private:
    class Unit;
    struct Job {
        AdKind kind;
        std::shared_ptr<AdCallbacks> callbacks;
    };
    void Run();

    double seconds_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<BreakCard> card_;
    std::optional<Job> job_;  // the card the worker is to run next
    bool closeAsked_ = false;
    bool stopping_ = false;
    std::vector<std::string> texts_;
    std::size_t nextText_ = 0;
    std::thread worker_;
};

// A scripted network for tests. Units load at once unless `failLoads`; `Show` records the unit and does
// nothing else until the test fires its events (on this thread or, with `FireFromThread`, another one).
class FakeAdNetwork final : public IAdNetwork {
public:
    struct Record {
        AdKind kind;
        std::string unitId;
        AdCallbacks callbacks;
        int loads = 0;
        int shows = 0;
        bool loaded = false;
    };
    bool initialized = false;
    std::string appId;
    bool failLoads = false;
    std::vector<std::shared_ptr<Record>> units;

    void Initialize(const std::string& id) override {
        initialized = true;
        appId = id;
    }
    std::unique_ptr<IAdUnit> Create(AdKind kind, const std::string& unitId, AdCallbacks callbacks) override;

    // The newest unit of this kind (none when there is none).
    std::shared_ptr<Record> Newest(AdKind kind) const;
    // Runs `event` of the newest shown unit of this kind from another thread and waits for it.
    static void FireFromThread(const std::function<void()>& event);
};

}  // namespace rieles::platform
