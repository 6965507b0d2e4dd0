#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rieles {
namespace {

TEST(Event, CallsListenersInOrderOfAdding) {
    Event<int> ev;
    std::vector<std::string> calls;
    ev.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
    auto hb = ev.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
    ev.AddListener([&](int v) { calls.push_back("c" + std::to_string(v)); });
    ev.Invoke(1);
    EXPECT_TRUE(ev.RemoveListener(hb));
    EXPECT_FALSE(ev.RemoveListener(hb));
    ev.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
}

// A dispatch calls exactly the listeners registered when it began.
TEST(Event, DispatchUsesTheListenersRegisteredWhenItBegan) {
    Event<> ev;
    std::vector<std::string> calls;
    ListenerHandle hb = kNoListener;
    ev.AddListener([&] {
        calls.push_back("a");
        ev.RemoveListener(hb);                               // removed during: still called now
        ev.AddListener([&] { calls.push_back("late"); });  // added during: first called next time
    });
    hb = ev.AddListener([&] { calls.push_back("b"); });
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    ev.RemoveAllListeners();
    ev.Invoke();
    EXPECT_TRUE(calls.empty());
}

TEST(Event, NestedDispatchSeesRemovalsMadeBeforeItBegan) {
    Event<int> ev;
    std::vector<std::string> calls;
    ListenerHandle hb = kNoListener;
    ev.AddListener([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        if (depth == 0) {
            ev.RemoveListener(hb);
            ev.Invoke(1);
        }
    });
    hb = ev.AddListener([&](int depth) { calls.push_back("b" + std::to_string(depth)); });
    ev.Invoke(0);
    // The outer dispatch still calls b; the nested one, begun after the removal, does not.
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a1", "b0"}));
    EXPECT_EQ(ev.ListenerCount(), 1u);
}

TEST(Event, ManyListenersAddedDuringDispatchDoNotDisturbIt) {
    Event<> ev;
    int calls = 0;
    ev.AddListener([&] {
        ++calls;
        for (int i = 0; i < 100; ++i) ev.AddListener([&] { ++calls; });
    });
    ev.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.ListenerCount(), 101u);
}

}  // namespace
}  // namespace rieles
