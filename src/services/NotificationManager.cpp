#include "services/NotificationManager.h"

namespace rieles {
namespace {
NotificationManager* gInstance = nullptr;
}

NotificationManager::NotificationManager(platform::ILocalNotifications& service, std::function<int(int)> pickIndex,
                                         std::function<platform::Clock::time_point()> now)
    : service_(service), pickIndex_(std::move(pickIndex)), now_(std::move(now)) {}

NotificationManager* NotificationManager::Instance() { return gInstance; }

bool NotificationManager::Register(NotificationManager* m) {
    if (gInstance && gInstance != m) return false;
    gInstance = m;
    return true;
}

void NotificationManager::Unregister(NotificationManager* m) {
    if (gInstance == m) gInstance = nullptr;
}

void NotificationManager::Start() {
    notifications = {
        "Puedes superar todos los niveles? 🎼",
        "Crea tu propio nivel y desafía a tus amigos 🎼",
        "Tus rieles te extrañan: vuelve a tocar 🎼",
        "Hay un nuevo récord esperando por ti 🎼",
        "Tu combo más largo todavía puede crecer 🎼",
        "VOSK tarvo necesita ropa nueva para el escenario 🎼",
        "Cinco estrellas en cada canción: ¿te animas? 🎼",
    };
    Android();
}

void NotificationManager::Android() {
    platform::NotificationChannel channel;
    channel.id = kChannelId;
    channel.title = "VOSK Tarvo";
    channel.description = "Generic notifications";
    channel.importance = 4;
    service_.RegisterChannel(channel);
    service_.CancelAll();
    const auto now = now_();
    for (int d : daysToNotify) {
        const auto& text = notifications[static_cast<std::size_t>(pickIndex_(static_cast<int>(notifications.size())))];
        SendAndroidNotification(kTitle, text, now + std::chrono::hours(24 * d));
    }
}

void NotificationManager::SetNewNotification(int minutes, const std::string& notification) {
    SendAndroidNotification(kTitle, notification, now_() + std::chrono::minutes(minutes));
}

void NotificationManager::SendAndroidNotification(const std::string& title, const std::string& text,
                                                  platform::Clock::time_point showTime) {
    platform::LocalNotification n;
    n.title = title;
    n.text = text;
    n.smallIcon = "small_icon";
    n.largeIcon = "large_icon";
    n.fireTime = showTime;
    n.channelId = kChannelId;
    service_.Schedule(n);
}

}  // namespace rieles
