// `rieles import-songs DIR...`: imports song packs with charts made by people into our songs and levels.
#include "app/Commands.h"
#include "content/SongImporter.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace rieles::app {
namespace {

// Runs a song import from the command line: it gathers the root folders and the output folder, has
// content::ImportSongs do the work, then prints the report and derives the exit status from it.
// The options are bound while the command is registered but are read only when parsing runs the
// callback, so both values live in shared pointers that the callback keeps alive.
CommandRegistrar importSongs(300, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("import-songs", "Import song folders (song.ini + notes.mid + audio) as songs and levels");
    auto dirs = std::make_shared<std::vector<std::string>>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("dirs", *dirs, "Song folders, packs or folders of packs (default: the installed packs)");
    cmd->add_option("--out", *out, "Output folder (default: \"imported\" in the data folder)");
    cmd->callback([dirs, out, exitCode] {
        std::vector<std::filesystem::path> roots(dirs->begin(), dirs->end());
        if (roots.empty()) roots.push_back(content::InstalledSongPacksDir());
        std::filesystem::path outDir = out->empty() ? Paths::DataDir() / "imported" : std::filesystem::path(*out);
        // A steady clock keeps the printed duration right even if the system time is changed
        // during the import.
        auto start = std::chrono::steady_clock::now();
        auto report = content::ImportSongs(roots, outDir);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (const auto& s : report.songs) {
            std::string diffs;
            // The separator goes before each key except the first, so keys "a" and "b" give "a,
            // b".
            for (auto d : s.difficulties) diffs += (diffs.empty() ? "" : ", ") + std::string(content::DifficultyKey(d));
            // Names from the song folders are printed escaped: nothing in them acts on the terminal.
            std::printf("%-45s %s — %s [%s]\n", Log::Escaped(s.id).c_str(), Log::Escaped(s.name).c_str(),
                        Log::Escaped(s.artist).c_str(), diffs.c_str());
        }
        for (const auto& line : report.skipped) std::printf("%s\n", Log::Escaped(line).c_str());
        std::printf("%zu songs (%d imported, %d unchanged), %zu skipped in %.1f ms -> %s\n", report.songs.size(),
                    report.imported, report.reused, report.skipped.size(), ms, report.songsFile.string().c_str());
        // A partial import counts as success: 5 songs with 2 skipped exits 0, while no songs with
        // 2 skipped exits 1. Finding nothing at all also exits 0. An output error gives 1 whatever
        // was imported.
        if (!report.outputError.empty())
            std::fprintf(stderr, "rieles import-songs: %s\n", Log::Escaped(report.outputError).c_str());
        *exitCode = (report.songs.empty() && !report.skipped.empty()) || !report.outputError.empty() ? 1 : 0;
    });
});

}  // namespace
}  // namespace rieles::app
