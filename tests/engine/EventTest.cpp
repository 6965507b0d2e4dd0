/*
 * Fixes the dispatch rules of Event and the lifetime rules of Subscription. Listeners append to a
 * local log or counter as they run, so the expected log shows both who was called and in which
 * order. The harder cases change the listener list from inside a listener, where the dispatch
 * under way must not notice. The subscription cases cover which side dies first, resetting and
 * moving.
 */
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
    // This listener captures hb by reference because the handle is assigned only after b is added
    // below.
    ev.AddListener([&] {
        calls.push_back("a");
        ev.RemoveListener(hb);                               // removed during: still called now
        ev.AddListener([&] { calls.push_back("late"); });  // added during: first called next time
    });
    hb = ev.AddListener([&] { calls.push_back("b"); });
    ev.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    calls.clear();
    // This also drops the "late" listener added during the first dispatch, so the next one calls
    // nobody.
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
    // Only a is left: b was removed once, in the outer call, as the nested call has depth 1 and
    // skips that branch.
    EXPECT_EQ(ev.ListenerCount(), 1u);
}

TEST(Event, ManyListenersAddedDuringDispatchDoNotDisturbIt) {
    Event<> ev;
    int calls = 0;
    ev.AddListener([&] {
        ++calls;
        // A hundred additions would upset a dispatch that walked the live list; the new listeners
        // count towards the total of 101 but none runs yet.
        for (int i = 0; i < 100; ++i) ev.AddListener([&] { ++calls; });
    });
    ev.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.ListenerCount(), 101u);
}


TEST(EventSubscription, RemovesItselfWhenTheListenerGoesFirst) {
    Event<int> ev;
    int calls = 0;
    {
        Subscription s = ev.Subscribe([&](int) { ++calls; });
        ev.Invoke(1);
        EXPECT_TRUE(s.Active());
    }
    ev.Invoke(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ev.ListenerCount(), 0u);
}

TEST(EventSubscription, OutlivesItsEventSafely) {
    Subscription s;
    {
        Event<> ev;
        s = ev.Subscribe([] {});
        EXPECT_TRUE(s.Active());
    }
    EXPECT_FALSE(s.Active());
    s.Reset();  // the event is gone: nothing to remove, nothing touched
}

TEST(EventSubscription, ResetDuringDispatchKeepsThatDispatchWhole) {
    Event<> ev;
    std::vector<int> order;
    // Declared before first, whose listener captures it by reference; it stays empty until
    // assigned below.
    Subscription second;
    Subscription first = ev.Subscribe([&] {
        order.push_back(1);
        second.Reset();
    });
    second = ev.Subscribe([&] { order.push_back(2); });
    ev.Invoke();
    ev.Invoke();
    // The second dispatch resets an already empty subscription, which does nothing.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

TEST(EventSubscription, MovedSubscriptionKeepsTheListener) {
    Event<> ev;
    int calls = 0;
    Subscription a = ev.Subscribe([&] { ++calls; });
    Subscription b = std::move(a);
    EXPECT_FALSE(a.Active());
    ev.Invoke();
    // Assigning an empty subscription over b removes the listener it held, so the second dispatch
    // leaves the count at 1.
    b = Subscription{};
    ev.Invoke();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace rieles
