#include "menus/ConstruirMenu.h"

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "menus/HojaDeMenus.h"
#include "menus/UICosasGratis.h"
#include "menus/misniveles/ConstruirMisNiveles.h"
#include "menus/popups/PopupOptions.h"
#include "services/LanguageManager.h"
#include "menus/PuestoDelPersonaje.h"
#include "menus/ropa/ControlSliderRopa.h"
#include "menus/popups/PopupsManager.h"
#include "progress/TransicionManager.h"
#include "wardrobe/AnimVoskMenu.h"
#include "wardrobe/PersonajeVosk.h"

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

using namespace menus;

constexpr Color kFondo{0.045f, 0.035f, 0.09f, 1.0f};
constexpr Color kBanda{0.32f, 0.20f, 0.70f, 0.06f};
constexpr float kAltoTabs = 136.0f;
constexpr float kAltoBarra = 104.0f;
constexpr int kPantallaMisNiveles = 1;

// The background's coloured glow follows the menu's colour offset; the soft light above drifts slowly.
class FondoDeMenu final : public Component {
public:
    std::vector<RectTransform*> banda;  // soft layers, centred on the offset
    RectTransform* brillo = nullptr;

protected:
    void LateUpdate() override {
        const auto v = ShaderGlobals::GetVector(MainMenuManager::SHADER_FONDO_OFFSET).value_or(glm::vec4(0.5f));
        for (RectTransform* b : banda) {
            const float medio = (b->anchorMax.x - b->anchorMin.x) * 0.5f;
            b->anchorMin.x = v.x - medio;
            b->anchorMax.x = v.x + medio;
        }
        if (brillo) {
            const float t = static_cast<float>(Time::UnscaledTime());
            brillo->anchoredPosition = {std::sin(t * 0.21f) * 60.0f, std::cos(t * 0.17f) * 30.0f};
        }
    }
};

RectTransform* Centrado(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}) {
    auto* rt = Rect(padre, std::move(nombre), anchor, size, offset);
    rt->pivot = {0.5f, 0.5f};
    return rt;
}

void Placeholder(Transform* pantalla, const char* clave, const char* titulo, UiShape icono, const char* claveTexto,
                 const char* texto) {
    auto* panel = Centrado(pantalla, "Placeholder", {0.5f, 0.55f}, {560.0f, 420.0f});
    Imagen(panel, UiShape::RoundedPanel, kPanel)->borderScale = 1.4f;
    auto* irt = Centrado(&panel->transform(), "Icono", {0.5f, 0.72f}, {120.0f, 120.0f});
    Imagen(irt, icono, kPanelBorde);
    auto* trt = Centrado(&panel->transform(), "Titulo", {0.5f, 0.38f}, {500.0f, 80.0f});
    TextoTraducido(trt, clave, titulo, 56.0f);
    auto* srt = Centrado(&panel->transform(), "Texto", {0.5f, 0.18f}, {500.0f, 50.0f});
    TextoTraducido(srt, claveTexto, texto, 30.0f, TextAnchor::MiddleCenter, kTextoSuave);
}

