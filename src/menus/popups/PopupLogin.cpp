// The account form. Its title is "settings_register" or "settings_log"; the continue button reads
// "settings_continue"; the fields' placeholders "settings_email" and "settings_password" empty while their
// field is being edited and come back when it is left. Continue, after the button sound:
//   REGISTER: with the e-mail or the password empty, the message "settings_missing", which opens the form
//             again in REGISTER mode when closed; otherwise the registration.
//   LOGIN:    the e-mail login (its success message leads to the restart) and the message "settings_logging",
//             which can't be closed; the login's answer opens the next message. The fields are not checked.
// The password field holds stars; the typed characters are kept here until they are sent, then forgotten.

#include "menus/popups/PopupsManager.h"
#include "progress/BackendManager.h"
#include "services/audio/AudioManager.h"

namespace rieles {
namespace {

const std::string& T(std::string_view key) { return LanguageManager::Trad(key); }

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void PopupLogin::Awake() {
    if (emailField) {
        emailField->characterLimit = 254;
        emailField->onSelect.AddListener([this] { Placeholders(); });
        emailField->onDeselect.AddListener([this] { Placeholders(); });
    }
    if (passwordField) {
        passwordField->characterLimit = 128;
        passwordField->onSelect.AddListener([this] { Placeholders(); });
        passwordField->onDeselect.AddListener([this] { Placeholders(); });
        // A typed character is kept here and the field shows a star in its place.
        passwordField->onValidateInput = [this](std::string_view, int pos, char32_t c) -> char32_t {
            if (c < 0x20) return 0;
            const size_t at = std::min(static_cast<size_t>(std::max(pos, 0)), password_.size());
            password_.insert(password_.begin() + static_cast<long>(at), c);
            return kMask;
        };
        // Characters taken out of the field (erased before the caret or after it) leave the password too.
        passwordField->onValueChanged.AddListener([this](const std::string& shown) {
            const size_t now = Utf8ToU32(shown).size();
            if (now >= password_.size()) return;
            const size_t gone = password_.size() - now;
            const size_t at = std::min(passwordField->caretPosition(), now);
            password_.erase(at, gone);
        });
    }
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    ChangeText();
}

void PopupLogin::OpenPopup() {
    PopupBase::OpenPopup();
    if (emailField) emailField->SetText("");
    if (passwordField) passwordField->SetText("");
    password_.clear();
    ChangeText();
}

void PopupLogin::SetAccion(Accion a) {
    myAction = a;
    ChangeText();
}

void PopupLogin::Placeholders() {
    if (emailField && emailField->placeholder)
        emailField->placeholder->SetText(emailField->isFocused() ? "" : T("settings_email"));
    if (passwordField && passwordField->placeholder)
        passwordField->placeholder->SetText(passwordField->isFocused() ? "" : T("settings_password"));
}

void PopupLogin::ChangeText() {
    if (titleText) titleText->SetText(T(myAction == Accion::REGISTER ? "settings_register" : "settings_log"));
    if (continueText) continueText->SetText(T("settings_continue"));
    Placeholders();
}

std::string PopupLogin::Email() const { return emailField ? Trimmed(emailField->text()) : std::string(); }

void PopupLogin::OnButton() {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(AudioId::SettingsButton);
    PopupsManager* m = PopupsManager::Instance();
    const std::string email = Email(), password = Password();
    // The password is not kept once it has been handed on.
    password_.clear();
    if (passwordField) passwordField->SetText("");
    if (myAction == Accion::REGISTER) {
        if (email.empty() || password.empty()) {
            if (m) {
                m->OpenPopUpMessage(T("settings_missing"), [] {
                    if (PopupsManager* pm = PopupsManager::Instance()) pm->OpenPopupLogin(Accion::REGISTER);
                }, true, PopupsManager::kTriggerGeneral);
            }
            return;
        }
        BackendManager::RegisterWithEmail(email, password);
        return;
    }
    BackendManager::LoginWithEmail(email, password, true);
    if (m) m->OpenPopUpMessage(T("settings_logging"), {}, false, PopupsManager::kTriggerGeneral);
}

}  // namespace rieles
