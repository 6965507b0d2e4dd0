/*
 * Turns a song plan into audio, beat times and a playable chart. Clock converts beats into seconds
 * across tempo changes, and LeadLine expands the chords and motifs into one melody; the renderer
 * and the chart both use these two, which keeps the notes to play in time with the notes heard.
 * Bars have four beats throughout and motifs count in eighths. The renderer draws drums, bass,
 * pads and lead into separate buffers of equal length, then mixes them, while the chart gathers
 * notes in several passes and sorts them at the end.
 */
#include "synth/Song.h"

#include "synth/Instruments.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rieles::synth {
namespace {

// A note of the arrangement, placed in beats from the song's first beat.
struct Motif {
    int start;  // eighths into the bar
    int len;    // eighths
    int tone;   // index into the bar's chord tones: root, third, fifth, octave
};

// Each entry is start, length, tone. Starts ascend from 0 and no note overlaps the next, so the
// melody has one voice; LeadLine's onset test relies on the first entry starting at 0.
const std::vector<Motif> kVerseA = {{0, 2, 0}, {2, 1, 1}, {3, 1, 2}, {4, 3, 1}, {7, 1, 0}};
const std::vector<Motif> kVerseB = {{0, 1, 2}, {1, 1, 1}, {2, 2, 0}, {4, 2, 1}, {6, 2, 2}};
const std::vector<Motif> kVerseEnd = {{0, 2, 2}, {2, 2, 1}, {4, 4, 0}};
const std::vector<Motif> kChorusA = {{0, 1, 2}, {1, 1, 2}, {2, 2, 3}, {4, 1, 2}, {5, 1, 1}, {6, 2, 0}};
const std::vector<Motif> kChorusB = {{0, 2, 3}, {2, 1, 2}, {3, 1, 1}, {4, 2, 2}, {6, 1, 1}, {7, 1, 0}};
const std::vector<Motif> kChorusEnd = {{0, 6, 0}, {6, 1, 1}, {7, 1, 2}};
const std::vector<Motif> kBridge = {{0, 7, 2}};
const std::vector<Motif> kOutro = {{0, 8, 0}};
// LeadMotif returns a reference, so a silent bar needs a lasting empty list.
const std::vector<Motif> kNone = {};

// Tones outside 0 to 3 are clamped. For A minor with root 45, tone 1 two octaves up is 45 + 24 + 3
// = 72.
int ChordTone(const Chord& c, int tone, int octaveUp) {
    static const int minor[] = {0, 3, 7, 12};
    static const int major[] = {0, 4, 7, 12};
    int t = tone < 0 ? 0 : (tone > 3 ? 3 : tone);
    return c.root + 12 * octaveUp + (c.minor ? minor : major)[t];
}

// bar counts within the section. Four bars run A, B, A, End; the End test comes first because bar
// 3 is odd and would otherwise get B.
const std::vector<Motif>& LeadMotif(Style style, int bar) {
    switch (style) {
        case Style::Verse: return bar % 4 == 3 ? kVerseEnd : (bar % 2 == 0 ? kVerseA : kVerseB);
        case Style::Chorus: return bar % 4 == 3 ? kChorusEnd : (bar % 2 == 0 ? kChorusA : kChorusB);
        case Style::Bridge: return kBridge;
        case Style::Outro: return bar == 0 ? kOutro : kNone;
        case Style::Intro: return kNone;
    }
    return kNone;
}

// beat counts from the start of the song, not of the bar, so it can go straight to Clock::Time.
struct LeadNote {
    double beat, lenBeats;
    int midi;
    bool chordOnset;  // first note of a bar where the bass joins (a chord in the chart)
};

// Beat positions of every section start, and the clock that turns beats into seconds.
class Clock {
public:
    // Only a reference to the plan is kept, so the plan must outlive the clock and its sections
    // must not change meanwhile.
    explicit Clock(const SongPlan& plan) : plan_(plan) {
        double beat = 0, t = plan.offset;
        for (const auto& s : plan.sections) {
            startBeat_.push_back(beat);
            startTime_.push_back(t);
            // The built-in intro has 8 bars at 112 bpm: 32 beats or 17.14 s. With the offset of
            // 0.5, the verse starts at beat 32 and 17.64 s.
            beat += 4.0 * s.bars;
            t += 4.0 * s.bars * 60.0 / s.bpm;
        }
        endBeat_ = beat;
        endTime_ = t;
    }
    double Time(double beat) const {
        // Searches from the last section back, so a beat on a border belongs to the section that
        // begins there. Beats before the start use the first tempo, beats past the end the last
        // one.
        for (size_t i = plan_.sections.size(); i-- > 0;)
            if (beat >= startBeat_[i] || i == 0)
                return startTime_[i] + (beat - startBeat_[i]) * 60.0 / plan_.sections[i].bpm;
        // Reached only when the plan has no sections.
        return plan_.offset;
    }
    double SectionBeat(size_t i) const { return startBeat_[i]; }
    double EndBeat() const { return endBeat_; }
    double EndTime() const { return endTime_; }

private:
    const SongPlan& plan_;
    std::vector<double> startBeat_, startTime_;
    double endBeat_ = 0, endTime_ = 0;
};

// Walks sections, bars and motifs in order, so the notes come out sorted by beat. Intro bars add
// nothing.
std::vector<LeadNote> LeadLine(const SongPlan& plan, const Clock& clock) {
    std::vector<LeadNote> out;
    for (size_t si = 0; si < plan.sections.size(); ++si) {
        const auto& s = plan.sections[si];
        for (int bar = 0; bar < s.bars; ++bar) {
            // The chord list repeats over the section and must not be empty, or the remainder
            // would divide by zero.
            const Chord& c = s.chords[static_cast<size_t>(bar) % s.chords.size()];
            double barBeat = clock.SectionBeat(si) + 4.0 * bar;
            bool first = true;
            for (const auto& m : LeadMotif(s.style, bar)) {
                // Marks the first note of each chorus bar, of even verse bars and of the outro;
                // Chart adds a second note there.
                bool onset = first && m.start == 0 &&
                             (s.style == Style::Chorus || (s.style == Style::Verse && bar % 2 == 0) ||
                              s.style == Style::Outro);
                // Halving turns eighths into beats: start 3 is 1.5 beats into the bar. The melody
                // lies two octaves above the chord root.
                out.push_back({barBeat + m.start * 0.5, m.len * 0.5, ChordTone(c, m.tone, 2), onset});
                first = false;
            }
        }
    }
    return out;
}

}  // namespace

