#pragma once
// The game's back-end service over HTTP (rieles-server, docs/cloud-api.md), through libcurl. Requests run
// one after another on a thread of their own; their answers wait until Poll() hands them to the caller's
// thread (the main loop). Every request has a time limit; calls that may safely be repeated (log-ins with a
// device id or a token, listing, downloads, puts to a transfer address, aborts) are tried again with a
// growing pause after a failed connection, a 5xx or a 429. A failure of any kind ends as an error answer,
// never as an exception or a stop.

#include "platform/cloud/CloudService.h"

#include <memory>
#include <string>

namespace rieles::cloud {

struct HttpCloudOptions {
    std::string baseUrl;            // "http://127.0.0.1:8088"
    long connectTimeoutMs = 3000;
    long timeoutMs = 10000;         // a whole request, answer included
    int retries = 2;                // further attempts of a call that may be repeated
    long backoffMs = 250;           // pause before the first retry; doubled each time
    size_t maxAnswerBytes = 2u << 20;
};

class HttpCloudService final : public CloudService {
public:
    explicit HttpCloudService(HttpCloudOptions options);
    ~HttpCloudService() override;  // drops what has not run and ends the running request

    void LoginWithDeviceId(const std::string& deviceId, bool createAccount, Reply<EntityKey> done) override;
    void LoginWithEmail(const std::string& email, const std::string& password, Reply<Login> done) override;
    void RegisterUser(const std::string& email, const std::string& password, const std::string& userName,
                      Reply<Login> done) override;
    void LoginWithToken(const std::string& loginToken, Reply<EntityKey> done) override;
    void RevokeLogin(Done done) override;
    void ForgetCredentials() override;

    void ListFiles(const EntityKey& entity, Reply<std::vector<CloudFileInfo>> done) override;
    void InitiateUpload(const EntityKey& entity, const std::string& fileName, Reply<std::string> done) override;
    void FinalizeUpload(const EntityKey& entity, const std::string& fileName, Done done) override;
    void AbortUpload(const EntityKey& entity, const std::string& fileName, Done done) override;
    void HttpGet(const std::string& url, Reply<std::string> done) override;
    void HttpPut(const std::string& url, const std::string& bytes, Done done) override;

    void Poll() override;

    // Requests sent and not yet answered through Poll().
    size_t Pending() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rieles::cloud
