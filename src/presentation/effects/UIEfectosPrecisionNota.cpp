#include "presentation/effects/UIEfectosPrecisionNota.h"

#include "gameplay/MngGameplay.h"
#include "engine/ui/Ui.h"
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
        r->anchorMin = r->anchorMax = glm::vec2(0.0f);
        r->anchoredPosition = p;
    }
}

TextoEmergente* TextoEmergente::Clonar(Transform* padre) const {
    GameObject* go = GameObject::Create(gameObject()->name(), padre);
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
    const bool dentro = s.name == estado && s.normalizedTime < 1.0f;
    if (dentro) {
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

void UIEfectosPrecisionNota::OnDestroy() { suscripciones_.clear(); }

TextoEmergente* UIEfectosPrecisionNota::Libre() {
    for (TextoEmergente* t : textsUI)
        if (t && (!t->enabled() || !t->gameObject()->ActiveSelf())) return t;
    if (!templateTexto) return nullptr;
    textsUI.push_back(templateTexto->Clonar(templateTexto->transform().Parent()));
    return textsUI.back();
}

void UIEfectosPrecisionNota::Mostrar(int32_t riel, const ValorDePrecision* nivel) {
    MngGameplay* g = Gameplay();
    if (!g || !nivel) return;
    TextoEmergente* t = Libre();
    if (!t) return;
    const glm::vec3 w = g->BotonEnMundo(riel);
    const glm::vec3 pantalla = mainCamera ? mainCamera->WorldToScreenPoint(w) : w;
    // Switched off first, so that an active text restarts its animation.
    if (t->gameObject()->ActiveSelf()) t->gameObject()->SetActive(false);
    t->SetEnabled(true);
    t->posicionPantalla = pantalla;
    t->texto = LanguageManager::Trad(nivel->nombreDePrecision);
    t->color = nivel->colorDePrecision;
    t->Aplicar();
    t->gameObject()->SetActive(true);
}

void UIEfectosPrecisionNota::AlTocarNota(Nota* nota) {
    // The press on a long note shows nothing: its text comes when it completes or is released.
    if (!nota || (nota->duracion > 0.0 && nota->duracionTocado == 0.0)) return;
    MngGameplay* g = Gameplay();
    if (!g) return;
    const ValorDePrecision* p = nota->tipoDePrecision;
    if (!p) p = g->Definicion().PrecisionDeNota(g->PrecisionDeToque(nota->segundo, g->Tiempo()), true);
    Mostrar(nota->posicion, p);
}

void UIEfectosPrecisionNota::AlPerderNota(Nota* nota) {
    MngGameplay* g = Gameplay();
    if (!nota || !g || g->Editando()) return;
    Mostrar(nota->posicion, g->Definicion().PrecisionDeNota(-1.0f, true));
}

}  // namespace rieles
