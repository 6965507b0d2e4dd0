/*
 * Schedules reminder notifications through a platform service and polls that service from Update.
 * StartManager fills the list of texts and then has Android build a fresh series from it, one
 * notification for each entry of daysToNotify. Without a service nothing is scheduled or polled.
 */
#include "services/NotificationManager.h"

#include "engine/core/Random.h"

namespace rieles {

void NotificationManager::Update() {
    if (service) service->Poll(now());
}

void NotificationManager::StartManager() {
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
    if (!service) return;
    // A picker set beforehand is kept, which lets a caller fix the choice of texts.
    if (!pickIndex) pickIndex = [](int n) { return Random::Global().Range(0, n); };
    service->RegisterChannel(channel);
    // Cancel and schedule the series in one step (the desktop form writes its schedule once).
    const auto start = now();
    // All times count from the single start above, so a day value of 3 fires 72 hours after it.
    // Picks are independent, so a text can appear twice. pickIndex must return an index below the
    // size it is given, and the list must already be filled.
    std::vector<platform::LocalNotification> series;
    for (int d : daysToNotify) {
        const auto& text = notifications[static_cast<std::size_t>(pickIndex(static_cast<int>(notifications.size())))];
        series.push_back(Notificacion(kTitle, text, start + std::chrono::hours(24 * d)));
    }
    service->ReplaceAll(series);
}

// Adds one notification beside the series; a later Android call goes through ReplaceAll.
void NotificationManager::SetNewNotification(int minutes, const std::string& notification) {
    SendAndroidNotification(kTitle, notification, now() + std::chrono::minutes(minutes));
}

void NotificationManager::SendAndroidNotification(const std::string& title, const std::string& text,
                                                  platform::Clock::time_point showTime) {
    if (service) service->Schedule(Notificacion(title, text, showTime));
}

platform::LocalNotification NotificationManager::Notificacion(const std::string& title, const std::string& text,
                                                              platform::Clock::time_point showTime) {
    platform::LocalNotification n;
    n.title = title;
    n.text = text;
    n.smallIcon = "small_icon";
    n.largeIcon = "large_icon";
    n.fireTime = showTime;
    n.channelId = kChannelId;
    return n;
}

}  // namespace rieles
