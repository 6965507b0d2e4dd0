// `rieles audio-figures`: how the music analysis and the chart maker compare with the charts people made for
// the installed song packs. The packs' charts are only read as the reference here: the analysis hears the
// mixed audio alone.
//
// Per song: beat-tracking F-measure (±70 ms) against the tempo map's beats (and of the beats the onsets alone
// give, without the kick and chord-change cues that may move them half a beat), note-placement F-measure (±50 ms)
// of each generated difficulty against the pack's chart of the same difficulty (and of expert against
// expert), the perfect bot's and a human-like bot's results on every generated level, and the time the
// analysis took against the decoding in the same run.
#include "app/Commands.h"

#include "content/AudioAnalysis.h"
#include "content/AudioImport.h"
#include "content/ChartMaker.h"
#include "content/SongImporter.h"
#include "engine/core/Files.h"
#include "level/BeatGrid.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace rieles::app {
namespace {

std::vector<double> NoteTimes(const fs::path& levelFile) {
    std::vector<double> t;
    auto text = Files::ReadFile(levelFile);
    if (!text) return t;
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || !j.contains("notasLevel")) return t;
    for (const auto& n : j["notasLevel"]) t.push_back(n.value("segundo", 0.0));
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end(), [](double a, double b) { return std::abs(a - b) < 1e-6; }), t.end());
    return t;
}

std::vector<double> Times(const std::vector<content::LevelNote>& notes) {
    std::vector<double> t;
    for (const auto& n : notes) t.push_back(n.segundo);
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end(), [](double a, double b) { return std::abs(a - b) < 1e-6; }), t.end());
    return t;
}

struct BotRun {
    bool ran = false, won = false;
    double stars = 0;
    int missed = -1;
};

// The human-like bot's timing spread for a chart: a person's presses scatter more as notes come faster, so
// the spread grows with the chart's notes per second (the bot itself keeps one spread for a whole level).
double HumanSigma(const fs::path& level, double songSeconds) {
    double nps = songSeconds > 0 ? static_cast<double>(NoteTimes(level).size()) / songSeconds : 0;
    return 0.025 + 0.008 * nps;
}

// The beats the onsets alone give (the tracker without its kick and chord-change cues).
std::vector<double> OnsetOnlyBeats(const std::vector<fs::path>& stems) {
    std::string why;
    auto decoder = content::AudioDecoder::Open(stems, {}, &why);
    if (!decoder) return {};
    content::FeatureExtractor fx(decoder->Info().sampleRate);
    std::vector<float> block(16384);
    for (size_t n; (n = decoder->Read(block.data(), block.size())) > 0;) fx.Push(block.data(), n);
    const auto& f = fx.Features();
    return content::TrackBeats(f.flux, f.frameSeconds, f.offsetSeconds).beats;
}

BotRun Autoplay(const fs::path& self, const fs::path& data, const fs::path& level, double humanSigma) {
    // every path here is one this command made (a temporary folder, song ids of a-z, 0-9 and '-')
    std::string cmd = fmt::format("RIELES_DATA_DIR='{}' RIELES_CONFIG_DIR='{}' '{}' autoplay '{}' --json{} 2>/dev/null",
                                  data.string(), data.string(), self.string(), level.string(),
                                  humanSigma > 0 ? fmt::format(" --human --sigma {:.4f} --seed 7", humanSigma) : "");
    BotRun r;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return r;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
    auto j = nlohmann::json::parse(out, nullptr, false);
    if (!j.is_object()) return r;
    r.ran = true;
    r.won = j.value("won", false);
    r.stars = j.value("stars", 0.0);
    if (j.contains("notesPerPrecision")) r.missed = j["notesPerPrecision"].value("precision_miss", -1);
    return r;
}

// The stems mixed into one mono file (32-bit float WAV).
bool WriteMix(const std::vector<fs::path>& stems, const fs::path& out, std::string* why) {
    auto decoder = content::AudioDecoder::Open(stems, {}, why);
    if (!decoder) return false;
    SF_INFO info{};
    info.samplerate = decoder->Info().sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(out.c_str(), SFM_WRITE, &info);
    if (!f) {
        *why = "cannot write " + out.string();
        return false;
    }
    std::vector<float> block(65536);
    for (size_t n; (n = decoder->Read(block.data(), block.size())) > 0;) sf_writef_float(f, block.data(), static_cast<sf_count_t>(n));
    sf_close(f);
    return true;
}

