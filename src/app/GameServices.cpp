#include "app/GameServices.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "platform/cloud/LocalCloud.h"
#include "platform/notifications/LocalNotifications.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/NotificationManager.h"
#include "services/QualityManager.h"
#include "sharing/LinkAnalyticsManager.h"

namespace rieles::app {

GameServices::GameServices() {
    Paths::EnsureDir(Paths::DataDir());
    cloud_ = cloud::StartLocalCloud();
    SaveManager::SetCloud(&cloud_->transfers);
    SaveManager::StartManager();
    LinkAnalyticsManager::StartManager();
    LanguageManager::StartManager();

    auto* quality = GameObject::Create("QualityManager");
    quality->SetActive(false);
    quality->AddComponent<QualityManager>()->apply = [](GraphicsQuality q) {
        Log::Debug("graphics quality {}", static_cast<int>(q));
    };
    quality->SetActive(true);

    notifications_ = std::make_unique<platform::DesktopLocalNotifications>(Paths::DataDir() / "notifications.json");
    auto* reminders = GameObject::Create("NotificationManager");
    reminders->SetActive(false);
    reminders->AddComponent<NotificationManager>()->service = notifications_.get();
    reminders->SetActive(true);
}

GameServices::~GameServices() {
    // The save system and the reminders hold pointers into what goes away here.
    SaveManager::SetCloud(nullptr);
    if (auto* n = NotificationManager::Instance()) n->service = nullptr;
}

}  // namespace rieles::app
