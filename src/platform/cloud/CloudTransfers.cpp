/*
 * Runs logins, the download of all files and single uploads as chains of service callbacks. A
 * transfer takes the lock before its first request, and the last callback of its chain releases
 * it, so a path that ends without Unlock would block later transfers. Downloads are joined by a
 * counter, while upload steps follow one another. The callbacks hold this, so the object must
 * outlive the answers it waits for.
 */
#include "platform/cloud/CloudTransfers.h"

#include "engine/core/Log.h"

#include <memory>

namespace rieles {

void CloudTransfers::LoginWithDevice(const std::string& deviceId) {
    service_.LoginWithDeviceId(deviceId, true, [this](std::optional<cloud::EntityKey> key, const cloud::CloudError& e) {
        if (key) {
            SetLoggedIn(*key);
        } else {
            // Only the flag is cleared; entity keeps its former value, so isLogged decides whether
            // it counts.
            isLogged = false;
            Log::Warning("Device login failed: {} ({}); the game goes on without the cloud", e.message, e.code);
        }
    });
}

void CloudTransfers::SetLoggedIn(const cloud::EntityKey& key) {
    entity = key;
    isLogged = true;
}

void CloudTransfers::SetLoggedOut() {
    isLogged = false;
    entity = {};
}

bool CloudTransfers::LoadAllFiles() {
    if (!isLogged) return false;
    if (Locked()) {
        Log::Error("No es recomendable descargar varios archivos a la vez.");
        return false;
    }
    Lock();
    lastDownload_ = Download::Running;
    downloadFailed_ = false;
    service_.ListFiles(entity, [this](std::optional<std::vector<cloud::CloudFileInfo>> files, const cloud::CloudError& e) {
        if (!files) {
            Log::Error("Listing the cloud files failed: {} ({})", e.message, e.code);
            downloadFailed_ = true;
            // DownloadEnded takes the count to -1, which also ends the transfer; downloadFailed_,
            // already set, makes the outcome Failed despite the true passed.
            pendingDownloads_ = 0;
            DownloadEnded(true);
            return;
        }
        _entityFileJson.clear();
        // With two files the count starts at 3, drops to 2 after the loop and reaches 0 with the
        // second answer. An empty listing starts at 1 and completes at once through the same path.
        pendingDownloads_ = static_cast<int>(files->size()) + 1;  // +1 until every download has been asked for
        for (const auto& f : *files) {
            // The entry exists before its text arrives, so a failed download stays visible as a
            // name without a value.
            _entityFileJson[f.name] = std::nullopt;
            service_.HttpGet(f.downloadUrl, [this, name = f.name](std::optional<std::string> bytes,
                                                                   const cloud::CloudError& ge) {
                if (bytes) {
                    _entityFileJson[name] = std::move(*bytes);
                } else {
                    Log::Error("Downloading the cloud file \"{}\" failed: {} ({})", name, ge.message, ge.code);
                }
                // Moving the text out leaves the optional engaged, so has_value still tells
                // success here.
                DownloadEnded(bytes.has_value());
            });
        }
        DownloadEnded(true);
    });
    return true;
}

// One failure marks the whole run, but the remaining downloads still finish; the outcome is set
// and the lock released only when the count runs out.
void CloudTransfers::DownloadEnded(bool ok) {
    if (!ok) downloadFailed_ = true;
    if (--pendingDownloads_ > 0) return;
    lastDownload_ = downloadFailed_ ? Download::Failed : Download::Complete;
    Unlock();
}

bool CloudTransfers::UploadFile(const std::string& fileName) {
    if (!isLogged) return false;
    _activeUploadFileName = fileName;
    // A running download holds the same lock, so it too leads to this abort and a false result.
    if (Locked()) {
        AbortFileUpload(fileName);
        return false;
    }
    Lock();
    StartUpload();
    return true;
}

// Leaves the lock alone: a caller that holds it must release it or carry on in then, which may be
// empty.
void CloudTransfers::AbortFileUpload(const std::string& fileName, std::function<void(bool)> then) {
    service_.AbortUpload(entity, fileName, [fileName, then = std::move(then)](bool ok, const cloud::CloudError& e) {
        if (!ok) Log::Error("Aborting the upload of \"{}\" failed: {} ({})", fileName, e.message, e.code);
        if (then) then(ok);
    });
}

// Steps of one upload under the lock taken by UploadFile; every end releases it once.
void CloudTransfers::StartUpload() {
    // Copies, because both members can change while answers are outstanding; the later steps of
    // this attempt keep the name and account it began with.
    const std::string name = _activeUploadFileName;
    const cloud::EntityKey key = entity;
    service_.InitiateUpload(key, name, [this, name, key](std::optional<std::string> url, const cloud::CloudError& e) {
        if (!url) {
            if (e.code == cloud::kErrorUploadPending) {
                Log::Error("Upload of \"{}\" is pending: {}", name, e.message);
                // The lock stays held through the abort and the new attempt, so no other transfer
                // slips in between; only a failed abort gives it up here.
                AbortFileUpload(name, [this](bool ok) {
                    if (ok) {
                        StartUpload();
                    } else {
                        Unlock();
                    }
                });
                return;
            }
            Log::Error("Starting the upload of \"{}\" failed: {} ({})", name, e.message, e.code);
            Unlock();
            return;
        }
        // Asked for only once an upload address has arrived, so the text is as fresh as possible.
        // Without a supplier an empty text is sent.
        std::string payload = payload_ ? payload_(name) : std::string();
        service_.HttpPut(*url, payload, [this, name, key](bool ok, const cloud::CloudError& pe) {
            if (!ok) {
                Log::Error("Sending \"{}\" failed: {} ({})", name, pe.message, pe.code);
                Unlock();
                return;
            }
            service_.FinalizeUpload(key, name, [this, name](bool fok, const cloud::CloudError& fe) {
                if (fok) {
                    ++uploadsDone_;
                } else {
                    Log::Error("Finishing the upload of \"{}\" failed: {} ({})", name, fe.message, fe.code);
                }
                // Reached on success and failure alike, as this is the end of the chain; only a
                // success was counted.
                Unlock();
            });
        });
    });
}

}  // namespace rieles
