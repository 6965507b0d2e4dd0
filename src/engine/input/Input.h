#pragma once
// Input as the game reads it each frame: touches, the mouse, keys, typed text and files dropped on the window.
//
// Screen positions are pixels with the origin at the bottom-left corner and y up. Every record carries the
// time its event happened, in the frame clock's base (Time::RealtimeSinceStartup), so gameplay can judge
// a tap at the moment it happened rather than at the start of the frame.
//
// Backends (and tests) feed events through InputInjector, each with its time. At the start of a frame
// every event stamped up to the frame's time is applied, oldest first. Each finger, mouse button and key
// changes state at most once per frame: a finger that goes down and up between two frames reports Began
// in one frame and Ended in the next, so no tap is lost. Moves of a finger within a frame fold into one
// Moved record. A finger that is down with nothing new reports Stationary.
//
// Beside those per-frame records, each frame also lists its events in the order they happened, nothing held
// back (TouchesInOrder, MouseInOrder, KeyChanges): a finger or key that changes twice within one frame shows
// both changes, each at its own stamp. Gameplay reads these, so a release frees a rail at the moment it
// happened, before a later press of the same frame is judged.

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace rieles {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};  // since this finger's record of the previous frame
    float deltaTime = 0.0f;         // since this finger's record of the previous frame (0 when Began)
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    float pressure = 1.0f;
    float radius = 0.0f;
    float angle = 0.0f;
    double time = 0.0;  // when the event behind this record happened (Stationary: the frame's time)
};

// The mouse is finger -1 where it is reported as a touch.
inline constexpr int kMouseFingerId = -1;

enum class KeyCode : std::uint16_t {
    None = 0,
    Escape,  // also the back key of phones
    Return,
    Space,
    Backspace,
    Tab,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    PageUp,
    PageDown,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    // A game controller's buttons (any connected controller), by their place on an Xbox-style pad.
    GamepadA, GamepadB, GamepadX, GamepadY,
    GamepadLeftShoulder, GamepadRightShoulder, GamepadLeftTrigger, GamepadRightTrigger,
    GamepadDpadUp, GamepadDpadDown, GamepadDpadLeft, GamepadDpadRight,
    GamepadStart, GamepadBack,
    Count
};

class Input {
public:
    static int TouchCount();
    // The i-th touch of this frame (in the order the fingers went down); a default record when out of range.
    static const Touch& GetTouch(int index);
    static std::span<const Touch> Touches();

    // Mouse buttons 0 (left), 1 (right), 2 (middle).
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButtonUp(int button);    // went up this frame
    static bool GetMouseButton(int button);      // is down
    // When the button last went down or up.
    static double MouseButtonTime(int button);
    static glm::vec2 MousePosition();
    static bool MousePresent();  // a mouse event has been seen

    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    static double KeyTime(KeyCode key);  // when the key last went down or up
    static bool AnyKeyDown();

    // Text typed this frame (UTF-8).
    static std::string_view InputString();
    // Paths of the files or folders dropped on the window this frame (UTF-8), in the order they came.
    static std::span<const std::string> DroppedFiles();

    // --- the frame's events in the order they happened, each once, nothing held back ---------------------
    // Every touch change stamped in this frame's stretch: Began, Moved (one per move), Ended, Canceled, each
    // at its own stamp, oldest first; then a Stationary record at the frame's time for each finger that is
    // down and had none. A begin of a finger that is down moves it, a change of a finger that is up is dropped.
    static std::span<const Touch> TouchesInOrder();
    // The mouse buttons as one pointer (finger kMouseFingerId), the same way: Began when the first button
    // goes down, Ended when the last goes up, Stationary at the frame's time while one is held with no change.
    static std::span<const Touch> MouseInOrder();
    struct KeyChange {
        KeyCode key;
        bool down;
        double time;
    };
    // Every key that went down or up, oldest first (repeats and ups of keys that are not down are dropped).
    static std::span<const KeyChange> KeyChanges();

    // Whether the pointer of a finger (kMouseFingerId for the mouse) is over a user-interface control.
    // The UI installs the answer (after the engine is made: a new engine clears it); until then no pointer
    // is over a control.
    static bool IsPointerOverUi(int fingerId);
    static void SetPointerOverUiQuery(std::function<bool(int fingerId)> query);
};

// The one door through which input enters. Times are in the frame clock's base; an event stamped later
// than the coming frame's time waits for a later frame.
class InputInjector {
public:
    static void TouchBegin(int fingerId, glm::vec2 position, double time);
    static void TouchMove(int fingerId, glm::vec2 position, double time);
    static void TouchEnd(int fingerId, glm::vec2 position, double time);
    static void TouchCancel(int fingerId, double time);
    static void MouseMove(glm::vec2 position, double time);
    static void MouseButtonDown(int button, double time);
    static void MouseButtonUp(int button, double time);
    static void KeyDown(KeyCode key, double time);
    static void KeyUp(KeyCode key, double time);
    static void Text(std::string_view utf8, double time);
    static void DropFile(std::string_view path, double time);
    // Lifts every finger, button and key (e.g. when the window loses focus), at `time`.
    static void ReleaseAll(double time);
    static std::size_t PendingCount();

    // --- used by the frame loop --------------------------------------------------------------------
    static void Reset();
    // Applies the events stamped up to `frameTime` and builds this frame's records.
    static void BeginFrame(double frameTime, double frameDt);
};

}  // namespace rieles