// One card of the carousel.
BotonDeNivel* NuevoBoton(Transform* padre) {
    constexpr glm::vec2 kCarta{300.0f, 440.0f};
    auto* rt = NewUiObject("BotonDeNivel", padre);
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = kCarta;
    auto* go = rt->gameObject();
    auto* b = go->AddComponent<BotonDeNivel>();
    b->grupo = go->AddComponent<CanvasGroup>();
    b->difNames = NombresDeDificultad();
    for (std::size_t i = 0; i < b->difNames.size(); ++i) b->difClaves.push_back("menu_dif_" + std::to_string(i));
    b->difColors = ColoresDeDificultad();

    auto* anillo = Lleno(&rt->transform(), "Foco", -10.0f);
    b->anilloFoco = Imagen(anillo, UiShape::RoundedPanel, kAcento);
    b->anilloFoco->borderScale = 1.6f;
    auto* carta = Lleno(&rt->transform(), "Carta");
    b->fondo = Imagen(carta, UiShape::RoundedPanel, kPanelClaro, true);
    b->fondo->borderScale = 1.6f;
    b->boton = go->AddComponent<Button>();
    b->boton->targetGraphic = b->fondo;

    auto* insignia = Centrado(&rt->transform(), "Insignia", {0.5f, 1.0f}, {88.0f, 88.0f}, {0.0f, -66.0f});
    Imagen(insignia, UiShape::Circle, kPanelBorde);
    b->numeroRenderer = Texto(Lleno(&insignia->transform(), "Numero", 8.0f), "1", 44.0f);

    b->tituloRenderer = Texto(Centrado(&rt->transform(), "Titulo", {0.5f, 1.0f}, {268.0f, 64.0f}, {0.0f, -150.0f}), "", 36.0f);
    auto* drt = Centrado(&rt->transform(), "Dificultad", {0.5f, 1.0f}, {268.0f, 40.0f}, {0.0f, -204.0f});
    b->sombraDificultadRenderer = Texto(Centrado(&drt->transform(), "Sombra", {0.5f, 0.5f}, {268.0f, 40.0f}, {2.0f, -2.0f}),
                                        "", 28.0f, TextAnchor::MiddleCenter, {0.0f, 0.0f, 0.0f, 0.55f});
    b->sombraDificultadRenderer->shadow = false;
    b->dificultadRenderer = Texto(Lleno(&drt->transform(), "Texto"), "", 28.0f);
    b->dificultadRenderer->shadow = false;

    auto* estrellas = Centrado(&rt->transform(), "Estrellas", {0.5f, 1.0f}, {250.0f, 46.0f}, {0.0f, -256.0f});
    for (int k = 0; k < 5; ++k) {
        auto* e = Centrado(&estrellas->transform(), "Estrella", {0.1f + 0.2f * static_cast<float>(k), 0.5f}, {42.0f, 42.0f});
        b->estrellasUI[static_cast<std::size_t>(k)] = Imagen(e, UiShape::Star, Colors::White);
    }
    auto* candado = Centrado(&insignia->transform(), "Candado", {0.5f, 0.5f}, {50.0f, 50.0f});
    b->bloqueadoRenderer = Imagen(candado, UiShape::Lock, {0.50f, 0.48f, 0.60f, 1.0f});

    auto* cofre = Centrado(&rt->transform(), "Cofre", {0.5f, 1.0f}, {220.0f, 44.0f}, {0.0f, -318.0f});
    b->contCofre = cofre->gameObject();
    auto* irt = Rect(&cofre->transform(), "Icono", {0.0f, 0.5f}, {40.0f, 40.0f}, {14.0f, 0.0f});
    irt->pivot = {0.0f, 0.5f};
    b->imgCofre = Imagen(irt, UiShape::Chest, Colors::White);
    auto* crt = Rect(&cofre->transform(), "Texto", {0.0f, 0.5f}, {150.0f, 40.0f}, {62.0f, 0.0f});
    crt->pivot = {0.0f, 0.5f};
    b->textoCofre = Texto(crt, "", 28.0f, TextAnchor::MiddleLeft, b->colorTextCofre);

    auto* play = Centrado(&rt->transform(), "Play", {0.5f, 0.0f}, {64.0f, 64.0f}, {0.0f, 50.0f});
    b->imgPlay = Imagen(play, UiShape::Circle, Colors::White);
    Imagen(Centrado(&play->transform(), "Icono", {0.54f, 0.5f}, {30.0f, 30.0f}), UiShape::Play, kPanelClaro);
    b->iniciarTransicion = {};
    b->animarDisparo = [] {
        if (AnimVoskMenu* v = AnimVoskMenu::Instance()) v->AnimarDisparo();
    };
    return b;
}

}  // namespace

std::vector<std::string> NombresDeDificultad() {
    std::vector<std::string> out;
    const char* respaldo[] = {"Easy", "Normal", "Hard", "Expert", "Master"};
    for (int i = 0; i < 5; ++i) out.push_back(Etiqueta("menu_dif_" + std::to_string(i), respaldo[i]));
    return out;
}

std::vector<Color> ColoresDeDificultad() {
    return {{0.36f, 0.88f, 0.42f, 1.0f}, {0.22f, 0.72f, 0.96f, 1.0f}, {1.0f, 0.62f, 0.16f, 1.0f},
            {1.0f, 0.30f, 0.42f, 1.0f}, {0.78f, 0.45f, 1.0f, 1.0f}};
}

