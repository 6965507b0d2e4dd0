#include "progress/SaveManager.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "platform/cloud/CloudTransfers.h"
#include "progress/CloudChecker.h"
#include "progress/SaveFile.h"
#include "progress/SaveJson.h"

#include <fmt/format.h>

#include <ctime>
#include <system_error>

namespace rieles {
namespace fs = std::filesystem;
namespace {

fs::path g_folder;
CloudTransfers* g_cloud = nullptr;
std::unique_ptr<CloudChecker> g_checker;
bool g_checkerIsRecheck = false;
bool g_uploadsHeld = false;   // a cloud copy may exist that this device could not read
bool g_uploadWanted = false;  // a save asked for an upload while a transfer held the lock
bool g_onDiskIsGood = false;  // "save.dat" is a file this run read or wrote whole

constexpr const char* kPendingMarker = "SaveCloud.pending";

fs::path Folder() { return g_folder.empty() ? Paths::DataDir() : g_folder; }

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

std::optional<SaveData> ReadFrom(const fs::path& path, std::string* why) {
    auto bytes = Files::ReadFile(path, why, kSaveFileCap);
    if (!bytes) return std::nullopt;
    return ReadSaveFile(*bytes, why);
}

void HoldUploads(bool held) {
    g_uploadsHeld = held;
    const fs::path marker = Folder() / kPendingMarker;
    if (held) {
        std::string why;
        if (!Files::WriteFileAtomic(marker, "cloud copy not checked\n", Files::Durability::Fsync, &why)) Log::Error("Could not write {}: {}", marker.string(), why);
    } else {
        std::error_code ec;
        fs::remove(marker, ec);
    }
}

std::string Stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                       tm.tm_min, tm.tm_sec);
}

// Keeps a cloud text that this run does not take, so that nothing of it is lost.
void KeepCloudText(const std::string& text, const char* why) {
    fs::path kept = Folder() / fmt::format("SaveCloud.kept-{}.json", Stamp());
    std::string err;
    if (Files::WriteFileAtomic(kept, text, Files::Durability::Fsync, &err)) {
        Log::Warning("The cloud copy ({}) is kept as {}", why, kept.string());
    } else {
        Log::Error("Could not keep the cloud copy as {}: {}", kept.string(), err);
    }
}

// The per-frame runner of the save system's routine work, kept across scene loads: it hands the back-end's
// answers over on the main thread, advances the first-start check and sends uploads that waited for the lock.
class CloudLoader : public Component {
protected:
    void Update() override {
        if (g_cloud) g_cloud->Service().Poll();
        SaveManager::CloudCheckerStep();
    }
};

void EnsureRunner() {
    static Ref<Component> runner;
    if (!World::Current() || runner) return;
    GameObject* go = GameObject::Create("CloudLoader");
    DontDestroyOnLoad(go);
    runner = go->AddComponent<CloudLoader>()->ref();
}

// The record in force from now on; its holders reload their parts.
void Take(SaveData record) {
    SaveManager::save = std::make_unique<SaveData>(std::move(record));
    SaveManager::AlTomarRegistro.Invoke();
}

void Upload() {
    g_uploadWanted = false;
    if (g_cloud) g_cloud->UploadFile(SaveManager::CloudFileName);
}

}  // namespace

void SaveManager::SetCloud(CloudTransfers* cloud) {
    g_cloud = cloud;
    if (cloud) {
        cloud->SetPayload([](const std::string& fileName) {
            return fileName == CloudFileName ? CloudPayload() : std::string();
        });
    }
}

CloudTransfers* SaveManager::Cloud() { return g_cloud; }
void SaveManager::SetFolder(const fs::path& folder) { g_folder = folder; }
fs::path SaveManager::Path() { return Folder() / FileName; }
fs::path SaveManager::BackupPath() {
    auto p = Path();
    p += ".bak";
    return p;
}

std::string SaveManager::CloudPayload() { return save ? SaveToJson(*save) : std::string(); }

bool SaveManager::DataExists() { return Exists(Path()) || Exists(BackupPath()); }

