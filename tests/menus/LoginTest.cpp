// The login pop-up on the headless backend with a scripted back-end: the two modes and their messages,
// the placeholders, and the password that shows as stars and is forgotten once sent.

#include "menus/popups/ConstruirPopups.h"
#include "menus/popups/PopupOptions.h"

#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "platform/cloud/FakeCloudService.h"
#include "progress/BackendManager.h"
#include "progress/SaveManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// Takes the login form from typed text to a logged-in account. The pop-up's button sends the
// fields through the back-end manager to a fake cloud service, whose answer arrives when the test
// polls for it, and the outcome is read from the shared message pop-up. The fixture points the
// save and back-end managers at its own members and temporary folder before building the pop-ups,
// and detaches them again at the end.
class Login : public ::testing::Test {
protected:
    Login() {
        Audio::Install(std::make_shared<SilentAudioDevice>());
        LanguageManager::StartManager({[] { return std::optional<int>(0); }, [](int) {}}, "en", R"({
            "settings_register": {"en": "Register", "es": "Registrarse"},
            "settings_log": {"en": "Log in", "es": "Entrar"},
            "settings_continue": {"en": "Continue", "es": "Continuar"},
            "settings_email": {"en": "E-mail", "es": "Correo"},
            "settings_password": {"en": "Password", "es": "Contraseña"},
            "settings_missing": {"en": "Fill in both", "es": "Rellena ambos"},
            "settings_logging": {"en": "Logging in...", "es": "Entrando..."},
            "settings_log_success": {"en": "Logged in", "es": "Dentro"},
            "settings_register_success": {"en": "Registered", "es": "Registrado"}})");
        SaveManager::ResetState();
        // The folder is set before the save manager is initialized, so that it works in this
        // test's temporary directory.
        SaveManager::SetFolder(dir.path());
        SaveManager::InitializeSaveManager();
        SaveManager::SetCloud(&cloud);
        BackendManager::Setup(&cloud, &kept, "device-of-the-login-test");
        m = ConstruirPopups();
        login = m->Get<PopupLogin>(PopupName::LOGIN);
        headless.RunFrames(2);
    }
    // The managers are static and were handed pointers to members of this fixture, so they are
    // reset here, before those members are destroyed.
    ~Login() override {
        BackendManager::ResetState();
        SaveManager::SetCloud(nullptr);
        SaveManager::ResetState();
        LanguageManager::dicTranslation.clear();
        Audio::Install(nullptr);
    }
    // Each round polls the service and then runs a frame for the game to react. Until this is
    // called a request stays pending, which lets a test look at the waiting message first.
    void Answers() {
        for (int i = 0; i < 5; ++i) {
            service.Poll();
            headless.RunFrame();
        }
    }
    PopupMessage* Message() { return m->Get<PopupMessage>(PopupName::MESSAGE); }
    // Each field is activated before typing, as a player would do by touching it. Leaving the
    // password field at the end means that it is no longer being edited when the button is
    // pressed.
    void Fill(const char* email, const char* password) {
        login->emailField->ActivateInputField();
        login->emailField->Type(email);
        login->passwordField->ActivateInputField();
        login->passwordField->Type(password);
        login->passwordField->DeactivateInputField();
    }

    // Declaration order matters: kept uses the path of dir, cloud wraps service and headless
    // refers to engine, so each is built after what it depends on and destroyed before it.
    test::TempDir dir;
    cloud::FakeCloudService service;
    CloudTransfers cloud{service};
    platform::FileCredentialStore kept{dir.path() / "login" / "login.json"};
    Engine engine;
    HeadlessBackend headless{engine};
    PopupsManager* m = nullptr;
    PopupLogin* login = nullptr;
};

