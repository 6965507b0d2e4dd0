// The wardrobe screen of the real main menu on the headless backend, with the real pop-ups and a small
// catalogue: the garment carousel's loop both ways, the preview and the worn garments put back on when the
// category changes or the screen is left, buying with too little and with enough money, wearing, garments not
// on sale, the stored category and the camera, the keys, and turning the character by dragging it.

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Settings.h"
#include "engine/render/Camera.h"
#include "engine/ui/Focus.h"
#include "menus/ConstruirMenu.h"
#include "menus/PuestoDelPersonaje.h"
#include "menus/popups/ConstruirPopups.h"
#include "menus/ropa/ControlSelectorRopa.h"
#include "menus/ropa/ControlSliderRopa.h"
#include "menus/ropa/VueloDeCompra.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/SaveData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "support/TestSupport.h"
#include "wardrobe/MngCurrency.h"
#include "wardrobe/PersonajeVosk.h"
#include "wardrobe/SkinUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rieles {
namespace {

// Three tops (one in gold and gems), two bottoms (a prize and one coming soon), and one of each other kind.
constexpr const char* kCatalogo = R"({
  "ropaTop": [
    {"identificadorUnico": "top_basic", "nombreVisible": "Tee", "mesh": "character/ropa/top_basic.gltf"},
    {"identificadorUnico": "top_denim", "nombreVisible": "Denim", "precioMonedas": 350, "mesh": "character/ropa/top_denim.gltf"},
    {"identificadorUnico": "top_arlequin", "nombreVisible": "Harlequin", "precioMonedas": 100, "precioGemas": 5,
     "handsToShow": "arlequin", "mesh": "character/ropa/top_arlequin.gltf"}
  ],
  "ropaBot": [
    {"identificadorUnico": "bot_basic", "nombreVisible": "Jeans", "mesh": "character/ropa/bot_basic.gltf"},
    {"identificadorUnico": "bot_golden", "nombreVisible": "Gold", "precioGemas": 60, "disponible": false, "esPremio": true,
     "mesh": "character/ropa/bot_golden.gltf"},
    {"identificadorUnico": "bot_shorts", "nombreVisible": "Shorts", "precioMonedas": 1200, "disponible": false,
     "mesh": "character/ropa/bot_shorts.gltf"}
  ],
  "ropaFeet": [{"identificadorUnico": "feet_basic", "nombreVisible": "Sneakers", "mesh": "character/ropa/feet_basic.gltf"}],
  "ropaFace": [
    {"identificadorUnico": "face_empty", "nombreVisible": "None"},
    {"identificadorUnico": "face_shades", "nombreVisible": "Shades", "precioGemas": 25, "mesh": "character/ropa/face_shades.gltf"}
  ]
})";

class Ropa : public ::testing::Test {
protected:
    test::TempDir dir;
    Engine engine;
    HeadlessBackend headless{engine};
    Camera camara;
    MenuConstruido m;
    PopupsManager* popups = nullptr;
    ControlSliderRopa* carrusel = nullptr;
    ControlSelectorRopa* selector = nullptr;
    std::map<Categoria, std::string> puesto;  // what every garment slot shows: the last garment put on
    Subscription escucha;
    std::optional<int> idioma;

