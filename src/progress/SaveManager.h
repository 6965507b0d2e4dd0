#pragma once
// The save system: the save record in memory, "save.dat" on disk, and the first-start check that takes the
// cloud copy.
//
// Every save writes the new "save.dat" beside the old one and syncs it, keeps the previous good file as
// "save.dat.bak" (a hard link, so "save.dat" is never absent) and renames the new file into place: a crash or
// power loss at any moment leaves "save.dat" whole, as the old or the new record, and a failed write (a full
// disk) leaves it untouched. A "save.dat" that can't be
// read is set aside under a new name (never deleted); the backup is taken when it reads, otherwise a fresh
// record starts. Either way the system becomes initialised.
//
// When the first-start check can't tell whether the account holds a cloud copy (no login in time, a failed
// download, an unreadable copy), the game starts with a fresh record but uploads nothing until a later start
// has checked again ("SaveCloud.pending" marks this on disk); a cloud text that is not taken is kept as a file.

#include "engine/core/Event.h"
#include "progress/SaveData.h"

#include <filesystem>
#include <memory>
#include <string>

namespace rieles {

class CloudTransfers;

class SaveManager {
public:
    static constexpr const char* CloudFileName = "SaveCloud.dat";
    static constexpr const char* FileName = "save.dat";
    static constexpr int COUNTER_LIMIT = 300;

    // The record; null until loaded or created.
    static inline std::unique_ptr<SaveData> save;
    static inline bool initialized = false;

    // Raised each time the record is taken from "save.dat", its backup or the cloud copy, or created fresh:
    // whoever holds a copy of a part in memory reloads it here, before anything can save over the stored values.
    static inline Event<> AlTomarRegistro;

    // The cloud file transfers used for uploads and the first-start check (may be null: no cloud).
    static void SetCloud(CloudTransfers* cloud);
    static CloudTransfers* Cloud();

    // Folder of "save.dat" (default: the persistent data folder, taken when StartManager runs).
    static void SetFolder(const std::filesystem::path& folder);
    static std::filesystem::path Path();
    static std::filesystem::path BackupPath();

    // Loads "save.dat" when it exists and becomes initialised; otherwise starts the first-start check, which
    // CloudCheckerStep() advances. When an earlier first start could not tell whether the account holds a
    // cloud copy, the local record is loaded and the check runs again before the system is initialised.
    static void StartManager();
    static bool DataExists();
    // Reads "save.dat" (falling back to the backup, setting an unreadable file aside). Returns whether a
    // record was taken; on false the record is unchanged.
    static bool LoadGameData();
    // Writes the record to "save.dat"; then, when saveCloud and no transfer holds the lock, uploads it as
    // "SaveCloud.dat". Returns false (logged) when the local write failed.
    static bool SaveGameData(bool saveCloud);
    // A record at its defaults, written without upload; initialised.
    static void InitializeSaveManager();

    // Starts the first-start check (see CloudChecker.h).
    static void CloudChecker();
    // In a running engine an object named "CloudLoader", kept across scene loads, hands the back-end's answers
    // over and calls this once per frame; without an engine the caller does both.
    // Once per frame: advances the running first-start check, and sends an upload that a save asked for while
    // another transfer held the lock. Returns false when no check runs (any more).
    static bool CloudCheckerStep();

    // The record in the cloud JSON form (the upload payload).
    static std::string CloudPayload();

    // Back to the start-up state; for restarts and tests.
    static void ResetState();
};

}  // namespace rieles
