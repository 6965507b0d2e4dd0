// The options pop-up on the headless backend: the author name field and its checks, the sound, quality and
// language buttons applied through their services, the account buttons, and the store-page button.

#include "menus/popups/ConstruirPopups.h"
#include "menus/popups/PopupOptions.h"

#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Settings.h"
#include "platform/browser/UrlOpener.h"
#include "progress/GlobalData.h"
#include "services/audio/AudioManager.h"

#include "engine/render/Quality.h"
#include "sharing/LinkAnalyticsManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rieles {
namespace {

// Exercises the options pop-up with its services replaced by recorders: quality changes land in
// guardada and aplicadas, language changes in idioma, opened addresses in navegador. The
// constructor sets these up and discards what the start-up recorded, so a test sees just its own
// effects. The tests call the pop-up's methods or type into its field, then read back the labels
// and the stored settings. Some of the hooks are global, so the destructor takes out the browser,
// account and audio ones before the members are destroyed.
class Options : public ::testing::Test {
protected:
    Options() {
        Audio::Install(std::make_shared<SilentAudioDevice>());
        // Stored settings outlast a test, so they are wiped: the tests expect the sound and the
        // event log on by default and the store address unset.
        Settings::DeleteAll();
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en", R"({
            "settings_title": {"en": "Settings", "es": "Opciones"},
            "settings_name": {"en": "Your name", "es": "Tu nombre"},
            "settings_sfx": {"en": "Sound", "es": "Sonido"},
            "settings_on": {"en": "On", "es": "Sí"},
            "settings_off": {"en": "Off", "es": "No"},
            "settings_quality": {"en": "Quality", "es": "Calidad"},
            "settings_low": {"en": "Low", "es": "Baja"},
            "settings_medium": {"en": "Medium", "es": "Media"},
            "settings_high": {"en": "High", "es": "Alta"},
            "settings_ultra": {"en": "Ultra", "es": "Ultra"},
            "settings_language": {"en": "Language", "es": "Idioma"},
            "settings_event_log": {"en": "Event log", "es": "Registro de eventos"},
            "settings_confirm_logout": {"en": "Log out?", "es": "¿Salir?"}})");
        audio = GameObject::Create("Audio")->AddComponent<AudioManager>();
        auto* qgo = GameObject::Create("Quality");
        // The object stays inactive while store and apply are filled in, so the manager first runs
        // with both in place. With guardada at 0 it starts on Low, and the first ToggleQuality
        // therefore gives Medium.
        qgo->SetActive(false);
        calidad = qgo->AddComponent<QualityManager>();
        calidad->store = {[this] { return guardada; }, [this](int v) { guardada = v; }};
        calidad->apply = [this](GraphicsQuality q) { aplicadas.push_back(q); };
        guardada = 0;
        qgo->SetActive(true);
        GlobalData::AuthorName("Ana");
        m = ConstruirPopups();
        opciones = m->Get<PopupOptions>(PopupName::OPTIONS);
        headless.RunFrames(2);  // the quality manager starts: Low from the stored 0
        // Drops the start-up application, so the quality test can count exactly four entries for
        // its four toggles.
        aplicadas.clear();
        platform::UrlOpener::Install(&navegador);
    }
    ~Options() override {
        // The opener was given a plain pointer to navegador, a member of this fixture, so it is
        // cleared before the members go.
        platform::UrlOpener::Install(nullptr);
        // cuenta is static: left filled, it would make the next test start logged in and keep a
        // lambda whose captured counter no longer exists.
        PopupOptions::cuenta = {};
        LanguageManager::dicTranslation.clear();
        Audio::Install(nullptr);
        QualitySettings::SetActive({});
    }