    void SetUp() override {
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en", R"({
            "collection_prize": {"en": "Campaign prize", "es": "Premio de campaña"},
            "rankings_soon": {"en": "Coming soon", "es": "Muy pronto"},
            "collection_equip": {"en": "Wear", "es": "Vestir"},
            "collection_equipped": {"en": "Worn", "es": "Puesto"},
            "shop_not_gold": {"en": "No gold.", "es": "Sin oro."},
            "shop_not_gems": {"en": "No gems.", "es": "Sin gemas."},
            "shop_not_gold_gems": {"en": "No gold, no gems.", "es": "Ni oro ni gemas."}})");
        Settings::DeleteKey(ControlSelectorRopa::kSetting);
        SaveManager::ResetState();
        GlobalData::ResetState();
        MngSkin::Reset();
        SaveManager::SetFolder(dir.path());
        SaveManager::save = std::make_unique<SaveData>();
        SaveManager::initialized = true;
        MngCurrency::monedas = 0;
        MngCurrency::gemas = 0;
        auto* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->campania = std::make_shared<CampaniaData>();
        global->campania->nivelesDeCampania.resize(3);
        global->ropaList = std::make_shared<const RopaList>(*RopaList::FromJson(kCatalogo));
        escucha = MngSkin::AlCambiarRopa.Subscribe([this](std::shared_ptr<RopaData> r) { puesto[r->categoria] = r->ID(); });
        camara.pixelWidth = 720;
        camara.pixelHeight = 1280;
        Camera::SetMain(&camara);
        headless.RunFrame();
        m = ConstruirMenu({.pantalla = {720, 1280}});
        popups = ConstruirPopups({.pantalla = {720, 1280}});
        carrusel = m.ropa.carrusel;
        selector = m.ropa.selector;
        headless.RunFrames(3);
    }
    void TearDown() override {
        Camera::SetMain(nullptr);
        escucha.Reset();
        SaveManager::ResetState();
        GlobalData::ResetState();
        MngSkin::Reset();
        LanguageManager::dicTranslation.clear();
        Settings::DeleteKey(ControlSelectorRopa::kSetting);
    }
    void Asentar() { headless.RunFrames(60); }
    void AbrirVestuario() {
        m.menu->ChangeActiveScreen(MainMenuManager::kPantallaRopa);
        Asentar();
    }
    void Categoria_(int i) {
        selector->ActivarCategoria(i);
        Asentar();
    }
    // The garment id at each display position (-: hidden).
    std::vector<std::string> Posiciones() {
        std::vector<std::string> out;
        for (int i = 0; i < carrusel->RopaMostradaTotal(); ++i) {
            BotonDeRopa* b = carrusel->BotonEn(i);
            const bool oculto = b->EstadoActual() == BotonDeRopa::Estado::Oculto;
            out.push_back(i == 0 || i == carrusel->RopaMostradaTotal() - 1 || !oculto ? b->Ropa()->ID() : "-");
        }
        return out;
    }
    std::string Enfocada() { return carrusel->BotonEnfocado()->Ropa()->ID(); }
    int Slot(int posicion) { return carrusel->SlotEn(posicion); }
    void TocarEnfocada() { carrusel->NavegarSegunOffet(Slot(carrusel->PosicionEnfocada())); }
    PopupConfirm* Confirmacion() { return popups->Get<PopupConfirm>(PopupName::CONFIRMATION); }
    PopupShop* Tienda() { return popups->Get<PopupShop>(PopupName::SHOP); }
    bool Posee(const std::string& id) {
        const auto& v = SaveManager::save->ropaData.ropasID;
        return std::find(v.begin(), v.end(), id) != v.end();
    }
    // The renderer the top slot of the character switched on last.
    std::string MallaDelTorso() {
        for (SkinUpdater* s : FindObjectsOfType<SkinUpdater>(true))
            if (s->categoria == Categoria::Top) return s->ultimoMeshActualizado ? s->ultimoMeshActualizado->mesh : "";
        return "?";
    }
};

TEST_F(Ropa, TheCarouselLoopsBothWaysAndEveryPositionShowsAGarment) {
    AbrirVestuario();
    Categoria_(0);
    ASSERT_EQ(carrusel->slotsBotones.size(), 5u);
    // Three garments on five buttons: the worn first one's neighbours are the last and the second.
    EXPECT_EQ(Posiciones(), (std::vector<std::string>{"top_denim", "top_arlequin", "top_basic", "top_denim", "top_arlequin"}));
    struct Paso {
        int dir;
        const char* enfocada;
    };
    const Paso pasos[] = {{+1, "top_denim"}, {+1, "top_arlequin"}, {+1, "top_basic"},  // right from the last: the first
                          {-1, "top_arlequin"}, {-1, "top_denim"}, {-1, "top_basic"}, {-1, "top_arlequin"}};
    for (const Paso& p : pasos) {
        SCOPED_TRACE(p.enfocada);
        // A tap on the side button in that direction steps; a second tap during the slide is refused.
        const int lado = Slot(carrusel->PosicionEnfocada() + p.dir);
        carrusel->NavegarSegunOffet(lado);
        carrusel->NavegarSegunOffet(lado);
        Asentar();
        EXPECT_EQ(Enfocada(), p.enfocada);
        EXPECT_EQ(carrusel->BotonEn(1)->EstadoActual(), BotonDeRopa::Estado::Desenfocado);
        EXPECT_EQ(carrusel->BotonEnfocado()->EstadoActual(), BotonDeRopa::Estado::Enfocado);
        // The focused garment is previewed on the character, not worn.
        EXPECT_EQ(puesto[Categoria::Top], p.enfocada);
        EXPECT_EQ(MngSkin::PrendaActual(Categoria::Top)->ID(), "top_basic");
        EXPECT_EQ(SaveManager::save->ropaData.ropaEquipadaPorCategoria[0], "top_basic");
    }
    // A drag of a few percent of the screen steps too.
    carrusel->OnDrag(-60.0f);
    Asentar();
    EXPECT_EQ(Enfocada(), "top_basic");
}

