#pragma once
// Opening a window with its sound, in an order that lets the slow steps overlap the program's own set-up.
//
// What takes the time is outside the program: starting SDL's video (the display connection, D-Bus), loading
// the OpenGL driver (Mesa's, with LLVM) as the window opens, and opening the sound card (SDL tries its audio
// drivers in turn; a machine with no sound server waits for each to give up). The program meanwhile reads
// its data files, opens its font and builds its scene. So:
//
//   - SDL's video and then the sound card start on a second thread, in that order and never at the same
//     time as another SDL subsystem starts (SDL's bookkeeping of started subsystems is not thread-safe); the
//     sound waits until the program says its own set-up is done (that set-up may load sound files, and the
//     sound's start installs the loader that decodes them);
//   - the main thread waits for the video before it opens the window, and for the sound before it starts
//     SDL's input (which starts the game-controller subsystem) and before anything plays.
//
// (Loading the GL driver on a thread of its own from the start was tried: the system's loader takes one
// lock for every library loaded, so it only held the video's start back.)
//
// On systems other than Linux SDL's video starts on the main thread (some platforms tie it to that thread), and
// so it does in a build with AddressSanitizer (see the constructor).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio/Audio.h"

namespace rieles::sdl {

// SDL's video and event subsystems, with the check that a display server answered (a window nobody sees is
// a failure unless that driver was asked for). Once they are up, later calls return true at once.
bool InitVideo(std::string* error);

class WindowAndSoundStart {
public:
    WindowAndSoundStart();
    ~WindowAndSoundStart();
    WindowAndSoundStart(const WindowAndSoundStart&) = delete;
    WindowAndSoundStart& operator=(const WindowAndSoundStart&) = delete;

    // The program's set-up is done: the sound may start.
    void ProgramReady();
    // Waits for SDL's video; false with the reason when no display answered.
    bool WaitVideo(std::string* error);
    // Waits for the sound card (the silent device when none opened, or when the video did not start).
    std::shared_ptr<AudioDevice> WaitSound();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool programReady_ = false;
    bool cancelled_ = false;
    bool videoDone_ = false;
    bool videoOk_ = false;
    std::string videoError_;
    std::shared_ptr<AudioDevice> sound_;
    std::thread thread_;  // last: it starts once the fields it uses exist
};

}  // namespace rieles::sdl
