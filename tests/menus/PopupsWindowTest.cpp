// The options, login, music, calibration and rail-key pop-ups drawn in a real window (Xvfb, Mesa's software OpenGL) over a stand-in menu,
// at a desktop and a phone-shaped size: the frame is saved and its pixels checked where the layout puts the
// shade, the panel, the title and (on the options) the focus ring.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlMedia.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "engine/ui/Focus.h"
#include "menus/HojaDeMenus.h"
#include "menus/popups/ConstruirPopups.h"
#include "menus/popups/PopupMusica.h"
#include "menus/popups/PopupOptions.h"
#include "menus/popups/PopupTeclas.h"
#include "menus/calibracion/PopupCalibracion.h"
#include "Musica.h"
#include "progress/GlobalData.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"

namespace rieles {
namespace {

// The window size and the pop-up opened.
class PopupsWindow : public ::testing::TestWithParam<std::tuple<glm::ivec2, PopupName>> {};

// Bright stripes where a menu would be, so that the shade's dimming shows.
void MenuDeFondo() {
    auto* go = GameObject::Create("MenuDeFondo");
    for (int i = 0; i < 6; ++i) {
        auto* rt = menus::Lleno(&go->transform(), "Franja");
        // Stripe i covers the width from i/6 to (i + 1)/6 at full height, so the six bands leave
        // no gap and any point beside a panel lies on one of them.
        rt->anchorMin = {static_cast<float>(i) / 6.0f, 0.0f};
        rt->anchorMax = {static_cast<float>(i + 1) / 6.0f, 1.0f};
        // Both colours have a strongest channel of 0.95, about 242 of 255. The dimming check
        // relies on that: an undimmed stripe of either colour is far above its limit of 140.
        menus::Imagen(rt, UiShape::None, i % 2 ? Color{0.95f, 0.55f, 0.25f, 1.0f} : Color{0.30f, 0.75f, 0.95f, 1.0f});
    }
    ConstruirBtnSettings(&go->transform(), {1.0f, 1.0f}, {-24.0f, -24.0f});
    menus::CanvasDeMenu(go, 0);
}

TEST_P(PopupsWindow, PopupOverTheMenu) {
    const auto [size, which] = GetParam();
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    Engine engine;
    test::VentanaDePrueba ventana(engine, size);
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 1;
    // The manager reads and writes the language through these two lambdas, which hold idioma by
    // reference, so idioma has to outlive their use.
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "es", *tabla);
    GlobalData::AuthorName("Marisol");

