#pragma once
// Reminder notifications. At every start all pending notifications are replaced by a series of reminders
// spread over the following five months (so a player who opens the game every day never gets one); other
// code can add a one-off notification a number of minutes from now (the free-gift reminder).

#include "platform/notifications/LocalNotifications.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rieles {

class NotificationManager {
public:
    static constexpr const char* kChannelId = "channel_id";
    static constexpr const char* kTitle = "Juega al ritmo de VOSK tarvo";

    // `pickIndex(n)` returns a uniformly random index in 0..n-1; `now` gives the current time.
    NotificationManager(platform::ILocalNotifications& service, std::function<int(int)> pickIndex,
                        std::function<platform::Clock::time_point()> now = platform::Clock::now);

    static NotificationManager* Instance();
    // Makes `m` the registered manager unless one is registered already; returns whether it was taken.
    static bool Register(NotificationManager* m);
    static void Unregister(NotificationManager* m);

    // Start of the run: fill the texts, register the channel, cancel everything, schedule the reminders.
    void Start();
    void Android();
    void SetNewNotification(int minutes, const std::string& notification);
    void SendAndroidNotification(const std::string& title, const std::string& text,
                                 platform::Clock::time_point showTime);

    static constexpr std::array<int, 19> daysToNotify{1,  2,  4,  7,  10, 14, 18, 21,  25, 30,
                                                      40, 50, 60, 70, 80, 90, 100, 120, 150};
    std::vector<std::string> notifications;

private:
    platform::ILocalNotifications& service_;
    std::function<int(int)> pickIndex_;
    std::function<platform::Clock::time_point()> now_;
};

}  // namespace rieles
