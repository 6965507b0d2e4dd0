#pragma once
// The game back-end service with player accounts and per-player files, as the game uses it. Every answer
// arrives later, through the callback, on the thread that calls Poll() (the main thread, once per frame).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rieles::cloud {

struct EntityKey {
    std::string id;
    std::string type;
    bool operator==(const EntityKey&) const = default;
};

struct CloudError {
    int code = 0;  // the service's error code; 0 when it gave none
    std::string message;
};

// An e-mail login's answer: the account, and the long-lived login token that a later start logs in with
// (the client keeps this token, never the password).
struct Login {
    EntityKey entity;
    std::string loginToken;
};

struct CloudFileInfo {
    std::string name;
    std::string downloadUrl;
};

// The service's code while an upload of that file is pending.
inline constexpr int kErrorUploadPending = 1350;

template <typename T>
using Reply = std::function<void(std::optional<T> value, const CloudError& error)>;
// Success or failure only.
using Done = std::function<void(bool ok, const CloudError& error)>;

class CloudService {
public:
    virtual ~CloudService() = default;

    virtual void LoginWithDeviceId(const std::string& deviceId, bool createAccount, Reply<EntityKey> done) = 0;
    virtual void LoginWithEmail(const std::string& email, const std::string& password, Reply<Login> done) = 0;
    // A registration also logs the new account in.
    virtual void RegisterUser(const std::string& email, const std::string& password, const std::string& userName,
                              Reply<Login> done) = 0;
    // Logs in with a login token kept from an earlier e-mail login or registration.
    virtual void LoginWithToken(const std::string& loginToken, Reply<EntityKey> done) = 0;
    // Revokes the login in use on the service (logout), then forgets it.
    virtual void RevokeLogin(Done done) = 0;
    // Forgets the login in use, locally only.
    virtual void ForgetCredentials() = 0;

    virtual void ListFiles(const EntityKey& entity, Reply<std::vector<CloudFileInfo>> done) = 0;
    // Answers the first upload address.
    virtual void InitiateUpload(const EntityKey& entity, const std::string& fileName, Reply<std::string> done) = 0;
    virtual void FinalizeUpload(const EntityKey& entity, const std::string& fileName, Done done) = 0;
    virtual void AbortUpload(const EntityKey& entity, const std::string& fileName, Done done) = 0;

    // A short link for a shared level link (the service's own short-link maker); services without one refuse.
    virtual void MakeShortLink(const std::string& longLink, Reply<std::string> done) {
        (void)longLink;
        done(std::nullopt, CloudError{0, "this service makes no short links"});
    }
    virtual void HttpGet(const std::string& url, Reply<std::string> done) = 0;
    virtual void HttpPut(const std::string& url, const std::string& bytes, Done done) = 0;

    // Delivers the answers that are ready.
    virtual void Poll() = 0;
};

}  // namespace rieles::cloud