    MenuDeFondo();
    PopupsManager* m = ConstruirPopups();
    ASSERT_TRUE(backend.Step());
    const bool login = which == PopupName::LOGIN;
    // Each branch brings one pop-up to the state to be drawn; the waiting, the capture and most
    // pixel checks below are shared.
    if (login) {
        // As the player gets there: the options' log-in button.
        m->OpenPopUpOptions();
        m->Get<PopupOptions>(PopupName::OPTIONS)->Login();
        auto* l = m->Get<PopupLogin>(PopupName::LOGIN);
        l->emailField->ActivateInputField();
        l->emailField->Type("marisol@example.org");
        l->emailField->DeactivateInputField();
        // This field is not deactivated afterwards, unlike the email one, so the picture is taken
        // while the password is still being edited.
        l->passwordField->ActivateInputField();
        l->passwordField->Type("secreto");
    } else if (which == PopupName::MUSIC) {
        // A song imported through the pop-up: the status line and the four difficulties to play it at.
        GlobalData* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->songList = std::make_shared<const SongList>();
        // dir goes out of scope at the end of this branch, before the picture is taken, so the
        // import has to finish in here.
        test::TempDir dir;
        test::EscribirClicks(dir.path() / "Mi canción.wav", 120.0, 20.0);
        m->OpenPopUpMusic();
        auto* p = m->Get<PopupMusica>(PopupName::MUSIC);
        // The destination is set before the button is invoked, which keeps the imported song
        // inside the temporary folder.
        p->carpeta = dir.path() / "imported";
        p->rutaField->SetText((dir.path() / "Mi canción.wav").string());
        p->botonImportar->onClick.Invoke();
        // The import is followed frame by frame. The limit of 3000 frames turns an import that
        // never ends into a failure on the next line instead of a hang.
        for (int i = 0; i < 3000 && p->Importando(); ++i) ASSERT_TRUE(backend.Step());
        ASSERT_FALSE(p->Importando());
        // The fourth difficulty button being active is the sign of success; otherwise the failure
        // prints the pop-up's own status line.
        ASSERT_TRUE(p->jugar[3]->gameObject()->ActiveSelf()) << p->estadoText->text();
    } else if (which == PopupName::CALIBRATION) {
        // The audio calibration after 18 taps, a little late, with its proposal.
        m->OpenPopUpCalibration(ModoDeCalibracion::Audio);
        auto* p = m->Get<PopupCalibracion>(PopupName::CALIBRATION);
        // The taps are handed over as clock times, so nothing waits for the track to play. k % 3 -
        // 1 runs through -1, 0 and 1, giving delays of 0.027, 0.031 and 0.035; with six taps of
        // each, the mean is 0.031.
        for (int k = 0; k < 18; ++k) p->ToqueEnReloj(p->Pista().beats[static_cast<size_t>(k)] + 0.031 + 0.004 * (k % 3 - 1));
        ASSERT_TRUE(p->Propuesta());
    } else if (which == PopupName::KEYS) {
        // Five rails, rail 3 waiting for its key.
        m->OpenPopUpKeys();
        auto* p = m->Get<PopupTeclas>(PopupName::KEYS);
        p->ElegirRieles(5);
        // The index counts from 0, so 2 is rail 3. It must exist first, hence the choice of five
        // rails before this.
        p->Esperar(2);
    } else {
        m->OpenPopUpOptions();
        // A key shows the focus ring on the pop-up's first control.
        InputInjector::KeyDown(KeyCode::DownArrow, Time::RealtimeSinceStartup());
        // A frame runs between the press and the release, so the key is seen held down before it
        // goes up.
        ASSERT_TRUE(backend.Step());
        InputInjector::KeyUp(KeyCode::DownArrow, Time::RealtimeSinceStartup());
    }
    // The opening lasts under a third of a second of real time.
    const double hasta = Time::RealtimeSinceStartup() + 0.5;
    while (Time::RealtimeSinceStartup() < hasta) ASSERT_TRUE(backend.Step());
    const char* prefijo = login                           ? "popup-login-"
                          : which == PopupName::MUSIC       ? "popup-music-"
                          : which == PopupName::CALIBRATION ? "popup-calibration-"
                          : which == PopupName::KEYS        ? "popup-keys-"
                                                            : "popup-options-";
    const auto file = ventana.Captura(std::string(prefijo) + test::Medida(size) + ".png");
    ASSERT_FALSE(file.empty());
    std::printf("pop-up: %s\n", file.c_str());

