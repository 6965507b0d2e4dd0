#include "menus/ropa/ConstruirRopa.h"

#include "engine/core/Time.h"
#include "menus/HojaDeMenus.h"
#include "menus/PuestoDelPersonaje.h"
#include "menus/ropa/BotonDeRopa.h"
#include "menus/ropa/ControlSelectorRopa.h"
#include "menus/ropa/ControlSliderRopa.h"
#include "menus/ropa/VueloDeCompra.h"
#include "presentation/layout/Layout.h"
#include "wardrobe/AnimVoskMenu.h"
#include "wardrobe/PersonajeVosk.h"

#include <algorithm>
#include <tuple>

namespace rieles {
namespace {

using namespace menus;

constexpr float kAltoTabs = 136.0f;   // the menu's tab bar
constexpr float kAltoBarra = 104.0f;  // the currency bar
constexpr glm::vec2 kCarta{210.0f, 292.0f};
constexpr Color kOro{1.0f, 0.78f, 0.30f, 1.0f};
constexpr Color kGema{0.45f, 0.85f, 1.0f, 1.0f};

RectTransform* Centrado(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}) {
    auto* rt = Rect(padre, std::move(nombre), anchor, size, offset);
    rt->pivot = {0.5f, 0.5f};
    return rt;
}

// The canvas in front of the character follows the wardrobe screen: the same rectangle on the screen, shown
// exactly while the screen is; it draws after the 3D figure while the figure shows, and as an ordinary
// interface layer while a pop-up covers both.
class FrenteDeRopa final : public Component {
public:
    RectTransform* pantalla = nullptr;
    RectTransform* contenido = nullptr;
    Canvas* canvas = nullptr;
    Canvas* canvasDelMenu = nullptr;
    std::function<bool()> oculto;

