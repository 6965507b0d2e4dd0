#pragma once
// The door to the pop-up windows for code below the menus: message pop-ups with a text, an action when the
// message is closed, whether it can be closed and its animation trigger ("activar_message_gral", or
// "activar_message_coin" for rewards). The menus install the real pop-up manager; until then messages go to
// the debug log, and tests install a recording one.

#include <functional>
#include <string>
#include <vector>

namespace rieles {

class IPopups {
public:
    virtual ~IPopups() = default;
    virtual void OpenPopUpMessage(const std::string& text, std::function<void()> onClose, bool closable,
                                  const std::string& animationTrigger) = 0;
};

namespace Popups {
inline constexpr const char* kTriggerGeneral = "activar_message_gral";
inline constexpr const char* kTriggerCoin = "activar_message_coin";

// The installed pop-up manager (never null: a log-only one by default).
IPopups& Instance();
void Install(IPopups* popups);  // null restores the default
}  // namespace Popups

// Records every message; closing one runs its action.
class PopupsGrabador final : public IPopups {
public:
    struct Mensaje {
        std::string text;
        std::function<void()> onClose;
        bool closable;
        std::string trigger;
    };
    std::vector<Mensaje> mensajes;
    void OpenPopUpMessage(const std::string& text, std::function<void()> onClose, bool closable,
                          const std::string& trigger) override {
        mensajes.push_back({text, std::move(onClose), closable, trigger});
    }
};

}  // namespace rieles
