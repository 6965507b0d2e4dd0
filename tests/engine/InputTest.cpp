/*
 * Checks how stamped input events become what the game reads in each frame. Events are queued
 * first, and each RunFrame then takes those whose time has come. Two views of the same events are
 * compared: the per-frame records and flags, which show one phase change per finger or key and
 * hold further ones back for later frames, and the in-order lists, which give each accepted change
 * at once. Both keep the original stamps, so a change that shows up late still tells when it
 * happened. Text, dropped files, the UI query and releasing everything follow.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "HeadlessFixture.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace rieles::test {
namespace {

// There is no default case, so compilers can warn when a phase is added but not named here; the
// final "?" serves values outside the enum.
const char* PhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "Began";
        case TouchPhase::Moved: return "Moved";
        case TouchPhase::Stationary: return "Stationary";
        case TouchPhase::Ended: return "Ended";
        case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

// Frame k of the headless run covers the real time ((k-1)/60, k/60]; stamps below are in milliseconds.
struct Ev {
    char kind;  // b(egin) m(ove) e(nd) c(ancel)
    int finger;
    // Ignored for 'c', because TouchCancel takes no position: a finger that began at 1 and is
    // cancelled with 0 here still reports 1.
    float x;
    double ms;
};

struct TouchCase {
    const char* name;
    std::vector<Ev> events;
    // Must equal the number of expected strings, as the whole list is compared; an empty string is
    // a frame without touches.
    int frames;
    // Per frame: "finger phase x @ms" of every touch record, joined by ", ".
    std::vector<std::string> expected;
};

// The default argument is evaluated at each call, so a plain Describe() reads the touches of the
// frame just run. Times are rounded to whole milliseconds: the end of frame 2, 33.3 ms, prints as
// 33.
std::string Describe(std::span<const Touch> touches = Input::Touches()) {
    std::string out;
    for (const Touch& t : touches) {
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {} {:g} @{:.0f}", t.fingerId, PhaseName(t.phase), t.position.x, t.time * 1000.0);
    }
    return out;
}

class InputTouches : public EngineTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(InputTouches, RecordsPerFrame) {
    const TouchCase& c = GetParam();
    for (const Ev& e : c.events) {
        // The injector takes absolute times in seconds, while the headless helpers add their
        // offset to the present time. With a new engine the clock starts at 0, so stamps of 4 and
        // 30 ms fall in frames 1 and 2.
        const double t = e.ms / 1000.0;
        const glm::vec2 p{e.x, 0.0f};
        switch (e.kind) {
            case 'b': InputInjector::TouchBegin(e.finger, p, t); break;
            case 'm': InputInjector::TouchMove(e.finger, p, t); break;
            case 'e': InputInjector::TouchEnd(e.finger, p, t); break;
            case 'c': InputInjector::TouchCancel(e.finger, t); break;
        }
    }
    std::vector<std::string> seen;
    for (int i = 0; i < c.frames; ++i) {
        headless.RunFrame();
        seen.push_back(Describe());
    }
    EXPECT_EQ(seen, c.expected) << c.name;
}

// A finger shows one phase change per frame, and the rest wait. In the last case the down, up and
// down at 1, 2 and 3 ms all fall in frame 1 but appear in frames 1, 2 and 3, each with its own
// stamp. A Stationary record carries the time of the frame's end instead: frame 4 ends at 66.7 ms,
// printed as 67.
INSTANTIATE_TEST_SUITE_P(
    Touches, InputTouches,
    ::testing::Values(
        TouchCase{"a tap keeps the moment it happened",
                  {{'b', 0, 10, 4}, {'e', 0, 10, 30}},
                  3,
                  {"0 Began 10 @4", "0 Ended 10 @30", ""}},
        TouchCase{"down and up within one frame: no tap is lost",
                  {{'b', 0, 10, 2}, {'e', 0, 12, 9}},
                  3,
                  {"0 Began 10 @2", "0 Ended 12 @9", ""}},
        TouchCase{"moves within a frame fold into one; a quiet finger is stationary",
                  {{'b', 0, 0, 1}, {'m', 0, 5, 20}, {'m', 0, 8, 25}},
                  3,
                  {"0 Began 0 @1", "0 Moved 8 @25", "0 Stationary 8 @50"}},
        TouchCase{"two fingers in the order they went down",
                  {{'b', 3, 1, 10}, {'b', 1, 2, 12}, {'c', 3, 0, 20}},
                  3,
                  {"3 Began 1 @10, 1 Began 2 @12", "3 Canceled 1 @20, 1 Stationary 2 @33", "1 Stationary 2 @50"}},
        TouchCase{"an event stamped later waits for its frame",
                  {{'b', 0, 1, 40}},
                  3,
                  {"", "", "0 Began 1 @40"}},
        TouchCase{"a finger id can come back after it lifted",
                  {{'b', 0, 1, 1}, {'e', 0, 1, 2}, {'b', 0, 7, 3}},
                  4,
                  {"0 Began 1 @1", "0 Ended 1 @2", "0 Began 7 @3", "0 Stationary 7 @67"}}));

// The frame's events in order hold nothing back: each change at its own stamp, in the frame it happened.
TEST(InputInOrder, TouchesListEveryChangeInTheFrameItHappened) {
    // The number of expected strings also sets how many frames run. In the third case the second
    // begin adds no record, yet the next frame's Stationary shows x as 4, so the position did
    // change.
    struct Caso {
        const char* name;
        std::vector<Ev> events;
        std::vector<std::string> expected;  // per frame, TouchesInOrder
    } casos[] = {
        {"down, up and down again of one finger within a frame",
         {{'b', 0, 1, 1}, {'e', 0, 1, 2}, {'b', 0, 7, 3}, {'e', 0, 7, 15}},
         {"0 Began 1 @1, 0 Ended 1 @2, 0 Began 7 @3, 0 Ended 7 @15", "", ""}},
        {"two fingers interleaved, then held",
         {{'b', 3, 1, 10}, {'b', 1, 2, 12}, {'m', 3, 4, 13}, {'m', 3, 5, 14}, {'c', 3, 0, 15}},
         {"3 Began 1 @10, 1 Began 2 @12, 3 Moved 4 @13, 3 Moved 5 @14, 3 Canceled 5 @15", "1 Stationary 2 @33",
          "1 Stationary 2 @50"}},
        {"a second begin moves the finger; a change of a finger that is up is dropped",
         {{'b', 0, 1, 1}, {'b', 0, 4, 2}, {'m', 5, 1, 3}, {'e', 6, 1, 4}},
         {"0 Began 1 @1", "0 Stationary 4 @33"}},
        {"an event stamped later waits for its frame", {{'b', 0, 1, 40}}, {"", "", "0 Began 1 @40"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        // Each case needs its own engine, so that its clock starts at 0 and no finger is still
        // down from the case before. The backend refers to the engine and so is declared after it.
        Engine engine;
        HeadlessBackend headless(engine);
        for (const Ev& e : c.events) {
            const double t = e.ms / 1000.0;
            switch (e.kind) {
                case 'b': InputInjector::TouchBegin(e.finger, {e.x, 0.0f}, t); break;
                case 'm': InputInjector::TouchMove(e.finger, {e.x, 0.0f}, t); break;
                case 'e': InputInjector::TouchEnd(e.finger, {e.x, 0.0f}, t); break;
                case 'c': InputInjector::TouchCancel(e.finger, t); break;
            }
        }
        std::vector<std::string> seen;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            headless.RunFrame();
            seen.push_back(Describe(Input::TouchesInOrder()));
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(EngineTest, KeysAndTheMouseInOrderListEveryChange) {
    headless.MouseMove({5, 6}, 0.001);
    headless.MouseButtonDown(0, 0.002);
    headless.MouseButtonDown(1, 0.003);  // the pointer is down already
    headless.MouseButtonUp(0, 0.004);
    headless.MouseButtonUp(1, 0.005);    // the last button up lifts the pointer
    headless.MouseButtonDown(0, 0.006);
    headless.KeyDown(KeyCode::F, 0.002);
    headless.KeyDown(KeyCode::F, 0.003);  // a repeat
    headless.KeyUp(KeyCode::F, 0.004);
    headless.KeyDown(KeyCode::F, 0.007);
    headless.KeyUp(KeyCode::J, 0.008);  // never went down
    // Writes each key change as v for down or ^ for up with its time. Any key but F prints as "?",
    // so a stray record for J would show.
    auto keys = [] {
        std::string out;
        for (const auto& k : Input::KeyChanges())
            out += fmt::format("{}{}@{:.0f} ", k.key == KeyCode::F ? "F" : "?", k.down ? "v" : "^", k.time * 1000.0);
        return out;
    };
    headless.RunFrame();
    // Both buttons act as one pointer with finger id -1. It goes down with the first button at 2
    // ms, lifts with the last at 5 ms and goes down again at 6 ms.
    EXPECT_EQ(Describe(Input::MouseInOrder()), "-1 Began 5 @2, -1 Ended 5 @5, -1 Began 5 @6");
    EXPECT_EQ(keys(), "Fv@2 F^@4 Fv@7 ");
    // The per-frame flags still change once per frame.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::F));
    // F did go up at 4 ms, but the flags already show its press in this frame, so the release
    // waits for the next one.
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::F));
    headless.RunFrame();
    // The in-order list held nothing back, so the second frame has only the pointer still resting,
    // stamped at the frame's end.
    EXPECT_EQ(Describe(Input::MouseInOrder()), "-1 Stationary 5 @33");
    EXPECT_EQ(keys(), "");
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::F));
}

TEST_F(EngineTest, TouchDeltasAndTapCounts) {
    headless.TouchBegin(0, {0, 0}, 0.001);
    headless.RunFrame();
    headless.TouchMove(0, {6, 8}, 0.010);
    headless.RunFrame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(6, 8));
    // The move was given 0.010 s after the end of frame 1, so its stamp is 1/60 + 0.010 s; less
    // the begin at 0.001 s, that makes about 0.0257 s.
    EXPECT_NEAR(Input::GetTouch(0).deltaTime, (1.0 / 60 + 0.010) - 0.001, 1e-6);
    headless.TouchEnd(0, {6, 8}, 0.0);
    headless.RunFrame();
    headless.TouchBegin(1, {10, 10}, 0.0);  // soon after and close by: the second tap of a series
    headless.RunFrame();
    EXPECT_EQ(Input::GetTouch(0).tapCount, 2);
    headless.TouchEnd(1, {10, 10}, 0.0);
    headless.RunFrame();
    // Sixty frames are one second. The next tap lands on the same spot as the last, so the pause
    // alone starts a new series.
    headless.RunFrames(60);
    headless.TouchBegin(2, {10, 10}, 0.0);
    headless.RunFrame();
    EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
}

TEST_F(EngineTest, MouseButtonsAndKeysChangeOncePerFrame) {
    struct Frame {
        bool down, held, up, escDown, escHeld, escUp;
    };
    headless.MouseMove({5, 6}, 0.001);
    headless.MouseButtonDown(0, 0.002);
    headless.MouseButtonUp(0, 0.003);
    headless.KeyPress(KeyCode::Escape, 0.005);
    // The press at 2 or 5 ms and its release fall in the same frame. Frame 1 therefore reports
    // down and held, frame 2 reports up, and frame 3 nothing.
    std::vector<Frame> seen;
    double downAt = 0, upAt = 0;
    for (int i = 0; i < 3; ++i) {
        headless.RunFrame();
        seen.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                        Input::GetKeyDown(KeyCode::Escape), Input::GetKey(KeyCode::Escape),
                        Input::GetKeyUp(KeyCode::Escape)});
        // The time is read in the frame that shows each change. The release appears in frame 2 but
        // must still give 0.003, not a time within that frame.
        if (i == 0) downAt = Input::MouseButtonTime(0);
        if (i == 1) upAt = Input::MouseButtonTime(0);
    }
    const std::vector<std::vector<bool>> expected = {
        {true, true, false, true, true, false}, {false, false, true, false, false, true}, {false, false, false, false, false, false}};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Frame& f = seen[i];
        EXPECT_EQ((std::vector<bool>{f.down, f.held, f.up, f.escDown, f.escHeld, f.escUp}), expected[i]) << "frame " << i + 1;
    }
    EXPECT_DOUBLE_EQ(downAt, 0.002);
    EXPECT_DOUBLE_EQ(upAt, 0.003);
    EXPECT_EQ(Input::MousePosition(), glm::vec2(5, 6));
}

TEST_F(EngineTest, TypedTextLastsOneFrame) {
    headless.Text("ho");
    // Pieces that arrive before the same frame are joined in order, giving "hola".
    headless.Text("la");
    headless.RunFrame();
    EXPECT_EQ(Input::InputString(), "hola");
    headless.RunFrame();
    EXPECT_EQ(Input::InputString(), "");
}

TEST_F(EngineTest, DroppedFilesComeInOrderForOneFrame) {
    headless.DropFile("/music/b.ogg", 0.002);
    // Queued second but stamped earlier, so it must come first in the list: the order follows the
    // stamps, not the calls.
    headless.DropFile("/music/a folder", 0.001);
    headless.DropFile("");  // nothing named: no record
    headless.KeyDown(KeyCode::A, 0.003);
    headless.RunFrame();
    const auto dropped = Input::DroppedFiles();
    EXPECT_EQ(std::vector<std::string>(dropped.begin(), dropped.end()),
              (std::vector<std::string>{"/music/a folder", "/music/b.ogg"}));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));  // a drop holds no other input back
    headless.RunFrame();
    EXPECT_TRUE(Input::DroppedFiles().empty());
}

TEST_F(EngineTest, PointerOverUiIsNoUntilTheUiAnswers) {
    EXPECT_FALSE(Input::IsPointerOverUi(0));
    // The answer comes from the installed query, called with the finger id; before that the result
    // is false.
    Input::SetPointerOverUiQuery([](int finger) { return finger == kMouseFingerId; });
    EXPECT_TRUE(Input::IsPointerOverUi(kMouseFingerId));
    EXPECT_FALSE(Input::IsPointerOverUi(0));
}

TEST_F(EngineTest, ReleaseAllLiftsEverything) {
    headless.TouchBegin(0, {1, 1});
    headless.MouseButtonDown(1);
    headless.KeyDown(KeyCode::A);
    headless.RunFrame();
    // Stamped with the present time, so the releases are due in the next frame. The finger ends as
    // Canceled, not Ended, so a forced release can be told from a real lift, while buttons and
    // keys report an ordinary up.
    InputInjector::ReleaseAll(Time::RealtimeSinceStartup());
    headless.RunFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
}

}  // namespace
}  // namespace rieles::test
