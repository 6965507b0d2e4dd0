/*
 * Builds the overlay on which coin or gem icons fly to the currency bar, and keeps it in step each
 * frame. Positions are measured from the middle of the canvas: DestinosDeMonedas writes the
 * counters' offsets into two target transforms, the effect is given those transforms, and
 * DibujoDeMoneda copies each icon's local position to its centre-anchored image.
 */
#include "menus/EfectoDeMonedas.h"

#include "menus/HojaDeMenus.h"
#include "menus/UISuperiorManager.h"
#include "services/audio/AudioManager.h"
#include "wardrobe/CurrencyFX.h"

namespace rieles {
namespace {

constexpr Color kOro{1.0f, 0.80f, 0.25f, 1.0f};
constexpr Color kGema{0.45f, 0.85f, 1.0f, 1.0f};

// A counter's middle, measured from the middle of the screen in canvas units.
glm::vec3 DesdeElCentro(const Text* contador) {
    const RectTransform* rt = contador ? contador->rect() : nullptr;
    const Canvas* canvas = contador ? contador->gameObject()->GetComponentInParent<Canvas>() : nullptr;
    // Without a counter, or a canvas above it, the target falls back to the middle of the screen.
    if (!rt || !canvas) return glm::vec3(0.0f);
    const glm::vec2 c = rt->WorldRect().Center() - canvas->RootRect().Center();
    return {c.x, c.y, 0.0f};
}

}  // namespace

void DibujoDeMoneda::LateUpdate() {
    if (!icono || !imagen) return;
    if (auto* rt = imagen->rect()) rt->anchoredPosition = glm::vec2(icono->transform().LocalPosition());
    // Kind 1 is the gem and other values are drawn as a coin. It is read each frame, so an icon
    // whose kind changes is redrawn to match.
    const bool gema = icono->myImage == 1;
    imagen->shape = gema ? UiShape::Gem : UiShape::Coin;
    imagen->color = gema ? kGema : kOro;
}

void DestinosDeMonedas::LateUpdate() {
    UISuperiorManager* bar = UISuperiorManager::Instance();
    // With no bar the targets keep their last position.
    if (!bar) return;
    if (oro) oro->SetLocalPosition(DesdeElCentro(bar->oroText));
    if (gemas) gemas->SetLocalPosition(DesdeElCentro(bar->gemasText));
}

CurrencyFXManager* ConstruirEfectoDeMonedas(glm::ivec2 pantalla, int iconos) {
    using namespace menus;
    auto* raiz = GameObject::Create("CurrencyFX");
    raiz->SetActive(false);  // its fields are set before it wakes
    CanvasDeMenu(raiz, 150, pantalla);
    auto* vista = NewUiObject("Vista", &raiz->transform());
    vista->Stretch();
    auto* destinos = raiz->AddComponent<DestinosDeMonedas>();
    destinos->oro = &GameObject::Create("DestinoOro", &raiz->transform())->transform();
    destinos->gemas = &GameObject::Create("DestinoGemas", &raiz->transform())->transform();
    auto* fx = vista->gameObject()->AddComponent<CurrencyFXManager>();
    fx->targetOro = destinos->oro;
    fx->targetGemas = destinos->gemas;
    fx->_amountToInstance = iconos;
    fx->_currency = Prefab{"Moneda", [](GameObject& g) {
                               auto* rt = g.AddComponent<RectTransform>();
                               // The centre anchor makes anchoredPosition an offset from the
                               // middle of the parent, the measure DibujoDeMoneda writes.
                               rt->Place({0.5f, 0.5f}, {46.0f, 46.0f});
                               auto* img = g.AddComponent<Image>();
                               img->shape = UiShape::Coin;
                               img->color = kOro;
                               // The icons pass over the menus, so they must not take the pointer.
                               img->raycastTarget = false;
                               auto* d = g.AddComponent<DibujoDeMoneda>();
                               d->icono = g.AddComponent<CurrencyFXObject>();
                               d->imagen = img;
                           },
                           false};
    fx->playSound = [] {
        if (AudioManager* a = AudioManager::Instance()) a->PlaySound(AudioId::JuntarMonedas);
    };
    raiz->SetActive(true);
    return fx;
}

}  // namespace rieles