// Wearing nothing (no glasses) shows the sign for nothing, not a preview; the buttons pass garments on as the
// carousel steps, and a garment after it on the same button has no trace of the sign.
TEST_F(Ropa, TheCardOfWearingNothingShowsTheSignForNothing) {
    AbrirVestuario();
    Categoria_(3);
    for (int paso = 0; paso < 3; ++paso) {
        SCOPED_TRACE(paso);
        for (int i = 1; i + 1 < carrusel->RopaMostradaTotal(); ++i) {
            const BotonDeRopa* b = carrusel->BotonEn(i);
            const Image* icono = b->iconoRopa;
            SCOPED_TRACE(b->Ropa()->ID());
            if (b->Ropa()->ID() == "face_empty") {
                EXPECT_EQ(icono->shape, UiShape::NoneSign);
                EXPECT_EQ(icono->sprite, nullptr);
                EXPECT_TRUE(icono->enabled());
            } else {
                EXPECT_EQ(icono->shape, UiShape::None);
                EXPECT_FALSE(icono->enabled()) << "no preview in this catalogue";
            }
        }
        carrusel->Navegar(+1);
        Asentar();
    }
}

TEST_F(Ropa, AWornGarmentMissingFromTheListFocusesTheLastOne) {
    // A save from a later version: the stored id is kept, the category's default is worn, and since the
    // stored garment is not in the list the carousel starts from index -1, the list's last garment.
    SaveManager::save->ropaData.ropaEquipadaPorCategoria[0] = "top_future";
    MngSkin::Reset();
    AbrirVestuario();
    Categoria_(0);
    EXPECT_EQ(Enfocada(), "top_basic") << "the default is worn and in the list";
    auto futuro = std::make_shared<RopaData>();
    futuro->identificadorUnico = "top_future";
    futuro->categoria = Categoria::Top;
    MngSkin::CambiarRopa(futuro, false, true);
    carrusel->CategoriaActual(Categoria::Top);
    Asentar();
    EXPECT_EQ(carrusel->indiceRopaVista, -1);
    EXPECT_EQ(Enfocada(), "top_arlequin");
}

TEST_F(Ropa, LeavingOrChangingCategoryPutsTheWornGarmentsBackOn) {
    struct Caso {
        const char* nombre;
        bool salir;  // leave the screen, or change the category
    };
    for (const Caso c : {Caso{"change category", false}, Caso{"leave", true}}) {
        SCOPED_TRACE(c.nombre);
        AbrirVestuario();
        Categoria_(0);
        carrusel->Navegar(+1);
        Asentar();
        ASSERT_EQ(puesto[Categoria::Top], "top_denim") << "previewed";
        EXPECT_EQ(MallaDelTorso(), "character/ropa/top_denim.gltf");
        if (c.salir) {
            m.menu->ChangeActiveScreen(MainMenuManager::kPantallaHome);
            Asentar();
            EXPECT_EQ(m.ropa.puesto->camara.GetInteger("posicion"), -1) << "the camera frames the whole figure";
        } else {
            Categoria_(1);
            EXPECT_EQ(m.ropa.puesto->camara.GetInteger("posicion"), 1) << "the camera moved to the legs";
            EXPECT_EQ(carrusel->CategoriaActual(), Categoria::Bot);
            EXPECT_EQ(Enfocada(), "bot_basic");
            EXPECT_EQ(Settings::GetInt(ControlSelectorRopa::kSetting, -1), 1) << "the category is stored";
        }
        EXPECT_EQ(puesto[Categoria::Top], "top_basic");
        EXPECT_EQ(MallaDelTorso(), "character/ropa/top_basic.gltf");
        m.menu->ChangeActiveScreen(MainMenuManager::kPantallaHome);
        Asentar();
    }
}