    // The checks read the saved file back, so they judge the same picture a person would open.
    auto picture = sdl::LoadPicture(file, &error);
    ASSERT_NE(picture, nullptr) << error;
    const auto& px = picture->pixels();
    auto* canvas = m->GetComponent<Canvas>();
    const float s = canvas->ScaleFactor();
    // Turns a point in canvas units into a colour of the picture. The canvas's y grows upwards and
    // the picture's rows downwards, hence the flip: with s = 0.5 and a height of 720, c.y = 100
    // gives row 720 - 1 - 50 = 669. Points off the picture are clamped to its border, and alpha,
    // the fourth byte of each pixel, is left out.
    auto at = [&](glm::vec2 c) {
        const int x = std::clamp(static_cast<int>(c.x * s), 0, picture->width() - 1);
        const int y = std::clamp(picture->height() - 1 - static_cast<int>(c.y * s), 0, picture->height() - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->width()) + static_cast<std::size_t>(x)) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    PopupBase* abierto = m->Get(which);
    const UiRect panel = abierto->panel->WorldRect();
    // Outside the panel the stripes show dimmed by the shade.
    const glm::ivec3 fuera = at({panel.min.x * 0.5f, panel.Center().y});
    // The largest channel is used because the two stripe colours peak in different ones. From
    // about 242, a value under 140 means less than 58% of the brightness is left, while the lower
    // limit of 30 rules out a shade that hides the menu completely.
    EXPECT_LT(std::max({fuera.r, fuera.g, fuera.b}), 140) << "the shade dims the menu";
    EXPECT_GT(std::max({fuera.r, fuera.g, fuera.b}), 30) << "the menu still shows through";
    const glm::ivec3 dentro = at({panel.min.x + 12.0f, panel.Center().y});
    EXPECT_LT(dentro.g, 80) << "the panel is dark violet";
    // A neutral dark grey would pass the limit on green alone; more blue than green is what tells
    // violet from it.
    EXPECT_GT(dentro.b, dentro.g);
    int claros = 0;
    Text* title = login                              ? m->Get<PopupLogin>(PopupName::LOGIN)->titleText
                  : which == PopupName::MUSIC       ? m->Get<PopupMusica>(PopupName::MUSIC)->titleText
                  : which == PopupName::CALIBRATION ? m->Get<PopupCalibracion>(PopupName::CALIBRATION)->titleText
                  : which == PopupName::KEYS        ? m->Get<PopupTeclas>(PopupName::KEYS)->titleText
                                                    : m->Get<PopupOptions>(PopupName::OPTIONS)->titleText;
    const UiRect titulo = title->rect()->WorldRect();
    // A step of 1/s canvas units is one pixel, so the title's rectangle is sampled about once per
    // pixel at either window size; with s = 0.5 the step is 2 units.
    for (float y = titulo.min.y; y < titulo.max.y; y += 1.0f / s)
        for (float x = titulo.min.x; x < titulo.max.x; x += 1.0f / s) {
            const glm::ivec3 c = at({x, y});
            // Adds 1 for a near-white pixel and 0 otherwise. All three channels must be high, so
            // coloured or half-blended edge pixels do not count.
            claros += c.r > 200 && c.g > 200 && c.b > 200;
        }
    EXPECT_GT(claros, 60) << "the title's white letters";
    // Only the options branch pressed a key, so only there is a focused control expected.
    if (which == PopupName::OPTIONS) {  // the gold ring just outside the focused button's left edge
        ASSERT_NE(UiFocus::Current(), nullptr);
        const UiRect foco = UiFocus::Current()->GetComponent<RectTransform>()->WorldRect();
        int oro = 0;
        // Scans the 9 units left of the control in half-pixel steps, so that a thin ring cannot
        // fall between two samples. One gold pixel is enough: the blue limit excludes white, and
        // the red one excludes the dark panel.
        for (float x = foco.min.x - 9.0f; x < foco.min.x; x += 0.5f / s) {
            const glm::ivec3 c = at({x, foco.Center().y});
            oro += c.r > 200 && c.g > 150 && c.b < 120;
        }
        EXPECT_GT(oro, 0) << "the focus ring shows";
    }
    // The translations are static and would otherwise stay loaded for the next test in the same
    // process.
    LanguageManager::dicTranslation.clear();
}

// Every pop-up at every window size the game is played at: each control inside its panel, no two controls
// overlapping, the panel inside the window, and every text at 14 pixels or more (with the real font, in
// both languages, after the texts have shrunk to fit).
class PopupsLayout : public ::testing::TestWithParam<glm::ivec2> {};

// Walks the tree depth first, a parent's texts before its children's, and appends to out without
// clearing it. It does not look at whether a text is active; the caller filters that.
void Textos(Transform& t, std::vector<Text*>& out) {
    for (Text* x : t.gameObject()->GetComponents<Text>()) out.push_back(x);
    for (Transform* c : t.Children()) Textos(*c, out);
}

TEST_P(PopupsLayout, NothingOverlapsAndTextStaysReadable) {
    std::string error;
    // Text sizes mean nothing here without the real font, so a machine lacking it skips the test
    // instead of failing it.
    if (!sdl::SdlTextRasterizer::Install(&error)) GTEST_SKIP() << "no font: " << error;
    Engine engine;
    HeadlessBackend headless{engine};
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 0;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "en", *tabla);
    GlobalData::AuthorName("Marisol Fernández");
    OpcionesPopups o;
    // The window size is only a number given to the layout: no window opens, so even 3840x2160 can
    // be checked on any machine.
    o.pantalla = GetParam();
    PopupsManager* m = ConstruirPopups(o);
    headless.RunFrame();
    const UiRect pantalla = m->GetComponent<Canvas>()->RootRect();
    const float escala = m->GetComponent<Canvas>()->ScaleFactor();
    // Half a canvas unit of slack on each side lets a control flush with the panel's edge pass
    // despite rounding.
    auto dentro = [](const UiRect& a, const UiRect& b) {  // a inside b
        return a.min.x >= b.min.x - 0.5f && a.min.y >= b.min.y - 0.5f && a.max.x <= b.max.x + 0.5f && a.max.y <= b.max.y + 0.5f;
    };
    // Rectangles must overlap by more than half a unit on both axes to count, so neighbours that
    // touch are allowed. If a ends at x = 100, a b starting at 99.6 does not cross it, but one
    // starting at 99 does when they also overlap in y.
    auto cruzan = [](const UiRect& a, const UiRect& b) {
        return a.min.x < b.max.x - 0.5f && b.min.x < a.max.x - 0.5f && a.min.y < b.max.y - 0.5f && b.min.y < a.max.y - 0.5f;
    };
    // Starts above any size expected, and serves only the line printed at the end; the limit of 14
    // is checked text by text.
    int menor = 1000;
    std::size_t vistos = 0;
    for (int lengua = 0; lengua < 2; ++lengua) {
        // Goes through the manager's own list. A pop-up added to it needs a case in this switch,
        // or the checks below would run without it having been opened.
        for (const PopupData& d : m->_popups) {
            switch (d.myName) {
                case PopupName::OPTIONS: m->OpenPopUpOptions(); break;
                case PopupName::MESSAGE: m->OpenPopUpMessage(LanguageManager::Trad("settings_log_error")); break;
                case PopupName::CONFIRMATION: m->OpenPopUpConfirm(LanguageManager::Trad("popup_close_app"), {}, {}); break;
                case PopupName::SHOP: m->OpenPopUpShop(CurrencyType::OroGemas); break;
                case PopupName::LOGIN:
                    m->OpenPopUpOptions();
                    m->OpenPopupLogin(PopupLogin::Accion::REGISTER);
                    break;
                case PopupName::MUSIC: m->OpenPopUpMusic(); break;
                case PopupName::CALIBRATION: {  // with its longest texts: the proposal
                    m->OpenPopUpCalibration(ModoDeCalibracion::Visual);
                    auto* c = m->Get<PopupCalibracion>(PopupName::CALIBRATION);
                    // Delays alternate between 0 and 0.02, again over 18 taps.
                    for (int k = 0; k < 18; ++k) c->ToqueEnReloj(c->Pista().beats[static_cast<size_t>(k)] + 0.02 * (k % 2));
                    break;
                }
                case PopupName::KEYS: {  // six rails and a refusal under them
                    m->OpenPopUpKeys();
                    auto* k = m->Get<PopupTeclas>(PopupName::KEYS);
                    k->ElegirRieles(6);
                    k->Esperar(2);
                    // The key goes straight to the pop-up, without the input system, and must come
                    // after Esperar, which sets the rail that is waiting for one.
                    k->Tecla(KeyCode::S);
                    break;
                }
            }
            // At 60 frames a second this is half a second, longer than the opening; measured
            // earlier, the panel could still be moving or scaled.
            headless.RunFrames(30);  // the opening has ended
            const UiRect panel = d.popup->panel->WorldRect();
            const std::string cual = std::to_string(static_cast<int>(d.myName)) + (lengua ? " es" : " en");
            EXPECT_TRUE(dentro(panel, pantalla)) << cual;
            std::vector<std::pair<std::string, UiRect>> controles;
            // Every candidate is held against this pop-up's panel, so the test relies on the list
            // leaving out the controls of whatever lies underneath.
            for (Selectable* s : UiFocus::Candidates())
                controles.push_back({s->gameObject()->name(), s->GetComponent<RectTransform>()->WorldRect()});
            // Without this, an empty list would let the loops below pass with nothing checked.
            EXPECT_GE(controles.size(), 1u) << cual;
            for (std::size_t i = 0; i < controles.size(); ++i) {
                EXPECT_TRUE(dentro(controles[i].second, panel)) << cual << ": " << controles[i].first;
                // Starting at i + 1 compares each pair once and never a control with itself: four
                // controls make six comparisons.
                for (std::size_t j = i + 1; j < controles.size(); ++j)
                    EXPECT_FALSE(cruzan(controles[i].second, controles[j].second))
                        << cual << ": " << controles[i].first << " and " << controles[j].first;
            }
            std::vector<Text*> textos;
            Textos(d.popup->transform(), textos);
            for (Text* t : textos) {
                // Empty and inactive texts draw nothing, so their size and place are not judged.
                if (t->text().empty() || !t->IsActiveAndEnabled()) continue;
                menor = std::min(menor, t->LaidPixelSize());
                ++vistos;
                // The size after shrinking to fit, in window pixels and not canvas units, which is
                // what decides whether it can be read.
                EXPECT_GE(t->LaidPixelSize(), 14) << cual << ": \"" << t->text() << "\"";
                EXPECT_TRUE(dentro(t->rect()->WorldRect(), panel)) << cual << ": \"" << t->text() << "\"";
                // A box inside the panel is not enough, since the words could still run out of it.
                // The slack is one pixel in canvas units: 2 units when escala is 0.5.
                EXPECT_LE(t->PreferredSize().x, t->rect()->WorldRect().Size().x + 1.0f / escala) << cual << ": \"" << t->text() << "\"";
            }
            m->CloseLastPopUp();
        }
        // The first round is in English, the second in Spanish. The pop-ups are not rebuilt in
        // between, so the second round also checks that texts already built are laid out again.
        LanguageManager::ChangeLanguage();
    }
    std::printf("%dx%d: %zu texts, the smallest at %d px\n", o.pantalla.x, o.pantalla.y, vistos, menor);
    // The rasterizer is global too, and is removed so that later tests do not measure with this
    // font.
    TextRasterizer::SetCurrent(nullptr);
    LanguageManager::dicTranslation.clear();
}

