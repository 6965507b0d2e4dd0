#pragma once
// The cloud account: the automatic device account, the e-mail account (register, log in, log out) and the
// file transfers of the cloud copy, one at a time (CloudTransfers holds the transfer lock).
//
// The e-mail account's login is kept between starts as the e-mail and the login token the service answered
// (platform::CredentialStore), never the password: a start with a kept login logs in with the token, and a
// logout revokes the token on the service and removes it here. Every answer arrives on the main thread.

#include "platform/cloud/CloudTransfers.h"
#include "platform/credentials/CredentialStore.h"

#include <functional>
#include <string>

namespace rieles {

class BackendManager {
public:
    // Wiring, done once at start by the program (or a test): the transfers with their service, where the
    // login is kept, and this installation's device id. Null pointers mean no cloud.
    static void Setup(CloudTransfers* cloud, platform::CredentialStore* credentials, std::string deviceId);

    // With a kept login, logs in with its token; otherwise with the device id. The answer comes later.
    static void StartManager();
    static void LoginWithEmail(const std::string& email, const std::string& password, bool showPopup);
    static void LoginWithMobile();
    static void RegisterWithEmail(const std::string& email, const std::string& password);
    static void LogOut();
    static void LoadDataFromEmailUser();
    static void RestarGame();
    static bool LoadAllFiles();
    static bool UploadFile(const std::string& fileName);
    static void AbortFileUpload(const std::string& file);
    static const std::string& ReturnMobileID() { return deviceId_; }

    static bool isLogged();
    static bool LoggedWithMail() { return loggedWithMail_; }
    static void LoggedWithMail(bool value);  // isLogged follows

    static inline std::string emailUser;
    static inline bool showPopup = false;

    // What RestarGame does once the record is in place: by default the objects tagged "GlobalData" and named
    // "UI Superior" are destroyed and the scene "LoadScene" is loaded; the program adds what the layers above
    // need (forgetting the worn clothes) and its transition.
    static inline std::function<void()> restart;
    // Opens the options pop-up (installed by the menus); after "settings_log_error" is closed.
    static inline std::function<void()> openOptions;

    // The user name of a registration: "user" and a whole number from 100 to 8999.
    static std::string NewUserName();

    static void ResetState();

private:
    static inline CloudTransfers* cloud_ = nullptr;
    static inline platform::CredentialStore* credentials_ = nullptr;
    static inline std::string deviceId_;
    static inline bool loggedWithMail_ = false;
    static void LoginWithKeptToken(const platform::StoredLogin& kept);
};

}  // namespace rieles
