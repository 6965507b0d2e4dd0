/*
 * Points the static save and global state at a temporary folder and a fake cloud service before
 * each test, and resets both afterwards. Tests change state through the managers, call Settle so
 * that the service's answers and the save system's own step take turns, then compare with the
 * files, which OnDisk reads without going through SaveManager.
 */
#pragma once
// A save system on a temporary folder with a scripted back-end, logged in unless a test says otherwise.

#include "engine/core/Files.h"
#include "platform/cloud/CloudTransfers.h"
#include "platform/cloud/FakeCloudService.h"
#include "progress/GlobalData.h"
#include "progress/SaveFile.h"
#include "progress/SaveManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace rieles::test {

class ProgressTest : public ::testing::Test {
protected:
    TempDir dir;
    cloud::FakeCloudService service;
    // Built from service, so it must be declared after it: members are constructed in this order
    // and destroyed in reverse.
    CloudTransfers cloud{service};

    void SetUp() override {
        SaveManager::ResetState();
        GlobalData::ResetState();
        SaveManager::SetFolder(dir.path());
        SaveManager::SetCloud(&cloud);
        cloud.SetLoggedIn(service.key);
    }
    void TearDown() override {
        // SaveManager's state is static and outlives the fixture, so it must let go of cloud
        // before that member is destroyed.
        SaveManager::SetCloud(nullptr);
        SaveManager::ResetState();
        GlobalData::ResetState();
    }
    // One frame: the back-end's answers, then the save system's per-frame work.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            service.Poll();
            SaveManager::CloudCheckerStep();
        }
    }
    void Settle() { Frames(20); }
    std::filesystem::path File(const std::string& name) const { return dir.path() / name; }
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(Files::WriteFileAtomic(File(name), bytes, nullptr));
    }
    SaveData OnDisk(const std::string& name = SaveManager::FileName) {
        auto bytes = Files::ReadFile(File(name));
        EXPECT_TRUE(bytes) << name;
        std::string why;
        auto s = ReadSaveFile(bytes.value_or(""), &why);
        EXPECT_TRUE(s) << name << ": " << why;
        // A file that can't be read fails the test but still yields a default record, so the
        // caller's checks go on.
        return s.value_or(SaveData{});
    }
    int CountFiles(const std::string& part) const {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().find(part) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace rieles::test
