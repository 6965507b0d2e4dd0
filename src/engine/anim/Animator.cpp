/*
 * Stores named parameters and, for each layer, the state being played and how far it has got.
 * Setters go through Write, which creates a missing parameter, and getters through Read, which
 * does not. Play copies a state's length into the layer, and Update uses that copy to advance the
 * time. Nothing here links parameters to states: setting a trigger does not start a state.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace rieles {
namespace {
const char* KindName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Int: return "int";
        case AnimatorParameterType::Float: return "float";
        case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

// Returns null after a kind mismatch, so the setters then leave the stored value alone. The first
// write fixes the kind for good, as no method removes a parameter.
Animator::Parameter* Animator::Write(std::string_view name, AnimatorParameterType type) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) it = parameters_.emplace(std::string(name), Parameter{type}).first;
    if (it->second.type != type) {
        Log::Warning("animator parameter {} is a {}, not a {}", name, KindName(it->second.type), KindName(type));
        return nullptr;
    }
    return &it->second;
}

// A missing name and a name of another kind look the same to the caller, and neither logs a
// warning.
const Animator::Parameter* Animator::Read(std::string_view name, AnimatorParameterType type) const {
    auto it = parameters_.find(name);
    return it != parameters_.end() && it->second.type == type ? &it->second : nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Parameter* p = Write(name, AnimatorParameterType::Bool)) p->value = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Read(name, AnimatorParameterType::Bool);
    return p && p->value != 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    // Ints have their own field because a float cannot hold every int exactly.
    if (Parameter* p = Write(name, AnimatorParameterType::Int)) p->intValue = value;
}
int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Read(name, AnimatorParameterType::Int);
    return p ? p->intValue : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Parameter* p = Write(name, AnimatorParameterType::Float)) p->value = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Read(name, AnimatorParameterType::Float);
    return p ? p->value : 0.0f;
}

void Animator::SetTrigger(std::string_view name) {
    if (Parameter* p = Write(name, AnimatorParameterType::Trigger)) p->value = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
    // Goes through Write, so resetting an unknown trigger creates it unset, and HasParameter then
    // finds it.
    if (Parameter* p = Write(name, AnimatorParameterType::Trigger)) p->value = 0.0f;
}
bool Animator::GetTrigger(std::string_view name) const {
    const Parameter* p = Read(name, AnimatorParameterType::Trigger);
    return p && p->value != 0.0f;
}
// Searches the map itself because Read gives only const access. After one success, further calls
// return false until the trigger is set again.
bool Animator::ConsumeTrigger(std::string_view name) {
    auto it = parameters_.find(name);
    if (it == parameters_.end() || it->second.type != AnimatorParameterType::Trigger || it->second.value == 0.0f)
        return false;
    it->second.value = 0.0f;
    return true;
}
void Animator::ResetAllTriggers() {
    for (auto& [name, p] : parameters_)
        if (p.type == AnimatorParameterType::Trigger) p.value = 0.0f;
}

bool Animator::HasParameter(std::string_view name) const { return parameters_.find(name) != parameters_.end(); }
bool Animator::HasParameter(std::string_view name, AnimatorParameterType type) const {
    return Read(name, type) != nullptr;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (layer < 0) return;
    // Playing on layer 2 first also creates layers 0 and 1, whose empty names mark them as idle.
    // Growth can move the elements, so a reference from CurrentState may not survive a Play.
    if (static_cast<std::size_t>(layer) >= layers_.size()) layers_.resize(static_cast<std::size_t>(layer) + 1);
    AnimatorStateInfo& info = layers_[static_cast<std::size_t>(layer)];
    info.name = std::string(state);
    info.normalizedTime = normalizedTime > 0.0f ? normalizedTime : 0.0f;  // NaN too
    auto it = lengths_.find(state);
    info.length = it != lengths_.end() ? it->second : 1.0f;
}

const AnimatorStateInfo& Animator::CurrentState(int layer) const {
    // Static, so that a reference to it can be returned for a layer that does not exist.
    static const AnimatorStateInfo kNone{};
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return kNone;
    return layers_[static_cast<std::size_t>(layer)];
}

bool Animator::IsInState(std::string_view state, int layer) const {
    const AnimatorStateInfo& info = CurrentState(layer);
    // Without the empty test, an idle layer would count as being in a state named "".
    return !info.name.empty() && info.name == state;
}

void Animator::SetStateLength(std::string_view state, float seconds) {
    // Written as a negation so that NaN is refused too. This keeps lengths above 0, which Update
    // needs for its division.
    if (!(seconds > 0.0f)) return;
    auto it = lengths_.find(state);
    if (it == lengths_.end()) {
        lengths_.emplace(std::string(state), seconds);
    } else {
        it->second = seconds;
    }
    // Layers hold their own copy of the length, so those playing this state are refreshed. Their
    // normalised time stays, so they go on from the same fraction.
    for (AnimatorStateInfo& info : layers_)
        if (info.name == state) info.length = seconds;
}

void Animator::Update(float dt) {
    if (!enabled || dt <= 0.0f) return;
    // With dt 0.1, speed 2 and length 0.5 the time grows by 0.4. A negative speed counts as 0, so
    // states do not run backwards.
    for (AnimatorStateInfo& info : layers_)
        if (!info.name.empty()) info.normalizedTime += dt * std::max(0.0f, speed) / info.length;
}

}  // namespace rieles
