/*
 * Plays the cloud service from memory, with outcomes set by public flags. Calls are counted at
 * once, while their answers are queued in replies_ and read most flags only when they run, so a
 * test can still change the result in between. An upload passes through staged_: HttpPut fills it,
 * FinalizeUpload moves the bytes to files, and AbortUpload drops them.
 */
#include "platform/cloud/FakeCloudService.h"

namespace rieles::cloud {
namespace {
// These prefixes tie the steps together: ListFiles and InitiateUpload put them before a file name,
// and HttpGet and HttpPut cut off the same length to get it back, as in "fake-get:a" to "a".
const std::string kGet = "fake-get:";
const std::string kPut = "fake-put:";
CloudError Failure(int code = 1) { return {code, "scripted failure"}; }
}  // namespace

void FakeCloudService::LoginWithDeviceId(const std::string&, bool, Reply<EntityKey> done) {
    ++logins;
    replies_.Later([this, done] { loginOk ? done(key, {}) : done(std::nullopt, Failure()); });
}

void FakeCloudService::LoginWithEmail(const std::string&, const std::string&, Reply<Login> done) {
    ++logins;
    replies_.Later([this, done] { loginOk ? done(Login{key, "fake-login-token"}, {}) : done(std::nullopt, Failure()); });
}

// Shares the e-mail login's answer, so it counts in logins and obeys loginOk; so does the token
// login, through the device login.
void FakeCloudService::RegisterUser(const std::string& email, const std::string& password, const std::string&,
                                    Reply<Login> done) {
    LoginWithEmail(email, password, std::move(done));
}

void FakeCloudService::LoginWithToken(const std::string&, Reply<EntityKey> done) {
    LoginWithDeviceId({}, false, std::move(done));
}

void FakeCloudService::RevokeLogin(Done done) {
    replies_.Later([done] { done(true, {}); });
}

void FakeCloudService::ListFiles(const EntityKey&, Reply<std::vector<CloudFileInfo>> done) {
    ++lists;
    replies_.Later([this, done] {
        if (failList) return done(std::nullopt, Failure());
        std::vector<CloudFileInfo> list;
        for (const auto& [name, text] : files) list.push_back({name, kGet + name});
        done(list, {});
    });
}

void FakeCloudService::InitiateUpload(const EntityKey&, const std::string& fileName, Reply<std::string> done) {
    ++initiates;
    int code = 0;
    // Codes are used up one per call, when the call is made, and 0 means success. With 1350 then 0
    // queued, the first call reports a pending upload and the second gets its address.
    if (!initiateErrors.empty()) {
        code = initiateErrors.front();
        initiateErrors.pop_front();
    }
    replies_.Later([done, code, fileName] {
        code ? done(std::nullopt, Failure(code)) : done(kPut + fileName, {});
    });
}

void FakeCloudService::FinalizeUpload(const EntityKey&, const std::string& fileName, Done done) {
    ++finalizes;
    replies_.Later([this, done, fileName] {
        // Needs an earlier HttpPut for this name. Success erases the staged bytes, so finalizing
        // again without a new put fails.
        if (failFinalize || !staged_.count(fileName)) return done(false, Failure());
        files[fileName] = staged_[fileName];
        staged_.erase(fileName);
        done(true, {});
    });
}

void FakeCloudService::AbortUpload(const EntityKey&, const std::string& fileName, Done done) {
    ++aborts;
    replies_.Later([this, done, fileName] {
        // The bytes are dropped even when failAbort makes the answer a failure.
        staged_.erase(fileName);
        failAbort ? done(false, Failure()) : done(true, {});
    });
}

void FakeCloudService::HttpGet(const std::string& url, Reply<std::string> done) {
    ++gets;
    replies_.Later([this, done, url] {
        std::string name = url.substr(kGet.size());
        if (failGet.count(name) || !files.count(name)) return done(std::nullopt, Failure(404));
        done(files[name], {});
    });
}

void FakeCloudService::HttpPut(const std::string& url, const std::string& bytes, Done done) {
    ++puts;
    // Recorded before the outcome is known, so the payloads of failed puts can be checked too.
    putPayloads.push_back(bytes);
    replies_.Later([this, done, url, bytes] {
        if (failPut) return done(false, Failure(500));
        staged_[url.substr(kPut.size())] = bytes;
        done(true, {});
    });
}

}  // namespace rieles::cloud