TEST_F(Ropa, TheStoredCategoryIsTheFaceByDefaultAndTheCameraFollowsIt) {
    EXPECT_FALSE(selector->gameObject()->ActiveInHierarchy()) << "nothing of the wardrobe runs on the home screen";
    EXPECT_NE(FindObjectOfType<PersonajeVosk>()->Estado(), "vestuario");
    EXPECT_EQ(selector->IndiceCategoriaActual(), 3);
    AbrirVestuario();
    EXPECT_EQ(FindObjectOfType<PersonajeVosk>()->Estado(), "vestuario") << "the character turns to show its clothes";
    EXPECT_EQ(carrusel->CategoriaActual(), Categoria::Face);
    EXPECT_EQ(m.ropa.puesto->camara.GetInteger("posicion"), 3);
    EXPECT_EQ(Enfocada(), "face_empty");
    // The keys: Page Down is the next category (wrapping to the first), Right steps the carousel.
    headless.KeyPress(KeyCode::PageDown);
    Asentar();
    EXPECT_EQ(carrusel->CategoriaActual(), Categoria::Top);
    headless.KeyPress(KeyCode::RightArrow);
    Asentar();
    EXPECT_EQ(Enfocada(), "top_denim");
    // Up leaves the carousel for the tabs; Return on a tab chooses its category, Down comes back.
    carrusel->EnfocarBoton();
    headless.RunFrame();
    headless.KeyPress(KeyCode::UpArrow);
    headless.RunFrames(2);
    Selectable* tab = UiFocus::Current();
    ASSERT_NE(tab, nullptr);
    const auto& tabs = selector->_screenSelectors;
    const auto it = std::find_if(tabs.begin(), tabs.end(), [&](UIEstadoGenerico* t) { return t->gameObject() == tab->gameObject(); });
    ASSERT_NE(it, tabs.end()) << "the focus is on a category tab";
    const int elegida = static_cast<int>(it - tabs.begin());
    headless.KeyPress(KeyCode::Return);
    Asentar();
    EXPECT_EQ(static_cast<int>(carrusel->CategoriaActual()), elegida);
    headless.KeyPress(KeyCode::DownArrow);
    headless.RunFrames(2);
    EXPECT_EQ(UiFocus::Current(), carrusel->BotonEnfocado()->boton) << "back on the focused garment";
    selector->ActivarCategoria(0);
    Asentar();
    // While the category change waits for the buttons to fade, taps are refused.
    selector->ActivarCategoria(2);
    ASSERT_TRUE(carrusel->cambiandoCategoria);
    carrusel->Navegar(+1);
    Asentar();
    EXPECT_FALSE(carrusel->cambiandoCategoria);
    EXPECT_EQ(Enfocada(), "feet_basic");
}

TEST_F(Ropa, BuyingWithTooLittleMoneyOpensTheShopNamingWhatIsShort) {
    struct Caso {
        int oro, gemas;      // balances
        int pasos;           // steps from the worn top to the garment
        CurrencyType falta;  // what the shop pop-up names
    };
    // top_arlequin costs 100 gold and 5 gems, top_denim 350 gold; a balance equal to the price is enough.
    const Caso casos[] = {{100, 4, -1, CurrencyType::Gemas}, {99, 5, -1, CurrencyType::Oro},
                          {0, 0, -1, CurrencyType::OroGemas}, {349, 99, +1, CurrencyType::Oro}};
    AbrirVestuario();
    Categoria_(0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.falta));
        MngCurrency::monedas = c.oro;
        MngCurrency::gemas = c.gemas;
        carrusel->Navegar(c.pasos);
        Asentar();
        TocarEnfocada();
        ASSERT_TRUE(Confirmacion()->isOpened) << "a garment not owned asks first";
        Confirmacion()->OnConfirmation();
        headless.RunFrames(3);  // 0.05 s: not yet
        EXPECT_FALSE(Tienda()->isOpened);
        Asentar();
        EXPECT_TRUE(Tienda()->isOpened);
        EXPECT_EQ(Tienda()->menuText->text(), PopupsManager::TextoShop(c.falta));
        EXPECT_EQ(MngCurrency::Monedas(), c.oro) << "nothing is spent";
        EXPECT_EQ(MngCurrency::Gemas(), c.gemas);
        EXPECT_FALSE(Posee(carrusel->BotonEnfocado()->Ropa()->ID()));
        EXPECT_EQ(MngSkin::PrendaActual(Categoria::Top)->ID(), "top_basic");
        popups->CloseLastPopUp();
        carrusel->Navegar(-c.pasos);
        Asentar();
    }
    // Declining the question does nothing.
    MngCurrency::monedas = 1000;
    MngCurrency::gemas = 100;
    carrusel->Navegar(+1);
    Asentar();
    TocarEnfocada();
    Confirmacion()->OnDenegate();
    Asentar();
    EXPECT_EQ(MngCurrency::Monedas(), 1000);
    EXPECT_FALSE(Posee("top_denim"));
}

