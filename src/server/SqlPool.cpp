/*
 * Lends database connections to threads: Take blocks until one is free, and the Lease's destructor
 * hands it back through Return, which wakes one waiter, so a Lease must end before its pool.
 */
#include "server/Sql.h"

namespace rieles::server {

SqlPool::SqlPool(std::vector<std::unique_ptr<SqlConnection>> connections) : all_(std::move(connections)) {
    for (auto& c : all_) free_.push_back(c.get());
}

SqlPool::Lease SqlPool::Take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !free_.empty(); });
    SqlConnection* c = free_.back();
    free_.pop_back();
    return Lease(*this, c);
}

void SqlPool::Return(SqlConnection* c) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(c);
    }
    available_.notify_one();
}

}  // namespace rieles::server
