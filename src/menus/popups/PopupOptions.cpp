/*
 * Drives the options pop-up: it reads the player's settings, stores the changes made to them and
 * redraws the labels that show them. Labels are rebuilt from stored state: starting, opening and a
 * language change all pass through ChangeText, while the sound, quality and event log toggles
 * store their value first and then refresh their own label. The −/+ buttons of the two offsets
 * share their hold state between Update, which repeats steps while a button is down, and Pulsado,
 * which takes the click. Account, key and calibration actions go to PopupsManager, which closes
 * this pop-up before it opens the next one.
 */
#include "menus/popups/PopupOptions.h"

#include "engine/core/Log.h"
#include "menus/HojaDeMenus.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "gameplay/Desfases.h"
#include "platform/browser/UrlOpener.h"
#include "progress/BackendManager.h"
#include "progress/GlobalData.h"
#include "services/audio/AudioManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/Validators.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

void Sonar(AudioId id) {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(id);
}

// A text the scene leaves unset is null and is skipped here, so the refresh methods need no checks
// of their own.
void Poner(Text* t, const std::string& s) {
    if (t) t->SetText(s);
}

const std::string& T(std::string_view key) { return LanguageManager::Trad(key); }

// A missing setting reads as 1, so the log counts as on until it is switched off; any stored value
// except 0 means on.
bool EventLogOn() { return Settings::GetInt(LinkAnalyticsManager::kAnalyticsLogSetting, 1) != 0; }

// The audio manager's state wins while there is one. Without it the stored setting answers, where
// 1 is the default and the only value that means on.
bool SfxOn() {
    if (AudioManager* a = AudioManager::Instance()) return a->GetSfxState();
    return Settings::GetInt(AudioManager::kSfxSetting, 1) == 1;
}

}  // namespace

// The lambdas ask BackendManager at the moment of each call, so a login or logout shows at the
// next opening. The set is static: replacing it affects every options pop-up.
CuentaDeOpciones PopupOptions::cuenta = {
    [] { return BackendManager::LoggedWithMail(); },
    [] { return BackendManager::emailUser; },
    [] { BackendManager::LogOut(); },
};

// Ultra shares the default case with any unexpected value, so the result is always one of the four
// levels.
GraphicsQuality PopupOptions::SiguienteCalidad(GraphicsQuality q) {
    switch (q) {
        case GraphicsQuality::Low: return GraphicsQuality::Medium;
        case GraphicsQuality::Medium: return GraphicsQuality::High;
        case GraphicsQuality::High: return GraphicsQuality::Ultra;
        default: return GraphicsQuality::Low;
    }
}

// Only the spaces at the ends go; inner ones stay. For "  Ana B " first is 2 and last is 6, so
// substr(2, 5) gives "Ana B". An empty text, or one of spaces alone, has no first and gives back
// the previous name.
std::string PopupOptions::NombreDeAutor(std::string_view typed, const std::string& previous) {
    const auto first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return previous;
    const auto last = typed.find_last_not_of(' ');
    return std::string(typed.substr(first, last - first + 1));
}

void PopupOptions::Awake() {
    if (inputText) {
        inputText->characterLimit = kLargoNombre;
        inputText->onValidateInput = LevelNameValidator::ValidateInput;
        inputText->onSelect.AddListener([this] { OnSelectTextBox(); });
        inputText->onDeselect.AddListener([this] { OnDeselectTextBox(); });
        // The name is stored when an edit ends, not at each keystroke, so half-typed names never
        // reach GlobalData from here.
        inputText->onEndEdit.AddListener([this](const std::string& s) { CrearNombreAutor(s); });
    }
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    Rellenar();
}

// What the pop-up shows when it starts and at every opening (the name may have changed elsewhere).
void PopupOptions::Rellenar() {
    if (inputText) inputText->SetText(GlobalData::AuthorName());
    ChangeText();
    Poner(versionText, "v" + version);
}

