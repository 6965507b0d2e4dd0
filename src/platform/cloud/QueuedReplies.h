#pragma once
// Answers held until the next Poll(), so that a service's callbacks arrive later, as a real service's do.

#include <functional>
#include <utility>
#include <vector>

namespace rieles::cloud {

class QueuedReplies {
public:
    void Later(std::function<void()> reply) { queue_.push_back(std::move(reply)); }
    // Delivers the answers queued before this call; answers they queue wait for the next one.
    void Deliver() {
        auto now = std::move(queue_);
        queue_.clear();
        for (auto& r : now) r();
    }
    size_t Pending() const { return queue_.size(); }

private:
    std::vector<std::function<void()>> queue_;
};

}  // namespace rieles::cloud
