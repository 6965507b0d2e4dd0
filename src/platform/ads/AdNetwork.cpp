/*
 * Provides two ad networks behind the same unit interface. BreakCards shows timed cards: Show
 * publishes a card and a job under the mutex, and one worker thread counts the card down and calls
 * the callbacks, while Current and Close may come from other threads. FakeAdNetwork shows nothing;
 * it records what its units are asked to do and leaves firing the callbacks to its user.
 */
#include "platform/ads/AdNetwork.h"

#include <algorithm>

namespace rieles::platform {

// ---- desktop break cards ----------------------------------------------------------------------------------

class BreakCards::Unit final : public IAdUnit {
public:
    // Keeps a reference to its BreakCards, which must outlive it.
    Unit(BreakCards& owner, AdKind kind, AdCallbacks callbacks)
        : owner_(owner), kind_(kind), callbacks_(std::make_shared<AdCallbacks>(std::move(callbacks))) {}
    void Load() override { loaded_ = true; }
    bool IsLoaded() const override { return loaded_; }
    void Show() override;

    BreakCards& owner_;
    AdKind kind_;
    // Shared with the worker, so a card keeps its callbacks even when its unit is gone.
    std::shared_ptr<AdCallbacks> callbacks_;
    bool loaded_ = false;
};

// The duration is held between 0 and 60 seconds, so 90 becomes 60; at 0 a card finishes as soon as
// it has opened.
BreakCards::BreakCards(double seconds, std::vector<std::string> texts)
    : seconds_(std::clamp(seconds, 0.0, 60.0)), texts_(std::move(texts)) {}

// Setting closeAsked_ as well ends a card that is still counting down. The join comes after the
// lock is released, since the worker needs the mutex to finish; that card's `closed` callback
// still runs first.
BreakCards::~BreakCards() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        closeAsked_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void BreakCards::Initialize(const std::string&) {}

std::unique_ptr<IAdUnit> BreakCards::Create(AdKind kind, const std::string&, AdCallbacks callbacks) {
    return std::make_unique<Unit>(*this, kind, std::move(callbacks));
}

// Returns a copy, so the caller can read it while the worker goes on updating the original.
std::optional<BreakCard> BreakCards::Current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return card_;
}

void BreakCards::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With no card up, the request is dropped instead of lingering.
        if (!card_) return;
        closeAsked_ = true;
    }
    wake_.notify_all();
}

void BreakCards::SetTexts(std::vector<std::string> texts) {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_ = std::move(texts);
    // The new texts start from the first; a card already up keeps its old one.
    nextText_ = 0;
}

void BreakCards::Unit::Show() {
    std::shared_ptr<AdCallbacks> cb = callbacks_;
    {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        if (!loaded_ || owner_.card_ || owner_.stopping_) {
            // One card at a time, and a unit shows once per load.
            if (cb->failedToShow) cb->failedToShow();
            return;
        }
        loaded_ = false;
        BreakCard card;
        card.kind = kind_;
        card.seconds = card.left = owner_.seconds_;
        // Texts take turns: with three of them, the fourth card shows the first again.
        if (!owner_.texts_.empty()) card.text = owner_.texts_[owner_.nextText_++ % owner_.texts_.size()];
        owner_.card_ = card;
        owner_.closeAsked_ = false;
        owner_.job_ = Job{kind_, cb};
        // The thread starts with the first card and serves the later ones. It cannot take the job
        // until this block frees the mutex.
        if (!owner_.worker_.joinable()) owner_.worker_ = std::thread([o = &owner_] { o->Run(); });
    }
    owner_.wake_.notify_all();
}

void BreakCards::Run() {
    using clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        std::optional<Job> job;
        // The swap empties job_, so each job runs once.
        job.swap(job_);
        if (!job) {
            wake_.wait(lock);
            continue;
        }
        // Callbacks run unlocked, so they can call Current or Close. The clock starts only after
        // `opened` returns, so a slow callback does not shorten the card.
        lock.unlock();
        if (job->callbacks->opened) job->callbacks->opened();
        lock.lock();
        const auto start = clock::now();
        bool closedEarly = false;
        while (true) {
            const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
            const double left = std::max(0.0, seconds_ - elapsed);
            if (card_) card_->left = left;
            // Time is checked before the close request, so a close that arrives once time is up
            // still counts as finished.
            if (left <= 0.0) break;
            if (closeAsked_) {
                closedEarly = true;
                break;
            }
            // Wakes at least about every 20 ms to refresh `left`; Close interrupts the wait.
            wake_.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (card_) card_->finished = !closedEarly;
        lock.unlock();
        // The reward needs the full time and comes before `closed`. The card stays set during
        // both, so a Show from inside them is refused.
        if (!closedEarly && job->kind == AdKind::Rewarded && job->callbacks->earned) job->callbacks->earned();
        if (job->callbacks->closed) job->callbacks->closed();
        lock.lock();
        card_.reset();
        closeAsked_ = false;
    }
}

// ---- the scripted fake ------------------------------------------------------------------------------------

namespace {
// Shares its Record with the network's list, so the calls can be inspected there even after the
// unit is gone. failLoads_ points at the network's switch and is read at each Load, so flipping it
// affects units already made.
class FakeUnit final : public IAdUnit {
public:
    explicit FakeUnit(std::shared_ptr<FakeAdNetwork::Record> r, const bool* failLoads) : r_(std::move(r)), failLoads_(failLoads) {}
    void Load() override {
        ++r_->loads;
        r_->loaded = !*failLoads_;
    }
    bool IsLoaded() const override { return r_->loaded; }
    // Uses up the load but fires no callback; those wait in the Record.
    void Show() override {
        ++r_->shows;
        r_->loaded = false;
    }

private:
    std::shared_ptr<FakeAdNetwork::Record> r_;
    const bool* failLoads_;
};
}  // namespace

std::unique_ptr<IAdUnit> FakeAdNetwork::Create(AdKind kind, const std::string& unitId, AdCallbacks callbacks) {
    auto r = std::make_shared<Record>(Record{kind, unitId, std::move(callbacks)});
    units.push_back(r);
    return std::make_unique<FakeUnit>(r, &failLoads);
}

// Searches from the last unit created; null when there is none of that kind.
std::shared_ptr<FakeAdNetwork::Record> FakeAdNetwork::Newest(AdKind kind) const {
    for (auto it = units.rbegin(); it != units.rend(); ++it)
        if ((*it)->kind == kind) return *it;
    return nullptr;
}

// Runs the event on another thread, as a real network might, but waits for it, so its effects are
// complete on return.
void FakeAdNetwork::FireFromThread(const std::function<void()>& event) {
    std::thread t(event);
    t.join();
}

}  // namespace rieles::platform
