/*
 * Checks how a Timeline moves its time and whom it tells. The fixture writes the calls to a
 * controlled object and the Played and Stopped events into one shared log, so the order between
 * the two kinds can be compared as well as their content. Further tests cover the clamping of
 * time, the speed, an external clock that supplies the time, and objects that remove themselves
 * during a call.
 */
#include "engine/anim/Timeline.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace rieles {
namespace {

struct Recorder : TimeControlled {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void OnClipStart() override { log->push_back("start"); }
    void SetTime(double t) override { log->push_back(fmt::format("t{}", t)); }
    void OnClipStop() override { log->push_back("stop"); }
};

class TimelineTest : public ::testing::Test {
protected:
    TimelineTest() {
        tl.AddControlled(&rec);
        tl.Played.AddListener([this] { log.push_back("played"); });
        tl.Stopped.AddListener([this] { log.push_back("stopped"); });
    }
    // Empties the log as it returns it, so each expectation covers just what happened since the
    // last Take.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    // Members are destroyed in reverse order, so the timeline goes before the recorder it points
    // to, and the recorder before its log.
    Recorder rec{&log};
    Timeline tl{2.0};
};

TEST_F(TimelineTest, NotificationsAndHandInsThroughPlayPauseStop) {
    tl.Play();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start", "t0", "played"}));
    tl.Update(0.5f);
    EXPECT_EQ(Take(), std::vector<std::string>{"t0.5"});
    tl.Pause();
    tl.Update(0.5f);  // a paused clock does not move
    EXPECT_TRUE(Take().empty());
    tl.SetTime(0.25);  // a write while paused is shown at once
    EXPECT_EQ(Take(), std::vector<std::string>{"t0.25"});
    EXPECT_EQ(tl.State(), PlayState::Paused);
    tl.Play();  // resuming raises Played again but is no new clip start
    EXPECT_EQ(Take(), (std::vector<std::string>{"t0.25", "played"}));
    tl.Stop();
    EXPECT_EQ(Take(), (std::vector<std::string>{"stop", "stopped"}));
    EXPECT_EQ(tl.Time(), 0.0);
    tl.Stop();
    EXPECT_TRUE(Take().empty());
}

TEST_F(TimelineTest, TimeIsClampedAndTheEndHolds) {
    struct Case {
        double write;
        double stored;
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The order of the cases matters: NaN is ignored and keeps the time already there, so it reads
    // 0 after -infinity but 2 after +infinity.
    for (const Case& c : {Case{-1.0, 0.0}, Case{1.5, 1.5}, Case{7.0, 2.0}, Case{-kInf, 0.0}, Case{kNaN, 0.0},
                          Case{kInf, 2.0}, Case{kNaN, 2.0}}) {
        tl.SetTime(c.write);
        EXPECT_EQ(tl.Time(), c.stored) << c.write;
    }
    tl.SetTime(1.5);
    tl.Play();
    // Throws away the entries from the writes and from Play, leaving the two updates to be checked
    // alone.
    Take();
    // 1.5 + 1.0 is clamped to the duration of 2.0; the second update moves nothing but still hands
    // in the time.
    tl.Update(1.0f);
    tl.Update(1.0f);
    EXPECT_EQ(tl.Time(), 2.0);
    EXPECT_EQ(tl.State(), PlayState::Playing);  // held at the end until the owner acts
    EXPECT_EQ(Take(), (std::vector<std::string>{"t2", "t2"}));
    // Shortening the duration pulls a time that now lies beyond it back to the new end.
    tl.SetDuration(1.0);
    EXPECT_EQ(tl.Time(), 1.0);
}

TEST_F(TimelineTest, SpeedScalesTheFrameClock) {
    struct Case {
        float speed;
        double after;  // time after two frames of 0.25 s
    };
    // A negative speed counts as 0. At speed 8 one frame covers 8 × 0.25 = 2 s, the whole
    // duration, so the second adds nothing.
    for (const Case& c : {Case{1.0f, 0.5}, Case{0.5f, 0.25}, Case{0.0f, 0.0}, Case{-3.0f, 0.0}, Case{8.0f, 2.0}}) {
        // Stop returns the time to 0, so each case starts from the same place.
        tl.Stop();
        tl.SetSpeed(c.speed);
        tl.Play();
        tl.Update(0.25f);
        tl.Update(0.25f);
        EXPECT_EQ(tl.Time(), c.after) << c.speed;
        EXPECT_GE(tl.Speed(), 0.0f);
    }
}

TEST_F(TimelineTest, BoundClockGivesTheTimeAndHearsEveryChange) {
    struct SongClock : TimelineClock {
        std::vector<std::string> calls;
        double played = 0.0;
        void Started(double t, float s) override { calls.push_back(fmt::format("play {} x{}", t, s)); }
        void Halted() override { calls.push_back("halt"); }
        void Sought(double t) override { calls.push_back(fmt::format("seek {}", t)); }
        void SpeedChanged(float s) override { calls.push_back(fmt::format("speed {}", s)); }
        // Returns an absolute position and ignores the frame time, so the timeline jumps from 0.5
        // to 0.8 although the frame lasted 0.016 s.
        double Advance(double, float, float) override { return played; }
    } song;
    // Binding alone already brings the clock up to date, with the first two calls expected below:
    // a seek to the current time and the current speed.
    tl.SetClock(&song);
    tl.SetTime(0.5);
    tl.Play();
    song.played = 0.8;  // what the audio has played, whatever the frame time says
    tl.Update(0.016f);
    EXPECT_EQ(tl.Time(), 0.8);
    tl.SetSpeed(0.5f);
    tl.Pause();
    // Stop halts the clock again although Pause already did, then seeks to 0, so a clock has to
    // accept a repeated Halted.
    tl.Stop();
    EXPECT_EQ(song.calls, (std::vector<std::string>{"seek 0", "speed 1", "seek 0.5", "play 0.5 x1", "speed 0.5",
                                                    "halt", "halt", "seek 0"}));
}

TEST_F(TimelineTest, ObjectsMayLeaveDuringAHandIn) {
    // Removes itself from inside the call, while the timeline is still going through its
    // controlled objects.
    struct Leaver : TimeControlled {
        Timeline* tl = nullptr;
        int calls = 0;
        void SetTime(double) override {
            ++calls;
            tl->RemoveControlled(this);
        }
    } leaver;
    leaver.tl = &tl;
    tl.AddControlled(&leaver);
    tl.AddControlled(&leaver);  // once only
    tl.Evaluate();
    tl.Evaluate();
    // One call proves both rules: the second AddControlled added no second entry, and the removal
    // held for the second Evaluate.
    EXPECT_EQ(leaver.calls, 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"t0", "t0"}));  // the others still hear every hand-in
}

}  // namespace
}  // namespace rieles
