#pragma once
// A scriptable back-end for tests: files per account in memory, failures on demand, every call counted.
// Answers arrive on Poll().

#include "platform/cloud/CloudService.h"
#include "platform/cloud/QueuedReplies.h"

#include <deque>
#include <map>
#include <set>

namespace rieles::cloud {

class FakeCloudService : public CloudService {
public:
    // Script.
    bool loginOk = true;
    EntityKey key{"ENTITY1", "title_player_account"};
    std::map<std::string, std::string> files;  // the account's stored files
    bool failList = false;
    std::set<std::string> failGet;       // file names whose download fails
    std::deque<int> initiateErrors;      // error codes of the next initiate calls (0 = success)
    bool failPut = false, failFinalize = false, failAbort = false;

    // Record.
    int logins = 0, lists = 0, gets = 0, initiates = 0, puts = 0, finalizes = 0, aborts = 0;
    std::vector<std::string> putPayloads;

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
    size_t Pending() const { return replies_.Pending(); }

private:
    QueuedReplies replies_;
    std::map<std::string, std::string> staged_;  // uploaded, not yet finalized
};

}  // namespace rieles::cloud
