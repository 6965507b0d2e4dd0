// `rieles import-audio FILE|DIR... [--json]`: the player's own music turned into songs with a beat grid and
// four levels each. The work runs on the import job's thread; this command shows its progress on one line
// and cancels it on Ctrl+C (the files not done yet are reported as cancelled, and nothing partial is kept).
#include "app/Commands.h"
#include "content/AudioImport.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rieles::app {
namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

nlohmann::ordered_json ResultJson(const content::AudioImportResult& r) {
    nlohmann::ordered_json j;
    j["file"] = r.file.string();
    j["ok"] = r.ok;
    if (!r.ok) {
        j["error"] = r.error;
        return j;
    }
    j["songId"] = r.songId;
    j["name"] = r.name;
    j["cached"] = r.cached;
    j["tempo"] = r.tempoBpm;
    j["beats"] = r.beats;
    auto levels = nlohmann::ordered_json::array();
    for (const auto& l : r.levels) levels.push_back(l.string());
    j["levels"] = levels;
    return j;
}

int Run(const std::vector<std::string>& args, const std::string& out, bool json) {
    std::vector<std::filesystem::path> roots(args.begin(), args.end());
    auto files = content::FindAudioFiles(roots);
    if (files.empty()) {
        std::fputs("rieles import-audio: no audio files found\n", stderr);
        return 1;
    }
    content::AudioImportJob job(files, out.empty() ? content::AudioSongsDir() : std::filesystem::path(out));
    interrupted = 0;
    auto previous = std::signal(SIGINT, OnInterrupt);
    job.Start();
    const bool tty = isatty(fileno(stderr));
    std::string lastLine;
    while (!job.Done()) {
        if (interrupted) job.Cancel();
        auto p = job.CurrentProgress();
        std::string line = fmt::format("[{}/{}] {:3.0f}%  {}", p.fileIndex + 1, p.fileCount, 100 * p.overall,
                                       p.file.filename().string());
        if (interrupted) line += "  (cancelling)";
        // on a terminal the line is redrawn in place; elsewhere a line is written when it changes file
        if (tty) {
            std::fprintf(stderr, "\r\033[K%s", line.c_str());
        } else if (line.substr(0, line.find(']')) != lastLine.substr(0, lastLine.find(']'))) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        lastLine = line;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    job.Wait();
    std::signal(SIGINT, previous);
    if (tty) std::fputs("\r\033[K", stderr);

    int failed = 0;
    for (const auto& r : job.Results()) {
        if (!r.ok) ++failed;
        if (json) {
            std::printf("%s\n", ResultJson(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        } else if (r.ok) {
            std::printf("%s: \"%s\" as %s, %.1f BPM, %zu beats%s\n", r.file.string().c_str(), r.name.c_str(),
                        r.songId.c_str(), r.tempoBpm, r.beats.size(), r.cached ? " (already imported)" : "");
        } else {
            std::printf("%s: not imported: %s\n", r.file.string().c_str(), r.error.c_str());
        }
    }
    if (interrupted) return 130;
    return failed == 0 ? 0 : 1;
}

CommandRegistrar importAudio(310, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("import-audio", "Make songs and levels from your own music (OGG, FLAC, WAV, MP3)");
    auto args = std::make_shared<std::vector<std::string>>();
    auto out = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    cmd->add_option("files", *args, "Audio files or folders of them")->required();
    cmd->add_option("--out", *out, "Output folder (default: \"imported-audio\" in the data folder)");
    cmd->add_flag("--json", *json, "One JSON object per file: song id, tempo, beats, level files");
    cmd->callback([args, out, json, exitCode] { *exitCode = Run(*args, *out, *json); });
});

}  // namespace
}  // namespace rieles::app
