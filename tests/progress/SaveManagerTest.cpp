// The save system: damaged files, the backup, uploads under the transfer lock, and the first-start check.
#include "ProgressFixture.h"

#include "progress/SaveJson.h"

namespace rieles::test {
namespace {

// Follows a save record between memory, "save.dat", its backup and the cloud copy. WithGold makes
// records that differ from the default in one number, so the gold found at the end tells which
// copy won. SaveManager keeps its state in statics: a test plays a restart by calling ResetState
// and then StartManager on the folder as it was left. The fixture's cloud service takes failure
// switches before a run and gives counters after it. A save starts an upload, and Settle or Frames
// carries it on; the last two tests use the engine's frames and a local cloud back end instead.
SaveData WithGold(int oro) {
    SaveData s;
    s.currencyData.monedas = oro;
    return s;
}

TEST_F(ProgressTest, DamagedSaveFileIsSetAsideNeverLost) {
    const std::string garbage = "not a save file";
    struct Case {
        const char* what;
        // A "good" flag counts only if its "present" flag is set. The main file holds 10 gold and
        // the backup 20, which is how expectGold tells them apart.
        bool mainPresent, mainGood, backupPresent, backupGood;
        int expectGold;  // -1: a fresh record
        int setAside;
    };
    const Case cases[] = {
        {"damaged file, good backup", true, false, true, true, 20, 1},
        {"damaged file, no backup", true, false, false, false, -1, 1},
        {"damaged file and backup", true, false, true, false, -1, 2},
        {"only the backup (a save was cut short)", false, false, true, true, 20, 0},
        {"good file", true, true, true, true, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // Drops the record of the previous case, so that what is found after the start can only
        // come from this folder.
        SaveManager::ResetState();
        SaveManager::SetFolder(folder.path());
        if (c.mainPresent) {
            ASSERT_TRUE(Files::WriteFileAtomic(SaveManager::Path(), c.mainGood ? WriteSaveFile(WithGold(10)) : garbage, nullptr));
        }
        if (c.backupPresent) {
            ASSERT_TRUE(Files::WriteFileAtomic(SaveManager::BackupPath(), c.backupGood ? WriteSaveFile(WithGold(20)) : garbage,
                      nullptr));
        }
        SaveManager::StartManager();
        EXPECT_TRUE(SaveManager::initialized);
        ASSERT_TRUE(SaveManager::save);
        // A fresh record has 0 gold, which is what -1 in the table stands for.
        EXPECT_EQ(SaveManager::save->currencyData.monedas, c.expectGold < 0 ? 0 : c.expectGold);
        int aside = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
            if (e.path().filename().string().find(".corrupt-") == std::string::npos) continue;
            ++aside;
            // The damaged bytes stay available unchanged under the new name; with both files
            // damaged there are two such copies.
            EXPECT_EQ(Files::ReadFile(e.path()).value_or(""), garbage);  // kept as it was
        }
        EXPECT_EQ(aside, c.setAside);
        // A readable "save.dat" is in place again.
        std::string why;
        // Holds for each row, also where only the backup existed or nothing was readable: the
        // start itself writes the file. A missing file becomes an empty text here and fails to
        // read.
        EXPECT_TRUE(ReadSaveFile(Files::ReadFile(SaveManager::Path()).value_or(""), &why)) << why;
    }
    // The folder is a static setting and would otherwise still name the folder of the last case.
    SaveManager::SetFolder(dir.path());
}

// A save keeps the file it replaces: 1 is loaded, 2 is saved, and afterwards 2 is in the main file
// and 1 in the backup.
TEST_F(ProgressTest, PreviousGoodFileIsTheBackup) {
    Write(SaveManager::FileName, WriteSaveFile(WithGold(1)));
    SaveManager::StartManager();
    SaveManager::save->currencyData.monedas = 2;
    ASSERT_TRUE(SaveManager::SaveGameData(false));
    EXPECT_EQ(OnDisk().currencyData.monedas, 2);
    EXPECT_EQ(OnDisk("save.dat.bak").currencyData.monedas, 1);
}

TEST_F(ProgressTest, SaveDuringATransferUploadsOnceItEnds) {
    // Sets up a running save system by hand, which skips StartManager and its first-start check.
    SaveManager::save = std::make_unique<SaveData>();
    SaveManager::initialized = true;
    SaveManager::SaveGameData(true);
    SaveManager::save->currencyData.monedas = 77;
    // The local file is written at once, whatever the cloud is doing. Only the upload waits, so
    // the service has still seen one initiate, and the running transfer is not aborted.
    SaveManager::SaveGameData(true);  // the first upload still holds the lock
    EXPECT_EQ(OnDisk().currencyData.monedas, 77);
    EXPECT_EQ(service.initiates, 1);
    EXPECT_EQ(service.aborts, 0);
    Settle();
    // Settle finishes the first upload and then the one that was waiting, which carries the 77 set
    // after the first had begun.
    EXPECT_EQ(service.initiates, 2);
    EXPECT_EQ(cloud.UploadsDone(), 2);
    EXPECT_EQ(SaveFromJson(service.files[SaveManager::CloudFileName], nullptr)->currencyData.monedas, 77);
}

TEST_F(ProgressTest, UploadSendsTheCurrentRecordNotAnOlderDownload) {
    // An older text under the same file name, as a download would leave it. If the upload took its
    // text from there, 5 gold would replace 9 in the cloud.
    cloud._entityFileJson[SaveManager::CloudFileName] = SaveToJson(WithGold(5));
    SaveManager::save = std::make_unique<SaveData>(WithGold(9));
    SaveManager::SaveGameData(true);
    Settle();
    ASSERT_EQ(service.putPayloads.size(), 1u);
    EXPECT_EQ(service.putPayloads[0], SaveToJson(WithGold(9)));
}

TEST_F(ProgressTest, PendingUploadIsAbortedAndRetried) {
    // The first initiate is answered with this error and the second succeeds, so one save leads to
    // one abort, two initiates and one finished upload.
    service.initiateErrors = {cloud::kErrorUploadPending};
    SaveManager::save = std::make_unique<SaveData>(WithGold(3));
    SaveManager::SaveGameData(true);
    Settle();
    EXPECT_EQ(service.aborts, 1);
    EXPECT_EQ(service.initiates, 2);
    EXPECT_EQ(cloud.UploadsDone(), 1);
    EXPECT_FALSE(cloud.Locked());
}

TEST_F(ProgressTest, FailedTransferStepsReleaseTheLock) {
    // Fails one step per round: the initiate, then the put, then the finalize.
    for (int step = 0; step < 3; ++step) {
        service.initiateErrors = {step == 0 ? 2 : 0};
        service.failPut = step == 1;
        service.failFinalize = step == 2;
        // True means the upload was started, not that it worked. From the second round on, it also
        // shows that the failed round before gave the lock back.
        EXPECT_TRUE(cloud.UploadFile(SaveManager::CloudFileName)) << step;
        Settle();
        EXPECT_FALSE(cloud.Locked()) << step;
    }
    EXPECT_EQ(cloud.UploadsDone(), 0);
}

// --- First start: no "save.dat".

struct FirstStart {
    // Also becomes the test's name, so it has to be different in each row.
    const char* what;
    bool loginArrives;
    int loginFrame;  // frame at which the login arrives
    // Empty means that the account has no cloud file.
    std::optional<std::string> cloudText;
    bool failList, failGet;
    // Fresh and FreshButHeld both end with the default record. They differ in what follows: with
    // FreshButHeld a cloud copy couldn't be ruled out or read, so later uploads are held back.
    enum Expect { Fresh, CloudCopy, FreshButHeld } expect;
};

class FirstStartTest : public ProgressTest, public ::testing::WithParamInterface<FirstStart> {};

TEST_P(FirstStartTest, EndsWithAUsableRecord) {
    const FirstStart& c = GetParam();
    SaveManager::save.reset();
    cloud.SetLoggedOut();
    if (c.cloudText) service.files[SaveManager::CloudFileName] = *c.cloudText;
    service.failList = c.failList;
    if (c.failGet) service.failGet.insert(SaveManager::CloudFileName);
    SaveManager::StartManager();
    int frames = 0;
    // The limit of 1000 ends the loop if the check never finishes; the assertion after it then
    // reports that.
    while (!SaveManager::initialized && frames < 1000) {
        // The login is set before the frame runs, so a login at frame 0 is already there for the
        // first step of the check.
        if (c.loginArrives && frames == c.loginFrame) cloud.SetLoggedIn(service.key);
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(SaveManager::initialized);
    ASSERT_TRUE(SaveManager::save);
    EXPECT_EQ(OnDisk(), *SaveManager::save);
    EXPECT_EQ(service.initiates, 0);  // nothing is uploaded by the check itself
    if (c.expect == FirstStart::CloudCopy) {
        EXPECT_EQ(SaveManager::save->currencyData.monedas, 4321);
    } else {
        EXPECT_EQ(*SaveManager::save, SaveData{});
    }
    if (!c.loginArrives) {
        // Without a login the check waits out its whole counter and gives up on the frame after
        // it.
        EXPECT_EQ(frames, SaveManager::COUNTER_LIMIT + 1);
    }

    // Later saves with an upload: never over a cloud copy that may exist.
    cloud.SetLoggedIn(service.key);
    // Takes every obstacle away, so that only a deliberate hold can still stop the upload.
    service.failList = false;
    service.failGet.clear();
    SaveManager::save->currencyData.gemas = 5;
    SaveManager::SaveGameData(true);
    Settle();
    EXPECT_EQ(service.initiates, c.expect == FirstStart::FreshButHeld ? 0 : 1);
    // The marker file goes with the hold and is still there after the login and another save.
    EXPECT_EQ(CountFiles("SaveCloud.pending"), c.expect == FirstStart::FreshButHeld ? 1 : 0);
    // Leaves just the row whose text was downloaded but couldn't be parsed. In the other held rows
    // the text never arrived: late login, failed listing or failed download.
    if (c.cloudText && c.expect == FirstStart::FreshButHeld && !c.failGet && !c.failList && c.loginFrame < 300) {
        EXPECT_EQ(CountFiles("SaveCloud.kept-"), 1);  // an unreadable cloud text is kept
    }
}

const std::string kCopy = SaveToJson(WithGold(4321));

// The values after the name are loginArrives, loginFrame, cloudText, failList, failGet and the
// expected end. Frames 299 and 300 lie on either side of the deadline.
INSTANTIATE_TEST_SUITE_P(
    Paths, FirstStartTest,
    ::testing::Values(FirstStart{"new device online", true, 3, std::nullopt, false, false, FirstStart::Fresh},
                      FirstStart{"reinstall: cloud copy", true, 3, kCopy, false, false, FirstStart::CloudCopy},
                      FirstStart{"offline", false, 0, std::nullopt, false, false, FirstStart::FreshButHeld},
                      FirstStart{"login on the last frame", true, 299, kCopy, false, false, FirstStart::CloudCopy},
                      FirstStart{"login when time is up", true, 300, kCopy, false, false, FirstStart::FreshButHeld},
                      FirstStart{"listing fails", true, 0, kCopy, true, false, FirstStart::FreshButHeld},
                      FirstStart{"download fails", true, 0, kCopy, false, true, FirstStart::FreshButHeld},
                      FirstStart{"unreadable cloud copy", true, 0, "{oops", false, false, FirstStart::FreshButHeld}),
    [](const ::testing::TestParamInfo<FirstStart>& p) {
        // gtest doesn't accept spaces or punctuation in these names, so "reinstall: cloud copy"
        // becomes "reinstall__cloud_copy".
        std::string n = p.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(ProgressTest, NextStartChecksAgainBeforeUploading) {
    // First start offline: fresh record, uploads held.
    cloud.SetLoggedOut();
    service.files[SaveManager::CloudFileName] = kCopy;
    SaveManager::StartManager();
    // Lets the wait for a login run out, which leaves a fresh "save.dat" and the hold on uploads.
    Frames(SaveManager::COUNTER_LIMIT + 1);
    ASSERT_TRUE(SaveManager::initialized);
    // Next start online: the local record is still fresh, so the cloud copy is taken.
    SaveManager::ResetState();
    cloud.SetLoggedIn(service.key);
    SaveManager::StartManager();
    // "save.dat" exists by now, yet the start isn't complete: the hold from last time makes the
    // check run again.
    EXPECT_FALSE(SaveManager::initialized);
    Settle();
    ASSERT_TRUE(SaveManager::initialized);
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 4321);
    EXPECT_EQ(CountFiles("SaveCloud.pending"), 0);

    // The same with progress made meanwhile: the local record stays, the cloud copy is kept as a file.
    SaveManager::ResetState();
    // Now the two copies conflict, 8 gold here against 4321 in the cloud. The marker is written by
    // hand to bring the hold back.
    Write(SaveManager::FileName, WriteSaveFile(WithGold(8)));
    Write("SaveCloud.pending", "x");
    SaveManager::StartManager();
    Settle();
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 8);
    EXPECT_EQ(CountFiles("SaveCloud.kept-"), 1);
    // Once the cloud copy is kept as a file, the hold is over and the local 8 may replace the
    // 4321.
    SaveManager::SaveGameData(true);
    Settle();
    EXPECT_EQ(SaveFromJson(service.files[SaveManager::CloudFileName], nullptr)->currencyData.monedas, 8);
}

}  // namespace
}  // namespace rieles::test

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"

namespace rieles::test {
namespace {

// Neither Settle nor Frames is called here: the frames of the headless back end alone have to move
// the check, and later the upload, forward.
TEST_F(ProgressTest, InTheEngineTheCheckRunsFrameByFrame) {
    Engine engine;
    HeadlessBackend headless{engine};
    service.files[SaveManager::CloudFileName] = SaveToJson(WithGold(6));
    SaveManager::StartManager();
    int frames = 0;
    while (!SaveManager::initialized && frames < 50) frames += headless.RunFrames(1);
    ASSERT_TRUE(SaveManager::initialized);
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 6);
    // A later save's upload goes through the same runner.
    SaveManager::save->currencyData.monedas = 7;
    SaveManager::SaveGameData(true);
    headless.RunFrames(10);
    EXPECT_EQ(SaveFromJson(service.files[SaveManager::CloudFileName], nullptr)->currencyData.monedas, 7);
}

}  // namespace
}  // namespace rieles::test

