#pragma once
// Animator parameters and states: what game logic tells an animated object, for its presentation to read.
//
// Parameters are bool, int, float or trigger, named; a name gets its kind from its first write, and a
// later write of another kind is refused with a warning. Reading a missing name (or another kind) gives
// false / 0. A trigger stays set until something consumes or resets it.
//
// Every layer has a current state (a name) and a normalised time (0 at its start, 1 at the end of one
// play, growing past 1 while it keeps playing); Update advances it by the frame time over the state's
// length. A disabled animator keeps its parameters but its states do not advance.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;
    float length = 1.0f;  // seconds of one play
};

class Animator {
public:
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    // Whether the trigger was set; it is reset by the call.
    bool ConsumeTrigger(std::string_view name);
    void ResetAllTriggers();

    bool HasParameter(std::string_view name) const;
    bool HasParameter(std::string_view name, AnimatorParameterType type) const;

    // Plays a state on a layer from this normalised time (values below 0 start it from 0).
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0.0f);
    // Current state of the layer (an empty name when nothing was played on it).
    const AnimatorStateInfo& CurrentState(int layer = 0) const;
    bool IsInState(std::string_view state, int layer = 0) const;
    // Length in seconds of one play of a state (default 1); values <= 0 are ignored.
    void SetStateLength(std::string_view state, float seconds);

    void Update(float dt);

    bool enabled = true;
    float speed = 1.0f;

private:
    struct Parameter {
        AnimatorParameterType type;
        float value = 0.0f;  // bools and triggers as 0/1; ints are exact up to 2^24
        int intValue = 0;
    };
    Parameter* Write(std::string_view name, AnimatorParameterType type);
    const Parameter* Read(std::string_view name, AnimatorParameterType type) const;

    std::map<std::string, Parameter, std::less<>> parameters_;
    std::map<std::string, float, std::less<>> lengths_;
    std::vector<AnimatorStateInfo> layers_;
};

}  // namespace rieles
