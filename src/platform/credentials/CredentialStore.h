#pragma once
// Where the e-mail account's login is kept between starts: the e-mail ("Email") and the revocable login token
// the service answered (never the password). The desktop form keeps them in the desktop's secret service
// (libsecret); with no secret service running, in a file that only the player can read (mode 0600 in a
// folder of mode 0700).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace rieles::platform {

struct StoredLogin {
    std::string email;
    std::string token;
    bool operator==(const StoredLogin&) const = default;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<StoredLogin> Load() = 0;
    [[nodiscard]] virtual bool Save(const StoredLogin& login) = 0;
    virtual void Remove() = 0;
    // "secret service" or "file", for the log.
    virtual const char* Kind() const = 0;
};

class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<StoredLogin> Load() override;
    bool Save(const StoredLogin& login) override;
    void Remove() override;
    const char* Kind() const override { return "file"; }

private:
    std::filesystem::path file_;
};

// The secret service when one answers on the session bus, otherwise the file (by default "login.json" in the
// folder "credentials" of the config folder).
std::unique_ptr<CredentialStore> OpenCredentialStore(const std::filesystem::path& fallbackFile = {});

}  // namespace rieles::platform
