#pragma once
// Typed multicast events.
//
// Listeners are added and removed by handle and called in the order they were added. A dispatch calls
// exactly the listeners that were registered when it began: a listener removed during a dispatch is still
// called by that dispatch, and one added during it is first called by the next dispatch. Dispatches may nest.
// Invoking allocates nothing; adding a listener allocates its entry.
//
// Subscribe returns a Subscription: an object that removes its listener when it is destroyed or reset, and does
// nothing when the event is gone first. Keep one as a member of the listening object and the listener can never
// outlive it, whatever the teardown order.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rieles {

using ListenerHandle = std::uint64_t;
inline constexpr ListenerHandle kNoListener = 0;

// A listener's registration that removes itself. Movable, not copyable; an empty one does nothing.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<std::function<void(ListenerHandle)>> remover, ListenerHandle h)
        : remover_(std::move(remover)), handle_(h) {}
    Subscription(Subscription&& o) noexcept : remover_(std::move(o.remover_)), handle_(std::exchange(o.handle_, kNoListener)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            remover_ = std::move(o.remover_);
            handle_ = std::exchange(o.handle_, kNoListener);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Removes the listener now (if its event still exists); the subscription becomes empty.
    void Reset() {
        if (handle_ == kNoListener) return;
        if (auto r = remover_.lock()) (*r)(handle_);
        remover_.reset();
        handle_ = kNoListener;
    }
    // Whether this still holds a listener of an event that exists.
    bool Active() const { return handle_ != kNoListener && !remover_.expired(); }

private:
    std::weak_ptr<std::function<void(ListenerHandle)>> remover_;
    ListenerHandle handle_ = kNoListener;
};

template <typename... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a listener whose registration ends with the returned object.
    [[nodiscard]] Subscription Subscribe(Callback cb) {
        if (!remover_)
            remover_ = std::make_shared<std::function<void(ListenerHandle)>>([this](ListenerHandle h) { RemoveListener(h); });
        return Subscription(remover_, AddListener(std::move(cb)));
    }

    ListenerHandle AddListener(Callback cb) {
        const ListenerHandle h = ++nextHandle_;
        entries_.push_back(std::make_unique<Entry>(Entry{h, ++seq_, kNever, std::move(cb)}));
        return h;
    }

    // Removes the listener with this handle; returns whether it was registered.
    bool RemoveListener(ListenerHandle h) {
        for (auto& e : entries_) {
            if (e->handle == h && e->removedSeq == kNever) {
                e->removedSeq = ++seq_;
                if (depth_ == 0) Compact();
                return true;
            }
        }
        return false;
    }

    void RemoveAllListeners() {
        for (auto& e : entries_)
            if (e->removedSeq == kNever) e->removedSeq = ++seq_;
        if (depth_ == 0) Compact();
    }

    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const auto& e : entries_)
            if (e->removedSeq == kNever) ++n;
        return n;
    }

    void Invoke(Args... args) {
        const std::uint64_t start = ++seq_;
        // Entries added during this dispatch are appended with a later sequence number and skipped.
        const std::size_t count = entries_.size();
        ++depth_;
        struct DepthGuard {
            Event* ev;
            ~DepthGuard() {
                if (--ev->depth_ == 0) ev->Compact();
            }
        } guard{this};
        for (std::size_t i = 0; i < count; ++i) {
            // Entries live behind stable pointers, so listeners added during the call cannot move this one.
            Entry* e = entries_[i].get();
            if (e->addedSeq > start || e->removedSeq < start || !e->callback) continue;
            e->callback(args...);
        }
    }

    void operator()(Args... args) { Invoke(args...); }

private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    struct Entry {
        ListenerHandle handle;
        std::uint64_t addedSeq;
        std::uint64_t removedSeq;
        Callback callback;
    };

    void Compact() {
        std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removedSeq != kNever; });
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    // Shared with the subscriptions (weakly): when the event goes, they find it expired.
    std::shared_ptr<std::function<void(ListenerHandle)>> remover_;
    ListenerHandle nextHandle_ = 0;
    std::uint64_t seq_ = 0;
    int depth_ = 0;
};

}  // namespace rieles