#include "platform/cloud/LocalCloud.h"

namespace rieles::test {
namespace {

TEST_F(ProgressTest, ReinstallRestoresTheCloudCopyFromTheLocalBackEnd) {
    // Separate from the save folder, so that the local files can be deleted while the account's
    // files stay.
    TempDir cloudRoot;
    auto local = cloud::StartLocalCloud(cloudRoot.path());
    SaveManager::SetCloud(&local->transfers);
    // Polls the service and then steps the check until the start is complete and no transfer holds
    // the lock. The limit of 400 rounds keeps a stuck transfer from hanging the test.
    auto run = [&] {
        for (int i = 0; i < 400 && (!SaveManager::initialized || local->transfers.Locked()); ++i) {
            local->service.Poll();
            SaveManager::CloudCheckerStep();
        }
    };
    SaveManager::StartManager();  // new device: the account has no files
    run();
    ASSERT_TRUE(SaveManager::initialized);
    EXPECT_EQ(*SaveManager::save, SaveData{});
    SaveManager::save->currencyData.monedas = 250;
    SaveManager::SaveGameData(true);
    run();

    // Reinstall: the local files are gone, the device account stays.
    SaveManager::ResetState();
    std::filesystem::remove(SaveManager::Path());
    // The backup has to go as well: a start that finds only the backup restores from it and would
    // not show that the cloud copy works.
    std::filesystem::remove(SaveManager::BackupPath());
    SaveManager::StartManager();
    run();
    ASSERT_TRUE(SaveManager::initialized);
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 250);
    EXPECT_EQ(OnDisk().currencyData.monedas, 250);
    // The local cloud is destroyed when this test ends, and the static pointer must not outlive
    // it.
    SaveManager::SetCloud(&cloud);
}

}  // namespace
}  // namespace rieles::test
