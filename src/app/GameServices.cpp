/*
 * Brings up the long-lived services in one constructor and unhooks them in the destructor. Cloud
 * transfers and credentials are handed to the back-end and save managers as raw pointers, while
 * the members here keep ownership. The restore callback is hooked up before the save manager
 * starts, and analytics, language, quality and reminders follow.
 */
#include "app/GameServices.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/core/Settings.h"
#include "platform/cloud/CloudTransfers.h"
#include "platform/cloud/DeviceId.h"
#include "platform/cloud/HttpCloudService.h"
#include "platform/cloud/LocalCloudService.h"
#include "platform/credentials/CredentialStore.h"
#include "progress/BackendManager.h"
#include "platform/notifications/LocalNotifications.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/NotificationManager.h"
#include "services/QualityManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "wardrobe/MngCurrency.h"

#include <cstdlib>

namespace rieles::app {
namespace {

void CargarEstadoGuardado() {
    GlobalData::CargarDelRegistro();
    MngCurrency::LoadData();
}

// A non-empty environment variable wins over the stored setting. A variable set to "" counts as
// unset, so the setting is read, and if that is empty too the local service is used.
std::unique_ptr<cloud::CloudService> OpenCloudService() {
    const char* env = std::getenv("RIELES_CLOUD_URL");
    const std::string url = env && *env ? std::string(env) : Settings::GetString("CloudServer");
    if (url.empty()) return std::make_unique<cloud::LocalCloudService>();
    Log::Debug("cloud: the server at {}", url);
    return std::make_unique<cloud::HttpCloudService>(cloud::HttpCloudOptions{url});
}

}  // namespace

GameServices::GameServices() {
    Paths::EnsureDir(Paths::DataDir());
    // Temporary files that interrupted writes of an earlier run left behind.
    Files::RemoveStaleTemporaries(Paths::DataDir());
    Files::RemoveStaleTemporaries(Paths::ConfigDir());
    cloudService_ = OpenCloudService();
    // Built on a reference to the service, so the service has to exist first. Its member is also
    // declared after the service's, so it is destroyed before it.
    cloud_ = std::make_unique<CloudTransfers>(*cloudService_);
    servicio = cloudService_.get();
    credentials_ = platform::OpenCredentialStore();
    BackendManager::Setup(cloud_.get(), credentials_.get(), cloud::DeviceId());
    BackendManager::StartManager();
    SaveManager::SetCloud(cloud_.get());
    // Subscribed before the save manager starts, because a record read during that start would
    // otherwise be announced with nobody listening.
    registroTomado_ = SaveManager::AlTomarRegistro.Subscribe(CargarEstadoGuardado);
    SaveManager::StartManager();
    // Analytics and links: ready once the data folder is there for the event log (checked off the main thread).
    LinkAnalyticsManager::StartManagerAsync(
        [](std::string* why) {
            if (Paths::EnsureDir(Paths::DataDir())) return true;
            *why = "the data folder " + Paths::DataDir().string() + " cannot be made";
            return false;
        },
        LinkAnalyticsManager::RegistroDeEventos(Paths::DataDir() / "analytics.jsonl"));
    LanguageManager::StartManager();

    auto* quality = GameObject::Create("QualityManager");
    // Kept inactive until the levels and the apply callback are set, so that activation finds both
    // in place.
    quality->SetActive(false);
    auto* qm = quality->AddComponent<QualityManager>();
    qm->scriptableRendering = QualityManager::LoadLevels(Paths::AssetsDir() / "graphics_quality.json");
    qm->apply = [](GraphicsQuality q) {
        const RenderPipelineSettings& r = QualitySettings::Active();
        Log::Debug("graphics quality {}: render scale {}, particles {}", static_cast<int>(q), r.renderScale,
                   r.particleFraction);
    };
    quality->SetActive(true);

    notifications_ = std::make_unique<platform::DesktopLocalNotifications>(Paths::DataDir() / "notifications.json");
    auto* reminders = GameObject::Create("NotificationManager");
    reminders->SetActive(false);
    reminders->AddComponent<NotificationManager>()->service = notifications_.get();
    reminders->SetActive(true);
}

// This body runs before the members are destroyed, so the pointers are cleared while their targets
// still exist.
GameServices::~GameServices() {
    // The save system and the reminders hold pointers into what goes away here.
    servicio = nullptr;
    SaveManager::SetCloud(nullptr);
    BackendManager::Setup(nullptr, nullptr, {});
    // The reminders object is not owned here and may already be gone, hence the null check.
    if (auto* n = NotificationManager::Instance()) n->service = nullptr;
}

}  // namespace rieles::app
