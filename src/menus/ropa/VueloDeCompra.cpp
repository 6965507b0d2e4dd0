/*
 * Flies a fixed set of icons along curves from the currency counters to a target rectangle. Volar
 * only fills in the flights, one per icon, and LateUpdate then moves, shrinks and hides the icons
 * from each flight's own clock. Positions are worked out once at the start, so a target that moves
 * later is not followed.
 */
#include "menus/ropa/VueloDeCompra.h"

#include "engine/core/Time.h"
#include "menus/UISuperiorManager.h"

#include <algorithm>

namespace rieles {

void VueloDeCompra::Awake() {
    if (!instance_) instance_ = this;
    // One flight per icon, matched by index: `iconos` must be filled before Awake and not grow
    // afterwards.
    vuelos_.assign(iconos.size(), {});
    for (Image* i : iconos)
        if (i) i->SetEnabled(false);
}

void VueloDeCompra::OnDestroy() {
    // A second copy never registered itself, so its end leaves the first one in place.
    if (instance_ == this) instance_ = nullptr;
}

// A rectangle's middle in this effect's own units (from its lower-left corner), across canvases.
glm::vec2 VueloDeCompra::Local(const RectTransform* rt, glm::vec2 fallback) const {
    auto* propio = gameObject()->GetComponent<RectTransform>();
    auto* canvas = gameObject()->GetComponentInParent<Canvas>();
    if (!rt || !propio || !canvas) return fallback;
    auto* otro = rt->gameObject()->GetComponentInParent<Canvas>();
    const float k = otro ? otro->ScaleFactor() : canvas->ScaleFactor();
    // Goes through pixels because canvases may scale differently: a centre at 100 under scale 2 is
    // pixel 200, which is 125 under an own scale of 1.6, less this rectangle's corner.
    const glm::vec2 pixeles = rt->WorldRect().Center() * k;
    return pixeles / canvas->ScaleFactor() - propio->WorldRect().min;
}

void VueloDeCompra::Volar(int32_t oro, int32_t gemas, const RectTransform* destino) {
    auto* propio = gameObject()->GetComponent<RectTransform>();
    if (!propio || iconos.empty()) return;
    const glm::vec2 size = propio->WorldRect().Size();
    const glm::vec2 hasta = Local(destino, size * 0.5f);
    UISuperiorManager* barra = UISuperiorManager::Instance();
    struct Salida {
        bool paga;
        const Text* contador;
        UiShape forma;
    } salidas[] = {{oro > 0, barra ? barra->oroText : nullptr, UiShape::Coin},
                   {gemas > 0, barra ? barra->gemasText : nullptr, UiShape::Gem}};
    std::size_t k = 0;
    for (auto& v : vuelos_) v.activo = false;
    for (const Salida& s : salidas) {
        if (!s.paga) continue;
        // Without a counter the icons leave from near the top right corner.
        const glm::vec2 desde = Local(s.contador ? s.contador->rect() : nullptr, {size.x - 120.0f, size.y - 60.0f});
        // `i` restarts for each currency but `k` does not, so gems take the icons after the gold
        // ones. If icons run out, the rest do not fly.
        for (int i = 0; i < kIconosPorMoneda && k < iconos.size(); ++i, ++k) {
            Vuelo& v = vuelos_[k];
            v.desde = desde;
            // Spreads the landing points from -25 to +25 units around the target's middle.
            v.hasta = hasta + glm::vec2((static_cast<float>(i) - 2.5f) * 10.0f, 0.0f);
            // The arc bows out to one side, a little differently for each icon.
            const glm::vec2 medio = (v.desde + v.hasta) * 0.5f;
            v.control = medio + glm::vec2(-160.0f + 40.0f * static_cast<float>(i), 60.0f);
            // Negative time is the wait before departure: icon 3 starts at -0.15 s.
            v.t = -kEscalonado * static_cast<float>(k);
            v.activo = true;
            if (iconos[k]) iconos[k]->shape = s.forma;
        }
    }
}

// Icons still waiting to depart count too.
int VueloDeCompra::EnVuelo() const {
    return static_cast<int>(std::count_if(vuelos_.begin(), vuelos_.end(), [](const Vuelo& v) { return v.activo; }));
}

void VueloDeCompra::LateUpdate() {
    const float dt = Time::UnscaledDeltaTime();
    for (std::size_t k = 0; k < vuelos_.size() && k < iconos.size(); ++k) {
        Vuelo& v = vuelos_[k];
        Image* icono = iconos[k];
        if (!icono) continue;
        if (!v.activo) {
            // Hides icons that an earlier, longer flight left visible when a new one restarted
            // them.
            if (icono->enabled()) icono->SetEnabled(false);
            continue;
        }
        v.t += dt;
        if (v.t >= kDuracion) {
            v.activo = false;
            icono->SetEnabled(false);
            continue;
        }
        const float s = std::clamp(v.t / kDuracion, 0.0f, 1.0f);
        // Eases in and out; `e` then drives both a quadratic curve, pulled toward `control`, and
        // the size, from 46 down to 23.
        const float e = s * s * (3.0f - 2.0f * s);
        const glm::vec2 p = (1.0f - e) * (1.0f - e) * v.desde + 2.0f * (1.0f - e) * e * v.control + e * e * v.hasta;
        icono->SetEnabled(v.t >= 0.0f);
        if (RectTransform* rt = icono->rect()) {
            rt->anchoredPosition = p;
            const float lado = 46.0f * (1.0f - 0.5f * e);
            rt->sizeDelta = {lado, lado};
        }
    }
}

}  // namespace rieles