int Run(bool bots, bool detail) {
    auto packs = content::InstalledSongPacksDir();
    if (!fs::is_directory(packs)) {
        std::fprintf(stderr, "rieles audio-figures: no song packs installed in %s\n", packs.string().c_str());
        return 1;
    }
    fs::path scratch = fs::temp_directory_path() / fmt::format("rieles-audio-figures-{}", std::random_device{}());
    fs::create_directories(scratch);
    auto reference = content::ImportSongs({packs}, scratch / "reference");
    const fs::path self = fs::read_symlink("/proc/self/exe");

    double beatSum = 0, onsetBeatSum = 0, expertSum = 0, ratioSum = 0;
    std::array<double, content::kChartDifficulties> diffSum{};
    std::array<int, content::kChartDifficulties> diffCount{};
    int songs = 0, botFailures = 0, starOrderFailures = 0;
    std::printf("%-36s %6s %6s %6s %6s | %-23s | %6s | %s\n", "song", "bpm", "ref", "onsetF", "beatF", "notes F e/m/h/x vs same",
                "xF", "analysis/decode");
    for (const auto& s : reference.songs) {
        std::string why;
        auto decoder = content::AudioDecoder::Open(s.stems, {}, &why);
        if (!decoder) {
            std::printf("%-36s %s\n", s.id.c_str(), why.c_str());
            continue;
        }
        auto analysis = content::AnalyseAudio(*decoder, {}, &why);
        if (!analysis) {
            std::printf("%-36s %s\n", s.id.c_str(), why.c_str());
            continue;
        }
        std::vector<double> refBeats;
        if (auto text = Files::ReadFile(scratch / "reference" / s.id / "beats.txt"))
            (void)ConvertStringBeatTimesToList(*text, refBeats);
        // the tempo map runs to the end of the audio; beats are only scored where the song is
        while (!refBeats.empty() && refBeats.back() > analysis->durationSeconds) refBeats.pop_back();
        double beatF = content::EventFMeasure(analysis->beats, refBeats, 0.070);
        auto onsetBeats = OnsetOnlyBeats(s.stems);
        while (!onsetBeats.empty() && onsetBeats.back() > analysis->durationSeconds) onsetBeats.pop_back();
        double onsetBeatF = content::EventFMeasure(onsetBeats, refBeats, 0.070);
        if (detail) {
            // beat F and the detected tempo in each 20-second stretch
            std::string line = "    by 20 s:";
            for (double t0 = 0; t0 < analysis->durationSeconds; t0 += 20) {
                std::vector<double> d, r;
                for (double b : analysis->beats)
                    if (b >= t0 && b < t0 + 20) d.push_back(b);
                for (double b : refBeats)
                    if (b >= t0 && b < t0 + 20) r.push_back(b);
                double bpm = d.size() > 1 ? 60.0 * static_cast<double>(d.size() - 1) / (d.back() - d.front()) : 0;
                line += fmt::format(" {:.2f}@{:.0f}", content::EventFMeasure(d, r, 0.070), bpm);
            }
            std::printf("%s\n", line.c_str());
        }
        double refBpm = refBeats.size() > 1 ? 60.0 * static_cast<double>(refBeats.size() - 1) / (refBeats.back() - refBeats.front()) : 0;

        auto charts = content::MakeCharts(*analysis);
        auto expertRef = NoteTimes(scratch / "reference" / s.id / "expert.json");
        std::string perDiff;
        for (int d = 0; d < content::kChartDifficulties; ++d) {
            auto ref = NoteTimes(scratch / "reference" / s.id /
                                 (std::string(content::DifficultyKey(static_cast<content::ChartDifficulty>(d))) + ".json"));
            if (ref.empty()) {
                perDiff += "  -  ";
                continue;
            }
            double f = content::EventFMeasure(Times(charts[static_cast<size_t>(d)]), ref, 0.050);
            diffSum[static_cast<size_t>(d)] += f;
            ++diffCount[static_cast<size_t>(d)];
            perDiff += fmt::format(" {:.2f}", f);
        }
        double xF = content::EventFMeasure(Times(charts[3]), expertRef, 0.050);
        double ratio = analysis->decodeSeconds > 0 ? analysis->analysisSeconds / analysis->decodeSeconds : 0;
        std::printf("%-36s %6.1f %6.1f %6.3f %6.3f | %-23s | %6.3f | %.2f (%.2f s / %.2f s)\n", s.id.c_str(),
                    analysis->tempoBpm, refBpm, onsetBeatF, beatF, perDiff.c_str(), xF, ratio, analysis->analysisSeconds,
                    analysis->decodeSeconds);
        beatSum += beatF;
        onsetBeatSum += onsetBeatF;
        expertSum += xF;
        ratioSum += ratio;
        ++songs;

        if (bots) {
            // The generated levels, played through the game's own autoplay: the mixed stems go through the
            // import (as the player's own file would), so the song is in the song list with its audio.
            fs::path data = scratch / ("data-" + s.id);
            fs::path mix = scratch / (s.id + ".wav");
            auto imported = WriteMix(s.stems, mix, &why)
                                ? content::ImportAudioFile(mix, data / "imported-audio")
                                : content::AudioImportResult{};
            std::string line = "    bots:";
            double lastStars = 1e9;
            bool falling = true;
            if (!imported.ok) line += " the mixed song could not be imported: " + (why.empty() ? imported.error : why);
            for (size_t d = 0; d < imported.levels.size(); ++d) {
                auto diff = static_cast<content::ChartDifficulty>(d);
                BotRun perfect = Autoplay(self, data, imported.levels[d], 0);
                BotRun human = Autoplay(self, data, imported.levels[d], HumanSigma(imported.levels[d], analysis->durationSeconds));
                bool ok = perfect.ran && perfect.won && perfect.missed == 0;
                if (!ok) ++botFailures;
                if (human.stars > lastStars) falling = false;
                lastStars = human.stars;
                line += fmt::format("  {} {} notes: perfect {} {:.1f}*, human {:.2f}*", content::DifficultyKey(diff),
                                    NoteTimes(imported.levels[d]).size(), ok ? "full combo" : "FAILED", perfect.stars,
                                    human.stars);
            }
            if (!falling) ++starOrderFailures;
            std::printf("%s%s\n", line.c_str(), falling ? "" : "  (human stars do not fall)");
        }
    }
    if (songs > 0) {
        std::printf("\nmean over %d songs: beat F %.3f (goal >= 0.90; onsets alone %.3f), expert note F %.3f (goal >= 0.6), "
                    "analysis/decode %.2f (goal <= 5)\n",
                    songs, beatSum / songs, onsetBeatSum / songs, expertSum / songs, ratioSum / songs);
        std::printf("note F per difficulty against the pack's same difficulty:");
        for (int d = 0; d < content::kChartDifficulties; ++d)
            if (diffCount[static_cast<size_t>(d)] > 0)
                std::printf(" %s %.3f (%d songs)", content::DifficultyKey(static_cast<content::ChartDifficulty>(d)).data(),
                            diffSum[static_cast<size_t>(d)] / diffCount[static_cast<size_t>(d)], diffCount[static_cast<size_t>(d)]);
        std::printf("\n");
        if (bots)
            std::printf("perfect bot: %d generated levels not won with a full combo; human bot's stars not falling "
                        "from easy to expert on %d songs\n",
                        botFailures, starOrderFailures);
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return 0;
}

CommandRegistrar audioFigures(320, [](CLI::App& cli, int* exitCode) {
    auto* cmd = cli.add_subcommand("audio-figures",
                                   "Measure the music analysis and chart maker against the installed song packs");
    auto noBots = std::make_shared<bool>(false);
    auto detail = std::make_shared<bool>(false);
    cmd->add_flag("--no-bots", *noBots, "Skip playing the generated levels with the bots");
    cmd->add_flag("--detail", *detail, "Also print the beat F-measure and tempo of every 20 seconds");
    cmd->callback([noBots, detail, exitCode] { *exitCode = Run(!*noBots, *detail); });
});

}  // namespace
}  // namespace rieles::app