UISuperiorManager* ConstruirBarraSuperior(glm::ivec2 pantalla) {
    if (UISuperiorManager* u = UISuperiorManager::Instance()) return u;
    auto* raiz = GameObject::Create("UI Superior");
    raiz->SetActive(false);
    CanvasDeMenu(raiz, 50, pantalla);
    auto* u = raiz->AddComponent<UISuperiorManager>();
    auto* vista = NewUiObject("Vista", &raiz->transform());
    vista->Stretch();
    auto* barra = Rect(&vista->transform(), "Barra", {1.0f, 1.0f}, {420.0f, kAltoBarra}, {-16.0f, -12.0f});
    barra->pivot = {1.0f, 1.0f};
    u->currencyObj = barra->gameObject();
    auto pastilla = [&](const char* nombre, float x, UiShape icono, Color color) {
        auto* p = Rect(&barra->transform(), nombre, {0.0f, 0.5f}, {196.0f, 72.0f}, {x, 0.0f});
        p->pivot = {0.0f, 0.5f};
        // Nearly opaque: over a level's end screen the dimmed score stays out of the figures.
        Imagen(p, UiShape::RoundedPanel, {kPanel.r, kPanel.g, kPanel.b, 0.96f})->borderScale = 0.9f;
        auto* irt = Rect(&p->transform(), "Icono", {0.0f, 0.5f}, {52.0f, 52.0f}, {12.0f, 0.0f});
        irt->pivot = {0.0f, 0.5f};
        Imagen(irt, icono, color);
        auto* trt = Rect(&p->transform(), "Valor", {0.0f, 0.5f}, {116.0f, 56.0f}, {72.0f, 0.0f});
        trt->pivot = {0.0f, 0.5f};
        return Texto(trt, "0", 36.0f, TextAnchor::MiddleRight);
    };
    u->oroText = pastilla("Oro", 12.0f, UiShape::Coin, kAviso);
    u->gemasText = pastilla("Gemas", 220.0f, UiShape::Gem, {0.45f, 0.85f, 1.0f, 1.0f});
    u->currencyObj->SetActive(false);  // the menu shows it
    raiz->SetActive(true);
    return u;
}

