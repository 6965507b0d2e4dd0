#pragma once
// Local notifications: the door to the operating system's reminders.
//
// The game registers a channel, cancels everything it scheduled, and schedules notifications with a title,
// a text, a fire time and icon names. The desktop form keeps the schedule in a JSON file in the data folder
// (so it survives restarts) and shows a due notification while the game runs; the fake records every call.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rieles::platform {

using Clock = std::chrono::system_clock;

struct NotificationChannel {
    std::string id;
    std::string title;
    std::string description;
    int importance = 4;  // high
    bool canBypassDnd = false;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    int lockScreenVisibility = 0;
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    Clock::time_point fireTime;
    std::string channelId;
};

class ILocalNotifications {
public:
    virtual ~ILocalNotifications() = default;
    virtual void RegisterChannel(const NotificationChannel& channel) = 0;
    // Cancels every notification of the application, scheduled or shown.
    virtual void CancelAll() = 0;
    virtual void Schedule(const LocalNotification& notification) = 0;
    // Cancels everything, then schedules these: the reminder series of a start, in one step.
    virtual void ReplaceAll(const std::vector<LocalNotification>& notifications) {
        CancelAll();
        for (const auto& n : notifications) Schedule(n);
    }
    // Called once per frame by the game: shows what fell due. Does nothing on platforms that deliver alone.
    virtual void Poll(Clock::time_point now) { (void)now; }
};

// Records calls; tests read `scheduled` and `cancelCount`.
class FakeLocalNotifications final : public ILocalNotifications {
public:
    void RegisterChannel(const NotificationChannel& channel) override { channels.push_back(channel); }
    void CancelAll() override {
        ++cancelCount;
        scheduled.clear();
    }
    void Schedule(const LocalNotification& n) override { scheduled.push_back(n); }

    std::vector<NotificationChannel> channels;
    std::vector<LocalNotification> scheduled;
    int cancelCount = 0;
};

// Desktop form: the schedule lives in `file`; due notifications go to `show` (by default a desktop
// notification through notify-send when it is installed, else a log line).
class DesktopLocalNotifications final : public ILocalNotifications {
public:
    using Shower = std::function<void(const LocalNotification&)>;
    explicit DesktopLocalNotifications(std::filesystem::path file, Shower show = {});

    void RegisterChannel(const NotificationChannel& channel) override;
    void CancelAll() override;
    void Schedule(const LocalNotification& notification) override;
    // One write of the schedule file for the whole series.
    void ReplaceAll(const std::vector<LocalNotification>& notifications) override;
    void Poll(Clock::time_point now) override;

    const std::vector<LocalNotification>& Pending() const { return pending_; }

private:
    void Load();
    void Store();

    std::filesystem::path file_;
    Shower show_;
    std::vector<LocalNotification> pending_;
    bool warned_ = false;  // a schedule that can't be written is said once, not at every change
};

}  // namespace rieles::platform
