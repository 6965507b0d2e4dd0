/*
 * Builds the service and its transfers as one heap object, then starts the device login before
 * returning it.
 */
#include "platform/cloud/LocalCloud.h"

#include "platform/cloud/DeviceId.h"

namespace rieles::cloud {

std::unique_ptr<LocalCloud> StartLocalCloud(const std::filesystem::path& root) {
    auto cloud = std::unique_ptr<LocalCloud>(new LocalCloud{LocalCloudService(root)});
    cloud->transfers.LoginWithDevice(DeviceId());
    return cloud;
}

}  // namespace rieles::cloud