// 58 bars or 232 beats, which take 120.18 s at their tempos; with offset and tail the song lasts
// about 123.68 s. The eight chorus chords run twice in the 16-bar chorus and once in the final
// one.
SongPlan BuiltinSong() {
    const Chord Am{45, true}, F{41, false}, C{48, false}, G{43, false}, E{40, false}, Dm{50, true}, Bb{46, false};
    SongPlan p;
    p.id = "tren_de_medianoche";
    p.title = "Tren de Medianoche";
    p.offset = 0.5;
    p.tailSeconds = 3.0;
    p.sections = {
        {"intro", 8, 112, Style::Intro, {Am, F, C, G}},
        {"verse", 16, 112, Style::Verse, {Am, F, C, G}},
        {"chorus", 16, 128, Style::Chorus, {F, G, Am, Am, F, G, C, E}},
        {"bridge", 8, 96, Style::Bridge, {Dm, Am, Bb, E}},
        {"final chorus", 8, 128, Style::Chorus, {F, G, Am, Am, F, G, C, E}},
        {"outro", 2, 128, Style::Outro, {Am, Am}},
    };
    return p;
}

// 16 bars at 100 bpm make 64 beats of 0.6 s, so the loop lasts 38.4 s.
SongPlan MenuTheme() {
    const Chord Cmaj{48, false}, Am{45, true}, F{41, false}, G{43, false};
    SongPlan p;
    p.id = "main_menu";
    p.title = "Menu";
    p.offset = 0.0;
    p.tailSeconds = 0.0;  // loops: the last bar runs straight into the first
    p.sections = {
        {"intro", 4, 100, Style::Intro, {Cmaj, Am, F, G}},
        {"verse", 8, 100, Style::Verse, {Cmaj, Am, F, G}},
        {"bridge", 4, 100, Style::Bridge, {F, G, Am, G}},
    };
    return p;
}

