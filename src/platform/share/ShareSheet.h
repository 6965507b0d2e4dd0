#pragma once
// The door to the system's share sheet: share a text (a subject and a body) or a file. The desktop has no
// share sheet; its form copies the text to the clipboard, and for a file opens its folder in the desktop's
// file manager (xdg-open, the folder as the one argument, no shell) and copies the file's path. Each tells
// the player what it did through `tell` (a message pop-up in the game). The fake records what was shared.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace rieles::platform {

class IShareSheet {
public:
    virtual ~IShareSheet() = default;
    virtual void ShareText(const std::string& subject, const std::string& text) = 0;
    virtual void ShareFile(const std::string& subject, const std::string& text, const std::filesystem::path& file,
                           const std::string& mimeType) = 0;
};

class DesktopShareSheet final : public IShareSheet {
public:
    // Copies to the clipboard; false when there is none (no window).
    std::function<bool(const std::string&)> copyToClipboard;
    // Opens a folder in the file manager; false (with the reason) when it could not.
    std::function<bool(const std::filesystem::path&, std::string*)> openFolder = OpenFolder;
    // Tells the player (the texts are the game's, already localised by the caller's `texts`).
    std::function<void(const std::string&)> tell;
    // The messages: link copied, file shown (its path follows), nothing could be done (its reason follows).
    std::string textCopied = "The link is in your clipboard.";
    std::string textFileShown = "The level file is shown in its folder; its path is in your clipboard:";
    std::string textFailed = "Sharing did not work:";

    void ShareText(const std::string& subject, const std::string& text) override;
    void ShareFile(const std::string& subject, const std::string& text, const std::filesystem::path& file,
                   const std::string& mimeType) override;

    // The desktop's opener on an existing folder (never a file: no program is ever run by it).
    static bool OpenFolder(const std::filesystem::path& folder, std::string* why);
};

class FakeShareSheet final : public IShareSheet {
public:
    struct Shared {
        std::string subject, text;
        std::filesystem::path file;
        std::string mimeType;
    };
    std::vector<Shared> shared;
    void ShareText(const std::string& subject, const std::string& text) override { shared.push_back({subject, text, {}, {}}); }
    void ShareFile(const std::string& subject, const std::string& text, const std::filesystem::path& file,
                   const std::string& mimeType) override {
        shared.push_back({subject, text, file, mimeType});
    }
};

}  // namespace rieles::platform
