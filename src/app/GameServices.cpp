#include "app/GameServices.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "platform/cloud/LocalCloud.h"
#include "platform/notifications/LocalNotifications.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/NotificationManager.h"
#include "services/QualityManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "wardrobe/MngCurrency.h"

namespace rieles::app {
namespace {

void CargarEstadoGuardado() {
    GlobalData::CargarDelRegistro();
    MngCurrency::LoadData();
}

}  // namespace

GameServices::GameServices() {
    Paths::EnsureDir(Paths::DataDir());
    // Temporary files that interrupted writes of an earlier run left behind.
    Files::RemoveStaleTemporaries(Paths::DataDir());
    Files::RemoveStaleTemporaries(Paths::ConfigDir());
    cloud_ = cloud::StartLocalCloud();
    SaveManager::SetCloud(&cloud_->transfers);
    registroTomado_ = SaveManager::AlTomarRegistro.Subscribe(CargarEstadoGuardado);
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