std::vector<double> BeatTimes(const SongPlan& plan) {
    Clock clock(plan);
    std::vector<double> beats;
    // The end beat is included, so 232 beats give 233 times. Bars are whole, so the cast loses
    // nothing.
    for (int b = 0; b <= static_cast<int>(clock.EndBeat()); ++b) beats.push_back(clock.Time(b));
    return beats;
}

// EndTime already contains the offset, so only the tail is added.
double SongLength(const SongPlan& plan) { return Clock(plan).EndTime() + plan.tailSeconds; }

std::string BeatText(const SongPlan& plan) { return content::BeatTextFromTimes(BeatTimes(plan)); }

StereoBuffer Render(const SongPlan& plan) {
    Clock clock(plan);
    StereoBuffer drums(SongLength(plan)), bass(SongLength(plan)), pads(SongLength(plan)), lead(SongLength(plan));
    auto T = [&](double beat) { return clock.Time(beat); };
    // Raised for each hi-hat and snare, so that repeated hits do not share the same noise. The
    // sequence is the same on every render, but adding or removing a hit changes the seeds of all
    // later ones.
    uint32_t seed = 1;
    for (size_t si = 0; si < plan.sections.size(); ++si) {
        const auto& s = plan.sections[si];
        double spb = 60.0 / s.bpm;
        if (s.style == Style::Chorus || s.style == Style::Outro) Cymbal(drums, T(clock.SectionBeat(si)), 2.5, 0.35f, 0.3f);
        for (int bar = 0; bar < s.bars; ++bar) {
            const Chord& c = s.chords[static_cast<size_t>(bar) % s.chords.size()];
            double b0 = clock.SectionBeat(si) + 4.0 * bar;
            bool lastBar = bar == s.bars - 1;
            // pads: the bar's chord in the middle octave
            std::vector<int> chord = {ChordTone(c, 0, 1), ChordTone(c, 1, 1), ChordTone(c, 2, 1)};
            // Scales the pad's filter: choruses are brightest, the bridge darkest.
            double bright = s.style == Style::Chorus ? 2.2 : s.style == Style::Bridge ? 0.8 : 1.3;
            // The outro's second bar gets no new pad, so the last chord fades out.
            if (!(s.style == Style::Outro && bar > 0)) Pad(pads, T(b0), 4 * spb * 0.98, chord, 0.5f, bright);
            // drums
            for (int e = 0; e < 8; ++e) {
                double b = b0 + e * 0.5;
                bool onBeat = e % 2 == 0;
                int beatInBar = e / 2;
                switch (s.style) {
                    case Style::Intro:
                        HiHat(drums, T(b), onBeat ? 0.22f : 0.14f, false, 0.25f, ++seed);
                        if (bar >= s.bars / 2 && onBeat && (beatInBar == 0 || beatInBar == 2)) Kick(drums, T(b), 0.9f);
                        // Off-beat snares grow through the last bar, 0.38, 0.54, 0.70 and 0.86,
                        // and lead into the next section.
                        if (bar == s.bars - 1 && !onBeat) Snare(drums, T(b), 0.3f + 0.08f * e, 0.0f, ++seed);
                        break;
                    case Style::Verse:
                        HiHat(drums, T(b), onBeat ? 0.28f : 0.18f, false, 0.25f, ++seed);
                        if (onBeat && (beatInBar == 0 || beatInBar == 2)) Kick(drums, T(b), 1.0f);
                        // Eighth 5 is the off-beat after beat 3; the extra kick comes in every
                        // second bar.
                        if (e == 5 && bar % 2 == 1) Kick(drums, T(b), 0.7f);
                        if (onBeat && (beatInBar == 1 || beatInBar == 3)) Snare(drums, T(b), 0.75f, 0.0f, ++seed);
                        break;
                    case Style::Chorus:
                        HiHat(drums, T(b), onBeat ? 0.25f : 0.3f, !onBeat, 0.3f, ++seed);
                        if (onBeat) Kick(drums, T(b), 1.0f);
                        if (onBeat && (beatInBar == 1 || beatInBar == 3)) {
                            Snare(drums, T(b), 0.8f, 0.0f, ++seed);
                            Clap(drums, T(b), 0.35f, -0.2f);
                        }
                        // Adds snares a sixteenth after each eighth of the last half bar, at beats
                        // 2.25, 2.75, 3.25 and 3.75 counted from the bar's start.
                        if (lastBar && e >= 4) Snare(drums, T(b + 0.25), 0.5f, 0.1f, ++seed);
                        break;
                    case Style::Bridge:
                        if (onBeat) HiHat(drums, T(b), 0.2f, false, 0.25f, ++seed);
                        if (e == 0) Kick(drums, T(b), 0.9f);
                        if (e == 4) Snare(drums, T(b), 0.65f, 0.0f, ++seed);
                        break;
                    case Style::Outro:
                        if (bar == 0 && e == 0) Kick(drums, T(b), 1.0f);
                        break;
                }
            }
            // bass
            int root = c.root;
            switch (s.style) {
                case Style::Intro:
                    if (bar >= s.bars / 2)
                        for (int q = 0; q < 4; ++q) Bass(bass, T(b0 + q), spb * 0.8, root, 0.7f);
                    break;
                case Style::Verse:
                    // The seventh eighth moves up to the fifth of the chord. Notes are held 0.42
                    // of a beat, less than the half beat between them, so they stay separate.
                    for (int e = 0; e < 8; ++e)
                        Bass(bass, T(b0 + e * 0.5), spb * 0.42, root + (e == 6 ? 7 : 0), e % 2 ? 0.55f : 0.8f);
                    break;
                case Style::Chorus:
                    for (int e = 0; e < 8; ++e) Bass(bass, T(b0 + e * 0.5), spb * 0.42, root + (e % 2 ? 12 : 0), 0.8f);
                    break;
                case Style::Bridge:
                    Bass(bass, T(b0), spb * 3.8, root, 0.75f);
                    break;
                case Style::Outro:
                    // One note of 7.5 beats spans both outro bars, hence none is started in the
                    // second.
                    if (bar == 0) Bass(bass, T(b0), spb * 7.5, root, 0.8f);
                    break;
            }
            // arpeggio bells in the second half of the intro and in the bridge
            if ((s.style == Style::Intro && bar >= s.bars / 2) || s.style == Style::Bridge) {
                // Indexes into the chord tones, one per eighth. The bells go into the lead buffer
                // so that they get its delay too.
                static const int arp[] = {0, 1, 2, 3, 2, 1, 2, 1};
                for (int e = 0; e < 8; ++e)
                    Bell(lead, T(b0 + e * 0.5), 0.6, ChordTone(c, arp[e], 2), 0.16f, e % 2 ? 0.5f : -0.5f);
            }
        }
    }
    for (const auto& n : LeadLine(plan, clock)) {
        double t0 = T(n.beat);
        // Taking both ends from the clock keeps the length right across a tempo change. The 0.02 s
        // cut sets repeated notes apart.
        Lead(lead, t0, T(n.beat + n.lenBeats) - t0 - 0.02, n.midi, 0.32f, 0.0f);
    }
    // The echo comes three quarters of a beat later, 0.402 s at 112 bpm. The first section's tempo
    // is used for the whole song, so the plan needs at least one section. Drums, bass and pads
    // stay dry because this runs before the mix.
    PingPongDelay(lead, 0.75 * 60.0 / plan.sections.front().bpm, 0.35f, 0.35f);
    StereoBuffer mix(SongLength(plan));
    MixInto(mix, drums, 0.9f);
    MixInto(mix, bass, 0.8f);
    MixInto(mix, pads, 0.55f);
    MixInto(mix, lead, 0.75f);
    // Clipping comes first because it changes the peak; normalising afterwards sets the final
    // level.
    mix.SoftClip(1.2f);
    mix.Normalise(0.89f);
    return mix;
}