TEST_F(Login, RegisterNeedsBothFieldsThenRegisters) {
    struct Case {
        const char *email, *password;
    } missing[] = {{"", "secret"}, {"ana@example.org", ""}, {"   ", ""}};
    for (const auto& c : missing) {
        SCOPED_TRACE(std::string(c.email) + "/" + c.password);
        // The form has to be blank again by now: were "secret" left over from the first case, the
        // second would have both fields filled and would be sent.
        m->OpenPopupLogin(PopupLogin::Accion::REGISTER);
        EXPECT_EQ(login->titleText->text(), "Register");
        Fill(c.email, c.password);
        login->OnButton();
        ASSERT_TRUE(Message()->isOpened);
        EXPECT_EQ(Message()->menuText->text(), "Fill in both");
        m->CloseLastPopUp();  // closing the message brings the form back in register mode
        EXPECT_TRUE(login->isOpened);
        EXPECT_EQ(login->myAction, PopupLogin::Accion::REGISTER);
    }
    EXPECT_EQ(service.logins, 0) << "nothing was sent";

    m->OpenPopupLogin(PopupLogin::Accion::REGISTER);
    Fill("ana@example.org", "tren de medianoche");
    // One star for each character, spaces included: 4 + 1 + 2 + 1 + 10 = 18.
    EXPECT_EQ(login->passwordField->text(), std::string(18, '*'));
    EXPECT_EQ(login->Password(), "tren de medianoche");
    login->OnButton();
    // Checked before the answer is polled, so the password must already be gone while the request
    // is pending.
    EXPECT_EQ(login->Password(), "") << "forgotten once sent";
    Answers();
    EXPECT_TRUE(BackendManager::LoggedWithMail());
    EXPECT_EQ(Message()->menuText->text(), "Registered");
    // If nothing was stored, the empty login makes the comparison fail instead of reading an empty
    // optional.
    EXPECT_EQ(kept.Load().value_or(platform::StoredLogin{}).email, "ana@example.org");
}

TEST_F(Login, LoginShowsAMessageThatCantBeClosedUntilTheAnswer) {
    m->OpenPopupLogin(PopupLogin::Accion::LOGIN);
    EXPECT_EQ(login->titleText->text(), "Log in");
    EXPECT_EQ(login->continueText->text(), "Continue");
    // Placeholders empty while their field is edited.
    EXPECT_EQ(login->emailField->placeholder->text(), "E-mail");
    login->emailField->ActivateInputField();
    EXPECT_EQ(login->emailField->placeholder->text(), "");
    login->emailField->DeactivateInputField();
    EXPECT_EQ(login->emailField->placeholder->text(), "E-mail");
    EXPECT_EQ(login->passwordField->placeholder->text(), "Password");

    // Erasing in the masked field takes the same characters out of the password.
    login->passwordField->ActivateInputField();
    login->passwordField->Type("abcd");
    headless.KeyDown(KeyCode::Backspace);
    headless.RunFrame();
    EXPECT_EQ(login->Password(), "abc");
    // Home puts the caret before "a", so Delete must take the first character and leave "bc". Just
    // matching the number of stars by trimming the end would give "ab".
    headless.KeyDown(KeyCode::Home);
    headless.RunFrame();
    headless.KeyDown(KeyCode::Delete);
    headless.RunFrame();
    EXPECT_EQ(login->Password(), "bc");
    EXPECT_EQ(login->passwordField->text(), "**");

    // The e-mail is still empty here and the request goes out all the same.
    login->OnButton();  // the fields are not checked in this mode
    ASSERT_TRUE(Message()->isOpened);
    EXPECT_EQ(Message()->menuText->text(), "Logging in...");
    EXPECT_FALSE(Message()->botonCerrar->ActiveSelf());
    // A close request from code must be refused too, not just the hidden button, or the player
    // could be back in the form with a login still pending.
    m->CloseLastPopUp();
    EXPECT_TRUE(Message()->isOpened) << "the player can't close it";
    Answers();
    EXPECT_EQ(Message()->menuText->text(), "Logged in");
    EXPECT_TRUE(BackendManager::LoggedWithMail());
}

}  // namespace
}  // namespace rieles