MenuConstruido ConstruirMenu(const OpcionesMenu& o) {
    MenuConstruido out;
    auto* raiz = GameObject::Create("MainMenu");
    raiz->SetActive(false);
    out.canvas = CanvasDeMenu(raiz, o.sortingOrder, o.pantalla);
    auto* vista = NewUiObject("Vista", &raiz->transform());
    vista->Stretch();

    // Background: a dark stage, the colour band that follows the tabs, a soft glow and the floor.
    auto* fondo = Lleno(&vista->transform(), "Fondo");
    Imagen(fondo, UiShape::None, kFondo);
    auto* fm = fondo->gameObject()->AddComponent<FondoDeMenu>();
    // Layers of a soft coloured glow (wide and faint outside, narrower toward its middle).
    for (float ancho : {0.70f, 0.50f, 0.32f}) {
        auto* capa = NewUiObject("Banda", &fondo->transform());
        capa->anchorMin = {0.5f - ancho * 0.5f, -0.25f};
        capa->anchorMax = {0.5f + ancho * 0.5f, 1.25f};
        capa->sizeDelta = {0.0f, 0.0f};
        Imagen(capa, UiShape::Circle, kBanda);
        fm->banda.push_back(capa);
    }
    auto* brillo = Centrado(&fondo->transform(), "Brillo", {0.5f, 0.70f}, {900.0f, 900.0f});
    Imagen(brillo, UiShape::Circle, {0.55f, 0.40f, 1.0f, 0.05f});
    fm->brillo = brillo;

    // The row of screens.
    auto* visor = Lleno(&vista->transform(), "Pantallas");
    auto* contenedor = NewUiObject("Contenedor", &visor->transform());
    contenedor->anchorMin = {0.5f, 0.0f};
    contenedor->anchorMax = {0.5f, 1.0f};
    contenedor->pivot = {0.0f, 0.5f};
    contenedor->sizeDelta = {720.0f * 5.0f, 0.0f};

    struct Def {
        const char* clave;
        const char* respaldo;
        UiShape icono;
    };
    const Def defs[] = {{"menu_shop", "Shop", UiShape::Coin},
                        {"menu_levels", "My levels", UiShape::Pencil},
                        {"menu_home", "Play", UiShape::Play},
                        {"menu_wardrobe", "Wardrobe", UiShape::Gem},
                        {"menu_rankings", "Rankings", UiShape::Star}};
    constexpr int n = 5;
    auto* mgr = raiz->AddComponent<MainMenuManager>();
    mgr->_screensContainer = contenedor;
    mgr->dragAvailable = true;
    std::vector<RectTransform*> pantallas;
    for (int i = 0; i < n; ++i) {
        auto* p = NewUiObject(defs[i].clave, &contenedor->transform());
        p->anchorMin = {static_cast<float>(i) / n, 0.0f};
        p->anchorMax = {static_cast<float>(i + 1) / n, 1.0f};
        p->sizeDelta = {0.0f, 0.0f};
        auto* pm = p->gameObject()->AddComponent<PantallaDeMenu>();
        pm->titulo = Etiqueta(defs[i].clave, defs[i].respaldo);
        mgr->_activarDesactivarEstos.push_back(pm);
        pantallas.push_back(p);
        if (i == MainMenuManager::kPantallaShop)
            ConstruirCosasGratis(&p->transform(), CargarCadenaDeRegalos().regalos);
        else if (i == kPantallaMisNiveles)
            ConstruirMisNiveles(&p->transform(), kAltoBarra + 24.0f, kAltoTabs, o.pantalla);
        else if (i != MainMenuManager::kPantallaHome && i != MainMenuManager::kPantallaRopa)
            Placeholder(&p->transform(), defs[i].clave, defs[i].respaldo, defs[i].icono, "rankings_soon", "Coming soon");
    }
    mgr->_activoInicial = mgr->_activarDesactivarEstos[MainMenuManager::kPantallaHome];

    // Home: the settings button, the title, the character's spot and the carousel.
    Transform* home = &pantallas[MainMenuManager::kPantallaHome]->transform();
    // The column of round buttons down the left edge, far enough in for their labels ("Practice", "Práctica")
    // to stand whole at the smallest text size under the buttons' middle.
    constexpr float kXColumna = 32.0f;
    constexpr float kAnchoRotulo = 2.0f * (kXColumna + 40.0f);
    {
        EstiloBoton e;
        e.icono = UiShape::Gear;
        e.fondo = kPanel;
        Button* ajustes = Boton(home, "BtnSettings", {0.0f, 1.0f}, {80.0f, 80.0f}, {kXColumna, -24.0f}, "", e);
        ajustes->gameObject()->AddComponent<BtnSettings>();
        // "Add your music", under the settings button.
        e.icono = UiShape::Speaker;
        Button* musica = Boton(home, "BtnMusica", {0.0f, 1.0f}, {80.0f, 80.0f}, {kXColumna, -120.0f}, "", e);
        musica->onClick.AddListener([] {
            if (PopupsManager* p = PopupsManager::Instance()) p->OpenPopUpMusic();
        });
        auto* lrt = Centrado(home, "TextoMusica", {0.0f, 1.0f}, {kAnchoRotulo, 36.0f}, {kXColumna + 40.0f, -222.0f});
        TextoTraducido(lrt, "menu_music", "Music", kTextoMinimo, TextAnchor::MiddleCenter, kTextoSuave);
    }
    auto* titulo = Centrado(home, "Titulo", {0.5f, 1.0f}, {640.0f, 110.0f}, {0.0f, -kAltoBarra - 90.0f});
    Text* t = Texto(titulo, "RIELES", 96.0f, TextAnchor::MiddleCenter, kTexto);
    t->shadowOffset = {4.0f, -4.0f};
    t->shadowColor = {0.45f, 0.25f, 0.95f, 0.9f};

    auto* puesto = Centrado(home, "Personaje", {0.5f, 1.0f}, {360.0f, 330.0f}, {0.0f, -kAltoBarra - 330.0f});
    auto* foco = Centrado(&puesto->transform(), "Foco", {0.5f, 0.06f}, {300.0f, 64.0f});
    Imagen(foco, UiShape::Circle, {0.55f, 0.40f, 1.0f, 0.28f});
    // The dressed 3D character stands on the spot, in front of the interface (with its animation driver).
    PersonajeVosk* vosk = PersonajeVosk::Crear(nullptr, true);
    vosk->cola = RenderQueue::Overlay;
    auto* pp = puesto->gameObject()->AddComponent<PuestoDelPersonaje>();
    pp->personaje = vosk;
    pp->puesto = puesto;
    pp->canvas = out.canvas;
    auto tapado = [] {
        PopupsManager* p = PopupsManager::Instance();
        return TransicionManager::Bloqueado() || (p && p->PopUpOpened());
    };
    pp->oculto = tapado;
    pp->tocado = [] {
        if (AnimVoskMenu* v = AnimVoskMenu::Instance()) v->VoskTocado();
    };
    mgr->zonasSinArrastre.push_back(puesto);  // a drag across the character turns it
    // The wardrobe: the same character on its own stage, and the layer of tabs and garments in front of it.
    out.ropa = ConstruirRopa(&pantallas[MainMenuManager::kPantallaRopa]->transform(), out.canvas, vosk, tapado, o.pantalla);
    if (out.ropa.puesto) mgr->zonasSinArrastre.push_back(out.ropa.puesto->zonaDeGiro);

    auto* linea = Centrado(home, "Linea", {0.5f, 0.0f}, {4000.0f, 6.0f}, {0.0f, kAltoTabs + 300.0f});
    // Faint: it shows through the faded cards beside the focused one.
    Imagen(linea, UiShape::None, {0.55f, 0.45f, 0.95f, 0.22f});
    auto* carrusel = NewUiObject("Carrusel", home);
    carrusel->anchorMin = {0.5f, 0.0f};
    carrusel->anchorMax = {0.5f, 0.0f};
    carrusel->pivot = {0.5f, 0.5f};
    carrusel->anchoredPosition = {0.0f, kAltoTabs + 300.0f};
    carrusel->sizeDelta = {1440.0f, 460.0f};  // neighbours 360 units from the middle
    auto* csn = carrusel->gameObject()->AddComponent<ControlSliderNiveles>();
    csn->templateBoton = NuevoBoton(&carrusel->transform());
    csn->copiarTemplate = [](Transform* padre) { return NuevoBoton(padre); };
    csn->lineaFondo = linea->gameObject();
    csn->umbralDeltaScroll = 0.03f;  // a quick drag of a few percent of the screen steps
    csn->festejar = [] {
        if (AnimVoskMenu* v = AnimVoskMenu::Instance()) v->Festejar();
    };
    out.carrusel = csn;
    mgr->carrusel = csn;
    {
        // Practice the focused level (rate and section loop chosen as it opens), under the Music button.
        EstiloBoton e;
        e.icono = UiShape::Metronome;
        e.fondo = kPanel;
        Button* practicar = Boton(home, "BtnPractica", {0.0f, 1.0f}, {80.0f, 80.0f}, {kXColumna, -268.0f}, "", e);
        practicar->onClick.AddListener([csn] { csn->PracticarEnfocado(); });
        auto* lrt = Centrado(home, "TextoPractica", {0.0f, 1.0f}, {kAnchoRotulo, 36.0f}, {kXColumna + 40.0f, -370.0f});
        TextoTraducido(lrt, "practice", "Practice", kTextoMinimo, TextAnchor::MiddleCenter, kTextoSuave);
    }
    mgr->zonasSinArrastre.push_back(carrusel);

    // The tab bar.
    auto* tabs = Rect(&vista->transform(), "Tabs", {0.5f, 0.0f}, {0.0f, kAltoTabs});
    tabs->anchorMin = {0.0f, 0.0f};
    tabs->anchorMax = {1.0f, 0.0f};
    tabs->pivot = {0.5f, 0.0f};
    tabs->sizeDelta = {0.0f, kAltoTabs};
    Imagen(tabs, UiShape::None, {0.02f, 0.015f, 0.05f, 0.92f}, true);
    auto* fx = NewUiObject("Seleccion", &tabs->transform());
    fx->anchorMin = {0.4f, 1.0f};
    fx->anchorMax = {0.6f, 1.0f};
    fx->pivot = {0.5f, 1.0f};
    fx->sizeDelta = {-24.0f, 8.0f};
    Imagen(fx, UiShape::RoundedPanel, kAcento)->borderScale = 0.1f;
    mgr->fxToqueDeBoton = fx;
    for (int i = 0; i < n; ++i) {
        auto* tab = NewUiObject(std::string("Tab_") + defs[i].clave, &tabs->transform());
        tab->anchorMin = {static_cast<float>(i) / n, 0.0f};
        tab->anchorMax = {static_cast<float>(i + 1) / n, 1.0f};
        tab->sizeDelta = {0.0f, 0.0f};
        auto* hit = Imagen(tab, UiShape::None, {1.0f, 1.0f, 1.0f, 0.0f}, true);
        auto* boton = tab->gameObject()->AddComponent<Button>();
        boton->targetGraphic = hit;
        auto* estado = tab->gameObject()->AddComponent<UIEstadoGenerico>();
        auto* irt = Centrado(&tab->transform(), "Icono", {0.5f, 0.64f}, {54.0f, 54.0f});
        estado->icono = Imagen(irt, defs[i].icono, kTextoSuave);
        estado->cambioDeColor = true;
        estado->colorEstados = {{0.62f, 0.60f, 0.72f, 1.0f}, kAcento};
        // As wide as the tab, less a margin: wide windows show "Mis niveles" at the size of the others.
        auto* lrt = Centrado(&tab->transform(), "Texto", {0.5f, 0.22f}, {-8.0f, 40.0f});
        lrt->anchorMin.x = 0.0f;
        lrt->anchorMax.x = 1.0f;
        TextoTraducido(lrt, defs[i].clave, defs[i].respaldo, 28.0f, TextAnchor::MiddleCenter, kTextoSuave);
        mgr->_screenSelectors.push_back(estado);
        mgr->_botonesSelectores.push_back(boton);
    }
    out.menu = mgr;
    raiz->SetActive(true);
    return out;
}

}  // namespace rieles
