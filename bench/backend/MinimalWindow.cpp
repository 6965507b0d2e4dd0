// The smallest SDL + OpenGL program: the baseline the game's window is measured against (start-up to the
// first frame, peak memory). Opens a 1280 × 720 OpenGL 3.3 core window with vsync, clears and presents for
// the given seconds (default 2) and says when its first frame was presented. With RIELES_TRAZA_ARRANQUE set to
// the launcher's start moment (CLOCK_MONOTONIC nanoseconds), it marks its phases on stderr as the game does.
#include <SDL.h>
#include <epoxy/gl.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Mark(const char* phase) {
    static const char* origin = std::getenv("RIELES_TRAZA_ARRANQUE");
    if (!origin) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const double ms = static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6 - std::atof(origin) / 1e6;
    std::fprintf(stderr, "[start-up] %.1f %s\n", ms, phase);
}

}  // namespace

int main(int argc, char** argv) {
    Mark("main");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    Mark("SDL video");
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!w) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    Mark("window");
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) return std::fprintf(stderr, "%s\n", SDL_GetError()), 1;
    Mark("GL context");
    SDL_GL_SetSwapInterval(1);
    const Uint64 start = SDL_GetTicks64();
    bool first = true;
    while (SDL_GetTicks64() - start < static_cast<Uint64>(seconds * 1000.0)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
        if (first) {
            Mark("first frame presented");
            std::puts("first frame presented");
            std::fflush(stdout);
            first = false;
        }
        SDL_Delay(16);
    }
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
