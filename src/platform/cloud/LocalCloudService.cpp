/*
 * Plays the cloud service on the local disk, with one folder per account. Each call copies its
 * arguments into a closure queued in replies_, and the file work sits in that closure together
 * with the answer. An upload passes through three stages: InitiateUpload() makes the staging
 * folder and returns a made-up address, HttpPut() writes there, and FinalizeUpload() moves the
 * file into the account folder, where ListFiles() and HttpGet() find it.
 */
#include "platform/cloud/LocalCloudService.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"

#include <fmt/format.h>

#include <system_error>

namespace rieles::cloud {
namespace fs = std::filesystem;
namespace {

// The prefixes keep the two kinds of address apart: one made for download is refused by HttpPut(),
// and the reverse.
const std::string kGet = "local-get:";
const std::string kPut = "local-put:";
constexpr const char* kType = "local_device_account";
constexpr const char* kStaged = ".uploads";

CloudError Error(int code, std::string message) { return {code, std::move(message)}; }

}  // namespace

LocalCloudService::LocalCloudService(fs::path root) : root_(root.empty() ? Paths::DataDir() / "cloud" : root) {}

// The leading-dot rule shuts out "." and ".." and also ".uploads", so the staging folder can't be
// named as a file. Slashes fail the character test.
bool LocalCloudService::ValidName(const std::string& name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// Only builds the path; whether the folder exists is left to the caller.
std::optional<fs::path> LocalCloudService::AccountDir(const EntityKey& entity) const {
    if (entity.type != kType || !ValidName(entity.id)) return std::nullopt;
    return root_ / entity.id;
}

std::optional<fs::path> LocalCloudService::UrlPath(const std::string& url, const std::string& scheme,
                                                   bool staged) const {
    // With staged set, "local-put:dev-a-1/save.dat" becomes root_/dev-a-1/.uploads/save.dat. The
    // split is at the first slash, and a second one makes the file part fail ValidName().
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    std::string rest = url.substr(scheme.size());
    auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string account = rest.substr(0, slash), file = rest.substr(slash + 1);
    if (!ValidName(account) || !ValidName(file)) return std::nullopt;
    return staged ? root_ / account / kStaged / file : root_ / account / file;
}

void LocalCloudService::LoginWithDeviceId(const std::string& deviceId, bool createAccount, Reply<EntityKey> done) {
    // The account folder is named from the device id's characters that are safe in a name, plus its length
    // and a checksum so that distinct ids stay distinct.
    std::string safe;
    uint32_t sum = 2166136261u;
    for (char c : deviceId) {
        // The sum runs over every character, including those left out of the safe part or beyond
        // its 40, and wraps at 32 bits.
        sum = (sum ^ static_cast<unsigned char>(c)) * 16777619u;
        if (std::isalnum(static_cast<unsigned char>(c)) && safe.size() < 40) safe += c;
    }
    // At most 4 + 40 + 1 + 8 = 53 characters, all allowed by ValidName(), so AccountDir() accepts
    // the id later.
    EntityKey key{fmt::format("dev-{}-{:08x}", safe, sum), kType};
    replies_.Later([this, key, createAccount, done, empty = deviceId.empty()] {
        if (empty) return done(std::nullopt, Error(1001, "no device id"));
        std::error_code ec;
        fs::path dir = root_ / key.id;
        if (!fs::exists(dir, ec)) {
            // Without createAccount a missing folder means an unknown account, and nothing is made
            // on disk.
            if (!createAccount) return done(std::nullopt, Error(1001, "account not found"));
            if (!Paths::EnsureDir(dir)) return done(std::nullopt, Error(1002, "account folder can't be made"));
        }
        done(key, {});
    });
}

void LocalCloudService::LoginWithEmail(const std::string&, const std::string&, Reply<Login> done) {
    // Refusals go through the queue as well, so callers meet the same timing as with a real
    // answer.
    replies_.Later([done] { done(std::nullopt, Error(1003, "e-mail accounts need the online service")); });
}

void LocalCloudService::RegisterUser(const std::string&, const std::string&, const std::string&, Reply<Login> done) {
    replies_.Later([done] { done(std::nullopt, Error(1003, "e-mail accounts need the online service")); });
}

void LocalCloudService::LoginWithToken(const std::string&, Reply<EntityKey> done) {
    replies_.Later([done] { done(std::nullopt, Error(1003, "e-mail accounts need the online service")); });
}

void LocalCloudService::RevokeLogin(Done done) {
    // There is no login state to undo here, so this succeeds at once when delivered.
    replies_.Later([done] { done(true, {}); });
}

void LocalCloudService::ListFiles(const EntityKey& entity, Reply<std::vector<CloudFileInfo>> done) {
    replies_.Later([this, entity, done] {
        auto dir = AccountDir(entity);
        std::error_code ec;
        if (!dir || !fs::is_directory(*dir, ec)) return done(std::nullopt, Error(1100, "no such account"));
        std::vector<CloudFileInfo> list;
        for (const auto& e : fs::directory_iterator(*dir, ec)) {
            std::string name = e.path().filename().string();
            // The staging folder is passed over, being no regular file, so unfinished uploads are
            // not listed.
            if (e.is_regular_file(ec) && ValidName(name)) list.push_back({name, kGet + entity.id + "/" + name});
        }
        // When the folder can't be opened the iterator starts at its end, the loop is skipped and
        // the reason is still in ec.
        if (ec) return done(std::nullopt, Error(1101, ec.message()));
        done(list, {});
    });
}

void LocalCloudService::InitiateUpload(const EntityKey& entity, const std::string& fileName, Reply<std::string> done) {
    replies_.Later([this, entity, fileName, done] {
        auto dir = AccountDir(entity);
        if (!dir || !ValidName(fileName)) return done(std::nullopt, Error(1200, "bad account or file name"));
        if (!Paths::EnsureDir(*dir / kStaged)) return done(std::nullopt, Error(1201, "upload folder can't be made"));
        // No file exists yet at this address; HttpPut() creates it.
        done(kPut + entity.id + "/" + fileName, {});
    });
}

void LocalCloudService::FinalizeUpload(const EntityKey& entity, const std::string& fileName, Done done) {
    replies_.Later([this, entity, fileName, done] {
        auto dir = AccountDir(entity);
        if (!dir || !ValidName(fileName)) return done(false, Error(1200, "bad account or file name"));
        std::error_code ec;
        // The staging folder lies inside the account folder, so this is a plain rename that
        // replaces an earlier file of that name. With nothing staged it fails, and the old file
        // stays.
        fs::rename(*dir / kStaged / fileName, *dir / fileName, ec);
        ec ? done(false, Error(1300, ec.message())) : done(true, {});
    });
}

void LocalCloudService::AbortUpload(const EntityKey& entity, const std::string& fileName, Done done) {
    replies_.Later([this, entity, fileName, done] {
        auto dir = AccountDir(entity);
        if (!dir || !ValidName(fileName)) return done(false, Error(1200, "bad account or file name"));
        std::error_code ec;
        // Removing a file that isn't there is no error, so an abort may be repeated or come before
        // any upload.
        fs::remove(*dir / kStaged / fileName, ec);
        done(true, {});
    });
}

void LocalCloudService::HttpGet(const std::string& url, Reply<std::string> done) {
    replies_.Later([this, url, done] {
        auto path = UrlPath(url, kGet, false);
        if (!path) return done(std::nullopt, Error(400, "bad address"));
        std::string why;
        auto bytes = Files::ReadFile(*path, &why);
        // Whatever keeps the file from being read, the answer is 404 with the reason as text.
        bytes ? done(std::move(bytes), {}) : done(std::nullopt, Error(404, why));
    });
}

void LocalCloudService::HttpPut(const std::string& url, const std::string& bytes, Done done) {
    replies_.Later([this, url, bytes, done] {
        // The path is always the staged one, so the account's current file stays as it is until
        // FinalizeUpload().
        auto path = UrlPath(url, kPut, true);
        if (!path) return done(false, Error(400, "bad address"));
        std::string why;
        Files::WriteFileAtomic(*path, bytes, Files::Durability::Fsync, &why) ? done(true, {}) : done(false, Error(500, why));
    });
}

}  // namespace rieles::cloud
