#pragma once
// Opening a web page in the system's browser.
//
// Only absolute http or https addresses are opened (no spaces, control characters or other schemes, so an
// address taken from a setting can never name a file, a program option or a local command). The desktop
// form runs the desktop's opener (xdg-open) as its own process with the address as its one argument: no
// shell reads it. It returns once the opener has started; the opener's own process is not waited for.

#include <string>
#include <string_view>
#include <vector>

namespace rieles::platform {

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // False, with the reason, when the address is refused or no opener could be started.
    [[nodiscard]] virtual bool Open(const std::string& url, std::string* why) = 0;
};

// Whether `url` is one this door opens; the reason otherwise.
[[nodiscard]] bool IsWebAddress(std::string_view url, std::string* why);

class DesktopUrlOpener final : public IUrlOpener {
public:
    std::string program = "xdg-open";  // looked up on PATH unless it holds a slash
    [[nodiscard]] bool Open(const std::string& url, std::string* why) override;
};

// Records the addresses it was asked to open (refused ones are refused as the desktop form does).
class FakeUrlOpener final : public IUrlOpener {
public:
    std::vector<std::string> opened;
    [[nodiscard]] bool Open(const std::string& url, std::string* why) override {
        if (!IsWebAddress(url, why)) return false;
        opened.push_back(url);
        return true;
    }
};

namespace UrlOpener {
// The installed opener (never null: the desktop form by default).
IUrlOpener& Instance();
void Install(IUrlOpener* opener);  // null restores the default
}  // namespace UrlOpener

}  // namespace rieles::platform
