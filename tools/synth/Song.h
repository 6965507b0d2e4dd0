#pragma once
// Our own songs, described as sections of bars with a tempo and a chord loop, and everything derived from
// that one description: the rendered audio, the beat text (one line per beat) and the built-in chart.

#include "content/LevelJson.h"
#include "synth/Synth.h"

#include <string>
#include <vector>

namespace rieles::synth {

enum class Style { Intro, Verse, Chorus, Bridge, Outro };

struct Chord {
    int root;    // MIDI note of the root in the bass octave (e.g. 45 = A2)
    bool minor;
};

struct Section {
    std::string name;
    int bars;
    double bpm;
    Style style;
    std::vector<Chord> chords;  // one per bar, repeated over the section
};

struct SongPlan {
    std::string id;
    std::string title;
    double offset;  // seconds of silence before the first beat
    std::vector<Section> sections;
    double tailSeconds;  // ring-out after the last beat
};

SongPlan BuiltinSong();  // "Tren de Medianoche": intro, verse, chorus, bridge, final chorus, outro
SongPlan MenuTheme();    // a calm loop for the menus

// Time in seconds of every beat, from the first to the one that ends the last bar.
std::vector<double> BeatTimes(const SongPlan& plan);
double SongLength(const SongPlan& plan);

// The beat text: one line per beat with its time in seconds ("%.6f").
std::string BeatText(const SongPlan& plan);

StereoBuffer Render(const SongPlan& plan);

// The chart we play the song with: the lead melody on the rails by pitch, the bass as a second note on strong
// beats, long notes where the melody holds. `easy` keeps only notes on the beat and no chords.
std::vector<content::LevelNote> Chart(const SongPlan& plan, bool easy);

}  // namespace rieles::synth
