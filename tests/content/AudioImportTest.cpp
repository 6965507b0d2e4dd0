// Music turned into songs: the beat tracker against click tracks, the chart maker's rules on a song our own
// synthesiser renders, the content-hash cache, cancelling, and the files that must be refused.
#include "content/AudioAnalysis.h"
#include "content/AudioImport.h"
#include "content/ChartMaker.h"
#include "engine/core/Files.h"
#include "level/BeatGrid.h"
#include "level/LevelData.h"

#include "support/TestSupport.h"

#ifdef RIELES_HAVE_SYNTH
#include "synth/Song.h"
#endif

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace rieles::content {
namespace {

constexpr int kRate = 44100;

// Writes mono samples; the format is libsndfile's (WAV 16-bit by default).
void WriteAudio(const fs::path& path, const std::vector<float>& samples, int rate = kRate, int channels = 1,
                int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames;
    for (float s : samples)
        for (int c = 0; c < channels; ++c) frames.push_back(s);
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

// A click (a short decaying noise burst with a tone) at each time.
std::vector<float> Clicks(const std::vector<double>& times, double seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate), 0.0f);
    uint32_t noise = 12345;
    for (double t : times) {
        size_t start = static_cast<size_t>(std::llround(t * kRate));
        for (size_t i = 0; i < 1500 && start + i < out.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            double env = std::exp(-static_cast<double>(i) / 200.0);
            double v = 0.5 * std::sin(2 * M_PI * 1000.0 * i / kRate) + 0.3 * ((noise >> 8) / 8388608.0 - 1.0);
            out[start + i] += static_cast<float>(0.8 * env * v);
        }
    }
    return out;
}

// Beat times at `bpm` from `from` to `to`.
std::vector<double> Beats(double bpm, double from, double to) {
    std::vector<double> b;
    for (double t = from; t < to - 1e-9; t += 60.0 / bpm) b.push_back(t);
    return b;
}

std::optional<AudioAnalysis> Analyse(const fs::path& file, std::string* why) {
    auto d = AudioDecoder::Open({file}, {}, why);
    if (!d) return std::nullopt;
    return AnalyseAudio(*d, {}, why);
}

TEST(BeatTracker, FindsEveryClickOfATrackWithin10Ms) {
    struct Case {
        const char* name;
        std::vector<double> clicks;
        double seconds;
    };
    std::vector<double> change = Beats(120, 0.5, 15.5);
    for (double t : Beats(150, 15.5, 30.0)) change.push_back(t);
    const std::vector<Case> cases = {
        {"60 bpm", Beats(60, 0.7, 30), 31},
        {"120 bpm", Beats(120, 0.3, 30), 31},
        {"174 bpm", Beats(174, 0.5, 30), 31},
        {"120 then 150 bpm", change, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        WriteAudio(dir.path() / "clicks.wav", Clicks(c.clicks, c.seconds));
        std::string why;
        auto a = Analyse(dir.path() / "clicks.wav", &why);
        ASSERT_TRUE(a) << why;
        // every click has a beat within 10 ms, and there is no beat between clicks
        for (double t : c.clicks) {
            double nearest = 1e9;
            for (double b : a->beats) nearest = std::min(nearest, std::abs(b - t));
            EXPECT_LE(nearest, 0.010) << "click at " << t;
        }
        // (the grid goes on before the first click and after the last, at the same period)
        std::vector<double> within;
        for (double b : a->beats)
            if (b > c.clicks.front() - 0.1 && b < c.clicks.back() + 0.1) within.push_back(b);
        EXPECT_DOUBLE_EQ(EventFMeasure(within, c.clicks, 0.010), 1.0);
    }
}

// Beats marked by a kick drum and by chords that change every two beats, with a louder noise stroke (snare,
// hi-hat) on every off-beat: the onsets alone follow the strokes; the kick and the chord changes put the
// beats back on the beat.
TEST(BeatTracker, KickAndChordChangesKeepTheBeatAgainstLouderOffBeatStrokes) {
    constexpr double kBpm = 120, kSeconds = 30, kFirst = 0.5;
    const double period = 60.0 / kBpm;
    std::vector<float> out(static_cast<size_t>(kSeconds * kRate), 0.0f);
    // C, F, G and A minor (frequencies of their three notes, and a bass note an octave and more below)
    const double chords[4][4] = {{261.6, 329.6, 392.0, 65.4}, {349.2, 440.0, 523.3, 87.3},
                                 {392.0, 493.9, 587.3, 98.0}, {440.0, 523.3, 659.3, 110.0}};
    uint32_t noise = 99;
    std::vector<double> beats = Beats(kBpm, kFirst, kSeconds - 1);
    for (size_t b = 0; b < beats.size(); ++b) {
        const auto start = static_cast<size_t>(std::llround(beats[b] * kRate));
        const double* chord = chords[(b / 2) % 4];
        for (size_t i = 0; i < static_cast<size_t>(period * kRate) && start + i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            double v = 0.5 * std::sin(2 * M_PI * 55.0 * t) * std::exp(-t / 0.08);  // kick
            for (int k = 0; k < 4; ++k) v += 0.08 * std::sin(2 * M_PI * chord[k] * t);  // the held chord
            out[start + i] += static_cast<float>(v);
        }
        const auto off = static_cast<size_t>(std::llround((beats[b] + period / 2) * kRate));
        for (size_t i = 0; i < 2000 && off + i < out.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            out[off + i] += static_cast<float>(0.7 * std::exp(-static_cast<double>(i) / 400.0) * ((noise >> 8) / 8388608.0 - 1.0));
        }
    }
    FeatureExtractor fx(kRate);
    fx.Push(out.data(), out.size());
    const AudioFeatures f = fx.Take();
    const BeatCues cues(f.cues, f.cueFrameSeconds, f.cueOffsetSeconds);
    auto within = [&](const BeatTrack& t) {
        std::vector<double> w;
        for (double b : t.beats)
            if (b > beats.front() - 0.1 && b < beats.back() + 0.1) w.push_back(b);
        return w;
    };
    const BeatTrack onsetsOnly = TrackBeats(f.flux, f.frameSeconds, f.offsetSeconds);
    const BeatTrack withCues = TrackBeats(f.flux, f.frameSeconds, f.offsetSeconds, {}, &cues);
    EXPECT_LT(EventFMeasure(within(onsetsOnly), beats, 0.07), 0.1) << "the strokes are the stronger onsets";
    EXPECT_GE(EventFMeasure(within(withCues), beats, 0.03), 0.97);
    EXPECT_NEAR(withCues.bpm, kBpm, 1.0);
}

TEST(BeatTracker, FMeasureMatchesEachTimeOnce) {
    EXPECT_DOUBLE_EQ(EventFMeasure({}, {}, 0.05), 1.0);
    EXPECT_DOUBLE_EQ(EventFMeasure({1.0}, {}, 0.05), 0.0);
    // two detections near one reference: one hit, one false alarm
    EXPECT_NEAR(EventFMeasure({1.0, 1.02}, {1.0}, 0.05), 2 * 0.5 * 1.0 / 1.5, 1e-12);
    EXPECT_NEAR(EventFMeasure({1.0, 2.06}, {1.0, 2.0}, 0.05), 0.5, 1e-12);
}

#ifdef RIELES_HAVE_SYNTH
// A short song of our own: a verse at 112 BPM and a chorus at 128 BPM, drums, bass, pads and a lead.
synth::SongPlan FixtureSong() {
    const synth::Chord Am{45, true}, F{41, false}, C{48, false}, G{43, false};
    synth::SongPlan p;
    p.id = "fixture";
    p.title = "Fixture";
    p.offset = 0.5;
    p.tailSeconds = 2.0;
    p.sections = {
        {"verse", 8, 112, synth::Style::Verse, {Am, F, C, G}},
        {"chorus", 8, 128, synth::Style::Chorus, {F, G, Am, C}},
    };
    return p;
}

class SynthSong : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        auto plan = FixtureSong();
        auto buf = synth::Render(plan);
        ASSERT_EQ(synth::WriteAudio(dir_->path() / "fixture.flac", buf), "");
        std::string why;
        analysis_ = new std::optional<AudioAnalysis>(Analyse(dir_->path() / "fixture.flac", &why));
        ASSERT_TRUE(*analysis_) << why;
    }
    static void TearDownTestSuite() {
        delete analysis_;
        delete dir_;
    }
    static const AudioAnalysis& A() { return **analysis_; }
    static fs::path File() { return dir_->path() / "fixture.flac"; }

    static test::TempDir* dir_;
    static std::optional<AudioAnalysis>* analysis_;
};
test::TempDir* SynthSong::dir_ = nullptr;
std::optional<AudioAnalysis>* SynthSong::analysis_ = nullptr;

