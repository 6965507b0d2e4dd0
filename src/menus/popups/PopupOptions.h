#pragma once
// The options pop-up (author name, sound effects, graphics quality, language, the event log switch, account,
// the maker's store page and the version), the settings button that opens it and the store-page button.

#include "engine/core/Event.h"
#include "menus/calibracion/PopupCalibracion.h"
#include "menus/popups/PopupsManager.h"
#include "services/LanguageManager.h"
#include "services/QualityManager.h"

#include <functional>
#include <string>
#include <string_view>

namespace rieles {

// What the options need to know of the player's e-mail account: by default the account service's
// (BackendManager); tests put their own. Empty functions: never logged in with an e-mail.
struct CuentaDeOpciones {
    std::function<bool()> loggedWithMail;
    std::function<std::string()> email;
    std::function<void()> logOut;
};

class PopupOptions : public PopupBase, public IText {
public:
    static constexpr std::size_t kLargoNombre = 24;  // characters of an author name

    Text *soundButtonText = nullptr, *qualityButtonText = nullptr, *languageButtonText = nullptr,
         *logInButtonText = nullptr, *registerButtonText = nullptr, *accountText = nullptr, *authorText = nullptr,
         *titleText = nullptr, *versionText = nullptr, *textLogeado = nullptr, *logOutButtonText = nullptr,
         *storeButtonText = nullptr, *eventLogButtonText = nullptr;
    Text* placeHolderText = nullptr;
    InputField* inputText = nullptr;
    // The audio and visual offsets: name, what it does (or why a step was refused), the value, −/+ (1 ms a
    // press; held, 10 ms steps) and the button that calibrates it; then the rail keys button.
    struct FilaDeDesfase {
        Text *nombre = nullptr, *ayuda = nullptr, *valor = nullptr, *calibrar = nullptr;
        Button *menos = nullptr, *mas = nullptr;
        std::string aviso;  // a refused step's message, shown in place of the help line
    };
    FilaDeDesfase desfaseAudio, desfaseVisual;
    Text* keysButtonText = nullptr;
    GameObject* logueoThings = nullptr;    // register and log in
    GameObject* deslogueoThings = nullptr; // who is logged in, log out
    std::string version;                   // the application's version text

    static CuentaDeOpciones cuenta;

    void OpenPopup() override;
    void ClosePopup() override { PopupBase::ClosePopup(); }

    // The name field.
    void OnSelectTextBox();
    void OnDeselectTextBox();
    void CrearNombreAutor(std::string_view typed);

    void ToggleSounds();
    void ToggleQuality();
    void ToggleLanguage();
    // The analytics event log in the data folder on or off (the setting "AnalyticsLog").
    void ToggleEventLog();
    // Steps the audio or visual offset by `ms`: it stops at the limit, and a step past it is refused with
    // the reason in the offset's help line. Returns whether the stored value changed.
    bool CambiarDesfase(ModoDeCalibracion cual, double ms);
    // The click of a −/+ (`signo` −1 or +1): one millisecond, unless holding it has been stepping already.
    void Pulsado(Button* b, ModoDeCalibracion cual, double signo);
    void Calibrar(ModoDeCalibracion cual);
    void AbrirTeclas();
    void Register();
    void Login();
    void Logout();

    void UpdateSoundText();
    void UpdateQualityText();
    void UpdateLanguageText();
    void UpdateEventLogText();
    void UpdateOffsetTexts();
    void ChangeText() override;

    // The level after `q` on the quality button: Low, Medium, High, Ultra and round again.
    static GraphicsQuality SiguienteCalidad(GraphicsQuality q);
    // The author name a finished edit leaves: the typed text without leading or trailing spaces, or the
    // previous name when nothing is left.
    static std::string NombreDeAutor(std::string_view typed, const std::string& previous);

    static constexpr double kPasoLargoMs = 10.0;     // each step of a held −/+
    static constexpr double kEsperaRepeticion = 0.45;  // seconds held before the steps repeat
    static constexpr double kIntervaloRepeticion = 0.09;

protected:
    void Awake() override;
    void Update() override;

private:
    void Rellenar();
    Subscription idioma_;
    Button* sostenido_ = nullptr;  // the −/+ last held down
    bool sostenidoAhora_ = false;  // and still held in the last frame
    double proximaRepeticion_ = 0.0;
    bool repitio_ = false;  // it stepped by repeating: its click adds nothing
};

// Opens the options pop-up of the scene.
class BtnSettings : public Component {
public:
    void OnClick();

protected:
    void Awake() override;
};

// Opens the maker's store page (the setting "storePageUrl") in the system's browser.
class BtnKorvStore : public Component {
public:
    static constexpr const char* kSetting = "storePageUrl";
    static constexpr const char* kDefaultUrl = "https://play.google.com/store/apps/developer?id=Korv";
    // Whether the opener started; a refused address or a missing opener is logged.
    bool OpenLink();

protected:
    void Awake() override;
};

}  // namespace rieles
