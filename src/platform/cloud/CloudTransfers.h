#pragma once
// The account state and the file transfers of the cloud copy: the device login, the download of all the
// player's files and the upload of one file, one transfer at a time under the transfer lock.

#include "platform/cloud/CloudService.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace rieles {

class CloudTransfers {
public:
    explicit CloudTransfers(cloud::CloudService& service) : service_(service) {}

    // --- Account state.
    bool isLogged = false;
    cloud::EntityKey entity;
    // Logs in with the device's id (creating the account); isLogged follows the answer.
    void LoginWithDevice(const std::string& deviceId);
    // For other logins (e-mail): the account now addressed.
    void SetLoggedIn(const cloud::EntityKey& key);
    void SetLoggedOut();

    // --- Transfer lock: not zero while a download or upload runs.
    int _globalFileLock = 0;
    bool Locked() const { return _globalFileLock != 0; }

    // --- Download of all files. Each listed file gets an entry; its text once downloaded.
    std::map<std::string, std::optional<std::string>> _entityFileJson;
    enum class Download { None, Running, Complete, Failed };
    // Outcome of the last LoadAllFiles: Failed when the listing or any file's download failed.
    Download LastDownload() const { return lastDownload_; }
    // Returns false (logged) when not logged in or when another transfer holds the lock.
    bool LoadAllFiles();

    // --- Upload of one file. The payload is asked for when the upload starts (and again on a retry), so the
    // current content reaches the cloud, never an older downloaded text.
    std::string _activeUploadFileName;
    using Payload = std::function<std::string(const std::string& fileName)>;
    void SetPayload(Payload payload) { payload_ = std::move(payload); }
    // Returns false when nothing was started (not logged in, or the lock is held: then pending uploads of
    // that file are aborted).
    bool UploadFile(const std::string& fileName);
    void AbortFileUpload(const std::string& fileName, std::function<void(bool)> then = {});

    // Uploads finished successfully since creation (for diagnostics and tests).
    int UploadsDone() const { return uploadsDone_; }

    cloud::CloudService& Service() { return service_; }

private:
    cloud::CloudService& service_;
    Payload payload_;
    Download lastDownload_ = Download::None;
    int pendingDownloads_ = 0;
    bool downloadFailed_ = false;
    int uploadsDone_ = 0;

    void Lock() { ++_globalFileLock; }
    void Unlock() {
        if (_globalFileLock > 0) --_globalFileLock;
    }
    void DownloadEnded(bool ok);
    void StartUpload();
};

}  // namespace rieles