void PopupOptions::ChangeText() {
    Poner(titleText, T("settings_title"));
    Poner(registerButtonText, T("settings_register"));
    Poner(logInButtonText, T("settings_log"));
    Poner(logOutButtonText, T("settings_logout"));
    Poner(accountText, T("settings_account"));
    Poner(storeButtonText, T("settings_store"));
    const std::string& autor = GlobalData::AuthorName();
    // The hint shows the stored name when there is one, and the translated label only while the
    // name is empty.
    Poner(placeHolderText, autor.empty() ? T("settings_name") : autor);
    Poner(authorText, T("settings_name"));
    Poner(keysButtonText, LanguageManager::TradCon("settings_keys", "Rail keys"));
    Poner(desfaseAudio.nombre, LanguageManager::TradCon("settings_offset_audio", "Audio offset"));
    Poner(desfaseVisual.nombre, LanguageManager::TradCon("settings_offset_visual", "Visual offset"));
    for (FilaDeDesfase* f : {&desfaseAudio, &desfaseVisual}) {
        Poner(f->calibrar, LanguageManager::TradCon("settings_calibrate", "Calibrate"));
        // A refusal is kept as finished text, not as a key, so it cannot be translated again.
        // Clearing it also brings the help line back at each opening. It has to happen before
        // UpdateOffsetTexts, which chooses between the two.
        f->aviso.clear();
    }
    UpdateOffsetTexts();
    UpdateLanguageText();
    UpdateQualityText();
    UpdateSoundText();
    UpdateEventLogText();
}

void PopupOptions::OpenPopup() {
    Sonar(AudioId::SettingsButton);
    Sonar(AudioId::PopOptionsOpen);
    PopupBase::OpenPopup();
    Rellenar();
    // An empty loggedWithMail counts as not logged in. The two groups are set to opposite states,
    // so the log-in buttons and the log-out part never show together.
    const bool conCorreo = cuenta.loggedWithMail && cuenta.loggedWithMail();
    if (logueoThings) logueoThings->SetActive(!conCorreo);
    if (deslogueoThings) deslogueoThings->SetActive(conCorreo);
    if (conCorreo) Poner(textLogeado, "Estás conectado como\n" + (cuenta.email ? cuenta.email() : std::string()));
}

void PopupOptions::OnSelectTextBox() { Poner(placeHolderText, ""); }

void PopupOptions::OnDeselectTextBox() {
    const std::string& autor = GlobalData::AuthorName();
    Poner(placeHolderText, autor.empty() ? T("settings_name") : autor);
}

// Storing is skipped when the name is unchanged. The field is then rewritten if it differs from
// the result, so trimmed spaces disappear and a blank entry turns back into the previous name.
void PopupOptions::CrearNombreAutor(std::string_view typed) {
    const std::string nombre = NombreDeAutor(typed, GlobalData::AuthorName());
    if (nombre != GlobalData::AuthorName()) GlobalData::AuthorName(nombre);
    if (inputText && inputText->text() != nombre) inputText->SetText(nombre);
}

void PopupOptions::ToggleSounds() {
    const bool on = !SfxOn();
    // The new state goes where SfxOn will read it next: the manager if there is one, the setting
    // otherwise. Writing only the setting while a manager exists could leave the label showing the
    // old state.
    if (AudioManager* a = AudioManager::Instance()) a->SetSfxState(on);
    else Settings::SetInt(AudioManager::kSfxSetting, on ? 1 : 0);
    Sonar(AudioId::SettingsButton);  // heard only when the effects are now on
    UpdateSoundText();
}

void PopupOptions::UpdateSoundText() {
    Poner(soundButtonText, T("settings_sfx") + ": " + T(SfxOn() ? "settings_on" : "settings_off"));
}

void PopupOptions::ToggleQuality() {
    Sonar(AudioId::SettingsButton);
    const GraphicsQuality next = SiguienteCalidad(QualityManager::currentSettings);
    if (QualityManager* q = QualityManager::Instance()) q->SetGraphicsSettings(next);
    else {
        Log::Warning("options: no quality manager; the level {} is not applied", static_cast<int>(next));
        // With no manager the level is still recorded, so the label moves on and the next press
        // continues from it.
        QualityManager::currentSettings = next;
    }
    UpdateQualityText();
}