INSTANTIATE_TEST_SUITE_P(Ventanas, PopupsLayout,
                         ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}, glm::ivec2{3840, 2160}, glm::ivec2{450, 800}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

// Two sizes by five pop-ups make ten cases. The message, confirmation and shop pop-ups are covered
// by the layout test alone.
INSTANTIATE_TEST_SUITE_P(Ventanas, PopupsWindow,
                         ::testing::Combine(::testing::Values(glm::ivec2{450, 800}, glm::ivec2{1280, 720}),
                                            ::testing::Values(PopupName::OPTIONS, PopupName::LOGIN, PopupName::MUSIC,
                                                              PopupName::CALIBRATION, PopupName::KEYS)),
                         [](const auto& caso) {
                             const glm::ivec2 size = std::get<0>(caso.param);
                             const PopupName cual = std::get<1>(caso.param);
                             // Gives names such as Login450x800, with only letters and digits
                             // because GoogleTest accepts no other characters but the underscore.
                             // A pop-up added to the values above without a branch here would be
                             // named Options and clash with the real one, as GoogleTest requires
                             // unique names.
                             return std::string(cual == PopupName::LOGIN         ? "Login"
                                                : cual == PopupName::MUSIC       ? "Music"
                                                : cual == PopupName::CALIBRATION ? "Calibration"
                                                : cual == PopupName::KEYS        ? "Keys"
                                                                                 : "Options") +
                                    std::to_string(size.x) + "x" + std::to_string(size.y);
                         });

}  // namespace
}  // namespace rieles
