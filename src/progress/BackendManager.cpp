/*
 * Moves the player between the device account and the e-mail account, and restarts the game once a
 * change of account calls for another record. Setup has to run before the rest, because the static
 * methods share the pointers it stores; while cloud_ is null, no login or transfer is started.
 * StartManager tries the kept token first, and a refused or failed e-mail login falls back to the
 * device login. Answers come back through callbacks, which set the entity on the transfers and
 * then the flags through LoggedWithMail(bool).
 */
#include "progress/BackendManager.h"

#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"

#include <random>

namespace rieles {
namespace {

constexpr int kErrorBadToken = 1100;

void Message(const char* key, std::function<void()> onClose = {}) {
    Popups::Instance().OpenPopUpMessage(LanguageManager::Trad(key), std::move(onClose), true, Popups::kTriggerGeneral);
}

}  // namespace

void BackendManager::Setup(CloudTransfers* cloud, platform::CredentialStore* credentials, std::string deviceId) {
    cloud_ = cloud;
    credentials_ = credentials;
    deviceId_ = std::move(deviceId);
}

bool BackendManager::isLogged() { return cloud_ && cloud_->isLogged; }

// Writes two flags at once: with false the transfers' isLogged goes off too, so callers do this
// before they start a device login, not after it.
void BackendManager::LoggedWithMail(bool value) {
    loggedWithMail_ = value;
    if (cloud_) cloud_->isLogged = value;
}

std::string BackendManager::NewUserName() {
    // Seeded once, on the first call. Both ends of the range count, which gives 8999 - 100 + 1 =
    // 8900 different names, so two registrations can draw the same one.
    static std::mt19937 random{std::random_device{}()};
    return "user" + std::to_string(std::uniform_int_distribution<int>(100, 8999)(random));
}

void BackendManager::StartManager() {
    if (!cloud_) return;
    if (credentials_) {
        if (auto kept = credentials_->Load()) return LoginWithKeptToken(*kept);
    }
    LoginWithMobile();
}

// Uses cloud_ without a check, so it relies on StartManager having tested it. The answer carries
// an entity key but no new token, so the stored login stays as it is after a success.
void BackendManager::LoginWithKeptToken(const platform::StoredLogin& kept) {
    emailUser = kept.email;
    showPopup = false;
    cloud_->Service().ForgetCredentials();
    cloud_->Service().LoginWithToken(kept.token, [](std::optional<cloud::EntityKey> key, const cloud::CloudError& e) {
        if (key) {
            cloud_->SetLoggedIn(*key);
            LoggedWithMail(true);
            return;
        }
        LoggedWithMail(false);
        Log::Warning("Logging in with the kept e-mail login failed: {} ({})", e.message, e.code);
        // Only a token the service refused is dropped; an unreachable service may take it next time.
        if (e.code == kErrorBadToken && credentials_) credentials_->Remove();
        LoginWithMobile();
    });
}

void BackendManager::LoginWithEmail(const std::string& email, const std::string& password, bool popup) {
    if (!cloud_) return;
    cloud_->Service().ForgetCredentials();
    emailUser = email;
    showPopup = popup;
    // The e-mail is captured by value because the answer comes after this call has returned, when
    // the caller's string may be gone.
    cloud_->Service().LoginWithEmail(email, password, [email](std::optional<cloud::Login> login,
                                                              const cloud::CloudError& e) {
        if (login) {
            cloud_->SetLoggedIn(login->entity);
            LoggedWithMail(true);
            // A failed save does not undo the login; it only costs the automatic e-mail login at
            // the next start.
            if (credentials_ && !credentials_->Save({email, login->loginToken}))
                Log::Error("The e-mail login could not be kept; the next start uses the device account");
            // showPopup is read when the answer arrives, not when the login was asked for. Without
            // the pop-up the player is logged in, but the account's record is not loaded from
            // here.
            if (showPopup) Message("settings_log_success", [] { LoadDataFromEmailUser(); });
            return;
        }
        LoggedWithMail(false);
        Log::Warning("E-mail login failed: {} ({})", e.message, e.code);
        Message("settings_log_error", [] {
            if (openOptions) openOptions();
        });
        // Starts at once, while the error message may still be open.
        LoginWithMobile();
    });
}

void BackendManager::LoginWithMobile() {
    if (!cloud_) return;
    cloud_->LoginWithDevice(deviceId_);
}

// Unlike LoginWithEmail, a failure here starts no device login and leaves both login flags as they
// were.
void BackendManager::RegisterWithEmail(const std::string& email, const std::string& password) {
    if (!cloud_) return;
    emailUser = email;
    cloud_->Service().RegisterUser(email, password, NewUserName(), [email](std::optional<cloud::Login> login,
                                                                           const cloud::CloudError& e) {
        if (!login) {
            Log::Warning("Registration failed: {} ({})", e.message, e.code);
            Message("settings_register_error");
            return;
        }
        if (credentials_ && !credentials_->Save({email, login->loginToken}))
            Log::Error("The e-mail login could not be kept; the next start uses the device account");
        Message("settings_register_success");
        // The registration logged the new account in: the record goes to it.
        showPopup = false;
        cloud_->SetLoggedIn(login->entity);
        LoggedWithMail(true);
        // Comes after the entity and the flags are set, so that the upload asked for with true
        // goes to the new account.
        SaveManager::SaveGameData(true);
    });
}

// The revocation is sent first, before SetLoggedOut. Its callback only logs, so the local logout
// neither waits for the answer nor depends on it.
void BackendManager::LogOut() {
    if (cloud_) {
        cloud_->Service().RevokeLogin([](bool ok, const cloud::CloudError& e) {
            if (!ok) Log::Warning("The login could not be revoked on the service: {} ({})", e.message, e.code);
        });
    }
    if (credentials_) credentials_->Remove();
    LoggedWithMail(false);
    if (cloud_) cloud_->SetLoggedOut();
    emailUser.clear();
    // The local progress goes; the e-mail account's cloud copy stays.
    SaveManager::InitializeSaveManager();
    LoginWithMobile();
    if (auto* g = GlobalData::Singleton()) g->LoadData();
    RestarGame();
}

// Runs when the success message is closed. The flag goes down before the check starts, so that a
// check which ends quickly is not undone by it.
void BackendManager::LoadDataFromEmailUser() {
    // The loading scene waits until the check has put the account's record in place.
    SaveManager::initialized = false;
    SaveManager::CloudChecker();
    if (auto* g = GlobalData::Singleton()) g->LoadData();
    RestarGame();
}

void BackendManager::RestarGame() {
    if (!World::Current()) return;
    if (GameObject* global = GameObject::FindWithTag("GlobalData")) Destroy(global);
    if (GameObject* bar = GameObject::Find("UI Superior")) Destroy(bar);
    if (restart) {
        // An installed hook replaces only the loading of the scene; the two objects above are
        // destroyed either way.
        restart();
    } else if (SceneManager::IsRegistered("LoadScene")) {
        SceneManager::LoadScene("LoadScene");
    } else {
        Log::Warning("No scene \"LoadScene\" to restart the game with");
    }
}

// Without a cloud this gives false, the same answer as a transfer that was refused.
bool BackendManager::LoadAllFiles() { return cloud_ && cloud_->LoadAllFiles(); }
bool BackendManager::UploadFile(const std::string& fileName) { return cloud_ && cloud_->UploadFile(fileName); }

void BackendManager::AbortFileUpload(const std::string& file) {
    if (cloud_) cloud_->AbortFileUpload(file);
}

// Drops the pointers without deleting anything, as their objects belong to whoever called Setup.
// It does not go through LoggedWithMail(false), so the transfers' own isLogged keeps its value.
void BackendManager::ResetState() {
    cloud_ = nullptr;
    credentials_ = nullptr;
    deviceId_.clear();
    loggedWithMail_ = false;
    emailUser.clear();
    showPopup = false;
    restart = nullptr;
    openOptions = nullptr;
}

}  // namespace rieles