    std::optional<int> idioma = 0;
    std::optional<int> guardada;
    std::vector<GraphicsQuality> aplicadas;
    platform::FakeUrlOpener navegador;
    Engine engine;
    HeadlessBackend headless{engine};
    AudioManager* audio = nullptr;
    QualityManager* calidad = nullptr;
    PopupsManager* m = nullptr;
    PopupOptions* opciones = nullptr;
};

// Each case is typed and the edit ended before the name is read. Punctuation is dropped, outer
// spaces are trimmed, the length is cut to 24, and an entry with nothing left keeps the current
// name. The 30 characters of the last case thus end at x, the 24th letter.
TEST_F(Options, AuthorNameFieldKeepsAValidName) {
    struct Caso {
        const char* escrito;
        const char* nombre;  // the author name after the edit ends
    } casos[] = {
        {"", "Ana"},                                   // cleared: the previous name comes back
        {"   ", "Ana"},                                // only spaces is no name
        {"  Luz  Mar ", "Luz  Mar"},                   // outer spaces go, inner ones stay
        {"Zoë 2!", "Zoë 2"},                           // letters of any script, digits, spaces; no punctuation
        {"Ñandú<script>", "Ñandúscript"},
        {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},  // at most 24 characters
    };
    m->OpenPopUpOptions();
    headless.RunFrame();
    InputField* campo = opciones->inputText;
    EXPECT_EQ(campo->text(), "Ana") << "the field shows the author name";
    for (const Caso& c : casos) {
        // Puts the name back so that no case depends on the one before; a blank entry keeps
        // whatever name is current.
        GlobalData::AuthorName("Ana");
        campo->ActivateInputField();
        EXPECT_EQ(opciones->placeHolderText->text(), "") << "selecting empties the placeholder";
        campo->SetText("");
        campo->Type(c.escrito);
        campo->DeactivateInputField();
        EXPECT_EQ(GlobalData::AuthorName(), c.nombre) << c.escrito;
        EXPECT_EQ(campo->text(), c.nombre) << c.escrito;
        EXPECT_EQ(opciones->placeHolderText->text(), c.nombre) << "deselecting shows the name again";
    }
    // With no name at all the placeholder asks for one.
    GlobalData::AuthorName("");
    opciones->OnDeselectTextBox();
    EXPECT_EQ(opciones->placeHolderText->text(), "Your name");
    // The pop-up closing while the name is typed (the controller's back button) keeps what was typed.
    campo->ActivateInputField();
    campo->SetText("");
    campo->Type("Nuevo");
    headless.KeyPress(KeyCode::GamepadB);
    headless.RunFrames(2);
    EXPECT_FALSE(opciones->isOpened);
    EXPECT_FALSE(campo->isFocused());
    EXPECT_EQ(GlobalData::AuthorName(), "Nuevo");
}

// Each toggle is checked in what it stores and in its label. Quality starts on Low and steps
// through Medium, High and Ultra before wrapping to Low, so four calls bring it back where it
// began.
TEST_F(Options, ButtonsApplyAndStoreTheirSettings) {
    m->OpenPopUpOptions();
    EXPECT_EQ(m->_anim.CurrentState().name, PopupsManager::kTriggerOptions);
    EXPECT_EQ(opciones->titleText->text(), "Settings");
    EXPECT_EQ(opciones->versionText->text().substr(0, 1), "v");
    const struct {
        GraphicsQuality aplicada;
        const char* texto;
    } calidades[] = {{GraphicsQuality::Medium, "Quality: Medium"},
                     {GraphicsQuality::High, "Quality: High"},
                     {GraphicsQuality::Ultra, "Quality: Ultra"},
                     {GraphicsQuality::Low, "Quality: Low"}};
    for (const auto& c : calidades) {
        opciones->ToggleQuality();
        ASSERT_FALSE(aplicadas.empty());
        EXPECT_EQ(aplicadas.back(), c.aplicada) << "applied through the quality manager";
        EXPECT_EQ(guardada, static_cast<int>(c.aplicada)) << "and stored";
        EXPECT_EQ(opciones->qualityButtonText->text(), c.texto);
    }
    EXPECT_EQ(aplicadas.size(), 4u);
    // The fixture's apply only records the level, so these checks look at the active render
    // settings themselves: after the wrap to Low, half the render scale and a quarter of the
    // particles.
    EXPECT_FLOAT_EQ(QualitySettings::Active().renderScale, 0.5f) << "Low's render settings are in force";
    EXPECT_FLOAT_EQ(QualitySettings::Active().particleFraction, 0.25f);

    // The event log's switch: on by default, stored at once.
    EXPECT_EQ(opciones->eventLogButtonText->text(), "Event log: On");
    opciones->ToggleEventLog();
    // The fallback is the opposite of the expected value, here and in the setting checks below: if
    // nothing had been stored, GetInt would give 1 and the comparison with 0 would fail.
    EXPECT_EQ(Settings::GetInt(LinkAnalyticsManager::kAnalyticsLogSetting, 1), 0);
    EXPECT_EQ(opciones->eventLogButtonText->text(), "Event log: Off");
    opciones->ToggleEventLog();
    EXPECT_EQ(Settings::GetInt(LinkAnalyticsManager::kAnalyticsLogSetting, 0), 1);

    EXPECT_EQ(opciones->soundButtonText->text(), "Sound: On");
    opciones->ToggleSounds();
    EXPECT_FALSE(audio->GetSfxState());
    EXPECT_EQ(Settings::GetInt(AudioManager::kSfxSetting, 1), 0);
    EXPECT_EQ(opciones->soundButtonText->text(), "Sound: Off");
    opciones->ToggleSounds();
    EXPECT_TRUE(audio->GetSfxState());

    EXPECT_EQ(opciones->languageButtonText->text(), "Language: en");
    opciones->ToggleLanguage();
    EXPECT_EQ(idioma, 1);
    EXPECT_EQ(opciones->languageButtonText->text(), "Idioma: es") << "the language listeners refresh the pop-up";
    EXPECT_EQ(opciones->titleText->text(), "Opciones");
    EXPECT_EQ(opciones->soundButtonText->text(), "Sonido: Sí");
    opciones->ToggleLanguage();
    EXPECT_EQ(opciones->languageButtonText->text(), "Language: en");
}

// With no callbacks in cuenta the pop-up shows the login group; with loggedWithMail giving true it
// shows the logged-in one. The pop-up is opened again after the callbacks are set, so that it
// shows the new state.
TEST_F(Options, AccountButtonsAndTheStorePage) {
    m->OpenPopUpOptions();
    EXPECT_TRUE(opciones->logueoThings->ActiveSelf());
    EXPECT_FALSE(opciones->deslogueoThings->ActiveSelf());
    opciones->Register();
    auto* login = m->Get<PopupLogin>(PopupName::LOGIN);
    EXPECT_TRUE(login->isOpened);
    EXPECT_EQ(login->myAction, PopupLogin::Accion::REGISTER);
    EXPECT_TRUE(m->PopUpOpened()) << "the login opening keeps the open flag";
    m->CloseLastPopUp();
    EXPECT_FALSE(m->PopUpOpened());

    int salidas = 0;
    PopupOptions::cuenta.loggedWithMail = [] { return true; };
    PopupOptions::cuenta.email = [] { return std::string("ana@correo.test"); };
    PopupOptions::cuenta.logOut = [&] { ++salidas; };
    m->OpenPopUpOptions();
    EXPECT_FALSE(opciones->logueoThings->ActiveSelf());
    EXPECT_TRUE(opciones->deslogueoThings->ActiveSelf());
    EXPECT_EQ(opciones->textLogeado->text(), "Estás conectado como\nana@correo.test");
    opciones->Logout();
    auto* confirm = m->Get<PopupConfirm>(PopupName::CONFIRMATION);
    ASSERT_TRUE(confirm->isOpened);
    EXPECT_EQ(confirm->menuText->text(), "Log out?");
    confirm->OnConfirmation();
    EXPECT_EQ(salidas, 1);
    EXPECT_FALSE(m->PopUpOpened());

    // The store page: the address from the setting, opened only when it is a web address.
    struct Caso {
        // The unset case has to come first, because SetString keeps its value through the later
        // passes and nothing in the loop removes it.
        const char* ajuste;  // null: not set
        bool abre;
    } casos[] = {{nullptr, true},
                 {"https://tienda.test/juegos?de=korv", true},
                 {"file:///etc/passwd", false},
                 {"--help", false},
                 {"https://tienda.test/a b", false},
                 {"javascript:alert(1)", false}};
    m->OpenPopUpOptions();
    // Looked up by object name, so the store button has to keep the name Tienda for this test to
    // reach it.
    auto* tienda = GameObject::Find("Tienda")->GetComponent<BtnKorvStore>();
    for (const Caso& c : casos) {
        navegador.opened.clear();
        if (c.ajuste) Settings::SetString(BtnKorvStore::kSetting, c.ajuste);
        EXPECT_EQ(tienda->OpenLink(), c.abre) << (c.ajuste ? c.ajuste : "default");
        // A refused address must not reach the opener at all; an accepted one reaches it once and
        // unchanged, query included.
        EXPECT_EQ(navegador.opened.size(), c.abre ? 1u : 0u);
        if (c.abre) {
            EXPECT_EQ(navegador.opened[0], c.ajuste ? c.ajuste : BtnKorvStore::kDefaultUrl);
        }
    }
}

}  // namespace
}  // namespace rieles
