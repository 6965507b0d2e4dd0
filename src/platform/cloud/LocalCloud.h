#pragma once
// The desktop's cloud for now: the local stand-in back-end, its transfers, and the device login started.
//
//     auto cloud = cloud::StartLocalCloud();
//     SaveManager::SetCloud(&cloud->transfers);
//     SaveManager::StartManager();

#include "platform/cloud/CloudTransfers.h"
#include "platform/cloud/LocalCloudService.h"

#include <memory>

namespace rieles::cloud {

struct LocalCloud {
    LocalCloudService service;
    CloudTransfers transfers{service};
};

// Files under `root` (default: "cloud" in the data folder); logs in with this installation's device id.
std::unique_ptr<LocalCloud> StartLocalCloud(const std::filesystem::path& root = {});

}  // namespace rieles::cloud