std::vector<content::LevelNote> Chart(const SongPlan& plan, bool easy) {
    Clock clock(plan);
    auto T = [&](double beat) { return clock.Time(beat); };
    // Places a note at the centre of one of five equal lanes: 0.1, 0.3, 0.5, 0.7 or 0.9.
    auto lanePos = [](int lane) { return (static_cast<float>(lane) + 0.5f) / 5.0f; };
    // Integer division maps pitch to lanes: up to 68 is lane 0, 69 to 72 lane 1, 73 to 77 lane 2,
    // 78 to 81 lane 3, and 82 or more lane 4.
    auto laneOf = [](int midi) { return std::clamp((midi - 64) * 5 / 22, 0, 4); };
    std::vector<content::LevelNote> notes;
    auto add = [&](int lane, double beat, double lenBeats) {
        // Easy drops a note that starts between beats instead of moving it. Of verse motif A, with
        // starts at 0, 1, 1.5, 2 and 3.5 beats, it keeps 0, 1 and 2.
        if (easy && std::fabs(beat - std::round(beat)) > 1e-9) return;
        double t = T(beat);
        notes.push_back({lanePos(lane), t, lenBeats > 0 ? T(beat + lenBeats) - t : 0.0});
    };
    // the intro: kicks from the third bar, snares join at the end
    for (size_t si = 0; si < plan.sections.size(); ++si) {
        const auto& s = plan.sections[si];
        if (s.style != Style::Intro) continue;
        for (int bar = 2; bar < s.bars; ++bar) {
            double b0 = clock.SectionBeat(si) + 4.0 * bar;
            // Lanes 1 and 3 swap order every bar. In the last two bars lane 2 fills beats 2 and 4,
            // so there is a note on each beat.
            add(bar % 2 ? 3 : 1, b0, 0);
            add(bar % 2 ? 1 : 3, b0 + 2, 0);
            if (bar >= s.bars - 2) {
                add(2, b0 + 1, 0);
                add(2, b0 + 3, 0);
            }
        }
    }
    // the melody: held notes become long notes that end a sixteenth before the next note
    for (const auto& n : LeadLine(plan, clock)) {
        int lane = laneOf(n.midi);
        // A note of 1.5 beats is held for 1.25; anything shorter becomes a tap with length 0.
        add(lane, n.beat, n.lenBeats >= 1.5 ? n.lenBeats - 0.25 : 0.0);
        // The second note goes to an outer lane at least two lanes away, so it cannot fall on the
        // melody's own lane.
        if (n.chordOnset && !easy) add(lane >= 2 ? 0 : 4, n.beat, 0);
    }
    // the bridge's bells: taps on beats 2 and 4 beside the held melody
    for (size_t si = 0; si < plan.sections.size(); ++si) {
        const auto& s = plan.sections[si];
        if (s.style != Style::Bridge) continue;
        for (int bar = 0; bar < s.bars; ++bar) {
            double b0 = clock.SectionBeat(si) + 4.0 * bar;
            // The outer lanes swap every bar. With the bridge chords of both plans here, the held
            // melody stays in lanes 1 to 3 and does not collide with the taps.
            add(bar % 2 ? 0 : 4, b0 + 1, 0);
            add(bar % 2 ? 4 : 0, b0 + 3, 0);
        }
    }
    // The passes above append independently, so the list is not yet in time order. Equal times are
    // ordered by lane, which puts duplicates side by side as unique requires.
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) {
        return a.segundo != b.segundo ? a.segundo < b.segundo : a.posicionNormalizada < b.posicionNormalizada;
    });
    // Exact comparison works because equal beats and lanes go through the same arithmetic. Of two
    // equal notes the one added first stays, so a held melody note wins over a bridge tap.
    notes.erase(std::unique(notes.begin(), notes.end(),
                            [](const auto& a, const auto& b) {
                                return a.segundo == b.segundo && a.posicionNormalizada == b.posicionNormalizada;
                            }),
                notes.end());
    return notes;
}

}  // namespace rieles::synth
