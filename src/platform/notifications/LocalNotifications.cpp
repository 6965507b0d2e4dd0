/*
 * Keeps a list of reminders in memory, mirrors it to a JSON file at each change and hands out
 * those that fall due. The constructor loads the list, so reminders of an earlier run come back.
 * Nothing fires by itself: Poll has to be called with the current time, and it passes due entries
 * to the chosen shower.
 */
#include "platform/notifications/LocalNotifications.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <utility>

extern char** environ;

namespace rieles::platform {
namespace {

long long ToSeconds(Clock::time_point t) {
    // Fractions of a second are cut off, so 12.9 s is stored as 12 and a reloaded reminder can
    // fall due slightly earlier.
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Shows a notification through notify-send when it is installed. The texts are passed as separate
// arguments (no shell), so nothing in them is interpreted.
void ShowOnDesktop(const LocalNotification& n) {
    std::string title = n.title, text = n.text;
    char prog[] = "notify-send";
    char appName[] = "--app-name=Rieles";
    char* argv[] = {prog, appName, title.data(), text.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("notification: {} - {}", n.title, n.text);
        return;
    }
    int status = 0;
    // Waits for notify-send to end, so no zombie process is left; its exit status is not used.
    waitpid(pid, &status, 0);
}

}  // namespace

DesktopLocalNotifications::DesktopLocalNotifications(std::filesystem::path file, Shower show)
    : file_(std::move(file)), show_(show ? std::move(show) : Shower(ShowOnDesktop)) {
    Load();
}

void DesktopLocalNotifications::RegisterChannel(const NotificationChannel&) {}

void DesktopLocalNotifications::CancelAll() {
    pending_.clear();
    Store();
}

void DesktopLocalNotifications::Schedule(const LocalNotification& n) {
    pending_.push_back(n);
    Store();
}

void DesktopLocalNotifications::ReplaceAll(const std::vector<LocalNotification>& notifications) {
    pending_ = notifications;
    Store();
}

void DesktopLocalNotifications::Poll(Clock::time_point now) {
    // Moves the due entries to the back and keeps the order within both groups. With now at 100,
    // fire times 90, 150, 100 leave 150 pending and fire 90, then 100.
    auto due = std::stable_partition(pending_.begin(), pending_.end(),
                                     [&](const LocalNotification& n) { return n.fireTime > now; });
    if (due == pending_.end()) return;
    std::vector<LocalNotification> fire(due, pending_.end());
    pending_.erase(due, pending_.end());
    // Stored before showing, so a reminder is not read back and shown again if the game ends
    // meanwhile. `fire` is a separate list, so a shower may schedule more.
    Store();
    for (const auto& n : fire) show_(n);
}

void DesktopLocalNotifications::Load() {
    std::string err;
    auto text = Files::ReadFile(file_, &err);
    if (!text) return;  // no schedule yet
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_array()) {
        Log::Warning("notification schedule {} is unreadable; starting an empty one", file_.string());
        Files::SetAside(file_);
        return;
    }
    for (const auto& e : j) {
        if (!e.is_object()) continue;
        LocalNotification n;
        n.title = e.value("title", "");
        n.text = e.value("text", "");
        n.smallIcon = e.value("smallIcon", "");
        n.largeIcon = e.value("largeIcon", "");
        n.channelId = e.value("channelId", "");
        // 0LL makes value() read a 64-bit number; a plain 0 would read an int. An entry without a
        // time gets the epoch and is due at the next Poll.
        n.fireTime = Clock::time_point(std::chrono::seconds(e.value("fireTime", 0LL)));
        pending_.push_back(std::move(n));
    }
}

void DesktopLocalNotifications::Store() {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& n : pending_) {
        j.push_back({{"title", n.title},
                     {"text", n.text},
                     {"smallIcon", n.smallIcon},
                     {"largeIcon", n.largeIcon},
                     {"channelId", n.channelId},
                     {"fireTime", ToSeconds(n.fireTime)}});
    }
    // exchange runs only when the write failed, so the first failure sets warned_ and logs, and
    // later ones stay quiet.
    if (std::string err; !Files::WriteFileAtomic(file_, j.dump(1), &err) && !std::exchange(warned_, true))
        Log::Warning("cannot store the notification schedule (reminders are kept for this run only): {}", err);
}

}  // namespace rieles::platform
