#pragma once
// The services a running game keeps for its whole life, started once when the game starts, in this order:
// the cloud account and the save system, analytics, localisation, graphics
// quality and the reminder notifications. Needs a running Engine (the managers are persistent objects).
//
// The cloud is the game's server when an address is configured (the environment variable RIELES_CLOUD_URL,
// or the stored setting "CloudServer", such as "http://127.0.0.1:8088"), otherwise the local stand-in (files
// under the data folder, device account only), which also serves offline play.
//
// Every program path that runs the game starts here. The state kept in memory beside the save record (the
// global state's author name, level index and free-gift chain, the gold and gems) is loaded from the record
// as soon as the save system takes it — at once when "save.dat" is read, or when a first start's cloud check
// ends — and before anything can save, so a save never writes defaults over the stored values.

#include "engine/core/Event.h"

#include <memory>

namespace rieles {
class CloudTransfers;
}
namespace rieles::cloud {
class CloudService;
}
namespace rieles::platform {
class DesktopLocalNotifications;
class CredentialStore;
}

namespace rieles::app {

class GameServices {
public:
    GameServices();
    ~GameServices();
    // The back-end service of the running game (none before start-up and after the end).
    static inline cloud::CloudService* servicio = nullptr;
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

private:
    std::unique_ptr<cloud::CloudService> cloudService_;
    std::unique_ptr<CloudTransfers> cloud_;
    std::unique_ptr<platform::CredentialStore> credentials_;
    std::unique_ptr<platform::DesktopLocalNotifications> notifications_;
    Subscription registroTomado_;
};

}  // namespace rieles::app
