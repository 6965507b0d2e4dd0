#pragma once
// The game's sound effects, one recipe per sound id name.

#include "synth/Synth.h"

#include <functional>
#include <string>
#include <vector>

namespace rieles::synth {

struct Effect {
    std::string name;  // the sound id's name, also the file name ("<name>.wav")
    double seconds;
    std::function<void(StereoBuffer&)> render;
};

// Every sound effect of the game (all sound ids but the menu music).
const std::vector<Effect>& Effects();

}  // namespace rieles::synth
