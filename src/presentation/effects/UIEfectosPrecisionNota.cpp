/*
 * Shows a judged note's precision level as a short animated text above its rail. The gameplay's
 * hit and miss events reach AlTocarNota and AlPerderNota, which choose the level and pass it to
 * Mostrar. Mostrar takes the rail's text from the pool, fills it, has Colocar work out size and
 * place, copies the result to the interface with Aplicar and switches the object on, which starts
 * the pop. OnCompleteAnimHit switches it off again once the pop is over.
 */
#include "presentation/effects/UIEfectosPrecisionNota.h"

#include "gameplay/MngGameplay.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Ui.h"
#include "presentation/RielesEnPantalla.h"

#include <algorithm>
#include "services/LanguageManager.h"

namespace rieles {

// --- Texts and their animation ----------------------------------------------------------------------------

void TextoEmergente::Aplicar() {
    auto* ui = GetComponent<Text>();
    if (!ui) return;
    ui->SetText(texto);
    ui->color = color;
    ui->fontSize = tamanio;
    if (auto* r = GetComponent<RectTransform>()) {
        const Canvas* canvas = gameObject()->GetComponentInParent<Canvas>();
        const glm::vec2 p = canvas ? canvas->ScreenToCanvas(glm::vec2(posicionPantalla)) : glm::vec2(posicionPantalla);
        // Both anchors go to the bottom left corner, so the converted point can be used directly
        // as the position.
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->anchoredPosition = p;
        if (caja.x > 0.0f && caja.y > 0.0f) r->sizeDelta = caja;
    }
}

TextoEmergente* TextoEmergente::Clonar(Transform* padre) const {
    GameObject* go = GameObject::Create(gameObject()->name(), padre);
    // Inactive before any component is added, so the pop cannot start on a half-copied object;
    // Mostrar switches it on later.
    go->SetActive(false);
    if (const auto* r = GetComponent<RectTransform>()) {
        auto* copia = go->AddComponent<RectTransform>();
        copia->anchorMin = r->anchorMin;
        copia->anchorMax = r->anchorMax;
        copia->pivot = r->pivot;
        copia->anchoredPosition = r->anchoredPosition;
        copia->sizeDelta = r->sizeDelta;
        copia->scale = r->scale;
    }
    if (const auto* ui = GetComponent<Text>()) {
        auto* copia = go->AddComponent<Text>();
        copia->fontSize = ui->fontSize;
        copia->alignment = ui->alignment;
        copia->richText = ui->richText;
        copia->bestFit = ui->bestFit;
        copia->shadow = ui->shadow;
        copia->shadowOffset = ui->shadowOffset;
        copia->shadowColor = ui->shadowColor;
        copia->color = ui->color;
        copia->raycastTarget = ui->raycastTarget;
    }
    go->transform().SetLocalPosition(transform().LocalPosition());
    go->transform().SetLocalScale(transform().LocalScale());
    auto* t = go->AddComponent<TextoEmergente>();
    t->texto = texto;
    t->color = color;
    t->posicionPantalla = posicionPantalla;
    t->tamanio = tamanio;
    t->caja = caja;
    t->estadoPop = estadoPop;
    if (auto* a = GetComponent<ComponenteAnimator>()) go->AddComponent<ComponenteAnimator>()->animator = a->animator;
    if (auto* f = GetComponent<OnCompleteAnimHit>()) go->AddComponent<OnCompleteAnimHit>()->estado = f->estado;
    return t;
}

void TextoEmergente::OnEnable() {
    if (auto* a = GetComponent<ComponenteAnimator>(); a && !estadoPop.empty()) a->animator.Play(estadoPop, 0, 0.0f);
}

void OnCompleteAnimHit::LateUpdate() {
    auto* a = GetComponent<ComponenteAnimator>();
    if (!a) return;
    const AnimatorStateInfo& s = a->animator.CurrentState(0);
    // The state counts as running only until its normalized time reaches 1, so a finished state
    // that the animator still rests in also ends the pop.
    const bool dentro = s.name == estado && s.normalizedTime < 1.0f;
    if (dentro) {
        // Remembering the entry keeps the object on while the animator has not reached the watched
        // state yet; without it a fresh pop-up could vanish on its first frame.
        entro_ = true;
    } else if (entro_) {
        entro_ = false;
        gameObject()->SetActive(false);
    }
}

void NoteHit::Animate(const std::string& nombre) {
    if (noteAnim) noteAnim->animator.SetTrigger("note_" + nombre);
}

// --- The pop-up pool --------------------------------------------------------------------------------------

MngGameplay* UIEfectosPrecisionNota::Gameplay() const { return gameplay ? gameplay : MngGameplay::Singleton(); }

void UIEfectosPrecisionNota::Start() {
    if (templateTexto) {
        // The template is only a model to copy from and is never shown itself.
        templateTexto->gameObject()->SetActive(false);
        for (int32_t i = 0; i < cantPool; ++i) textsUI.push_back(templateTexto->Clonar(templateTexto->transform().Parent()));
    }
    if (MngGameplay* g = Gameplay()) {
        suscripciones_.push_back(g->AlTocarNota.Subscribe([this](Nota* n) { AlTocarNota(n); }));
        suscripciones_.push_back(g->AlPerderNota.Subscribe([this](Nota* n) { AlPerderNota(n); }));
        if (!mainCamera) mainCamera = g->puertas.camara;
    }
    if (!mainCamera) mainCamera = Camera::Main();
}

// The handlers capture `this`, so they must not outlive the component.
void UIEfectosPrecisionNota::OnDestroy() { suscripciones_.clear(); }

void UIEfectosPrecisionNota::Colocar(TextoEmergente& t, int32_t riel, std::size_t letras) {
    MngGameplay* g = Gameplay();
    const Canvas* canvas = t.gameObject()->GetComponentInParent<Canvas>();
    if (!g || !mainCamera || !canvas) {
        // Without a camera or canvas no layout is possible; size and box keep their earlier
        // values.
        t.posicionPantalla = g ? g->BotonEnMundo(riel) : glm::vec3(0.0f);
        return;
    }
    // The layout below is in canvas units, so screen pixels are divided by this scale; the floor
    // prevents a division by zero.
    const float escala = std::max(canvas->ScaleFactor(), 1e-6f);
    const UiRect raiz = canvas->RootRect();
    using namespace RielesEnPantalla;
    const int n = std::max(1, g->CantidadSeccionesRiel());
    const glm::vec2 p = glm::vec2(APantalla(*g, *mainCamera, LocalDeRiel(*g, riel, zTexto))) / escala;
    // The rails' spacing on screen at the hit line, from the neighbour (one rail: the whole width).
    float paso = raiz.Size().x;
    if (n > 1) {
        // The last rail has no neighbour on its right and measures against the one on its left.
        const int vecino = riel + 1 < n ? riel + 1 : riel - 1;
        paso = std::abs(glm::vec2(APantalla(*g, *mainCamera, LocalDeRiel(*g, vecino, zTexto))).x / escala - p.x);
    }
    // Neighbours stand in different rows, so a box may be up to twice the spacing wide (less a gap); it is
    // centred on its rail and stays inside the screen.
    const float x = std::clamp(p.x, raiz.min.x + 8.0f, raiz.max.x - 8.0f);
    // Twice the distance to the nearer side keeps a centred box on screen: with rails 100 apart
    // the limit is 190, but 60 units from the left edge it drops to 120.
    float ancho = std::min({anchoMaximo, n > 1 ? paso * 1.9f : anchoMaximo, 2.0f * (x - raiz.min.x), 2.0f * (raiz.max.x - x)});
    ancho = std::max(ancho, 8.0f);
    const int fila = n > 1 ? riel % 2 : 0;
    // With the default sizes, even rails are centred 42 above the line and odd rails 110, which
    // leaves 4 units between the 64-high rows.
    float y = p.y + margen + altoCaja * (static_cast<float>(fila) + 0.5f) + 4.0f * static_cast<float>(fila);
    // The upper limit depends on the row: the lower one stops 100 below the top and the upper one
    // 36, so they stay a full row apart there.
    y = std::clamp(y, raiz.min.y + altoCaja * 0.5f, raiz.max.y - altoCaja * (1.5f - static_cast<float>(fila)) - 4.0f);
    // The font fits the box at once (the best fit below only trims what this estimate leaves over).
    const float porAncho = ancho / (avanceLetra * static_cast<float>(std::max<std::size_t>(letras, 1)));
    t.tamanio = std::min({templateTexto ? templateTexto->tamanio : t.tamanio, porAncho, altoCaja * 0.8f});
    t.caja = {ancho, altoCaja};
    // Back to pixels, because Aplicar converts from screen to canvas itself.
    t.posicionPantalla = glm::vec3(glm::vec2(x, y) * escala, 0.0f);
}

void UIEfectosPrecisionNota::Mostrar(int32_t riel, const ValorDePrecision* nivel) {
    MngGameplay* g = Gameplay();
    if (!g || !nivel || riel < 0 || riel >= std::max(1, g->CantidadSeccionesRiel()) || !templateTexto) return;
    // The pool is indexed by rail, so it grows until this rail has its own text, even beyond
    // `cantPool`.
    while (textsUI.size() <= static_cast<std::size_t>(riel))
        textsUI.push_back(templateTexto->Clonar(templateTexto->transform().Parent()));
    TextoEmergente* t = textsUI[static_cast<std::size_t>(riel)];
    if (!t) return;
    // Switched off first, so that the rail's text restarts its animation with the new judgement.
    if (t->gameObject()->ActiveSelf()) t->gameObject()->SetActive(false);
    t->SetEnabled(true);
    t->texto = LanguageManager::Trad(nivel->nombreDePrecision);
    t->color = nivel->colorDePrecision;
    // Letters are counted as code points, since an accented letter takes several bytes in UTF-8
    // and would shrink the font. Colocar has to run before Aplicar, which copies the size, box and
    // place it sets.
    Colocar(*t, riel, Utf8ToU32(t->texto).size());
    t->Aplicar();
    if (auto* ui = t->GetComponent<Text>()) ui->bestFit = true;
    t->gameObject()->SetActive(true);
}

void UIEfectosPrecisionNota::AlTocarNota(Nota* nota) {
    // The press on a long note shows nothing: its text comes when it completes or is released.
    if (!nota || (nota->duracion > 0.0 && nota->duracionTocado == 0.0)) return;
    MngGameplay* g = Gameplay();
    if (!g) return;
    const ValorDePrecision* p = nota->tipoDePrecision;
    // A note without a stored level is judged now, from its own time and the current one.
    if (!p) p = g->Definicion().PrecisionDeNota(g->PrecisionDeToque(nota->segundo, g->Tiempo()), true);
    Mostrar(nota->posicion, p);
}

void UIEfectosPrecisionNota::AlPerderNota(Nota* nota) {
    MngGameplay* g = Gameplay();
    if (!nota || !g || g->Editando()) return;
    // A lost note has no timing to judge, so its level is the one the definition gives for a
    // precision of -1.
    Mostrar(nota->posicion, g->Definicion().PrecisionDeNota(-1.0f, true));
}

}  // namespace rieles
