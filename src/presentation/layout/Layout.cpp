/*
 * Turns settings and states into changes on interface rectangles, animators, transforms and
 * materials. Lining up children runs in one path: the late update looks for a change, the valid
 * children are gathered and measured, a pure function computes their insets, and each inset is
 * written back through anchors. Sizing by fraction instead rewrites the anchors on every late
 * update. The state and animator setters push a value on when called and do nothing without their
 * target. The last functions choose a readable ink from the luminance of the fill.
 */
#include "presentation/layout/Layout.h"

#include "engine/core/Time.h"
#include "services/audio/AudioManager.h"

#include <algorithm>
#include <cmath>

namespace rieles {

// --- Lining up children -----------------------------------------------------------------------------------

std::vector<float> InsetsDistribuidos(const std::vector<float>& tamanios, float P, float cruz,
                                      const ParametrosDistribucion& p) {
    const std::size_t n = tamanios.size();
    std::vector<float> insets;
    if (n == 0) return insets;
    insets.reserve(n);
    const float f = p.factor;
    if (p.tipo == Relacion::DistribucionAutomatica && n >= 2) {
        // Distances between child centres: with f = 1 the first child touches the start edge and the last
        // one the end edge.
        const float w1 = tamanios.front(), wn = tamanios.back();
        // For P = 100, sizes 20, 30, 10 and f = 1, g = (100 - 15) / 2 = 42.5, so the centres fall
        // at 10, 52.5 and 95 and the insets are 0, 37.5 and 90. With f = 0 the outer centres lie
        // on the edges themselves, so half of each outer child sticks out.
        const float g = (P - f * 0.5f * (w1 + wn)) / static_cast<float>(n - 1);
        float d = f * w1 * 0.5f;
        for (float s : tamanios) {
            insets.push_back(d - s * 0.5f);
            d += g;
        }
        return insets;
    }
    float g = 0.0f;
    if (p.tipo == Relacion::Proporcional)
        g = cruz * p.proporcional;
    else if (p.tipo == Relacion::ValorAbsoluto)
        g = p.absoluto;
    // A single child spread automatically sits like a block of one: aligned by f in the free space.
    float suma = 0.0f;
    for (float s : tamanios) suma += s;
    // The free space can be negative: the block then overflows, by the same amount at both ends
    // when f is 0.5. For P = 100, sizes 20 and 30, g = 10 and f = 0.5, d starts at 20 and the
    // insets are 20 and 50.
    float d = f * (P - (suma + g * static_cast<float>(n - 1)));
    for (float s : tamanios) {
        insets.push_back(d);
        d += g + s;
    }
    return insets;
}

void ColocarDesdeBorde(RectTransform& r, int eje, float inset, float tamanio) {
    r.anchorMin[eje] = 0.0f;
    r.anchorMax[eje] = 0.0f;
    r.sizeDelta[eje] = tamanio;
    // With both anchors at 0, sizeDelta is the size itself and this position runs from the
    // parent's start edge to the pivot: inset 20, size 40 and pivot 0.5 give 40.
    r.anchoredPosition[eje] = inset + tamanio * r.pivot[eje];
}

// Takes direct children only, in hierarchy order. One mark with ignoreLayout on is enough to leave
// a child out; a mark with it off has no effect.
std::vector<RectTransform*> LayoutDistribuyeAlineados::JuntarHijosValidos() const {
    std::vector<RectTransform*> hijos;
    for (Transform* t : transform().Children()) {
        GameObject* go = t->gameObject();
        if (!go->ActiveSelf()) continue;
        auto* r = go->GetComponent<RectTransform>();
        if (!r) continue;
        bool ignorado = false;
        for (auto* marca : go->GetComponents<LayoutIgnorar>()) ignorado = ignorado || marca->ignoreLayout;
        if (!ignorado) hijos.push_back(r);
    }
    return hijos;
}

void LayoutDistribuyeAlineados::Repartir() {
    auto* propio = GetComponent<RectTransform>();
    if (!propio) return;
    const std::vector<RectTransform*> hijos = JuntarHijosValidos();
    if (hijos.empty()) return;
    const int eje = std::clamp(EjeInt(), 0, 1);
    const UiRect padre = propio->WorldRect();
    const glm::vec2 tam = padre.Size();
    std::vector<float> tamanios;
    tamanios.reserve(hijos.size());
    // All sizes are read before any child is moved, then written back as fixed sizes. A child that
    // stretched with its parent along this axis therefore stops stretching after the first pass.
    for (RectTransform* h : hijos) tamanios.push_back(h->RectIn(padre).Size()[eje]);
    const ParametrosDistribucion p{tipoDeSeparacion, FactorOffsetInicialSobreEje(), separacionValorAbsoluto,
                                   separacionProporcional};
    const std::vector<float> insets = InsetsDistribuidos(tamanios, tam[eje], tam[1 - eje], p);
    for (std::size_t i = 0; i < hijos.size(); ++i) ColocarDesdeBorde(*hijos[i], eje, insets[i], tamanios[i]);
}

void LayoutDistribuyeAlineados::LateUpdate() {
    auto* propio = GetComponent<RectTransform>();
    if (!propio) return;
    const glm::vec2 tam = propio->WorldRect().Size();
    const std::size_t hijos = JuntarHijosValidos().size();
    // Only the parent's size and the number of valid children are compared. A change in a child's
    // size, in the order or in the spacing settings needs MarcarParaReconstruir to take effect.
    if (!sucio_ && tam == ultimoTamanio_ && hijos == ultimosHijos_) return;
    sucio_ = false;
    ultimoTamanio_ = tam;
    ultimosHijos_ = hijos;
    Repartir();
}

// --- Sizing as a fraction of the parent -------------------------------------------------------------------

glm::vec2 AnchorsProporcionales(float p, float align) {
    // The span is p for any align. With p = 0.5, align 0 gives (0, 0.5), 1 gives (0.25, 0.75) and
    // 2 gives (0.5, 1).
    return {(1.0f - p) * align * 0.5f, 1.0f - (1.0f - p) * (2.0f - align) * 0.5f};
}

void LayoutTamPorcentualRapida::ProporcionAnchor(RectTransform& rectT, int eje, float proporcion,
                                                  VerticalAlignment align) {
    const glm::vec2 a = AnchorsProporcionales(proporcion, static_cast<float>(align));
    rectT.anchorMin[eje] = a.x;
    rectT.anchorMax[eje] = a.y;
    // Both offsets 0: the rectangle is exactly the anchors' span.
    rectT.sizeDelta[eje] = 0.0f;
    rectT.anchoredPosition[eje] = 0.0f;
}

void LayoutTamPorcentualRapida::Aplicar() {
    auto* r = GetComponent<RectTransform>();
    if (!r) return;
    // The same enum serves both axes: here Bottom means the start edge and Top the end edge.
    if (controlaHorizontal) ProporcionAnchor(*r, 0, proporcionHorizontal, alineacionHorizontal);
    if (controlaVertical) ProporcionAnchor(*r, 1, proporcionVertical, alineacionVertical);
}

// --- States, groups and animator setters ------------------------------------------------------------------

namespace {

template <class T>
std::size_t IndiceDeEstado(int32_t v, const std::vector<T>& v_) {
    // The list must not be empty, or the upper bound would fall below the lower one; callers check
    // this first. With three states, 7 picks index 2 and -1 picks index 0.
    return static_cast<std::size_t>(std::clamp<int64_t>(v, 0, static_cast<int64_t>(v_.size()) - 1));
}

Animator* AnimatorDelObjeto(const Component& c) {
    auto* a = c.GetComponent<ComponenteAnimator>();
    return a ? &a->animator : nullptr;
}

}  // namespace

// The search runs once and a failed one is remembered too, so an animator component added after
// the first call is not found.
Animator* UIEstadoGenerico::GetAnimator() {
    if (!buscado_) {
        animator_ = GetComponent<ComponenteAnimator>();
        buscado_ = true;
    }
    return animator_ ? &animator_->animator : nullptr;
}

// The animator receives the raw value, while the sprite and colour lists clamp it to their length.
// The animator is updated even when there is no icon.
void UIEstadoGenerico::EstadoInt(int32_t v) {
    estado = v;
    if (Animator* a = GetAnimator()) {
        if (modoBoolean)
            a->SetBool(parametroAnimator, v > 0);
        else
            a->SetInteger(parametroAnimator, v);
    }
    if (!icono) return;
    if (cambioDeSprite && !spritesEstados.empty()) icono->sprite = spritesEstados[IndiceDeEstado(v, spritesEstados)];
    if (cambioDeColor && !colorEstados.empty()) icono->color = colorEstados[IndiceDeEstado(v, colorEstados)];
}

void AgrupadorDeEstadoUI::Awake() {
    if (buscarEnHijosAutomaticamente) {
        elementosUIInteractivos.clear();
        // The walk starts at this object and also enters inactive children, so controls hidden at
        // this moment join the group. Entries set by hand were cleared above.
        std::vector<Transform*> pendientes{&transform()};
        while (!pendientes.empty()) {
            Transform* t = pendientes.back();
            pendientes.pop_back();
            for (auto* s : t->gameObject()->GetComponents<Selectable>()) elementosUIInteractivos.push_back(s);
            for (Transform* h : t->Children()) pendientes.push_back(h);
        }
    }
    if (!raycaster) raycaster = GetComponent<Canvas>();
    Aplicar();
}

// Overwrites the interactable state of every listed control, including one that was switched off
// individually.
void AgrupadorDeEstadoUI::Aplicar() {
    for (Selectable* s : elementosUIInteractivos)
        if (s) s->SetInteractable(enabled());
    if (raycaster) raycaster->routePointers = enabled();
}

Animator* AnimatorEntradaDeDatos::GetAnimator() { return animator ? animator : AnimatorDelObjeto(*this); }

// The argument's type picks the animator setter: Set(1.0f) writes a float, Set(true) a boolean and
// Set(1) an integer.
void AnimatorEntradaDeDatos::Set(float nuevo) {
    if (Animator* a = GetAnimator(); a && !parametro.empty()) a->SetFloat(parametro, nuevo);
}
void AnimatorEntradaDeDatos::Set(bool nuevo) {
    if (Animator* a = GetAnimator(); a && !parametro.empty()) a->SetBool(parametro, nuevo);
}
void AnimatorEntradaDeDatos::Set(int32_t nuevo) {
    if (Animator* a = GetAnimator(); a && !parametro.empty()) a->SetInteger(parametro, nuevo);
}
void AnimatorEntradaDeDatos::SetTrigger(const std::string& strTrigger) {
    if (Animator* a = GetAnimator(); a && !strTrigger.empty()) a->SetTrigger(strTrigger);
}

void AnimatorEntradaDeDatosSpray::Animar() {
    Animator* a = GetAnimator();
    if (!a) return;
    // The sound needs an animator to be present, but the trigger fires even without an audio
    // manager.
    if (AudioManager* m = AudioManager::Instance()) m->PlaySound(AudioId::TituloGraffiti);
    a->SetTrigger("animar_spray_title");
}

// --- Transforms and materials -----------------------------------------------------------------------------

void CopiarTransform::Actualizar() {
    if (!queTransform) return;
    using namespace BloqueoTransform;
    // A set bit locks its axis. The default of 126 (14 + 112) locks all six, so nothing is copied
    // until a bit is cleared: 122 frees only the y position.
    if ((limites & Pos) != Pos) {
        glm::vec3 p = transform().Position();
        const glm::vec3 q = queTransform->Position();
        const int32_t bits[3] = {PosX, PosY, PosZ};
        for (int i = 0; i < 3; ++i)
            if (!(limites & bits[i])) p[i] = q[i];
        transform().SetPosition(p);
    }
    if ((limites & Rot) != Rot) {
        glm::vec3 e = transform().EulerAngles();
        const glm::vec3 q = queTransform->EulerAngles();
        const int32_t bits[3] = {RotX, RotY, RotZ};
        for (int i = 0; i < 3; ++i)
            if (!(limites & bits[i])) e[i] = q[i];
        transform().SetEulerAngles(e);
    }
}

// From (0, 0), four steps reach (1, 0.5) and four more return to (0, 0). The exact comparisons
// hold because quarters are exact in floating point; a start off the 0.25 grid would miss both and
// let xPOS grow without end.
void AnimatedMaterial::Avanzar() {
    xPOS += 0.25f;
    if (xPOS == 1.0f) yPOS += 0.5f;
    if (xPOS == 2.0f) {
        yPOS -= 0.5f;
        xPOS = 0.0f;
    }
}

Routine AnimatedMaterial::Ciclo() {
    for (;;) {
        // Waiting first keeps the starting frame on show for a full step. The loop changes only
        // the offsets; Update sends them to the material.
        co_await WaitForSeconds{kPaso};
        Avanzar();
    }
}

void AnimatedMaterial::Update() {
    if (myMaterial) myMaterial->SetVector("_MainTex_ST", {1.0f, 1.0f, xPOS, yPOS});
}

void RotateOnTouch::OnDrag(const PointerEvent& e) {
    if (!voskCont) return;
    // The event moves in canvas units; the turn follows the pixels dragged.
    const Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
    // A drag of 50 canvas units at scale 2 is 100 pixels, which at 0.4 degrees per pixel lowers
    // the y angle by 40.
    const float pixeles = e.delta.x * (canvas ? canvas->ScaleFactor() : 1.0f);
    glm::vec3 angulos = voskCont->LocalEulerAngles();
    angulos.y -= rotateSpeed * pixeles;
    voskCont->SetLocalEulerAngles(angulos);
}

// --- Ink on a fill ------------------------------------------------------------------------------------------

namespace {
constexpr Color kTintaOscura{0.05f, 0.04f, 0.10f, 1.0f};
// The channels must be made linear before they are weighted, since sRGB values are not
// proportional to light. Alpha is ignored.
float Luminancia(Color c) {
    const auto lineal = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lineal(c.r) + 0.7152f * lineal(c.g) + 0.0722f * lineal(c.b);
}
}  // namespace

float Contraste(Color a, Color b) {
    const float la = Luminancia(a), lb = Luminancia(b);
    // The order of the colours does not matter. The 0.05 terms keep the divisor above zero and set
    // the top of the range: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Dark only where it reads clearly better: on a mid-tone fill white reads as well and keeps the look.
bool TintaOscura(Color fondo) { return Contraste(kTintaOscura, fondo) > 1.5f * Contraste(Colors::White, fondo); }

// The 1.5 factor puts the switch near a fill luminance of 0.24: pure red (0.21) keeps white ink,
// pure green (0.72) takes the dark one.
Color TintaSobre(Color fondo) { return TintaOscura(fondo) ? kTintaOscura : Colors::White; }

}  // namespace rieles