void SaveManager::StartManager() {
    EnsureRunner();
    if (!Paths::EnsureDir(Folder())) Log::Error("The save folder {} can't be made", Folder().string());
    if (!DataExists()) {
        CloudChecker();
        return;
    }
    if (!LoadGameData()) {
        Log::Error("No readable save file: starting with a fresh record");
        InitializeSaveManager();
        return;
    }
    if (Exists(Folder() / kPendingMarker)) {
        // An earlier first start could not tell whether the account holds a cloud copy: look again before
        // anything is uploaded.
        g_uploadsHeld = true;
        g_checker = std::make_unique<rieles::CloudChecker>(g_cloud);
        g_checkerIsRecheck = true;
        EnsureRunner();
        return;
    }
    initialized = true;
}

bool SaveManager::LoadGameData() {
    std::string why;
    const fs::path path = Path();
    if (Exists(path)) {
        if (auto s = ReadFrom(path, &why)) {
            g_onDiskIsGood = true;
            Take(std::move(*s));
            return true;
        }
        auto aside = Files::SetAside(path);
        Log::Error("The save file {} can't be read ({}); it is kept as {}", path.string(), why,
                   aside ? aside->string() : std::string("(could not be moved)"));
    }
    const fs::path backup = BackupPath();
    if (Exists(backup)) {
        if (auto s = ReadFrom(backup, &why)) {
            Log::Warning("Taking the backup save file {}", backup.string());
            g_onDiskIsGood = false;
            Take(std::move(*s));
            SaveGameData(false);  // "save.dat" again
            return true;
        }
        auto aside = Files::SetAside(backup);
        Log::Error("The backup save file {} can't be read either ({}); it is kept as {}", backup.string(), why,
                   aside ? aside->string() : std::string("(could not be moved)"));
    }
    return false;
}

bool SaveManager::SaveGameData(bool saveCloud) {
    if (!save) return false;
    const fs::path path = Path();
    const std::string bytes = WriteSaveFile(*save);
    // The new file is written and synced beside the old one first; then the previous good file is kept as the
    // backup (a second name for it) and the new one renamed into place. "save.dat" exists at every instant, and
    // a failed write (a full disk) leaves it as it was.
    std::string why;
    if (!Files::ReplaceKeepingBackup(path, bytes, BackupPath(), g_onDiskIsGood, &why)) {
        Log::Error("The save file {} could not be written: {}", path.string(), why);
        return false;
    }
    g_onDiskIsGood = true;
    if (saveCloud) {
        if (g_uploadsHeld) {
            Log::Debug("Cloud upload held until the cloud copy has been checked");
        } else if (g_cloud && g_cloud->Locked()) {
            g_uploadWanted = true;  // sent once the running transfer has ended
            EnsureRunner();
        } else {
            Upload();
        }
    }
    return true;
}

void SaveManager::InitializeSaveManager() {
    Take(SaveData{});
    SaveGameData(false);
    initialized = true;
}

void SaveManager::CloudChecker() {
    g_checker = std::make_unique<rieles::CloudChecker>(g_cloud);
    g_checkerIsRecheck = false;
    EnsureRunner();
}

bool SaveManager::CloudCheckerStep() {
    if (g_uploadWanted && g_cloud && !g_cloud->Locked() && !g_uploadsHeld) Upload();
    if (!g_checker) return false;
    if (g_checker->Step()) return true;

    const auto result = g_checker->Result();
    const bool recheck = g_checkerIsRecheck;
    const bool localIsFresh = save && *save == SaveData{};
    switch (result) {
        case rieles::CloudChecker::Resultado::Copia:
            if (!recheck || localIsFresh) {
                Take(*g_checker->Copy());
                SaveGameData(false);
            } else {
                // Progress made here since the first start and a cloud copy: keep both, play on with this one.
                KeepCloudText(SaveToJson(*g_checker->Copy()), "progress was made on this device meanwhile");
            }
            HoldUploads(false);
            break;
        case rieles::CloudChecker::Resultado::SinCopia:
            if (!recheck) InitializeSaveManager();
            HoldUploads(false);
            break;
        default:
            // The mark goes to disk before a fresh record does, so no later start uploads over the copy.
            HoldUploads(true);
            if (g_checker->UnreadableText()) KeepCloudText(*g_checker->UnreadableText(), "unreadable");
            if (!recheck) InitializeSaveManager();
            Log::Warning("Cloud uploads wait until the account's cloud copy can be checked");
            break;
    }
    initialized = true;
    g_checker.reset();
    return false;
}

void SaveManager::ResetState() {
    save.reset();
    initialized = false;
    g_checker.reset();
    g_checkerIsRecheck = false;
    g_uploadsHeld = false;
    g_uploadWanted = false;
    g_onDiskIsGood = false;
}

}  // namespace rieles