    void Seguir() {
        if (!pantalla || !contenido || !canvas || !canvasDelMenu) return;
        const bool vista = pantalla->gameObject()->ActiveInHierarchy();
        if (contenido->gameObject()->ActiveSelf() != vista) contenido->gameObject()->SetActive(vista);
        const UiRect r = pantalla->WorldRect();
        const float k = canvasDelMenu->ScaleFactor() / canvas->ScaleFactor();
        contenido->anchoredPosition = r.min * k;
        contenido->sizeDelta = r.Size() * k;
        canvas->queue = oculto && oculto() ? RenderQueue::Transparent : RenderQueue::Overlay;
    }

protected:
    void LateUpdate() override { Seguir(); }
};

// The sparkle of a garment put on: a ring that grows and fades each time its object is switched on.
class DestelloDeEquipar final : public Component {
public:
    Image* anillo = nullptr;
    float t = 1.0f;

protected:
    void OnEnable() override { t = 0.0f; }
    void LateUpdate() override {
        if (!anillo) return;
        t += Time::UnscaledDeltaTime();
        const float s = std::min(t / 0.45f, 1.0f);
        anillo->SetEnabled(s < 1.0f);
        anillo->color.a = 1.0f - s;
        if (RectTransform* rt = anillo->rect()) rt->sizeDelta = glm::vec2(kCarta.x * (0.6f + 0.8f * s));
    }
};

BotonDeRopa* NuevoBoton(Transform* padre) {
    auto* rt = NewUiObject("BotonDeRopa", padre);
    rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
    rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = kCarta;
    auto* go = rt->gameObject();
    auto* b = go->AddComponent<BotonDeRopa>();
    b->grupo = go->AddComponent<CanvasGroup>();

    auto* anillo = Lleno(&rt->transform(), "Foco", -9.0f);
    b->anilloFoco = Imagen(anillo, UiShape::RoundedPanel, kAcento);
    b->anilloFoco->borderScale = 1.4f;
    auto* carta = Lleno(&rt->transform(), "Carta");
    b->fondo = Imagen(carta, UiShape::RoundedPanel, kPanelClaro, true);
    b->fondo->borderScale = 1.4f;
    b->boton = go->AddComponent<Button>();
    b->boton->targetGraphic = b->fondo;

    // The preview on a soft round backdrop.
    auto* marco = Centrado(&rt->transform(), "Marco", {0.5f, 1.0f}, {150.0f, 150.0f}, {0.0f, -92.0f});
    Imagen(marco, UiShape::Circle, {0.30f, 0.26f, 0.50f, 0.85f});
    b->iconoRopa = Imagen(Centrado(&marco->transform(), "Icono", {0.5f, 0.5f}, {136.0f, 136.0f}), UiShape::None, Colors::White);
    b->iconoRopa->preserveAspect = true;

    b->nombreRenderer = Texto(Centrado(&rt->transform(), "Nombre", {0.5f, 0.0f}, {194.0f, 40.0f}, {0.0f, 98.0f}), "", 30.0f);

    // The main label (a price with its coin or gem, or a word) and the two lines of a double price.
    auto* fila = Centrado(&rt->transform(), "Precio", {0.5f, 0.0f}, {194.0f, 42.0f}, {0.0f, 44.0f});
    b->filaPrecio = fila->gameObject();
    auto* icono = Rect(&fila->transform(), "Icono", {0.0f, 0.5f}, {34.0f, 34.0f}, {14.0f, 0.0f});
    icono->pivot = {0.0f, 0.5f};
    b->iconoPrecio = Imagen(icono, UiShape::Coin, kOro);
    b->precioRenderer = Texto(Lleno(&fila->transform(), "Texto"), "", 30.0f, TextAnchor::MiddleCenter, kOro);

    auto* doble = Centrado(&rt->transform(), "PrecioDoble", {0.5f, 0.0f}, {194.0f, 80.0f}, {0.0f, 46.0f});
    b->filaDoble = doble->gameObject();
    auto linea = [&](const char* nombre, float y, UiShape forma, Color c) {
        auto* l = Centrado(&doble->transform(), nombre, {0.5f, y}, {160.0f, 36.0f});
        auto* irt = Rect(&l->transform(), "Icono", {0.0f, 0.5f}, {30.0f, 30.0f}, {10.0f, 0.0f});
        irt->pivot = {0.0f, 0.5f};
        Image* i = Imagen(irt, forma, Colors::White);
        auto* trt = Rect(&l->transform(), "Texto", {0.0f, 0.5f}, {104.0f, 36.0f}, {48.0f, 0.0f});
        trt->pivot = {0.0f, 0.5f};
        return std::pair{i, Texto(trt, "", 28.0f, TextAnchor::MiddleLeft, c)};
    };
    std::tie(b->iconoPrecioC, b->precioCRenderer) = linea("Oro", 0.75f, UiShape::Coin, kOro);
    b->iconoPrecioC->color = kOro;
    std::tie(b->iconoPrecioG, b->precioGRenderer) = linea("Gemas", 0.25f, UiShape::Gem, kGema);
    b->iconoPrecioG->color = kGema;
    b->filaDoble->SetActive(false);

    // The badge of the worn garment.
    auto* insignia = Centrado(&rt->transform(), "Puesta", {1.0f, 1.0f}, {52.0f, 52.0f}, {-20.0f, -20.0f});
    Imagen(insignia, UiShape::Circle, kAcento);
    Imagen(Centrado(&insignia->transform(), "Tick", {0.5f, 0.5f}, {32.0f, 32.0f}), UiShape::Tick, kPanelClaro);
    b->insigniaEquipada = insignia->gameObject();
    b->insigniaEquipada->SetActive(false);

    auto* destello = Centrado(&rt->transform(), "Destello", {0.5f, 0.5f}, kCarta);
    destello->gameObject()->SetActive(false);
    auto* d = destello->gameObject()->AddComponent<DestelloDeEquipar>();
    d->anillo = Imagen(Centrado(&destello->transform(), "Anillo", {0.5f, 0.5f}, kCarta), UiShape::Ring, kAcento);
    b->equipParticles = destello->gameObject();
    return b;
}

}  // namespace

