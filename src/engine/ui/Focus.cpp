/*
 * Keeps one keyboard focus for the whole interface and turns a frame's key presses into moves,
 * submits and the back action. Frame is the centre: its first call in a frame reads the keys,
 * stores the back action and calls Next, Move or Submit. The moves work on a list that Gather
 * makes afresh from what the canvases last drew. Everything shared sits in one static record,
 * whose references are checked when read, so a focus that is hidden or outside the scope counts as
 * none. Pointer presses and text fields report to the same record.
 */
#include "engine/ui/Focus.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

struct State {
    Ref<Component> current;
    Ref<Component> editing;
    Ref<GameObject> scope;  // gone with its object: no scope then
    bool ring = false;
    // Starts at the largest value so that frame 0 does not look already read.
    std::uint64_t frame = ~std::uint64_t{0};
    // Noted before the keys act, so a key that ends an edit is not also used for navigation in the
    // same frame.
    bool editingAtStart = false;
    bool back = false;
    std::uint64_t padClaim = 0;  // the last frame the game read the controller itself (0: never)
    std::function<bool()> backHolder;
};

State& S() {
    static State s;
    return s;
}

// The root counts as inside itself.
bool Inside(const Transform& t, const Transform* root) {
    for (const Transform* p = &t; p; p = p->Parent())
        if (p == root) return true;
    return false;
}

struct Candidate {
    Selectable* s;
    UiRect r;  // screen pixels
};

std::vector<Candidate> Gather() {
    std::vector<Candidate> out;
    std::vector<std::pair<Selectable*, UiRect>> found;
    Transform* scope = UiFocus::Scope();
    for (Canvas* c : Canvas::LiveCanvases()) {
        found.clear();
        // Appends, hence the clear before it.
        c->CollectSelectables(found);
        const float k = c->ScaleFactor();
        for (const auto& entry : found) {
            Selectable* s = entry.first;  // a plain name: lambdas below capture it (clang 14 cannot capture bindings)
            const UiRect& r = entry.second;
            if (!s->navigable || !s->interactable()) continue;
            if (scope && !Inside(s->transform(), scope)) continue;
            // Collecting goes down into nested canvases, which are also in the live list
            // themselves, so one control can turn up twice.
            if (std::any_of(out.begin(), out.end(), [sel = s](const Candidate& o) { return o.s == sel; })) continue;
            // Scaled to pixels because canvases may differ in scale: a centre at 100 units on a
            // canvas of scale 2 lies at pixel 200.
            out.push_back({s, {r.min * k, r.max * k}});
        }
    }
    // Reading order: rows from the top (centres within a few pixels share a row), then from the left.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        const float ya = a.r.Center().y, yb = b.r.Center().y;
        if (std::abs(ya - yb) > 8.0f) return ya > yb;
        return a.r.Center().x < b.r.Center().x;
    });
    return out;
}

void Focus(Selectable* s) { S().current = s ? s->ref() : nullptr; }

}  // namespace

// Checks the stored focus at each read but does not erase it: a control that was hidden, or shut
// out by a scope, is focused again once that ends, unless the focus moved meanwhile.
Selectable* UiFocus::Current() {
    auto* s = static_cast<Selectable*>(S().current.Get());
    if (!s || !s->IsActiveAndEnabled()) return nullptr;
    if (Transform* scope = Scope(); scope && !Inside(s->transform(), scope)) return nullptr;
    return s;
}

void UiFocus::Set(Selectable* s) { Focus(s); }
bool UiFocus::RingVisible() { return S().ring && Current() != nullptr; }
void UiFocus::ShowRing(bool on) { S().ring = on; }

void UiFocus::SetScope(Transform* root) {
    S().scope = root ? root->gameObject()->ref() : nullptr;
}

Transform* UiFocus::Scope() {
    GameObject* g = S().scope.Get();
    return g ? &g->transform() : nullptr;
}

std::vector<Selectable*> UiFocus::Candidates() {
    std::vector<Selectable*> v;
    for (const Candidate& c : Gather()) v.push_back(c.s);
    return v;
}

bool UiFocus::Move(glm::vec2 dir) {
    const std::vector<Candidate> all = Gather();
    if (all.empty()) return false;
    Selectable* cur = Current();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.s == cur; });
    // Also taken when the focused control is no longer among those drawn: the focus restarts at
    // the first in reading order.
    if (it == all.end()) {
        Focus(all.front().s);
        return true;
    }
    // The nearest control whose centre lies within 45 degrees of that way (lateral distance counting double);
    // when none does, the nearest anywhere on that side.
    const glm::vec2 from = it->r.Center();
    // The direction turned by 90 degrees. For a move to the right it is (0, 1), so `across`
    // measures the height difference.
    const glm::vec2 side{-dir.y, dir.x};
    const Candidate* best = nullptr;
    float bestScore = 0.0f;
    bool bestInCone = false;
    for (const Candidate& c : all) {
        if (c.s == cur) continue;
        const glm::vec2 d = c.r.Center() - from;
        const float along = glm::dot(d, dir), across = std::abs(glm::dot(d, side));
        // Controls level with the current one, or behind it, do not lie that way. One pixel of
        // tolerance assumes that `dir` has length 1.
        if (along <= 1.0f) continue;
        const bool inCone = along >= across;
        const float score = along + 2.0f * across;
        // Moving right, a control at offset (100, 0) scores 100 and one at (60, 50) scores 160, so
        // the first wins. One at (30, 40) scores 110 but lies outside the cone, and loses to any
        // control inside it, even a farther one. Equal scores keep the earlier in reading order.
        if (!best || (inCone && !bestInCone) || (inCone == bestInCone && score < bestScore)) {
            best = &c;
            bestScore = score;
            bestInCone = inCone;
        }
    }
    if (!best) return false;
    Focus(best->s);
    return true;
}

