#include "content/ChartMaker.h"

#include "level/BeatGrid.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace rieles::content {
namespace {

constexpr std::array<ChartRules, kChartDifficulties> kRules = {{
    // subdivisions, gap, notes/s, hold beats, hold share, chord strength
    {1, 0.40, 1.0, 2.0, 0.10, 0.0f},   // easy
    {2, 0.24, 1.8, 1.5, 0.15, 0.0f},   // medium
    {4, 0.15, 2.8, 1.0, 0.20, 1.6f},   // hard
    {4, 0.10, 4.0, 0.75, 0.25, 1.3f},  // expert
}};

constexpr double kIntensityFactor[3] = {0.6, 1.0, 1.25};

struct Candidate {
    double time;        // the grid time
    double score;       // the onset's strength, weighted by the grid place (beats weigh most)
    const Onset* onset;
    bool onBeat;
    double beatSeconds;  // the local beat length
};

int Lane(int band) { return std::clamp(band * kChartLanes / kOnsetBands, 0, kChartLanes - 1); }

float Position(int lane) { return (static_cast<float>(lane) + 0.5f) / static_cast<float>(kChartLanes); }

}  // namespace

const ChartRules& RulesFor(ChartDifficulty d) { return kRules[static_cast<size_t>(d)]; }

std::vector<LevelNote> MakeChart(const AudioAnalysis& a, ChartDifficulty difficulty) {
    const ChartRules& rules = RulesFor(difficulty);
    std::vector<LevelNote> notes;
    if (a.beats.size() < 2) return notes;
    std::vector<double> grid = ConvertTimeListToInternalBeatMode(a.beats, rules.subdivisions);
    grid.push_back(a.beats.back());
    const double first = kSongMarginSeconds, last = a.durationSeconds - kSongMarginSeconds;

    // The strongest onset near each grid time (within a third of a subdivision, and 60 ms at most).
    std::vector<Candidate> best(grid.size(), Candidate{0, -1, nullptr, false, 0});
    for (const Onset& o : a.onsets) {
        auto it = std::lower_bound(grid.begin(), grid.end(), o.seconds);
        size_t k = static_cast<size_t>(it - grid.begin());
        if (k == grid.size() || (k > 0 && o.seconds - grid[k - 1] < grid[k] - o.seconds)) --k;
        size_t beat = k / static_cast<size_t>(rules.subdivisions);
        double beatLen = beat + 1 < a.beats.size() ? a.beats[beat + 1] - a.beats[beat] : a.beats.back() - a.beats[a.beats.size() - 2];
        double step = beatLen / rules.subdivisions;
        if (std::abs(o.seconds - grid[k]) > std::min(0.06, step / 3)) continue;
        if (grid[k] < first || grid[k] > last) continue;
        int place = static_cast<int>(k % static_cast<size_t>(rules.subdivisions));
        double weight = place == 0 ? 1.0 : (2 * place == rules.subdivisions ? 0.8 : 0.65);
        double score = o.strength * weight;
        if (score > best[k].score) best[k] = Candidate{grid[k], score, &o, place == 0, beatLen};
    }

    // Per loudness section: the strongest candidates first, as many as the section's density wants, never
    // closer than the gap to a note already taken.
    std::set<double> taken;
    std::vector<Candidate> chosen;
    auto sections = a.sections;
    if (sections.empty()) sections.push_back({0, a.durationSeconds, 1});
    for (const auto& sec : sections) {
        std::vector<Candidate> pool;
        for (const auto& c : best)
            if (c.onset && c.time >= sec.start && c.time < sec.end && c.score >= 0.15) pool.push_back(c);
        std::stable_sort(pool.begin(), pool.end(), [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
        double want = rules.notesPerSecond * kIntensityFactor[std::clamp(sec.intensity, 0, 2)] * (sec.end - sec.start);
        size_t limit = static_cast<size_t>(std::max(0.0, std::round(want)));
        size_t count = 0;
        for (const auto& c : pool) {
            if (count >= limit) break;
            auto after = taken.lower_bound(c.time);
            if (after != taken.end() && *after - c.time < rules.minGapSeconds - 1e-9) continue;
            if (after != taken.begin() && c.time - *std::prev(after) < rules.minGapSeconds - 1e-9) continue;
            taken.insert(c.time);
            chosen.push_back(c);
            ++count;
        }
    }
    std::sort(chosen.begin(), chosen.end(), [](const Candidate& x, const Candidate& y) { return x.time < y.time; });

    // Long notes: the longest held sounds first, up to the difficulty's share. A long note lasts while its
    // sound is held and takes the place of the weaker notes it covers; it ends before a stronger one (and
    // before whatever note follows it).
    const size_t n = chosen.size();
    std::vector<double> hold(n, 0.0);
    std::vector<bool> removed(n, false);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return chosen[x].onset->sustain > chosen[y].onset->sustain; });
    size_t budget = static_cast<size_t>(std::floor(rules.maxHoldShare * static_cast<double>(n)));
    for (size_t i : order) {
        if (budget == 0) break;
        if (removed[i]) continue;
        const Candidate& c = chosen[i];
        const double minLen = rules.minHoldBeats * c.beatSeconds;
        double len = std::min<double>(c.onset->sustain, last - c.time);
        if (len < minLen) continue;
        size_t j = i + 1;
        for (; j < n && chosen[j].time < c.time + len + kHoldReleaseSeconds; ++j) {
            if (removed[j]) continue;
            if (chosen[j].score > c.score || hold[j] > 0) {
                len = chosen[j].time - kHoldReleaseSeconds - c.time;
                break;
            }
        }
        if (len < minLen) continue;
        for (size_t k = i + 1; k < n && chosen[k].time < c.time + len + kHoldReleaseSeconds; ++k) removed[k] = true;
        hold[i] = len;
        --budget;
    }
    {
        std::vector<Candidate> kept;
        std::vector<double> keptHold;
        for (size_t i = 0; i < n; ++i)
            if (!removed[i]) {
                kept.push_back(chosen[i]);
                keptHold.push_back(hold[i]);
            }
        chosen = std::move(kept);
        hold = std::move(keptHold);
    }

    // Lanes from the bands; a sound repeated quickly in one band alternates between that band's lanes, and
    // a strong accent heard across bands on a beat gets a second note on the far side.
    int previousLane = -1;
    double previousTime = -1e9;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const Candidate& c = chosen[i];
        int lane = Lane(c.onset->band);
        if (lane == previousLane && c.time - previousTime < 2 * rules.minGapSeconds + 0.2)
            lane = (lane % 2 == 0) ? lane + 1 : lane - 1;
        notes.push_back({Position(lane), c.time, hold[i]});
        if (rules.chordStrength > 0 && c.onBeat && c.onset->bands >= 2 && c.score >= rules.chordStrength &&
            hold[i] == 0) {
            notes.push_back({Position((lane + 2) % kChartLanes), c.time, 0.0});
        }
        previousLane = lane;
        previousTime = c.time;
    }
    return notes;
}

std::array<std::vector<LevelNote>, kChartDifficulties> MakeCharts(const AudioAnalysis& a) {
    std::array<std::vector<LevelNote>, kChartDifficulties> out;
    for (int d = 0; d < kChartDifficulties; ++d) out[static_cast<size_t>(d)] = MakeChart(a, static_cast<ChartDifficulty>(d));
    return out;
}

}  // namespace rieles::content
