#pragma once
// A stand-in for the back-end that keeps each account's files in a folder of its own under a root folder
// (by default "cloud" in the persistent data folder). Device accounts only: e-mail logins and registration
// answer an error. Account and file names are checked before they become paths. Answers arrive on Poll().

#include "platform/cloud/CloudService.h"
#include "platform/cloud/QueuedReplies.h"

#include <filesystem>

namespace rieles::cloud {

class LocalCloudService : public CloudService {
public:
    explicit LocalCloudService(std::filesystem::path root = {});

    void LoginWithDeviceId(const std::string& deviceId, bool createAccount, Reply<EntityKey> done) override;
    void LoginWithEmail(const std::string& email, const std::string& password, Reply<Login> done) override;
    void RegisterUser(const std::string& email, const std::string& password, const std::string& userName,
                      Reply<Login> done) override;
    void LoginWithToken(const std::string& loginToken, Reply<EntityKey> done) override;
    void RevokeLogin(Done done) override;
    void ForgetCredentials() override {}
    void ListFiles(const EntityKey& entity, Reply<std::vector<CloudFileInfo>> done) override;
    void InitiateUpload(const EntityKey& entity, const std::string& fileName, Reply<std::string> done) override;
    void FinalizeUpload(const EntityKey& entity, const std::string& fileName, Done done) override;
    void AbortUpload(const EntityKey& entity, const std::string& fileName, Done done) override;
    void HttpGet(const std::string& url, Reply<std::string> done) override;
    void HttpPut(const std::string& url, const std::string& bytes, Done done) override;
    void Poll() override { replies_.Deliver(); }

    // Names that may become a path part: 1 to 100 of [A-Za-z0-9._-], not starting with a dot.
    static bool ValidName(const std::string& name);

private:
    std::filesystem::path root_;
    QueuedReplies replies_;

    std::optional<std::filesystem::path> AccountDir(const EntityKey& entity) const;
    // "scheme:account/file" → the file's path inside the account (staged uploads live in ".uploads").
    std::optional<std::filesystem::path> UrlPath(const std::string& url, const std::string& scheme,
                                                 bool staged) const;
};

}  // namespace rieles::cloud