bool UiFocus::Next(bool backwards) {
    const std::vector<Candidate> all = Gather();
    if (all.empty()) return false;
    Selectable* cur = Current();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Candidate& c) { return c.s == cur; });
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(all.size());
    // Wraps at both ends: of three controls, forwards from index 2 gives 3 % 3 = 0, and backwards
    // from 0 gives 2 % 3 = 2. Adding n - 1 instead of subtracting 1 keeps the sum from going
    // negative.
    std::ptrdiff_t i = it == all.end() ? (backwards ? n - 1 : 0) : (it - all.begin() + (backwards ? n - 1 : 1)) % n;
    Focus(all[static_cast<std::size_t>(i)].s);
    return true;
}

bool UiFocus::Submit() {
    Selectable* s = Current();
    if (!s) return false;
    if (auto* field = dynamic_cast<InputField*>(s)) {
        field->ActivateInputField();
        return true;
    }
    if (auto* b = dynamic_cast<Button*>(s)) {
        b->Click();
        return true;
    }
    // Other controls, such as a slider, have nothing to submit.
    return false;
}

void UiFocus::PadUsedByGame() { S().padClaim = Time::FrameCount(); }

// Switching off counts only for the field on record, so a field that closes late does not erase
// the one that has taken over.
void UiFocus::Editing(InputField* field, bool on) {
    if (on) S().editing = field->ref();
    else if (S().editing.Get() == field) S().editing = nullptr;
}

InputField* UiFocus::EditingField() {
    auto* f = static_cast<InputField*>(S().editing.Get());
    return f && f->isFocused() && f->IsActiveAndEnabled() ? f : nullptr;
}

void UiFocus::PointerPressed(Selectable* s) {
    // Runs before the focus is set because ending the edit calls listeners, and the pressed
    // control has to win over whatever focus they choose. Pressing the field being edited leaves
    // its edit running.
    if (InputField* f = EditingField(); f && f != s) f->DeactivateInputField();
    Focus(s);
    S().ring = false;
}

void UiFocus::SetBackHolder(std::function<bool()> holds) { S().backHolder = std::move(holds); }

bool UiFocus::BackHeld() { return S().backHolder && S().backHolder(); }

bool UiFocus::BackPressed() {
    // Makes the answer valid even for a caller that runs before the first canvas update of the
    // frame.
    Frame();
    return S().back;
}

void UiFocus::Frame() {
    State& st = S();
    const std::uint64_t now = Time::FrameCount();
    if (st.frame == now) return;
    // Marked before any key acts: a listener run by Submit may call BackPressed, which comes back
    // here and has to return at once.
    st.frame = now;
    st.editingAtStart = EditingField() != nullptr;
    const bool escape = Input::GetKeyDown(KeyCode::Escape);
    // A claim made in frame 10 silences the controller in frames 10 and 11. The extra frame
    // matters when the claim comes after the keys of frame 10 were read; claiming in every frame
    // keeps it silent throughout.
    const bool pad = !(st.padClaim != 0 && now >= st.padClaim && now <= st.padClaim + 1);
    auto padDown = [pad](KeyCode k) { return pad && Input::GetKeyDown(k); };
    // Only Escape is withheld during a text edit; the controller's buttons still count as back.
    st.back = ((escape && !st.editingAtStart) || padDown(KeyCode::GamepadB) || padDown(KeyCode::GamepadBack)) && !BackHeld();
    bool navigated = false;
    if (Input::GetKeyDown(KeyCode::Tab)) {
        if (InputField* f = EditingField()) f->DeactivateInputField();
        const bool shift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
        navigated = Next(shift);
    }
    if (!st.editingAtStart) {
        struct Dir {
            KeyCode key, pad;
            glm::vec2 dir;
        } static constexpr kDirs[] = {{KeyCode::LeftArrow, KeyCode::GamepadDpadLeft, {-1.0f, 0.0f}},
                                      {KeyCode::RightArrow, KeyCode::GamepadDpadRight, {1.0f, 0.0f}},
                                      {KeyCode::UpArrow, KeyCode::GamepadDpadUp, {0.0f, 1.0f}},
                                      {KeyCode::DownArrow, KeyCode::GamepadDpadDown, {0.0f, -1.0f}}};
        for (const Dir& d : kDirs)
            if (Input::GetKeyDown(d.key) || padDown(d.pad)) {
                // The first press shows where the focus is before it moves anything.
                if (!st.ring && Current()) navigated = true;
                else navigated = Move(d.dir) || Current() != nullptr;
            }
        if (Input::GetKeyDown(KeyCode::Return) || padDown(KeyCode::GamepadA)) {
            // With nothing focused, the press picks the first control without activating it. The
            // direction has no effect in that case.
            if (Current()) Submit();
            else Move({0.0f, -1.0f});
            navigated = true;
        }
    }
    if (navigated) st.ring = true;
}

}  // namespace rieles