TEST_F(SynthSong, BeatsFollowTheSongAcrossItsTempoChange) {
    auto plan = FixtureSong();
    std::vector<double> truth = synth::BeatTimes(plan);
    EXPECT_GE(EventFMeasure(A().beats, truth, 0.070), 0.9);
    EXPECT_NEAR(A().tempoBpm, 112, 17);
}

TEST_F(SynthSong, ChartsKeepTheirRulesAndGrowWithTheDifficulty) {
    auto charts = MakeCharts(A());
    size_t previousNotes = 0, previousHolds = 0;
    for (int d = 0; d < kChartDifficulties; ++d) {
        auto diff = static_cast<ChartDifficulty>(d);
        SCOPED_TRACE(std::string(DifficultyKey(diff)));
        const auto& notes = charts[static_cast<size_t>(d)];
        const ChartRules& rules = RulesFor(diff);
        // grid snapping: every note starts on a time of the grid with the difficulty's subdivisions
        std::vector<double> grid = ConvertTimeListToInternalBeatMode(A().beats, rules.subdivisions);
        grid.push_back(A().beats.back());
        size_t holds = 0;
        std::map<double, int> perTime;
        for (const auto& n : notes) {
            auto it = std::lower_bound(grid.begin(), grid.end(), n.segundo - 1e-9);
            ASSERT_NE(it, grid.end());
            EXPECT_NEAR(*it, n.segundo, 1e-9) << "note at " << n.segundo << " is off the grid";
            // within the rails and within the song
            int lane = static_cast<int>(std::floor(n.posicionNormalizada * kChartLanes));
            EXPECT_FLOAT_EQ(n.posicionNormalizada, (lane + 0.5f) / kChartLanes);
            EXPECT_GE(n.segundo, kSongMarginSeconds);
            EXPECT_LE(n.segundo + n.duracion, A().durationSeconds - kSongMarginSeconds + 1e-9);
            holds += n.duracion > 0;
            ++perTime[n.segundo];
        }
        // notes that do not start together keep the gap; chords only on the higher difficulties
        double last = -1e9;
        for (const auto& [t, count] : perTime) {
            EXPECT_GE(t - last, rules.minGapSeconds - 1e-9);
            last = t;
            if (rules.chordStrength == 0) {
                EXPECT_EQ(count, 1) << "chord at " << t;
            }
            EXPECT_LE(count, 2);
        }
        // no collisions: the level's own distribution onto its rails merges nothing
        auto level = LevelData::CrearFromJSON(WriteLevelJson({"fixture", "", "", kChartLanes}, notes), nullptr);
        ASSERT_TRUE(level);
        level->RepartirNotasEnRielesYEliminarColisiones(kChartLanes);
        EXPECT_EQ(level->notasLevel.size(), notes.size());
        // density and long notes grow with the difficulty
        EXPECT_GT(notes.size(), previousNotes);
        EXPECT_GE(holds, previousHolds);
        previousNotes = notes.size();
        previousHolds = holds;
    }
    EXPECT_GT(previousHolds, 0u) << "the expert chart holds the song's long sounds";
}