void PopupOptions::UpdateQualityText() {
    // Indexed by the number of the quality level, so the order must match the enum: a level of 2
    // reads "settings_high". A number outside 0 to 3 leaves the label without a level instead of
    // reading past the array.
    static constexpr const char* kNombres[] = {"settings_low", "settings_medium", "settings_high", "settings_ultra"};
    const int q = static_cast<int>(QualityManager::currentSettings);
    std::string s = T("settings_quality");
    if (q >= 0 && q <= 3) s += ": " + T(kNombres[q]);
    Poner(qualityButtonText, s);
}

void PopupOptions::ToggleLanguage() {
    Sonar(AudioId::SettingsButton);
    LanguageManager::ChangeLanguage();  // its listeners refresh every text, this pop-up's too
}

void PopupOptions::ToggleEventLog() {
    Sonar(AudioId::SettingsButton);
    Settings::SetInt(LinkAnalyticsManager::kAnalyticsLogSetting, EventLogOn() ? 0 : 1);
    UpdateEventLogText();
}

void PopupOptions::UpdateEventLogText() {
    Poner(eventLogButtonText, T("settings_event_log") + ": " + T(EventLogOn() ? "settings_on" : "settings_off"));
}

void PopupOptions::UpdateLanguageText() {
    Poner(languageButtonText, T("settings_language") + ": " + LanguageManager::GetCurrentLanguage());
}

void PopupOptions::UpdateOffsetTexts() {
    const Desfases d = Desfases::Guardados();
    auto fila = [](FilaDeDesfase& f, double ms, std::string_view clave, std::string_view ayuda) {
        // The sign is always printed, as in "+5 ms" or "-12 ms". Negative zero compares equal to
        // 0.0 and is replaced, since it would otherwise print as "-0 ms".
        Poner(f.valor, fmt::format("{:+.0f} ms", ms == 0.0 ? 0.0 : ms));
        Poner(f.ayuda, f.aviso.empty() ? LanguageManager::TradCon(clave, ayuda) : f.aviso);
        if (f.ayuda) f.ayuda->color = f.aviso.empty() ? menus::kTextoSuave : menus::kAviso;
    };
    fila(desfaseAudio, d.audioMs, "settings_offset_audio_help", "Raise it if you hear the music late");
    fila(desfaseVisual, d.visualMs, "settings_offset_visual_help", "Raise it if you see the notes late");
}

// Reads the stored offset afresh, so clicks, held steps and a calibration made elsewhere all build
// on the same value. A refusal lands in the row's aviso, and the next accepted step clears it.
bool PopupOptions::CambiarDesfase(ModoDeCalibracion cual, double ms) {
    const bool audio = cual == ModoDeCalibracion::Audio;
    FilaDeDesfase& f = audio ? desfaseAudio : desfaseVisual;
    const Desfases d = Desfases::Guardados();
    const double ahora = audio ? d.audioMs : d.visualMs;
    // Rounding the sum keeps steps on whole milliseconds: a stored 12.4 with a step of 1 becomes
    // 13. With a limit L, a step of 10 from L − 3 gives L + 7 and is clamped to L, while from L
    // itself the sum stays beyond the limit, so that saving can refuse it and give the reason.
    double nuevo = std::round(ahora + ms);
    // A step that would pass the limit stops on it; one from the limit outward is refused.
    if (std::abs(ahora) < Desfases::kLimiteMs) nuevo = std::clamp(nuevo, -Desfases::kLimiteMs, Desfases::kLimiteMs);
    std::string why;
    const bool ok = audio ? Desfases::GuardarAudio(nuevo, &why) : Desfases::GuardarVisual(nuevo, &why);
    f.aviso = ok ? std::string() : why;
    UpdateOffsetTexts();
    return ok && nuevo != ahora;
}

