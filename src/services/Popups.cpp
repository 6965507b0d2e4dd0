#include "services/Popups.h"

#include "engine/core/Log.h"

namespace rieles::Popups {
namespace {

class LogPopups final : public IPopups {
public:
    void OpenPopUpMessage(const std::string& text, std::function<void()> onClose, bool, const std::string&) override {
        Log::Debug("message: {}", text);
        // No window will ever close here, so the close action runs at once.
        if (onClose) onClose();
    }
};

LogPopups gLog;
IPopups* gInstalled = nullptr;

}  // namespace

IPopups& Instance() { return gInstalled ? *gInstalled : gLog; }
void Install(IPopups* popups) { gInstalled = popups; }

}  // namespace rieles::Popups
