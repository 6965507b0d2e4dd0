#include "progress/SaveManager.h"

#include "engine/core/Paths.h"

namespace rieles {
namespace {
std::filesystem::path g_folder;
CloudTransfers* g_cloud = nullptr;
}  // namespace

void SaveManager::SetCloud(CloudTransfers* cloud) { g_cloud = cloud; }
CloudTransfers* SaveManager::Cloud() { return g_cloud; }
void SaveManager::SetFolder(const std::filesystem::path& folder) { g_folder = folder; }
std::filesystem::path SaveManager::Path() { return (g_folder.empty() ? Paths::DataDir() : g_folder) / FileName; }
std::filesystem::path SaveManager::BackupPath() {
    auto p = Path();
    p += ".bak";
    return p;
}
bool SaveManager::SaveGameData(bool) { return save != nullptr; }
void SaveManager::ResetState() {
    save.reset();
    initialized = false;
}

}  // namespace rieles
