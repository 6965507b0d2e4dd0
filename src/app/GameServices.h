#pragma once
// The services a running game keeps for its whole life, started once when the game starts, in this order:
// the cloud account (the local stand-in for now) and the save system, analytics, localisation, graphics
// quality and the reminder notifications. Needs a running Engine (the managers are persistent objects).

#include <memory>

namespace rieles::cloud {
struct LocalCloud;
}
namespace rieles::platform {
class DesktopLocalNotifications;
}

namespace rieles::app {

class GameServices {
public:
    GameServices();
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

private:
    std::unique_ptr<cloud::LocalCloud> cloud_;
    std::unique_ptr<platform::DesktopLocalNotifications> notifications_;
};

}  // namespace rieles::app
