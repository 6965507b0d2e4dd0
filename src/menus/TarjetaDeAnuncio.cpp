/*
 * Puts the card held by a platform::BreakCards on screen and polls it each frame. Update deals
 * with the back keys and the focus, and LateUpdate copies the card's present state into the
 * widgets. The source is looked up again on each use (cards when set, AdManager::Cards()
 * otherwise), and having neither counts as no card. The component sits on the root while only its
 * child contenido is switched off, so hiding the card does not switch off the object that watches
 * for the next one.
 */
#include "menus/TarjetaDeAnuncio.h"

#include "menus/HojaDeMenus.h"
#include "platform/ads/AdNetwork.h"
#include "services/LanguageManager.h"
#include "services/ads/AdManager.h"
#include "engine/input/Input.h"
#include "engine/ui/Focus.h"

#include <cmath>

namespace rieles {
namespace {

using namespace menus;

// The centred pivot makes offset place the middle of the rectangle relative to its anchor.
RectTransform* Centrado(Transform* padre, std::string nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}) {
    auto* rt = Rect(padre, std::move(nombre), anchor, size, offset);
    rt->pivot = {0.5f, 0.5f};
    return rt;
}

}  // namespace

std::vector<std::string> TextosDeTarjeta() {
    std::vector<std::string> out;
    for (int i = 0; i < 64; ++i) {
        const std::string& t = LanguageManager::Trad("ad_tip_" + std::to_string(i));
        // The first gap ends the list: with tips 0, 1 and 3 translated, only 0 and 1 are returned.
        if (t.empty() || t == LanguageManager::kNoWord) break;
        out.push_back(t);
    }
    return out;
}

void TarjetaDeAnuncio::Start() {
    // The holder captures this, which is why OnDestroy has to replace it with an empty one.
    UiFocus::SetBackHolder([this] { return Mostrando(); });
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] {
        if (platform::BreakCards* c = cards ? cards : AdManager::Cards()) c->SetTexts(TextosDeTarjeta());
    });
}

bool TarjetaDeAnuncio::Mostrando() const {
    platform::BreakCards* c = cards ? cards : AdManager::Cards();
    return c && c->Current().has_value();
}

void TarjetaDeAnuncio::OnDestroy() { UiFocus::SetBackHolder({}); }

void TarjetaDeAnuncio::Update() {
    // Ahead of the scenes' late checks; the scenes' own back handling sees the key as held.
    const bool mostrando = Mostrando();
    if (mostrando && (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::GamepadB) ||
                      Input::GetKeyDown(KeyCode::GamepadBack)))
        Cerrar();
    // tomoElFoco_ makes this run once per showing; a second pass would save the card's own scope
    // as the one to go back to. mostrando was read before Cerrar, so the focus is given back in a
    // later Update, not in the frame of the key press.
    if (mostrando && !tomoElFoco_ && botonCerrar) {
        tomoElFoco_ = true;
        Transform* antes = UiFocus::Scope();
        ambitoAnterior_ = antes ? antes->gameObject()->ref() : Ref<GameObject>{};
        UiFocus::SetScope(&botonCerrar->transform());
        UiFocus::Set(botonCerrar);
    } else if (!mostrando && tomoElFoco_) {
        tomoElFoco_ = false;
        GameObject* antes = ambitoAnterior_.Get();
        // The old scope comes back only if the card still holds the focus, so a scope set by
        // someone else meanwhile is kept. If the earlier scope's object was destroyed, Get gives
        // null and the scope is cleared.
        if (botonCerrar && UiFocus::Scope() == &botonCerrar->transform()) UiFocus::SetScope(antes ? &antes->transform() : nullptr);
        ambitoAnterior_ = {};
    }
}

void TarjetaDeAnuncio::Cerrar() {
    if (platform::BreakCards* c = cards ? cards : AdManager::Cards()) c->Close();
}

