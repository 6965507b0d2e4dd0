#pragma once
// Reminder notifications. At every start all pending notifications are replaced by a series of reminders
// spread over the following five months (so a player who opens the game every day never gets one); other
// code can add a one-off notification a number of minutes from now (the free-gift reminder).

#include "engine/scene/SingleInstance.h"
#include "platform/notifications/LocalNotifications.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rieles {

// One for the whole run, kept across scene loads (a later copy destroys itself).
class NotificationManager : public SingleInstance<NotificationManager> {
public:
    static constexpr const char* kChannelId = "channel_id";
    static constexpr const char* kTitle = "Juega al ritmo de VOSK tarvo";

    // Set before the object wakes: the notification service, a uniform random index in 0..n-1, the clock.
    platform::ILocalNotifications* service = nullptr;
    std::function<int(int)> pickIndex;
    std::function<platform::Clock::time_point()> now = platform::Clock::now;

    // Start of the run: fill the texts, register the channel, cancel everything, schedule the reminders.
    void StartManager();
    void Android();
    void SetNewNotification(int minutes, const std::string& notification);
    void SendAndroidNotification(const std::string& title, const std::string& text,
                                 platform::Clock::time_point showTime);

    static constexpr std::array<int, 19> daysToNotify{1,  2,  4,  7,  10, 14, 18, 21,  25, 30,
                                                      40, 50, 60, 70, 80, 90, 100, 120, 150};
    std::vector<std::string> notifications;

protected:
    void Start() override { StartManager(); }
    // Shows what fell due while the game runs (desktop).
    void Update() override;

private:
    // A notification with the fixed icons and channel.
    static platform::LocalNotification Notificacion(const std::string& title, const std::string& text,
                                                    platform::Clock::time_point showTime);
};

}  // namespace rieles
