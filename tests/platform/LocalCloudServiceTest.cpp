// The local stand-in back-end: an account's files in its own folder, transfers through it, names checked
// before they become paths.
#include "engine/core/Files.h"
#include "platform/cloud/CloudTransfers.h"
#include "platform/cloud/LocalCloudService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace rieles::cloud {
namespace {

class LocalCloudTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The accounts one folder down, so a name that climbs out of them lands in this test's own folder, where
    // the check looks (and not in the shared temporary folder, where anything may lie).
    const std::filesystem::path cuentas = dir.path() / "cuentas";
    LocalCloudService service{cuentas};
    CloudTransfers cloud{service};
    void Settle() {
        for (int i = 0; i < 10; ++i) service.Poll();
    }
};

TEST_F(LocalCloudTest, UploadThenDownloadOnAnotherInstall) {
    cloud.LoginWithDevice("device-123");
    Settle();
    ASSERT_TRUE(cloud.isLogged);
    std::string payload = "{\"a\":1}";
    cloud.SetPayload([&](const std::string&) { return payload; });
    ASSERT_TRUE(cloud.UploadFile("SaveCloud.dat"));
    Settle();
    EXPECT_EQ(cloud.UploadsDone(), 1);
    EXPECT_FALSE(cloud.Locked());

    // The same device id reaches the same account; its files download.
    CloudTransfers other{service};
    other.LoginWithDevice("device-123");
    Settle();
    EXPECT_EQ(other.entity, cloud.entity);
    ASSERT_TRUE(other.LoadAllFiles());
    Settle();
    EXPECT_EQ(other.LastDownload(), CloudTransfers::Download::Complete);
    EXPECT_EQ(other._entityFileJson["SaveCloud.dat"], payload);
    // Another device has another account, with no files.
    CloudTransfers third{service};
    third.LoginWithDevice("device-124");
    Settle();
    EXPECT_NE(third.entity, cloud.entity);
    third.LoadAllFiles();
    Settle();
    EXPECT_TRUE(third._entityFileJson.empty());
}

TEST_F(LocalCloudTest, NamesNeverLeaveTheAccountFolder) {
    for (const char* bad : {"", "..", "../x", "a/b", ".hidden", "x\\y", "a b"})
        EXPECT_FALSE(LocalCloudService::ValidName(bad)) << bad;
    EXPECT_TRUE(LocalCloudService::ValidName("SaveCloud.dat"));

    cloud.LoginWithDevice("../../etc");
    Settle();
    ASSERT_TRUE(cloud.isLogged);
    EXPECT_TRUE(std::filesystem::exists(cuentas / cloud.entity.id));
    std::optional<bool> ok;
    service.HttpGet("local-get:../secret", [&](std::optional<std::string> v, const CloudError&) { ok = v.has_value(); });
    service.HttpPut("local-put:" + cloud.entity.id + "/../../x", "x",
                    [&](bool put, const CloudError&) { EXPECT_FALSE(put); });
    service.InitiateUpload(cloud.entity, "../x", [&](std::optional<std::string> url, const CloudError&) {
        EXPECT_FALSE(url);
    });
    Settle();
    EXPECT_EQ(ok, false);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
}

TEST_F(LocalCloudTest, DownloadRefusedWhileATransferRuns) {
    cloud.LoginWithDevice("d");
    Settle();
    cloud.SetPayload([](const std::string&) { return std::string("x"); });
    ASSERT_TRUE(cloud.UploadFile("SaveCloud.dat"));
    EXPECT_FALSE(cloud.LoadAllFiles());
    Settle();
    EXPECT_TRUE(cloud.LoadAllFiles());
    Settle();
    EXPECT_FALSE(cloud.Locked());
}

}  // namespace
}  // namespace rieles::cloud

#include "platform/cloud/DeviceId.h"

namespace rieles::cloud {
namespace {

TEST(DeviceId, MadeOnceThenKept) {
    test::TempDir dir;
    const std::string id = DeviceId(dir.path());
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(DeviceId(dir.path()), id);
    test::TempDir other;
    EXPECT_NE(DeviceId(other.path()), id);
    // A damaged file is set aside and a new id made.
    ASSERT_TRUE(Files::WriteFileAtomic(dir.path() / "device-id", "../../nope", nullptr));
    const std::string fresh = DeviceId(dir.path());
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_EQ(DeviceId(dir.path()), fresh);
}

}  // namespace
}  // namespace rieles::cloud