PantallaDeRopa ConstruirRopa(Transform* pantalla, Canvas* canvasDelMenu, PersonajeVosk* personaje,
                             std::function<bool()> oculto, glm::ivec2 tamPantalla) {
    PantallaDeRopa out;
    auto* pantallaRt = pantalla->gameObject()->GetComponent<RectTransform>();

    // The character's stage on the menu's screen: everything between the tab bar and the currency bar, so
    // that the camera can move in on a part and keep the whole figure clear of the menu's own bars.
    auto* escenario = NewUiObject("Escenario", pantalla);
    escenario->anchorMin = {0.5f, 0.0f};
    escenario->anchorMax = {0.5f, 1.0f};
    escenario->pivot = {0.5f, 0.5f};
    escenario->sizeDelta = {620.0f, -(kAltoTabs + kAltoBarra + 16.0f)};
    escenario->anchoredPosition = {0.0f, (kAltoTabs - kAltoBarra - 16.0f) * 0.5f};
    auto* pp = escenario->gameObject()->AddComponent<PuestoDelPersonaje>();
    pp->personaje = personaje;
    pp->puesto = escenario;
    pp->canvas = canvasDelMenu;
    pp->oculto = oculto;
    auto* foco = Centrado(&escenario->transform(), "Foco", {0.5f, 0.0f}, pp->sombraEnReposo);
    Imagen(foco, UiShape::Circle, {0.55f, 0.40f, 1.0f, 0.28f});
    pp->sombra = foco;
    // At rest the figure stands in the gap between the category tabs and the carousel; each category moves in
    // on its part, bringing it toward the gap's middle as far as the whole figure still fits the stage (the
    // tabs and the carousel draw over it).
    pp->encuadreEnReposo = {0.50f, 0.33f};
    pp->encuadres = {{{0.80f, 0.09f}, {0.62f, 0.27f}, {0.46f, 0.42f}, {0.64f, 0.09f}}};
    pp->tocado = [] {
        if (AnimVoskMenu* v = AnimVoskMenu::Instance()) v->VoskTocado();
    };
    // Presses on the figure's middle turn it (the rest of the stage still swipes between the menu's screens).
    auto* giro = Centrado(&escenario->transform(), "Giro", {0.5f, 0.5f}, {380.0f, 520.0f}, {0.0f, 90.0f});
    pp->zonaDeGiro = giro;
    out.puesto = pp;

    // The layer in front of the character.
    auto* raiz = GameObject::Create("Vestuario");
    raiz->SetActive(false);
    Canvas* frente = CanvasDeMenu(raiz, canvasDelMenu->sortingOrder + 10, tamPantalla);
    out.frente = frente;
    auto* contenido = NewUiObject("Contenido", &raiz->transform());
    contenido->anchorMin = contenido->anchorMax = {0.0f, 0.0f};
    contenido->pivot = {0.0f, 0.0f};
    auto* f = raiz->AddComponent<FrenteDeRopa>();
    f->pantalla = pantallaRt;
    f->contenido = contenido;
    f->canvas = frente;
    f->canvasDelMenu = canvasDelMenu;
    f->oculto = oculto;
    Transform* capa = &contenido->transform();

    // The category tabs under the currency bar, with the touch effect beneath the chosen one.
    auto* fila = Centrado(capa, "Categorias", {0.5f, 1.0f}, {660.0f, 96.0f}, {0.0f, -kAltoBarra - 70.0f});
    Imagen(fila, UiShape::RoundedPanel, kPanel)->borderScale = 1.2f;
    auto* sel = contenido->gameObject()->AddComponent<ControlSelectorRopa>();
    struct Tab {
        const char* clave;
        const char* respaldo;
    };
    const Tab tabs[] = {{"wardrobe_top", "Top"}, {"wardrobe_bottom", "Bottom"}, {"wardrobe_feet", "Feet"}, {"wardrobe_face", "Face"}};
    for (int i = 0; i < 4; ++i) {
        auto* tab = NewUiObject(std::string("Tab_") + tabs[i].clave, &fila->transform());
        tab->anchorMin = {static_cast<float>(i) / 4.0f, 0.0f};
        tab->anchorMax = {static_cast<float>(i + 1) / 4.0f, 1.0f};
        tab->sizeDelta = {-12.0f, -16.0f};
        auto* pastilla = Imagen(tab, UiShape::RoundedPanel, kPanelClaro, true);
        pastilla->borderScale = 0.8f;
        auto* boton = tab->gameObject()->AddComponent<Button>();
        boton->targetGraphic = pastilla;
        auto* estado = tab->gameObject()->AddComponent<UIEstadoGenerico>();
        estado->icono = pastilla;
        estado->cambioDeColor = true;
        estado->colorEstados = {kPanelClaro, {0.26f, 0.52f, 0.30f, 1.0f}};
        TextoTraducido(Lleno(&tab->transform(), "Texto", 6.0f), tabs[i].clave, tabs[i].respaldo, 30.0f);
        sel->_screenSelectors.push_back(estado);
    }

    // The touch effect, drawn over the tabs' lower edge.
    auto* fx = NewUiObject("Toque", &fila->transform());
    fx->anchorMin = {0.75f, 0.0f};
    fx->anchorMax = {1.0f, 0.0f};
    fx->pivot = {0.5f, 0.0f};
    fx->sizeDelta = {-40.0f, 6.0f};
    fx->anchoredPosition = {0.0f, 1.0f};
    Imagen(fx, UiShape::RoundedPanel, kAcento)->borderScale = 0.1f;
    sel->fxToqueDeBoton = fx;

    // The garment carousel above the menu's tab bar.
    auto* linea = Centrado(capa, "Linea", {0.5f, 0.0f}, {4000.0f, 6.0f}, {0.0f, kAltoTabs + 170.0f});
    Imagen(linea, UiShape::None, {0.55f, 0.45f, 0.95f, 0.55f});
    auto* carrusel = NewUiObject("Carrusel", capa);
    carrusel->anchorMin = carrusel->anchorMax = {0.5f, 0.0f};
    carrusel->pivot = {0.5f, 0.5f};
    carrusel->anchoredPosition = {0.0f, kAltoTabs + 170.0f};
    carrusel->sizeDelta = {960.0f, kCarta.y};  // neighbours 240 units from the middle
    auto* csr = carrusel->gameObject()->AddComponent<ControlSliderRopa>();
    csr->templateBoton = NuevoBoton(&carrusel->transform());
    csr->copiarTemplate = [](Transform* padre) { return NuevoBoton(padre); };
    csr->lineaFondo = linea->gameObject();
    csr->umbralDeltaScroll = 0.03f;
    sel->sliderRopa = csr;
    sel->animatorCamara = &pp->camara;
    sel->animarVestuario = [] {
        if (AnimVoskMenu* v = AnimVoskMenu::Instance()) v->AnimarVestuario();
    };
    out.selector = sel;
    out.carrusel = csr;

    // The purchase's coins, over everything on this layer.
    auto* vuelo = Lleno(capa, "Vuelo");
    auto* v = vuelo->gameObject()->AddComponent<VueloDeCompra>();
    for (int i = 0; i < 2 * VueloDeCompra::kIconosPorMoneda; ++i) {
        auto* irt = Rect(&vuelo->transform(), "Icono", {0.0f, 0.0f}, {46.0f, 46.0f});
        irt->pivot = {0.5f, 0.5f};
        v->iconos.push_back(Imagen(irt, UiShape::Coin, Colors::White));
    }
    out.vuelo = v;
    // Hidden until its screen shows (the menu hides every screen but home when it starts).
    contenido->gameObject()->SetActive(false);
    raiz->SetActive(true);
    return out;
}

}  // namespace rieles
