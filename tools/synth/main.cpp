// rieles-synth: renders our own music and sound effects, and writes the built-in song's beat text and levels.
//
//   rieles-synth --out DIR          songs/builtin/<id>.flac, music/main_menu.flac and sfx/<Name>.wav under DIR
//   rieles-synth --beats FILE       the built-in song's beat text
//   rieles-synth --level FILE [--easy]   the built-in song's chart in the level JSON form
#include "synth/Effects.h"
#include "synth/Song.h"

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace rieles::synth;

namespace {

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f.flush());
}

int RenderAll(const fs::path& out) {
    std::vector<std::string> errors(3);
    // The three jobs are independent; each writes its own files.
    std::thread song([&] {
        auto plan = BuiltinSong();
        auto buf = Render(plan);
        errors[0] = WriteAudio(out / "songs" / "builtin" / (plan.id + ".flac"), buf);
    });
    std::thread menu([&] {
        auto buf = Render(MenuTheme());
        errors[1] = WriteAudio(out / "music" / "main_menu.flac", buf);
    });
    for (const auto& e : Effects()) {
        StereoBuffer buf(e.seconds);
        e.render(buf);
        buf.Normalise(0.8f);
        auto err = WriteAudio(out / "sfx" / (e.name + ".wav"), buf, true);
        if (!err.empty()) errors[2] += err + "\n";
    }
    song.join();
    menu.join();
    int rc = 0;
    for (const auto& e : errors)
        if (!e.empty()) {
            std::fprintf(stderr, "rieles-synth: %s\n", e.c_str());
            rc = 1;
        }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool easy = false;
    for (const auto& a : args) easy = easy || a == "--easy";
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--out") return RenderAll(args[i + 1]);
        if (args[i] == "--beats") return WriteText(args[i + 1], BeatText(BuiltinSong())) ? 0 : 1;
        if (args[i] == "--level") {
            auto plan = BuiltinSong();
            rieles::content::LevelHeader h{plan.id, "Rieles", easy ? plan.title + " (easy)" : plan.title, 4};
            return WriteText(args[i + 1], rieles::content::WriteLevelJson(h, Chart(plan, easy))) ? 0 : 1;
        }
    }
    std::fprintf(stderr, "usage: rieles-synth --out DIR | --beats FILE | --level FILE [--easy]\n");
    return 2;
}