TEST_F(SynthSong, SecondImportOfTheSameContentIsTakenFromTheCache) {
    test::TempDir out;
    auto first = ImportAudioFile(File(), out.path());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.cached);
    ASSERT_EQ(first.levels.size(), 4u);
    // the same bytes under another name: same song, nothing decoded
    fs::copy_file(File(), out.path() / "renamed.flac");
    auto second = ImportAudioFile(out.path() / "renamed.flac", out.path());
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(second.cached);
    EXPECT_EQ(second.songId, first.songId);
    EXPECT_EQ(second.beats, first.beats);
    EXPECT_EQ(second.decodeSeconds, 0.0);
    auto songs = LoadAudioSongs(out.path());
    ASSERT_TRUE(songs);
    ASSERT_EQ(songs->Count(), 1);
    auto song = (*songs)[0];
    EXPECT_EQ(song->name, first.songId);
    EXPECT_EQ(song->SongBeats().size(), first.beats.size());
    EXPECT_TRUE(fs::is_regular_file(song->AudioPaths().at(0)));
    EXPECT_TRUE(song->OriginalLevelData());
}

TEST_F(SynthSong, CancelledImportLeavesNoSongBehind) {
    test::TempDir out;
    std::atomic<bool> cancel{false};
    WorkControl control;
    control.cancel = &cancel;
    double seen = 0;
    control.progress = [&](double f) {
        seen = std::max(seen, f);
        if (f > 0.3) cancel = true;
    };
    auto r = ImportAudioFile(File(), out.path(), {}, control);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cancelled");
    EXPECT_LT(seen, 0.9) << "the work stopped soon after the cancel";
    EXPECT_TRUE(fs::is_empty(out.path()) || !fs::exists(out.path() / "songs.json"));
    for (const auto& e : fs::directory_iterator(out.path())) ADD_FAILURE() << "left behind: " << e.path();

    // a job cancelled while it runs reports every file it did not finish as cancelled
    AudioImportJob job({File(), File()}, out.path());
    job.Start();
    job.Cancel();
    job.Wait();
    ASSERT_TRUE(job.Done());
    auto results = job.Results();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& res : results) {
        if (!res.ok) {
            EXPECT_EQ(res.error, "cancelled");
        }
    }
    EXPECT_DOUBLE_EQ(job.CurrentProgress().overall, 1.0);
}
#endif

