#pragma once
// Keyboard focus of the user interface: the arrow keys move it to the nearest control in that direction, Tab
// (Shift+Tab) to the next (previous) control in reading order, Return presses the focused control, and the
// back action (Escape, or a game controller's B or Back) is offered to the game through BackPressed. A game
// controller's pad and A button do what the arrows and Return do.
//
// The controls are those drawn in the last frame that take presses (interactable, not hidden, not under a
// group that lets presses through) and are navigable, inside the scope when one is set (an open pop-up sets
// itself). The focused control shows a ring once a navigation key was used; a press of a pointer moves the
// focus to what it pressed and hides the ring.
//
// While a text field is being edited the keys are the field's: Return ends the editing and Escape cancels it
// (that press is no back action); Tab ends it and moves on.

#include "engine/ui/Ui.h"

#include <glm/glm.hpp>

#include <functional>
#include <vector>

namespace rieles {

class UiFocus {
public:
    static Selectable* Current();
    // Focuses `s` (null: nothing). The ring's visibility does not change.
    static void Set(Selectable* s);
    static bool RingVisible();
    static void ShowRing(bool on);

    // The subtree the focus stays in (null, or its object gone: every canvas). A focus outside it is dropped.
    static void SetScope(Transform* root);
    static Transform* Scope();

    // The controls the focus may land on, in reading order (top to bottom, then left to right on screen).
    static std::vector<Selectable*> Candidates();
    // Moves toward `direction` (screen axes, y up); false when nothing lies that way. With nothing focused,
    // focuses the first control instead.
    static bool Move(glm::vec2 direction);
    static bool Next(bool backwards);
    // Presses the focused control (a button clicks, a text field starts editing).
    static bool Submit();

    // Whether the back action happened this frame (not counting an Escape that cancelled a text edit, nor one
    // taken by the holder).
    static bool BackPressed();
    // Something drawn over every scene (a full-screen card) that takes the back action while `holds` answers
    // true: BackPressed is false then, and the holder reads the keys itself. Empty: none.
    static void SetBackHolder(std::function<bool()> holds);
    static bool BackHeld();

    // Reads this frame's keys once (the first canvas update of a frame calls it; so does BackPressed).
    static void Frame();
    // A pointer pressed `s` (or nothing): the focus follows it and the ring hides.
    static void PointerPressed(Selectable* s);
    // The game reads the controller itself this frame (the rail lanes while a level plays): for this frame
    // and the next, the controller's pad and buttons do not navigate.
    static void PadUsedByGame();
    // The text field being edited (the fields report themselves).
    static void Editing(InputField* field, bool on);
    static InputField* EditingField();
};

}  // namespace rieles
