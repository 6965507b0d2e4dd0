#include "engine/backend/sdl/SdlStartup.h"

#include <SDL.h>

#include "engine/backend/sdl/audio/SdlAudioDevice.h"
#include "engine/core/StartupTrace.h"

namespace rieles::sdl {

bool InitVideo(std::string* error) {
    static std::mutex mutex;
    static bool up = false;
    std::lock_guard lock(mutex);
    if (up) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // With no display server to reach SDL picks a driver that shows nothing; a window nobody sees is a
    // failure unless that driver was asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        const char* display = SDL_getenv("DISPLAY");
        const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
        if (error)
            *error = std::string("no display server answers at ") +
                     (display ? std::string("DISPLAY=") + display : std::string("DISPLAY (unset)")) +
                     (wayland ? std::string(" or WAYLAND_DISPLAY=") + wayland : std::string()) +
                     " (--virtual-display draws into a private Xvfb)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    StartupTrace::Mark("SDL video");
    up = true;
    return true;
}

WindowAndSoundStart::WindowAndSoundStart() {
    // Under AddressSanitizer the video starts here too: with no session bus set, SDL's D-Bus start forks to
    // launch one, and the child of a fork made on a second thread can find the sanitizer's allocator locked
    // by another thread (its allocator has no fork handlers, unlike the C library's) and hang before it runs
    // the launcher.
#if !defined(__linux__) || defined(__SANITIZE_ADDRESS__)
    videoOk_ = InitVideo(&videoError_);
    videoDone_ = true;
#endif
    thread_ = std::thread([this] { Run(); });
}

WindowAndSoundStart::~WindowAndSoundStart() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void WindowAndSoundStart::Run() {
    std::unique_lock lock(mutex_);
    if (!videoDone_) {
        lock.unlock();
        std::string error;
        const bool ok = InitVideo(&error);
        lock.lock();
        videoOk_ = ok;
        videoError_ = std::move(error);
        videoDone_ = true;
        changed_.notify_all();
    }
    if (!videoOk_) return;
    changed_.wait(lock, [this] { return programReady_ || cancelled_; });
    if (cancelled_) return;
    lock.unlock();
    // SDL's audio stays started for the life of the program, as its video does: when no device opens, the
    // sound's start stops the subsystem again, and stopping it waits for SDL's device-watching thread to
    // wake (up to a tenth of a second, on the way to the first frame). This reference keeps it from that.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) StartupTrace::Mark("SDL audio did not start (second thread)");
    auto sound = StartAudio();
    StartupTrace::Mark("sound (second thread)");
    lock.lock();
    sound_ = std::move(sound);
}

void WindowAndSoundStart::ProgramReady() {
    {
        std::lock_guard lock(mutex_);
        programReady_ = true;
    }
    changed_.notify_all();
}

bool WindowAndSoundStart::WaitVideo(std::string* error) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return videoDone_; });
    if (!videoOk_ && error) *error = videoError_;
    return videoOk_;
}

std::shared_ptr<AudioDevice> WindowAndSoundStart::WaitSound() {
    ProgramReady();
    if (thread_.joinable()) thread_.join();
    return sound_ ? sound_ : Audio::Device();
}

}  // namespace rieles::sdl
