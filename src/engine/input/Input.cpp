/*
 * Turns time-stamped input events into state the game reads once per frame. The injector queues
 * events sorted by stamp, and BeginFrame uses the due ones twice. First it lists them all, in
 * order, in `inOrder`; then it applies them to the per-frame records, where a finger, a key or the
 * mouse stops after its first change of state and its later events wait in the queue. A tap
 * shorter than a frame therefore shows at once in the ordered lists, but as a begin and an end in
 * two successive frames of the records. Each view keeps its own held state, and the two can differ
 * for a while.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <vector>

#include "engine/core/Time.h"

namespace rieles {
namespace {

// Two taps count as one series when the second begins this soon after the first ended, this close to it.
constexpr double kMultiTapSeconds = 0.5;
constexpr float kMultiTapPixels = 50.0f;
constexpr int kMouseButtons = 3;
constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);

enum class Kind : std::uint8_t {
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    MouseMove,
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    Text,
    Drop
};

// Which fields count depends on `kind`: button and key events carry no position, and `text` holds
// either typed text or a dropped path. An event held back stays queued over several frames, and
// `listed` keeps it from entering the ordered lists twice.
struct Pending {
    Kind kind;
    int id;  // finger, button or key
    glm::vec2 position;
    double time;
    std::string text;
    bool listed = false;  // already in a frame's list of events in order
};

// Events of one stream keep their order: once a stream has changed state this frame, its later events wait.
enum class Stream : std::uint8_t { Finger, Mouse, Key, Text };

// Compared by both members, so two fingers or two keys never hold each other back.
struct StreamKey {
    Stream stream;
    int id;
    bool operator==(const StreamKey&) const = default;
};

// Moves and all buttons of the mouse share one stream. A move that follows a press waits along
// with it, so in the frame of the press MousePosition still gives the place where the press
// happened.
StreamKey KeyOf(const Pending& e) {
    switch (e.kind) {
        case Kind::TouchBegin:
        case Kind::TouchMove:
        case Kind::TouchEnd:
        case Kind::TouchCancel: return {Stream::Finger, e.id};
        case Kind::MouseMove:
        case Kind::MouseDown:
        case Kind::MouseUp: return {Stream::Mouse, 0};
        case Kind::KeyDown:
        case Kind::KeyUp: return {Stream::Key, e.id};
        case Kind::Text:
        case Kind::Drop: break;
    }
    return {Stream::Text, 0};
}

// A finger in the per-frame records. `position` and `eventTime` come from the last event applied,
// while `recordPosition` and `recordTime` are what the previous report showed and serve as the
// base for deltas. A lifted finger stays for the rest of its frame so that its end can be
// reported, and is removed at the start of the next.
struct Finger {
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 recordPosition{0.0f};
    double recordTime = 0.0;
    double eventTime = 0.0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    bool changed = false;  // an event touched it this frame
    bool lifted = false;   // ended or canceled
};

// A finger as the frame's events in order see it (ahead of the per-frame records when those hold changes back).
struct OrderedFinger {
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 recordPosition{0.0f};
    double recordTime = 0.0;
    int tapCount = 1;
    bool changed = false;
};

// Where taps end, for counting a series of taps.
struct TapSeries {
    // Far enough in the past that the first tap cannot join a series.
    double lastEnd = -1e9;
    glm::vec2 lastPosition{0.0f};
    int lastCount = 0;

    // The gap runs from the end of one touch to the beginning of the next, so holding a tap longer
    // does not use it up. After a single tap ending at 1.0 s, a touch starting 20 pixels away at
    // 1.3 s gets count 2; one starting at 1.6 s gets 1 again.
    int CountFor(double time, glm::vec2 position) const {
        const bool series = time - lastEnd <= kMultiTapSeconds && glm::distance(position, lastPosition) <= kMultiTapPixels;
        return series ? lastCount + 1 : 1;
    }
    void Ended(double time, glm::vec2 position, int count) {
        lastEnd = time;
        lastPosition = position;
        lastCount = count;
    }
};

// The frame's events in the order they happened, and the state they leave.
struct InOrder {
    // Fingers, taps, held buttons and keys, and the mouse positions carry over from frame to
    // frame; `touches`, `mouse` and `keys` are emptied at each frame's start.
    std::vector<OrderedFinger> fingers;
    TapSeries taps;
    std::vector<Touch> touches;
    std::vector<Touch> mouse;
    std::vector<Input::KeyChange> keys;
    std::array<bool, kMouseButtons> mouseHeld{};
    glm::vec2 mousePosition{0.0f};
    double mouseRecordTime = 0.0;
    glm::vec2 mouseRecordPosition{0.0f};
    std::bitset<kKeys> keyHeld;

    InOrder() {
        fingers.reserve(16);
        touches.reserve(32);
        mouse.reserve(4);
        keys.reserve(16);
    }
};

struct State {
    std::vector<Pending> pending;
    InOrder inOrder;
    // Streams that have changed state in the current frame; emptied by BeginFrame.
    std::vector<StreamKey> blocked;
    std::vector<Finger> fingers;
    std::vector<Touch> touches;
    TapSeries taps;

    glm::vec2 mousePosition{0.0f};
    bool mousePresent = false;
    // `mouseHeld` lasts across frames, while `mouseDown` and `mouseUp` are true only in the frame
    // that applied the change. `mouseTime` keeps the stamp of the last change, press or release.
    // The key members below work the same way.
    std::array<bool, kMouseButtons> mouseHeld{};
    std::array<bool, kMouseButtons> mouseDown{};
    std::array<bool, kMouseButtons> mouseUp{};
    std::array<double, kMouseButtons> mouseTime{};

    std::bitset<kKeys> keyHeld, keyDown, keyUp;
    std::array<double, kKeys> keyTime{};
    bool anyKeyDown = false;

    std::string text;
    std::vector<std::string> dropped;
    std::function<bool(int)> overUi;

    // Room for ordinary frames is taken up front. Reset moves a newly built State in, so the room
    // is there again afterwards.
    State() {
        pending.reserve(64);
        blocked.reserve(32);
        fingers.reserve(16);
        touches.reserve(16);
        text.reserve(32);
    }
};

State& S() {
    static State s;
    return s;
}

// A negative value would turn huge in the cast, so the one comparison guards both ends of the key
// arrays.
bool ValidKey(KeyCode k) { return k != KeyCode::None && static_cast<std::size_t>(k) < kKeys; }
bool ValidButton(int b) { return b >= 0 && b < kMouseButtons; }

void Push(Pending e) {
    // The sorted queue needs stamps that compare: NaN is neither before nor after anything, and an
    // event stamped plus infinity would never come due.
    if (!std::isfinite(e.time)) e.time = Time::RealtimeSinceStartup();  // a broken stamp means "now"
    auto& q = S().pending;
    // Kept in time order; events with equal stamps keep the order they came in.
    auto it = std::upper_bound(q.begin(), q.end(), e.time, [](double t, const Pending& p) { return t < p.time; });
    q.insert(it, std::move(e));
}

// Skips lifted fingers, which are still listed for their last report but take no more events. The
// pointer is good only until `fingers` next grows or shrinks.
Finger* FindFinger(int id) {
    for (Finger& f : S().fingers)
        if (f.id == id && !f.lifted) return &f;
    return nullptr;
}

// Applies one event; returns whether its stream changed state (so its later events wait for the next frame).
bool Apply(const Pending& e) {
    State& s = S();
    switch (e.kind) {
        case Kind::TouchBegin: {
            if (Finger* f = FindFinger(e.id)) {  // a second begin without an end: take it as a move
                f->position = e.position;
                return false;
            }
            Finger f;
            f.id = e.id;
            f.position = f.recordPosition = e.position;
            f.recordTime = f.eventTime = e.time;
            f.phase = TouchPhase::Began;
            f.changed = true;
            // The series is shared by all fingers, so a tap by another finger close by and soon
            // enough continues it.
            f.tapCount = s.taps.CountFor(e.time, e.position);
            s.fingers.push_back(f);
            return true;
        }
        case Kind::TouchMove: {
            Finger* f = FindFinger(e.id);
            if (f == nullptr) return false;
            // A move does not hold back its stream, so several in one frame merge. Moves to x =
            // 10, 20 and 30 from 0 give one Moved touch at 30 with a delta of 30.
            f->position = e.position;
            // Cannot overwrite a Began of the same frame: the begin has blocked this finger's
            // stream, so its moves wait.
            f->phase = TouchPhase::Moved;
            f->eventTime = e.time;
            f->changed = true;
            return false;
        }
        case Kind::TouchEnd:
        case Kind::TouchCancel: {
            Finger* f = FindFinger(e.id);
            if (f == nullptr) return false;
            // A cancel is queued without a position, so the finger keeps the last one known.
            if (e.kind == Kind::TouchEnd) f->position = e.position;
            f->phase = e.kind == Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
            f->eventTime = e.time;
            f->changed = true;
            f->lifted = true;
            s.taps.Ended(e.time, f->position, f->tapCount);
            return true;
        }
        case Kind::MouseMove:
            s.mousePosition = e.position;
            s.mousePresent = true;
            return false;
        case Kind::MouseDown:
        case Kind::MouseUp: {
            const bool down = e.kind == Kind::MouseDown;
            const auto b = static_cast<std::size_t>(e.id);
            s.mousePresent = true;
            // Pressing a held button or releasing one that is up changes nothing: no flag is set,
            // and the events behind it are not held back.
            if (s.mouseHeld[b] == down) return false;
            s.mouseHeld[b] = down;
            (down ? s.mouseDown : s.mouseUp)[b] = true;
            s.mouseTime[b] = e.time;
            // Holds back the rest of the mouse stream, so a press and release inside one frame are
            // seen as down in this frame and up in the next.
            return true;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            const bool down = e.kind == Kind::KeyDown;
            const auto k = static_cast<std::size_t>(e.id);
            if (s.keyHeld[k] == down) return false;  // key repeat, or an up without a down
            s.keyHeld[k] = down;
            (down ? s.keyDown : s.keyUp)[k] = true;
            if (down) s.anyKeyDown = true;
            s.keyTime[k] = e.time;
            return true;
        }
        // Texts due in the same frame are joined in stamp order. Returning false lets all of them
        // through at once.
        case Kind::Text: s.text += e.text; return false;
        case Kind::Drop: s.dropped.push_back(e.text); return false;
    }
    return false;
}

// Builds one touch and moves the finger's record on to it. `recordPosition` and `recordTime` are
// references: they are read for the deltas first and overwritten afterwards, so each touch is
// measured from the one before it. A begin at x = 100 and 2.00 s followed by a move to x = 104 at
// 2.01 s gives a delta of 4 and 0.01 s. A Began touch has no predecessor and keeps the default
// deltas.
Touch Record(int id, glm::vec2 position, TouchPhase phase, double time, glm::vec2& recordPosition,
             double& recordTime, int tapCount) {
    Touch t;
    t.fingerId = id;
    t.position = position;
    t.phase = phase;
    t.time = time;
    t.tapCount = tapCount;
    if (phase != TouchPhase::Began) {
        t.deltaPosition = position - recordPosition;
        t.deltaTime = static_cast<float>(time - recordTime);
    }
    recordPosition = position;
    recordTime = time;
    return t;
}

// Adds one event to the frame's events in order, against the state those events have left.
void ListInOrder(const Pending& e) {
    InOrder& o = S().inOrder;
    // Looked up for every kind of event, though for a key or button `id` is no finger; only the
    // touch cases may use the result.
    auto finger = std::find_if(o.fingers.begin(), o.fingers.end(), [&](const OrderedFinger& f) { return f.id == e.id; });
    const bool down = finger != o.fingers.end();
    switch (e.kind) {
        case Kind::TouchBegin:
            if (down) {  // a second begin without an end: taken as a move, as the per-frame records do
                finger->position = e.position;
                return;
            }
            // Added before the touch is recorded, because Record writes through references into
            // the stored finger. The final `true` marks it as changed, so it gets no Stationary
            // touch as well.
            o.fingers.push_back({e.id, e.position, e.position, e.time, o.taps.CountFor(e.time, e.position), true});
            o.touches.push_back(Record(e.id, e.position, TouchPhase::Began, e.time, o.fingers.back().recordPosition,
                                       o.fingers.back().recordTime, o.fingers.back().tapCount));
            return;
        case Kind::TouchMove:
            if (!down) return;
            finger->position = e.position;
            finger->changed = true;
            o.touches.push_back(Record(e.id, e.position, TouchPhase::Moved, e.time, finger->recordPosition,
                                       finger->recordTime, finger->tapCount));
            return;
        case Kind::TouchEnd:
        case Kind::TouchCancel: {
            if (!down) return;
            const bool ended = e.kind == Kind::TouchEnd;
            if (ended) finger->position = e.position;
            o.touches.push_back(Record(e.id, finger->position, ended ? TouchPhase::Ended : TouchPhase::Canceled, e.time,
                                       finger->recordPosition, finger->recordTime, finger->tapCount));
            o.taps.Ended(e.time, finger->position, finger->tapCount);
            // Comes last, since `finger` is invalid after it. No lifted flag is needed here: the
            // end is already in `touches`.
            o.fingers.erase(finger);
            return;
        }
        // Adds no entry of its own; the position is picked up by the next press, release or
        // Stationary entry.
        case Kind::MouseMove: o.mousePosition = e.position; return;
        case Kind::MouseDown:
        case Kind::MouseUp: {
            const bool press = e.kind == Kind::MouseDown;
            auto& held = o.mouseHeld[static_cast<std::size_t>(e.id)];
            if (held == press) return;
            // All buttons together act as one pointer. Left down, right down, left up, right up
            // gives Began at the first event and Ended at the last, with nothing in between.
            const bool anyBefore = std::find(o.mouseHeld.begin(), o.mouseHeld.end(), true) != o.mouseHeld.end();
            held = press;
            const bool anyAfter = std::find(o.mouseHeld.begin(), o.mouseHeld.end(), true) != o.mouseHeld.end();
            if (anyBefore == anyAfter) return;  // the pointer stays down (or up): another button changed
            o.mouse.push_back(Record(kMouseFingerId, o.mousePosition, anyAfter ? TouchPhase::Began : TouchPhase::Ended,
                                     e.time, o.mouseRecordPosition, o.mouseRecordTime, 1));
            return;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            const bool press = e.kind == Kind::KeyDown;
            const auto k = static_cast<std::size_t>(e.id);
            if (o.keyHeld[k] == press) return;  // key repeat, or an up without a down
            o.keyHeld[k] = press;
            o.keys.push_back({static_cast<KeyCode>(e.id), press, e.time});
            return;
        }
        case Kind::Text:
        case Kind::Drop: return;
    }
}

// Lists every event stamped up to `frameTime` that is not listed yet, then the fingers and the mouse pointer
// that stay down with no change.
void ListFrameInOrder(double frameTime) {
    State& s = S();
    InOrder& o = s.inOrder;
    o.touches.clear();
    o.mouse.clear();
    o.keys.clear();
    for (OrderedFinger& f : o.fingers) f.changed = false;
    for (Pending& e : s.pending) {
        if (e.time > frameTime) break;  // kept in time order
        if (e.listed) continue;
        // Marked in the queue itself, because an event whose stream is blocked stays there and
        // would be listed again next frame.
        e.listed = true;
        ListInOrder(e);
    }
    // A finger that is down but had no event gets one Stationary touch stamped with the frame
    // time, which also becomes the base of its next delta.
    for (OrderedFinger& f : o.fingers)
        if (!f.changed)
            o.touches.push_back(Record(f.id, f.position, TouchPhase::Stationary, frameTime, f.recordPosition,
                                       f.recordTime, f.tapCount));
    const bool anyHeld = std::find(o.mouseHeld.begin(), o.mouseHeld.end(), true) != o.mouseHeld.end();
    // Only when no press or release was listed this frame, so Stationary never stands beside a
    // Began or Ended of the mouse.
    if (anyHeld && o.mouse.empty())
        o.mouse.push_back(Record(kMouseFingerId, o.mousePosition, TouchPhase::Stationary, frameTime,
                                 o.mouseRecordPosition, o.mouseRecordTime, 1));
}

}  // namespace

// --- reading -----------------------------------------------------------------------------------------

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }

// An index out of range gives a shared default touch rather than an error. The reference to a real
// touch holds only until the next BeginFrame, which refills the list.
const Touch& Input::GetTouch(int index) {
    static const Touch none{};
    const auto& t = S().touches;
    return index >= 0 && static_cast<std::size_t>(index) < t.size() ? t[static_cast<std::size_t>(index)] : none;
}

std::span<const Touch> Input::Touches() { return S().touches; }

// The range check comes first in each of these readers, so a bad button never reaches the arrays
// and reads as up, with time 0.
bool Input::GetMouseButtonDown(int b) { return ValidButton(b) && S().mouseDown[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButtonUp(int b) { return ValidButton(b) && S().mouseUp[static_cast<std::size_t>(b)]; }
bool Input::GetMouseButton(int b) { return ValidButton(b) && S().mouseHeld[static_cast<std::size_t>(b)]; }
double Input::MouseButtonTime(int b) { return ValidButton(b) ? S().mouseTime[static_cast<std::size_t>(b)] : 0.0; }
glm::vec2 Input::MousePosition() { return S().mousePosition; }
bool Input::MousePresent() { return S().mousePresent; }

bool Input::GetKeyDown(KeyCode k) { return ValidKey(k) && S().keyDown[static_cast<std::size_t>(k)]; }
bool Input::GetKeyUp(KeyCode k) { return ValidKey(k) && S().keyUp[static_cast<std::size_t>(k)]; }
bool Input::GetKey(KeyCode k) { return ValidKey(k) && S().keyHeld[static_cast<std::size_t>(k)]; }
double Input::KeyTime(KeyCode k) { return ValidKey(k) ? S().keyTime[static_cast<std::size_t>(k)] : 0.0; }
bool Input::AnyKeyDown() { return S().anyKeyDown; }

std::string_view Input::InputString() { return S().text; }
std::span<const std::string> Input::DroppedFiles() { return S().dropped; }

std::span<const Touch> Input::TouchesInOrder() { return S().inOrder.touches; }
std::span<const Touch> Input::MouseInOrder() { return S().inOrder.mouse; }
std::span<const Input::KeyChange> Input::KeyChanges() { return S().inOrder.keys; }

// Without an installed query no pointer counts as over the UI.
bool Input::IsPointerOverUi(int fingerId) { return S().overUi ? S().overUi(fingerId) : false; }
void Input::SetPointerOverUiQuery(std::function<bool(int)> query) { S().overUi = std::move(query); }

// --- injecting ---------------------------------------------------------------------------------------

void InputInjector::TouchBegin(int id, glm::vec2 p, double t) { Push({Kind::TouchBegin, id, p, t, {}}); }
void InputInjector::TouchMove(int id, glm::vec2 p, double t) { Push({Kind::TouchMove, id, p, t, {}}); }
void InputInjector::TouchEnd(int id, glm::vec2 p, double t) { Push({Kind::TouchEnd, id, p, t, {}}); }
void InputInjector::TouchCancel(int id, double t) { Push({Kind::TouchCancel, id, {}, t, {}}); }
void InputInjector::MouseMove(glm::vec2 p, double t) { Push({Kind::MouseMove, 0, p, t, {}}); }
void InputInjector::MouseButtonDown(int b, double t) {
    // Checked before queueing because Apply and ListInOrder use the id as an array index without a
    // check of their own. The key functions below do the same.
    if (ValidButton(b)) Push({Kind::MouseDown, b, {}, t, {}});
}
void InputInjector::MouseButtonUp(int b, double t) {
    if (ValidButton(b)) Push({Kind::MouseUp, b, {}, t, {}});
}
void InputInjector::KeyDown(KeyCode k, double t) {
    if (ValidKey(k)) Push({Kind::KeyDown, static_cast<int>(k), {}, t, {}});
}
void InputInjector::KeyUp(KeyCode k, double t) {
    if (ValidKey(k)) Push({Kind::KeyUp, static_cast<int>(k), {}, t, {}});
}
void InputInjector::Text(std::string_view utf8, double t) {
    // The text is copied into the event, so the caller's view need not outlive the call.
    if (!utf8.empty()) Push({Kind::Text, 0, {}, t, std::string(utf8)});
}
void InputInjector::DropFile(std::string_view path, double t) {
    if (!path.empty()) Push({Kind::Drop, 0, {}, t, std::string(path)});
}

// Queues ordinary cancel and up events instead of clearing the state, so the game sees the
// releases in a coming frame, once the frame time reaches `t`.
void InputInjector::ReleaseAll(double t) {
    State& s = S();
    // Down in the per-frame records or in the events in order (a change held back can leave them apart);
    // a lift of something that is up already is dropped by either.
    std::vector<int> fingers;
    for (const Finger& f : s.fingers)
        if (!f.lifted) fingers.push_back(f.id);
    for (const OrderedFinger& f : s.inOrder.fingers)
        if (std::find(fingers.begin(), fingers.end(), f.id) == fingers.end()) fingers.push_back(f.id);
    for (int id : fingers) TouchCancel(id, t);
    for (int b = 0; b < kMouseButtons; ++b)
        if (s.mouseHeld[static_cast<std::size_t>(b)] || s.inOrder.mouseHeld[static_cast<std::size_t>(b)]) MouseButtonUp(b, t);
    for (std::size_t k = 1; k < kKeys; ++k)
        if (s.keyHeld[k] || s.inOrder.keyHeld[k]) KeyUp(static_cast<KeyCode>(k), t);
}

std::size_t InputInjector::PendingCount() { return S().pending.size(); }

void InputInjector::Reset() {
    // Queued events and held buttons and keys vanish with the old state, and no up or cancel is
    // reported for them.
    S() = State{};  // the pointer query too: it belongs to the UI, which goes with its engine
}

// Prepares everything the readers return for one frame: clears the last frame's results, lists the
// due events in order, applies what the streams allow, then writes one touch per finger. Events
// stamped after `frameTime` stay queued.
void InputInjector::BeginFrame(double frameTime, double frameDt) {
    State& s = S();
    // What last frame reported as lifted is gone now; per-frame flags start clear.
    std::erase_if(s.fingers, [](const Finger& f) { return f.lifted; });
    // Fingers still down start unchanged, so without an event this frame they are reported as
    // Stationary below.
    for (Finger& f : s.fingers) f.changed = false;
    s.touches.clear();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.keyDown.reset();
    s.keyUp.reset();
    s.anyKeyDown = false;
    s.text.clear();
    s.dropped.clear();
    s.blocked.clear();
    // Has to run before the loop below, which takes applied events out of the queue.
    ListFrameInOrder(frameTime);

    // Compacts the queue in place: `r` reads each event and `w` is where the next kept one goes.
    // Kept events stay in their order, so the queue remains sorted. With a begin at 1.001 s and an
    // end at 1.004 s of one finger and a frame time of 1.010 s, the begin is applied and blocks
    // the finger; the end moves to slot 0 and is applied next frame.
    std::size_t w = 0;
    for (std::size_t r = 0; r < s.pending.size(); ++r) {
        Pending& e = s.pending[r];
        const StreamKey key = KeyOf(e);
        const bool blocked = std::find(s.blocked.begin(), s.blocked.end(), key) != s.blocked.end();
        // No early stop at the first event that is too late: those behind it must still be moved
        // down over the gaps.
        if (e.time > frameTime || blocked) {
            // The test avoids moving an event onto itself, which could lose its text.
            if (w != r) s.pending[w] = std::move(e);
            ++w;
            continue;
        }
        if (Apply(e) && key.stream != Stream::Text) s.blocked.push_back(key);
    }
    // Cuts off the tail, where only applied events and moved-from leftovers remain.
    s.pending.erase(s.pending.begin() + static_cast<std::ptrdiff_t>(w), s.pending.end());

    for (Finger& f : s.fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.tapCount = f.tapCount;
        if (f.changed) {
            t.phase = f.phase;
            // The event's own stamp rather than the frame time, so a touch can be timed more
            // finely than the frame rate.
            t.time = f.eventTime;
        } else {
            t.phase = TouchPhase::Stationary;
            t.time = frameTime;
        }
        if (t.phase == TouchPhase::Began) {
            t.deltaPosition = glm::vec2(0.0f);
            t.deltaTime = 0.0f;
        } else {
            // Measured from the previous frame's report. A finger reported at x = 100 at 2.000 s
            // and moved to x = 112 at 2.014 s gets a delta of 12 and 0.014 s.
            t.deltaPosition = f.position - f.recordPosition;
            t.deltaTime = static_cast<float>(t.time - f.recordTime);
        }
        // Set after the deltas are taken; this report is the base for the next frame's.
        f.recordPosition = f.position;
        f.recordTime = t.time;
        s.touches.push_back(t);
    }
    (void)frameDt;
}

}  // namespace rieles