TEST(AudioImport, RefusesBadFilesWithAReasonAndKeepsNothing) {
    test::TempDir dir;
    const fs::path d = dir.path();
    auto beat = Clicks(Beats(120, 0.5, 30), 30);
    WriteAudio(d / "song.wav", beat);
    {
        std::ofstream(d / "text.wav") << "this is not audio at all, only some words in a file named .wav\n";
        std::ofstream(d / "empty.mp3");
    }
    WriteAudio(d / "silent.wav", std::vector<float>(30 * kRate, 0.0f));
    WriteAudio(d / "short.wav", Clicks(Beats(120, 0.5, 3), 3));
    // 25 minutes of silence (tiny as FLAC): refused by its header before anything is decoded
    WriteAudio(d / "long.flac", std::vector<float>(25 * 60 * 8000, 0.0f), 8000, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    WriteAudio(d / "rate.wav", std::vector<float>(30 * 1000, 0.1f), 1000);
    WriteAudio(d / "channels.wav", std::vector<float>(30 * 8000, 0.1f), 8000, 64);
    WriteAudio(d / "vorbis.ogg", beat, kRate, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    {
        auto bytes = Files::ReadFile(d / "vorbis.ogg");
        ASSERT_TRUE(bytes);
        std::ofstream(d / "truncated.ogg", std::ios::binary) << bytes->substr(0, bytes->size() / 2);
    }
    struct Case {
        const char* file;
        const char* reason;  // a part of the message
        AudioLimits limits;
    };
    AudioLimits hurried;
    hurried.timeLimitSeconds = 0;
    const std::vector<Case> cases = {
        {"text.wav", "not an audio file", {}},
        {"empty.mp3", "not an audio file", {}},
        {"missing.ogg", "no such file", {}},
        {"silent.wav", "silent", {}},
        {"short.wav", "at least 15 seconds", {}},
        {"long.flac", "up to 20 minutes", {}},
        {"rate.wav", "sample rate", {}},
        {"channels.wav", "64 channels", {}},
        {"truncated.ogg", "truncated", {}},
        {"song.wav", "took too long", hurried},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir out;
        auto r = ImportAudioFile(d / c.file, out.path(), c.limits);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_FALSE(LoadAudioSongs(out.path())) << "no song is listed";
        EXPECT_TRUE(fs::is_empty(out.path()) || !fs::exists(out.path())) << "nothing is kept";
    }
    // and the good file beside them is imported
    test::TempDir out;
    auto ok = ImportAudioFile(d / "song.wav", out.path());
    EXPECT_TRUE(ok.ok) << ok.error;
    EXPECT_TRUE(ImportAudioFile(d / "vorbis.ogg", out.path()).ok);
}

}  // namespace
}  // namespace rieles::content
