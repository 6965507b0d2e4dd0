/*
 * Builds one fixed table of named sound recipes, each a length in seconds plus a function that
 * adds bells, glides, drum hits and noise to the stereo buffer it is given. The recipes only add
 * to the buffer, so their layers may overlap and be written in any order. The instruments drop
 * whatever runs past the end of the buffer, so a layer's start plus its length has to fit the
 * entry's seconds to be heard whole in a buffer of that length. The table is built on the first
 * request and shared from then on.
 */
#include "synth/Effects.h"

#include "synth/Instruments.h"

#include <fmt/format.h>

namespace rieles::synth {
namespace {

// A rising or falling run of bell notes.
void Run(StereoBuffer& b, std::initializer_list<int> notes, double step, double ring, float vel) {
    // Notes start step seconds apart but sound for ring seconds, so they overlap when ring is
    // longer. The run lasts (count - 1) * step + ring: three notes at 0.08 with a ring of 0.35 end
    // at 0.51.
    double t = 0;
    for (int n : notes) {
        Bell(b, t, ring, n, vel, 0.0f);
        t += step;
    }
}

std::vector<Effect> Build() {
    std::vector<Effect> e = {
        {"MenuBotones", 0.25, [](StereoBuffer& b) { Bell(b, 0, 0.22, 84, 0.7f); Glide(b, 0, 0.05, 96, 84, 0.2f, 1); }},
        {"EquiparRopa", 0.6,
         [](StereoBuffer& b) { NoiseSweep(b, 0, 0.25, 800, 5000, 0.5f); Run(b, {76, 81, 88}, 0.08, 0.35, 0.6f); }},
        {"SlideDerecha", 0.3, [](StereoBuffer& b) { NoiseSweep(b, 0, 0.25, 600, 4000, 0.8f, 0.5f); }},
        {"SlideIzquierda", 0.3, [](StereoBuffer& b) { NoiseSweep(b, 0, 0.25, 4000, 600, 0.8f, -0.5f); }},
        {"PlayDisparo", 0.9,
         [](StereoBuffer& b) {
             // The saw climbs three octaves and stops at 0.35, where the kick and cymbal land;
             // moving one of these times alone separates the rise from its hit.
             Glide(b, 0, 0.35, 48, 84, 0.5f, 3);
             NoiseSweep(b, 0, 0.4, 300, 8000, 0.5f);
             Kick(b, 0.35, 0.9f);
             Cymbal(b, 0.35, 0.5, 0.35f);
         }},
        {"JuntarMonedas", 0.35, [](StereoBuffer& b) { Bell(b, 0, 0.12, 88, 0.5f); Bell(b, 0.06, 0.28, 95, 0.6f); }},
        {"ObtuvoBonus2", 0.7, [](StereoBuffer& b) { Run(b, {72, 76, 79, 84}, 0.06, 0.45, 0.55f); }},
        {"ObtuvoBonus3", 0.8, [](StereoBuffer& b) { Run(b, {74, 78, 81, 86, 90}, 0.055, 0.5, 0.55f); }},
        {"ObtuvoBonus4", 1.0,
         [](StereoBuffer& b) {
             // The sixth note starts at 0.25 and ends at 0.80, and the cymbal ends at 0.9, so both
             // fit the entry's 1.0 seconds.
             Run(b, {76, 80, 83, 88, 92, 95}, 0.05, 0.55, 0.55f);
             Cymbal(b, 0.3, 0.6, 0.25f);
         }},
        {"PerdioBonus", 0.7, [](StereoBuffer& b) { Glide(b, 0, 0.6, 72, 55, 0.45f, 2); }},
        {"SettingsButton", 0.15, [](StereoBuffer& b) { Bell(b, 0, 0.12, 91, 0.5f); }},
        {"CategoriaRopaBotones", 0.2, [](StereoBuffer& b) { Bell(b, 0, 0.15, 86, 0.5f); Bell(b, 0.04, 0.15, 93, 0.3f); }},
        {"TransicionIn", 0.8, [](StereoBuffer& b) { NoiseSweep(b, 0, 0.75, 300, 6000, 0.8f); }},
        {"TransicionOut", 0.8, [](StereoBuffer& b) { NoiseSweep(b, 0, 0.75, 6000, 300, 0.8f); }},
        {"TituloGraffiti", 1.0,
         [](StereoBuffer& b) {
             // The bursts go left, centre, right with pans -1, 0 and 1. Seeds 40 to 42 give each
             // its own noise, and the last one ends at 0.88.
             for (int i = 0; i < 3; ++i) NoiseSweep(b, i * 0.3, 0.28, 2500, 7000, 0.6f, i - 1.0f, 40 + i);
         }},
        {"PerdioNota", 0.3,
         [](StereoBuffer& b) {
             Glide(b, 0, 0.22, 52, 40, 0.5f, 3);
             NoiseSweep(b, 0, 0.12, 1500, 400, 0.3f);
         }},
        {"EquiparRopaYaEquipada", 0.3, [](StereoBuffer& b) { Bell(b, 0, 0.2, 79, 0.5f); Bell(b, 0.1, 0.2, 79, 0.4f); }},
        {"CofreLoop", 1.0,
         [](StereoBuffer& b) {
             for (int i = 0; i < 4; ++i) Bell(b, i * 0.25, 0.24, i % 2 ? 83 : 88, 0.25f, i % 2 ? 0.4f : -0.4f);
         }},
        {"CofreOpen", 1.4,
         [](StereoBuffer& b) {
             Kick(b, 0, 0.7f);
             Cymbal(b, 0.02, 1.2, 0.4f);
             Run(b, {79, 83, 86, 91, 95}, 0.07, 0.9, 0.45f);
         }},
        {"PopWinAnim", 1.3,
         [](StereoBuffer& b) {
             Run(b, {72, 76, 79}, 0.12, 0.5, 0.5f);
             // Both bells start at 0.36, where a fourth note of the run would fall (3 * 0.12), and
             // ring until 1.26.
             Bell(b, 0.36, 0.9, 84, 0.7f);
             Bell(b, 0.36, 0.9, 88, 0.4f);
         }},
        {"CofreStart", 0.8,
         [](StereoBuffer& b) {
             NoiseSweep(b, 0, 0.5, 200, 3000, 0.5f);
             Bell(b, 0.45, 0.35, 79, 0.5f);
         }},
        {"PopOptionsOpen", 0.35, [](StereoBuffer& b) { Glide(b, 0, 0.18, 72, 84, 0.4f, 1); Bell(b, 0.12, 0.2, 88, 0.4f); }},
        {"ObjetivoCompletado", 1.1,
         [](StereoBuffer& b) {
             Run(b, {72, 79, 84}, 0.1, 0.8, 0.55f);
             Bell(b, 0.3, 0.8, 88, 0.45f);
         }},
        {"Rebobinar", 1.0,
         [](StereoBuffer& b) {
             // Each glide rises six semitones but starts two lower than the one before: 84 to 90,
             // then 82 to 88, down to 70 to 76.
             for (int i = 0; i < 8; ++i) Glide(b, i * 0.11, 0.1, 84 - i * 2, 90 - i * 2, 0.3f, 2);
         }},
        {"PopReviviste", 1.0,
         [](StereoBuffer& b) {
             Glide(b, 0, 0.5, 60, 84, 0.35f, 1);
             Run(b, {84, 88, 91}, 0.08, 0.5, 0.45f);
         }},
        {"PopPause", 0.35, [](StereoBuffer& b) { Bell(b, 0, 0.3, 76, 0.5f); Bell(b, 0.08, 0.25, 69, 0.4f); }},
    };
    // The stars of the end pop-up and of play: a rising series, one step higher per star.
    static const int scale[] = {84, 86, 88, 91, 93};
    for (int i = 0; i < 5; ++i) {
        int top = scale[i];
        // top is captured by value because the function runs after Build has returned, when the
        // loop's variable no longer exists.
        e.push_back({fmt::format("EstrellaPop{}", i + 1), 0.8, [top](StereoBuffer& b) {
                         Bell(b, 0, 0.7, top, 0.6f);
                         Bell(b, 0.05, 0.6, top + 7, 0.3f);
                         NoiseSweep(b, 0, 0.2, 3000, 9000, 0.2f);
                     }});
        e.push_back({fmt::format("EstrellaGame{}", i + 1), 0.5, [top](StereoBuffer& b) {
                         Bell(b, 0, 0.45, top, 0.55f);
                         Bell(b, 0.04, 0.4, top + 12, 0.2f);
                     }});
    }
    return e;
}

}  // namespace

const std::vector<Effect>& Effects() {
    // Initialised once, on the first call, even with several threads; the reference stays valid
    // until the program exits.
    static const std::vector<Effect> effects = Build();
    return effects;
}

}  // namespace rieles::synth