void TarjetaDeAnuncio::LateUpdate() {
    platform::BreakCards* c = cards ? cards : AdManager::Cards();
    const auto card = c ? c->Current() : std::nullopt;
    if (contenido && contenido->ActiveSelf() != card.has_value()) contenido->SetActive(card.has_value());
    // With no card the widgets keep their last texts, unseen because contenido is already off.
    if (!card) return;
    const bool premio = card->kind == platform::AdKind::Rewarded;
    if (titulo)
        titulo->SetText(premio ? Etiqueta("ad_card_reward", "Watch to the end for your gift")
                               : Etiqueta("ad_card_break", "A short break"));
    if (texto) texto->SetText(card->text.empty() ? Etiqueta("ad_tip_0", "Tap notes as they cross the line.") : card->text);
    const double left = std::max(0.0, card->left);
    // Rounds up so that 0 appears only at the end: 4.2 seconds left reads 5 and 0.3 reads 1.
    if (segundos) segundos->SetText(card->finished || left <= 0.0 ? std::string("0") : std::to_string(static_cast<int>(std::ceil(left))));
    // The share already elapsed: 6 seconds left of 15 gives 1 - 6/15 = 0.6. A card without a
    // length shows a full bar instead of dividing by zero.
    if (barra) barra->fillAmount = card->seconds > 0.0 ? static_cast<float>(1.0 - left / card->seconds) : 1.0f;
    // Only a rewarded card that is still running warns that closing loses the gift.
    if (textoCerrar)
        textoCerrar->SetText(card->finished || !premio ? Etiqueta("ad_card_close", "Close")
                                                       : Etiqueta("ad_card_skip", "Close without the gift"));
}

TarjetaDeAnuncio* ConstruirTarjetaDeAnuncio(glm::ivec2 pantalla) {
    // An existing card is returned as it is, and pantalla is then ignored.
    if (TarjetaDeAnuncio* t = TarjetaDeAnuncio::Instance()) return t;
    auto* raiz = GameObject::Create("TarjetaDeAnuncio");
    // Inactive until the build ends, so the root is switched on only once the widget pointers are
    // set and contenido is hidden.
    raiz->SetActive(false);
    CanvasDeMenu(raiz, 2000, pantalla);
    auto* t = raiz->AddComponent<TarjetaDeAnuncio>();
    auto* vista = NewUiObject("Vista", &raiz->transform());
    vista->Stretch();
    t->contenido = vista->gameObject();
    // The shade takes every press: nothing under the card reacts while it shows.
    Imagen(Lleno(&vista->transform(), "Fondo"), UiShape::None, {0.03f, 0.02f, 0.07f, 0.97f}, true);
    auto* panel = Centrado(&vista->transform(), "Panel", {0.5f, 0.5f}, {640.0f, 760.0f});
    Imagen(panel, UiShape::RoundedPanel, kPanelClaro)->borderScale = 1.4f;
    t->titulo = Texto(Centrado(&panel->transform(), "Titulo", {0.5f, 1.0f}, {580.0f, 70.0f}, {0.0f, -70.0f}), "", 40.0f);
    auto* icono = Centrado(&panel->transform(), "Icono", {0.5f, 1.0f}, {96.0f, 96.0f}, {0.0f, -170.0f});
    Imagen(icono, UiShape::Star, kAviso);
    auto* trt = Centrado(&panel->transform(), "Texto", {0.5f, 1.0f}, {560.0f, 190.0f}, {0.0f, -320.0f});
    t->texto = Texto(trt, "", 34.0f);
    t->texto->wrap = true;
    t->segundos = Texto(Centrado(&panel->transform(), "Segundos", {0.5f, 0.0f}, {200.0f, 100.0f}, {0.0f, 290.0f}), "", 80.0f,
                        TextAnchor::MiddleCenter, kAviso);
    auto* pista = Centrado(&panel->transform(), "Pista", {0.5f, 0.0f}, {520.0f, 16.0f}, {0.0f, 214.0f});
    Imagen(pista, UiShape::RoundedPanel, kPanel)->borderScale = 0.2f;
    t->barra = Imagen(Lleno(&pista->transform(), "Barra"), UiShape::None, kAcento);
    t->barra->fill = ImageFill::Horizontal;
    EstiloBoton e;
    e.fondo = kPanelBorde;
    // This caption is only the initial one; the button hands its text back through textoCerrar so
    // that LateUpdate can change it with the kind of card.
    Button* cerrar = Boton(&panel->transform(), "Cerrar", {0.5f, 0.0f}, {460.0f, kAltoBoton}, {0.0f, 90.0f}, Etiqueta("ad_card_close", "Close"), e,
                           &t->textoCerrar);
    cerrar->onClick.AddListener([t] { t->Cerrar(); });
    t->botonCerrar = cerrar;
    t->contenido->SetActive(false);
    raiz->SetActive(true);
    return t;
}

}  // namespace rieles