TEST_F(Ropa, BuyingStoresTheGarmentOwnedBeforeItShowsWornThenWearingSwitches) {
    AbrirVestuario();
    Categoria_(0);
    MngCurrency::Monedas(150);
    MngCurrency::Gemas(5);
    carrusel->Navegar(-1);  // top_arlequin: 100 gold and 5 gems
    Asentar();
    BotonDeRopa* b = carrusel->BotonEnfocado();
    ASSERT_EQ(b->Ropa()->ID(), "top_arlequin");
    EXPECT_EQ(b->TipoDePrecioActual(), CurrencyType::OroGemas);
    EXPECT_EQ(b->precioCRenderer->text(), "100");
    EXPECT_EQ(b->precioGRenderer->text(), "5");
    bool poseidaAlPonerse = false;
    auto s = MngSkin::AlCambiarRopa.Subscribe([&](std::shared_ptr<RopaData> r) {
        if (r->ID() == "top_arlequin" && MngSkin::PrendaActual(Categoria::Top) == r) poseidaAlPonerse = Posee("top_arlequin");
    });
    TocarEnfocada();
    Confirmacion()->OnConfirmation();
    EXPECT_TRUE(poseidaAlPonerse) << "owned in the save before anything wears it";
    EXPECT_EQ(MngCurrency::Monedas(), 50);
    EXPECT_EQ(MngCurrency::Gemas(), 0);
    EXPECT_EQ(SaveManager::save->ropaData.ropaEquipadaPorCategoria[0], "top_arlequin");
    EXPECT_TRUE(b->Adquirida());
    EXPECT_TRUE(b->Equipada());
    EXPECT_EQ(b->precioRenderer->text(), "Worn");
    EXPECT_EQ(b->precioCRenderer->text(), "") << "an owned garment shows no price";
    EXPECT_GT(m.ropa.vuelo->EnVuelo(), 0) << "the coins fly from the bar";
    headless.RunFrames(2);
    EXPECT_FALSE(Confirmacion()->isOpened);
    EXPECT_FALSE(Tienda()->isOpened);
    // The save on disk has it too.
    SaveManager::save.reset();
    SaveManager::initialized = false;
    SaveManager::LoadGameData();
    ASSERT_TRUE(SaveManager::save);
    EXPECT_TRUE(Posee("top_arlequin"));
    MngCurrency::LoadData();
    EXPECT_EQ(MngCurrency::Monedas(), 50);

    // Wearing an owned garment: the free tee, then the bought one again; the worn one's tap stores it again.
    const char* ids[] = {"top_basic", "top_arlequin", "top_arlequin"};
    const int pasos[] = {+1, -1, 0};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(ids[k]);
        if (pasos[k] != 0) carrusel->Navegar(pasos[k]);
        Asentar();
        ASSERT_EQ(Enfocada(), ids[k]);
        EXPECT_EQ(carrusel->BotonEnfocado()->precioRenderer->text(), k == 2 ? "Worn" : "Wear");
        SaveManager::save->ropaData.ropaEquipadaPorCategoria[0] = "";
        TocarEnfocada();
        EXPECT_FALSE(Confirmacion()->isOpened) << "no question for an owned garment";
        EXPECT_EQ(SaveManager::save->ropaData.ropaEquipadaPorCategoria[0], ids[k]);
        EXPECT_EQ(MngSkin::PrendaActual(Categoria::Top)->ID(), ids[k]);
        EXPECT_EQ(carrusel->BotonEnfocado()->precioRenderer->text(), "Worn");
    }
    EXPECT_EQ(MngCurrency::Monedas(), 50) << "wearing costs nothing";
}

