#pragma once
// Typed multicast events.
//
// Listeners are added and removed by handle and called in the order they were added. A dispatch calls
// exactly the listeners that were registered when it began: a listener removed during a dispatch is still
// called by that dispatch, and one added during it is first called by the next dispatch. Dispatches may nest.
// Invoking allocates nothing; adding a listener allocates its entry.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rieles {

using ListenerHandle = std::uint64_t;
inline constexpr ListenerHandle kNoListener = 0;

template <typename... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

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
    ListenerHandle nextHandle_ = 0;
    std::uint64_t seq_ = 0;
    int depth_ = 0;
};

}  // namespace rieles
