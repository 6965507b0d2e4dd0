/*
 * Places a banner next to the far part of the rails and fades it out when its time is up.
 * LateUpdate calls Colocar every frame, so the banner follows camera and canvas changes.
 */
#include "presentation/hud/ColocacionHud.h"

#include "engine/core/Time.h"
#include "gameplay/MngGameplay.h"
#include "presentation/RielesEnPantalla.h"

#include <algorithm>

namespace rieles {

void CartelBonus::Colocar() {
    MngGameplay* g = gameplay ? gameplay : MngGameplay::Singleton();
    Camera* cam = camara ? camara : Camera::Main();
    auto* rt = GetComponent<RectTransform>();
    const Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    if (!g || !cam || !rt || !canvas) return;
    // Projected points are divided by this to become canvas units; the floor prevents a division
    // by zero.
    const float escala = std::max(canvas->ScaleFactor(), 1e-6f);
    const UiRect raiz = canvas->RootRect();
    using namespace RielesEnPantalla;
    const Caja lejos = CajaDeRieles(*g, *cam, longitudRieles * fraccionLejana, longitudRieles);
    lejano_ = {lejos.min / escala, lejos.max / escala};
    // The rails' right edge where the banner would stand beside them: a little nearer than the far end.
    const float z = longitudRieles * fraccionLejana * 0.8f;
    const glm::vec2 borde = glm::vec2(APantalla(*g, *cam, {g->anchoTotal * 0.5f, 0.0f, z})) / escala;
    const glm::vec2 tam = rt->sizeDelta;
    rt->anchorMin = rt->anchorMax = glm::vec2(0.0f);
    rt->pivot = {0.5f, 0.5f};
    const float libre = raiz.max.x - borde.x - 2.0f * margen;
    // Shrinks to fit but never enlarges: a 400-wide banner with 300 free gets 0.75 and stays
    // beside the rails, while 150 free gives 0.375, below half, and moves it over them.
    const float s = std::min(1.0f, libre / tam.x);
    if (s >= 0.5f) {
        rt->scale = glm::vec2(s);
        rt->anchoredPosition = {borde.x + margen + tam.x * s * 0.5f,
                                std::clamp(borde.y, raiz.min.y + tam.y, raiz.max.y - tam.y * 2.5f)};
    } else {
        // No room beside the rails: over their middle, below the far end.
        rt->scale = glm::vec2(1.0f);
        const float x = (lejano_.min.x + lejano_.max.x) * 0.5f;
        rt->anchoredPosition = {std::clamp(x, raiz.min.x + tam.x * 0.5f, raiz.max.x - tam.x * 0.5f),
                                lejano_.min.y - margen - tam.y * 0.5f};
    }
}

void CartelBonus::LateUpdate() {
    t_ += Time::UnscaledDeltaTime();
    Colocar();
    // Opaque until the last fundido seconds: with duracion 2 and fundido 0.5, alpha is 0.5 at 1.75
    // s.
    const float a = fundido > 0.0f ? std::clamp((duracion - t_) / fundido, 0.0f, 1.0f) : 1.0f;
    if (auto* grupo = GetComponent<CanvasGroup>()) grupo->alpha = a;
    if (t_ >= duracion) gameObject()->SetActive(false);
}

}  // namespace rieles