// A short press never sets repitio_, so its click steps by one millisecond. After a hold that
// repeated, the click on release is swallowed once and the flag cleared, ready for the next press.
void PopupOptions::Pulsado(Button* b, ModoDeCalibracion cual, double signo) {
    // A button held until it repeated has stepped already: its release adds nothing.
    if (b == sostenido_ && repitio_) {
        repitio_ = false;
        return;
    }
    Sonar(AudioId::SettingsButton);
    CambiarDesfase(cual, signo);
}

void PopupOptions::Update() {
    // −/+ held down: after a moment, 10 ms steps until it is released.
    const double ahora = Time::UnscaledTime();
    for (FilaDeDesfase* f : {&desfaseAudio, &desfaseVisual})
        for (Button* b : {f->menos, f->mas}) {
            if (!b || !b->pressed()) continue;
            // A new press, whether of another button or of the same one after a release, only arms
            // the timer. With frames falling exactly on time, a hold of 0.7 s steps at 0.45, 0.54
            // and 0.63 s: 30 ms in all.
            if (b != sostenido_ || !sostenidoAhora_) {
                sostenido_ = b;
                repitio_ = false;
                proximaRepeticion_ = ahora + kEsperaRepeticion;
            } else if (ahora >= proximaRepeticion_) {
                repitio_ = true;
                proximaRepeticion_ = ahora + kIntervaloRepeticion;
                CambiarDesfase(f == &desfaseAudio ? ModoDeCalibracion::Audio : ModoDeCalibracion::Visual,
                               (b == f->menos ? -1.0 : 1.0) * kPasoLargoMs);
            }
            sostenidoAhora_ = true;
            // Only the first pressed button found is served in a frame, since a single set of hold
            // fields covers all four.
            return;
        }
    sostenidoAhora_ = false;  // sostenido_ and repitio_ stay for the release's click
}

void PopupOptions::Calibrar(ModoDeCalibracion cual) {
    if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopUpCalibration(cual);
}

void PopupOptions::AbrirTeclas() {
    if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopUpKeys();
}

void PopupOptions::Register() {
    Sonar(AudioId::SettingsButton);
    if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopupLogin(PopupLogin::Accion::REGISTER);
}

void PopupOptions::Login() {
    Sonar(AudioId::SettingsButton);
    if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopupLogin(PopupLogin::Accion::LOGIN);
}

void PopupOptions::Logout() {
    Sonar(AudioId::SettingsButton);
    PopupsManager* m = PopupsManager::Instance();
    if (!m) return;
    // Opening the confirmation closes this pop-up first, so the answers capture nothing from it.
    // The refusal closes the confirmation itself; the close that OnDenegate makes afterwards finds
    // nothing open and returns.
    m->OpenPopUpConfirm(
        T("settings_confirm_logout"),
        [] {
            if (cuenta.logOut) cuenta.logOut();
        },
        [] {
            if (PopupsManager* pm = PopupsManager::Instance()) pm->CloseLastPopUp();
        });
}

// --- Buttons ---------------------------------------------------------------------------------------------------

void BtnSettings::Awake() {
    if (auto* b = GetComponent<Button>()) b->onClick.AddListener([this] { OnClick(); });
}

void BtnSettings::OnClick() {
    if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopUpOptions();
}

void BtnKorvStore::Awake() {
    if (auto* b = GetComponent<Button>()) b->onClick.AddListener([this] { (void)OpenLink(); });
}

bool BtnKorvStore::OpenLink() {
    Sonar(AudioId::SettingsButton);
    // The stored address replaces the built-in one, which is used when the setting is absent.
    const std::string url = Settings::GetString(kSetting, kDefaultUrl);
    std::string why;
    if (!platform::UrlOpener::Instance().Open(url, &why)) {
        Log::Warning("store page: cannot open \"{}\": {}", url, why);
        return false;
    }
    return true;
}

}  // namespace rieles
