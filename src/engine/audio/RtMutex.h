#pragma once
// The lock the game thread and the audio thread share. Where the system offers it, it inherits priority: a
// game thread preempted while holding it (a busy machine) runs at the audio thread's priority until it lets
// go, so the sound card's callback waits for a few field writes, not for the scheduler to come back to it.

#include <mutex>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace rieles {

#if defined(__unix__) || defined(__APPLE__)
class RtMutex {
public:
    RtMutex() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT);  // ignored where unsupported
        if (pthread_mutex_init(&m_, &attr) != 0) pthread_mutex_init(&m_, nullptr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RtMutex() { pthread_mutex_destroy(&m_); }
    RtMutex(const RtMutex&) = delete;
    RtMutex& operator=(const RtMutex&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};
#else
using RtMutex = std::mutex;
#endif

}  // namespace rieles
