// The main menu on the headless backend: the level carousel's positions at the ends of a campaign, taps while
// it steps, a locked focused level, the background band across the tabs and the back key.

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/render/Material.h"
#include "menus/ConstruirMenu.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/SaveData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>

namespace rieles {
namespace {

using Estado = BotonDeNivel::Estado;

class Menu : public ::testing::Test {
protected:
    test::TempDir dir;
    Engine engine;
    HeadlessBackend headless{engine};
    MenuConstruido m;
    std::vector<std::string> preguntas;

    void SetUp() override {
        SaveManager::ResetState();
        GlobalData::ResetState();
        SaveManager::SetFolder(dir.path());
        SaveManager::save = std::make_unique<SaveData>();
        SaveManager::initialized = true;
        auto* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->campania = std::make_shared<CampaniaData>();
        global->campania->nivelesDeCampania.resize(10);
        Campania(*global->campania);
        headless.RunFrame();
        m = ConstruirMenu({.pantalla = Pantalla()});
        m.menu->abrirConfirmacion = [this](const std::string& t, std::function<void()>, std::function<void()>) {
            preguntas.push_back(t);
        };
        headless.RunFrames(3);
    }
    void TearDown() override {
        SaveManager::ResetState();
        GlobalData::ResetState();
    }
    virtual glm::ivec2 Pantalla() const { return {720, 1280}; }
    // The campaign's levels before the menu is built (all alike, without prizes, by default).
    virtual void Campania(CampaniaData&) {}
    // The level shown at each display position (-1: hidden).
    std::vector<int> Posiciones() {
        std::vector<int> out;
        for (int i = 0; i < m.carrusel->NivelesMostradosTotal(); ++i) {
            BotonDeNivel* b = m.carrusel->BotonEn(i);
            out.push_back(b->EstadoActual() == Estado::Oculto ? -1 : b->Nivel()->Indice());
        }
        return out;
    }
    int Slot(int posicion) {
        for (std::size_t k = 0; k < m.carrusel->slotsBotones.size(); ++k)
            if (m.carrusel->slotsBotones[k] == m.carrusel->BotonEn(posicion)) return static_cast<int>(k);
        return -1;
    }
    void Asentar() { headless.RunFrames(40); }
};

TEST_F(Menu, TheCarouselShowsTheCurrentLevelInTheMiddleAndStopsAtTheEnds) {
    ASSERT_EQ(m.carrusel->slotsBotones.size(), 5u);
    EXPECT_EQ(Posiciones(), (std::vector<int>{-1, -1, 0, 1, -1}));
    EXPECT_EQ(m.carrusel->BotonEn(2)->EstadoActual(), Estado::Enfocado);
    EXPECT_EQ(m.carrusel->BotonEn(3)->EstadoActual(), Estado::Desenfocado);
    m.carrusel->NavegarSegunOffet(Slot(1));  // nothing lies to the left of the first level
    Asentar();
    EXPECT_EQ(GlobalData::NivelDeCampaniaActualIndex(), 0);

    // Two quick taps on the right step once: the second comes while the first step slides.
    const int derecha = Slot(3);
    m.carrusel->NavegarSegunOffet(derecha);
    m.carrusel->NavegarSegunOffet(derecha);
    Asentar();
    EXPECT_EQ(GlobalData::NivelDeCampaniaActualIndex(), 1);
    EXPECT_EQ(Posiciones(), (std::vector<int>{-1, 0, 1, 2, -1}));

    GlobalData::NivelDeCampaniaActualIndex(9);
    m.carrusel->ActualizarPosiciones(0.0f);
    EXPECT_EQ(Posiciones(), (std::vector<int>{-1, 8, 9, -1, -1}));
    m.carrusel->Navegar(+1);
    Asentar();
    EXPECT_EQ(GlobalData::NivelDeCampaniaActualIndex(), 9);
}

TEST_F(Menu, ALockedFocusedLevelIgnoresTheTap) {
    GlobalData::NivelDeCampaniaActualIndex(1);  // level 0 was never won
    m.carrusel->ActualizarPosiciones(0.0f);
    ASSERT_FALSE(m.carrusel->BotonEnfocado()->Jugable());
    m.carrusel->NavegarSegunOffet(Slot(2));
    EXPECT_TRUE(m.carrusel->enabled());
    EXPECT_EQ(m.carrusel->BotonEn(2)->EstadoActual(), Estado::Enfocado);
}

TEST_F(Menu, TheTabsFollowAChangeOfLanguage) {
    std::optional<int> idioma = 0;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "en", R"({
        "menu_shop": {"en": "Shop", "es": "Tienda"},
        "menu_wardrobe": {"en": "Wardrobe", "es": "Vestuario"},
        "wardrobe_top": {"en": "Top", "es": "Arriba"},
        "shop_free_title": {"en": "Free gifts", "es": "Regalos gratis"},
        "shop_of_gold": {"en": "gold", "es": "de oro"},
        "play_dif": {"en": "Difficulty:", "es": "Dificultad:"},
        "menu_dif_2": {"en": "Hard", "es": "Dif\u00edcil"}})");
    auto textos = [&] {
        std::vector<std::string> out;
        std::function<void(Transform&)> juntar = [&](Transform& t) {
            for (Text* x : t.gameObject()->GetComponents<Text>()) out.push_back(x->text());
            for (Transform* c : t.Children()) juntar(*c);
        };
        juntar(m.menu->transform());
        juntar(m.ropa.frente->transform());  // the wardrobe's layer in front of the character
        return out;
    };
    auto tiene = [&](const std::string& s) {
        auto v = textos();
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    // A shop gift's line keeps its figure before the word.
    auto oro = [&](const std::string& palabra) {
        for (const std::string& t : textos())
            if (t.size() > palabra.size() && t.ends_with(" " + palabra) && std::isdigit(static_cast<unsigned char>(t[0]))) return true;
        return false;
    };
    // The focused carousel card names a hard level's difficulty.
    BotonDeNivel* carta = m.carrusel->BotonEnfocado();
    ASSERT_NE(carta->Nivel(), nullptr);
    carta->Nivel()->dificultad = 2;
    auto dificultad = [&] { return carta->dificultadRenderer->text(); };
    ASSERT_TRUE(oro("gold"));
    m.menu->ChangeActiveScreen(MainMenuManager::kPantallaRopa);
    Asentar();
    LanguageManager::ChangeLanguage();  // to Spanish
    headless.RunFrame();
    // The tabs, the wardrobe's categories and the shop's gifts.
    for (const char* s : {"Tienda", "Vestuario", "Arriba", "Regalos gratis"}) EXPECT_TRUE(tiene(s)) << s;
    EXPECT_TRUE(oro("de oro"));
    EXPECT_FALSE(tiene("Shop"));
    EXPECT_FALSE(tiene("Top"));
    EXPECT_EQ(dificultad(), "Dificultad: Dif\u00edcil") << "the card's difficulty follows the language";
    LanguageManager::ChangeLanguage();
    headless.RunFrame();
    EXPECT_EQ(dificultad(), "Difficulty: Hard");
    EXPECT_TRUE(tiene("Shop"));
    EXPECT_TRUE(tiene("Top"));
    EXPECT_TRUE(oro("gold"));
    EXPECT_FALSE(tiene("Tienda"));
    LanguageManager::dicTranslation.clear();
}

TEST_F(Menu, TheBackgroundBandFollowsTheTabs) {
    EXPECT_NEAR(m.menu->OffsetColorFondo(), 0.5f, 1e-4f);
    const std::pair<int, float> casos[] = {{0, 0.1f}, {4, 0.9f}, {2, 0.5f}};
    for (const auto& [pantalla, x] : casos) {
        SCOPED_TRACE(pantalla);
        m.menu->ChangeActiveScreen(pantalla);
        Asentar();
        EXPECT_EQ(m.menu->_actualScreenIndex, pantalla);
        EXPECT_NEAR(ShaderGlobals::GetVector(MainMenuManager::SHADER_FONDO_OFFSET)->x, x, 1e-3f);
        EXPECT_NEAR(m.menu->OffsetColorFondo(), static_cast<float>(pantalla) / 4.0f, 1e-3f);
        EXPECT_EQ(m.menu->NearestScreen(), pantalla);  // the container came to rest on it
    }
}

TEST_F(Menu, TheBackKeyGoesHomeThenAsksWhetherToQuit) {
    m.menu->ChangeActiveScreen(0);
    Asentar();
    m.menu->BackKey();
    Asentar();
    EXPECT_EQ(m.menu->_actualScreenIndex, MainMenuManager::kPantallaHome);
    EXPECT_TRUE(preguntas.empty());
    m.menu->BackKey();
    headless.RunFrames(3);  // 0.05 s: not yet
    EXPECT_TRUE(preguntas.empty());
    Asentar();
    EXPECT_EQ(preguntas.size(), 1u);
    // With a pop-up open the key is the pop-up's.
    m.menu->popupAbierto = [] { return true; };
    m.menu->BackKey();
    Asentar();
    EXPECT_EQ(preguntas.size(), 1u);
}

TEST_F(Menu, AFastFlickMovesOneScreenAndASlowShortDragSlidesBack) {
    const float t0 = 10.0f;
    // Slow and short: back to home.
    m.menu->OnBeginDrag({300.0f, 600.0f}, t0);
    m.menu->OnDrag({340.0f, 600.0f}, {40.0f, 0.0f});
    m.menu->OnEndDrag({340.0f, 600.0f}, t0 + 1.0f);
    Asentar();
    EXPECT_EQ(m.menu->_actualScreenIndex, MainMenuManager::kPantallaHome);
    // Fast: 100 pixels in 0.1 s, short of the midpoint, still moves one screen back.
    m.menu->OnBeginDrag({300.0f, 600.0f}, t0);
    m.menu->OnDrag({400.0f, 600.0f}, {100.0f, 0.0f});
    m.menu->OnEndDrag({400.0f, 600.0f}, t0 + 0.1f);
    Asentar();
    EXPECT_EQ(m.menu->_actualScreenIndex, 1);
}

// The cards at every window size the game is played at. A card's prize line (chest and "Prize") shows exactly
// while its level's prize is still to be won, and then with its chest: inside the card, beside the label and big
// enough to read. Cards move on to other levels as the carousel steps, so every level is passed through.
class CartasDelCarrusel : public Menu, public ::testing::WithParamInterface<glm::ivec2> {
protected:
    glm::ivec2 Pantalla() const override { return GetParam(); }
    void Campania(CampaniaData& c) override {
        for (int i = 0; i < c.Count(); ++i) c.nivelesDeCampania[static_cast<std::size_t>(i)].hasPremio = i % 3 != 2;
        SaveManager::save->levelData.levelsResults = {R"({"completado":true,"puntajeFinal":900.0,"cantEstrellasFloat":3.0,"precision":0.9,"maxCombo":40})"};
    }
};

TEST_P(CartasDelCarrusel, ThePrizeLineShowsWithItsChestExactlyWhileThePrizeIsToBeWon) {
    ASSERT_TRUE(GlobalData::GetNivelDeCampania(0)->Completado()) << "level 1 was won: its prize is taken";
    const float escala = m.canvas->ScaleFactor();
    auto caja = [](Component* c) { return c->gameObject()->GetComponent<RectTransform>()->WorldRect(); };
    auto dentro = [](const UiRect& a, const UiRect& b) {
        return a.min.x >= b.min.x && a.min.y >= b.min.y && a.max.x <= b.max.x && a.max.y <= b.max.y;
    };
    int vistas = 0, conCofre = 0;
    for (int actual = 0; actual < 10; ++actual) {
        GlobalData::NivelDeCampaniaActualIndex(actual);
        m.carrusel->ActualizarPosiciones(0.0f);
        headless.RunFrames(2);
        for (int i = 0; i < m.carrusel->NivelesMostradosTotal(); ++i) {
            BotonDeNivel* b = m.carrusel->BotonEn(i);
            if (b->EstadoActual() == Estado::Oculto) continue;
            const NivelDeCampania* n = b->Nivel();
            SCOPED_TRACE("level " + std::to_string(n->Indice() + 1) + " on the card at " + std::to_string(i) +
                         ", current level " + std::to_string(actual + 1));
            ++vistas;
            const bool premio = n->HasPremio() && !n->Completado();
            ASSERT_EQ(b->contCofre->ActiveInHierarchy(), premio) << "the prize line";
            if (!premio) continue;
            ++conCofre;
            EXPECT_TRUE(b->imgCofre->enabled() && b->imgCofre->gameObject()->ActiveInHierarchy()) << "the chest";
            EXPECT_EQ(b->textoCofre->text(), LanguageManager::Trad("play_extra"));
            const UiRect carta = caja(b), icono = caja(b->imgCofre), texto = b->textoCofre->rect()->WorldRect();
            EXPECT_TRUE(dentro(icono, carta)) << "the chest inside its card";
            EXPECT_LE(icono.max.x, texto.min.x) << "the chest left of the label";
            EXPECT_GE(icono.Size().y * escala, 16.0f) << "the chest in pixels";
        }
    }
    EXPECT_GT(vistas, 20);
    EXPECT_GT(conCofre, 10);
}

INSTANTIATE_TEST_SUITE_P(Pantallas, CartasDelCarrusel,
                         ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}, glm::ivec2{3840, 2160},
                                           glm::ivec2{450, 800}),
                         [](const auto& p) { return std::to_string(p.param.x) + "x" + std::to_string(p.param.y); });

}  // namespace
}  // namespace rieles