TEST_F(Ropa, GarmentsNotOnSaleShowWhyAndIgnoreTaps) {
    struct Caso {
        int pasos;
        const char* id;
        const char* en;
        const char* es;
    };
    const Caso casos[] = {{+1, "bot_golden", "Campaign prize", "Premio de campaña"},
                          {+1, "bot_shorts", "Coming soon", "Muy pronto"}};
    AbrirVestuario();
    Categoria_(1);
    MngCurrency::monedas = 5000;
    MngCurrency::gemas = 500;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        carrusel->Navegar(c.pasos);
        Asentar();
        BotonDeRopa* b = carrusel->BotonEnfocado();
        ASSERT_EQ(b->Ropa()->ID(), c.id);
        EXPECT_EQ(b->TipoDePrecioActual(), CurrencyType::NoDisponible);
        EXPECT_EQ(b->precioRenderer->text(), c.en);
        TocarEnfocada();
        Asentar();
        EXPECT_FALSE(popups->PopUpOpened());
        EXPECT_FALSE(Posee(c.id));
        EXPECT_EQ(MngCurrency::Gemas(), 500);
        LanguageManager::ChangeLanguage();
        EXPECT_EQ(b->precioRenderer->text(), c.es) << "after a language change";
        LanguageManager::ChangeLanguage();
    }
    // A prize won in the campaign is owned and can be worn like any other.
    GlobalData::RopaListPtr()->Item("bot_golden", Categoria::Bot)->Adquirida(true);
    carrusel->Navegar(-1);
    Asentar();
    ASSERT_EQ(Enfocada(), "bot_golden");
    EXPECT_EQ(carrusel->BotonEnfocado()->precioRenderer->text(), "Wear");
    TocarEnfocada();
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Bot)->ID(), "bot_golden");
    // A gold-only garment shows its price on the main label, also after a language change.
    Categoria_(0);
    carrusel->Navegar(+1);
    Asentar();
    ASSERT_EQ(Enfocada(), "top_denim");
    EXPECT_EQ(carrusel->BotonEnfocado()->precioRenderer->text(), "350");
    LanguageManager::ChangeLanguage();
    EXPECT_EQ(carrusel->BotonEnfocado()->precioRenderer->text(), "350");
}

TEST_F(Ropa, DraggingTheCharacterTurnsItAndATapTouchesIt) {
    PuestoDelPersonaje* p = m.ropa.puesto;
    AbrirVestuario();
    int toques = 0;
    p->tocado = [&] { ++toques; };
    const glm::vec2 medio = p->zonaDeGiro->WorldRect().Center() * m.canvas->ScaleFactor();
    // A finger dragged to the right across the figure turns it, and does not swipe the menu's screens.
    headless.TouchBegin(0, medio);
    headless.RunFrame();
    for (int k = 1; k <= 5; ++k) {
        headless.TouchMove(0, medio + glm::vec2(20.0f * static_cast<float>(k), 0.0f));
        headless.RunFrame();
    }
    EXPECT_GT(p->Giro(), 20.0f);
    headless.TouchEnd(0, medio + glm::vec2(100.0f, 0.0f));
    Asentar();
    EXPECT_EQ(toques, 0);
    EXPECT_EQ(m.menu->_actualScreenIndex, MainMenuManager::kPantallaRopa);
    headless.RunFrames(6 * 60);
    EXPECT_EQ(p->Giro(), 0.0f) << "it faces the camera again a while after";
    // A tap without moving is a touch; the mouse turns it as a finger does.
    headless.Tap(0, medio);
    headless.RunFrames(3);
    EXPECT_EQ(toques, 1);
    headless.MouseMove(medio);
    headless.MouseButtonDown(0);
    headless.RunFrame();
    headless.MouseMove(medio - glm::vec2(80.0f, 0.0f));
    headless.RunFrame();
    EXPECT_LT(p->Giro(), -20.0f);
    headless.MouseButtonUp(0);
    headless.RunFrame();
    // Leaving the screen faces it front at once.
    m.menu->ChangeActiveScreen(MainMenuManager::kPantallaHome);
    Asentar();
    EXPECT_EQ(p->Giro(), 0.0f);
}

}  // namespace
}  // namespace rieles
