/*
 * Runs a prize from payment to dismissal. Mostrar copies the prize, resets the touch state, fills
 * in texts and picture, pays, and then activates the object. From there Tocar moves it on: the
 * first touch sets opened, a later one reaches Cerrar, which sets hided and loads the apagarEn_
 * countdown. Update runs that countdown, deactivates the object and hands control to alTerminar. A
 * negative apagarEn_ means no close is pending.
 */
#include "presentation/endscreens/PopPremioExtra.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "presentation/endscreens/Recompensas.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "wardrobe/PersonajeVosk.h"
#include "wardrobe/Ropa.h"

namespace rieles {
namespace {

// Takes the first garment with this id, going through the categories in kCategorias order and
// skipping null entries. An empty id or a missing list gives nullptr, as does an unknown id, so
// callers must test the result. The pointer shares the list's own garment, so marking it acquired
// changes the list entry too.
std::shared_ptr<RopaData> BuscarPrenda(const std::string& id) {
    const auto lista = GlobalData::RopaListPtr();
    if (!lista || id.empty()) return nullptr;
    for (Categoria c : kCategorias)
        for (const auto& r : (*lista)[c])
            if (r && r->ID() == id) return r;
    return nullptr;
}

constexpr Color kOro{1.0f, 0.80f, 0.25f, 1.0f};
constexpr Color kGema{0.45f, 0.85f, 1.0f, 1.0f};
constexpr Color kRopa{0.95f, 0.55f, 1.0f, 1.0f};

}  // namespace

// For 50 coins this gives "+50 ", the translated coin word and "!"; gems get no "!". A garment's
// ropa id doubles as its translation key. A type outside the three cases gives an empty string.
std::string PopPremioExtra::TextoDelPremio(const Premiodata& p) {
    switch (p.premioType) {
        case TypeOfPremio::Gema: return "+" + std::to_string(p.cantidad) + " " + LanguageManager::Trad("shop_gems");
        case TypeOfPremio::Oro: return "+" + std::to_string(p.cantidad) + " " + LanguageManager::Trad("score_coins") + "!";
        case TypeOfPremio::Ropa: return LanguageManager::Trad("score_won") + " " + LanguageManager::Trad(p.ropa) + "!";
    }
    return {};
}

void PopPremioExtra::Start() {
    if (botonTocar) botonTocar->onClick.AddListener([this] { Tocar(); });
}

// Expects one call per prize won: each call runs Pagar, so repeating it for gold or gems adds the
// amount again. Resetting the flags and the countdown here lets the same object serve another
// prize.
void PopPremioExtra::Mostrar(const Premiodata& premio) {
    premio_ = premio;
    opened = hided = false;
    apagarEn_ = -1.0f;
    if (textTitulo) textTitulo->SetText(finales::Etiqueta("score_extra", "Prize chest"));
    if (textPremio) textPremio->SetText(TextoDelPremio(premio));
    if (textIndicacion) textIndicacion->SetText(finales::Etiqueta("score_chest_open", "Tap to open"));
    if (imagenPremio) {
        imagenPremio->shape = premio.premioType == TypeOfPremio::Gema ? UiShape::Gem
                              : premio.premioType == TypeOfPremio::Oro ? UiShape::Coin
                                                                       : UiShape::Star;
        imagenPremio->color = premio.premioType == TypeOfPremio::Gema ? kGema
                              : premio.premioType == TypeOfPremio::Oro ? kOro
                                                                       : kRopa;
        // Cleared first, so a picture left from an earlier garment cannot cover the gem or coin
        // shape.
        imagenPremio->sprite = nullptr;
        // A garment shows its preview picture when it has one.
        const auto prenda = premio.premioType == TypeOfPremio::Ropa ? BuscarPrenda(premio.ropa) : nullptr;
        if (prenda && !prenda->vistaPrevia.empty()) {
            imagenPremio->sprite = cargarVistaPrevia ? cargarVistaPrevia(prenda->vistaPrevia)
                                                     : RecursosPersonaje::Get().Textura(prenda->vistaPrevia);
            // The star and its colour, set above, stay as the fallback when no texture came back.
            // White keeps the garment tint off the picture.
            if (imagenPremio->sprite) {
                imagenPremio->shape = UiShape::None;
                imagenPremio->color = Colors::White;
            }
        }
    }
    if (contPremio) contPremio->SetActive(false);
    if (cofre) cofre->SetEnabled(true);
    Pagar();
    gameObject()->SetActive(true);
    if (audio) audio->PlaySound(AudioId::CofreStart);
    animator.Play("cofre_reward");
}

// A negative amount is paid as 0, so a bad entry cannot take currency away. A garment already
// owned is left as it is, with nothing paid in its place.
void PopPremioExtra::Pagar() {
    switch (premio_.premioType) {
        case TypeOfPremio::Gema: MngCurrency::AddGemas(premio_.cantidad > 0 ? premio_.cantidad : 0); break;
        case TypeOfPremio::Oro: MngCurrency::AddMonedas(premio_.cantidad > 0 ? premio_.cantidad : 0); break;
        case TypeOfPremio::Ropa:
            if (auto r = BuscarPrenda(premio_.ropa)) {
                if (!r->Adquirida()) r->Adquirida(true);
            } else {
                Log::Warning("the prize garment \"{}\" is not in the clothes list", premio_.ropa);
            }
            break;
    }
}

void PopPremioExtra::Tocar() {
    // hided stays true after the countdown ends, so a late touch cannot start a second close.
    if (hided || apagarEn_ >= 0.0f) return;  // closing: touches are ignored
    if (!opened) {
        opened = true;
        if (audio) audio->PlaySound(AudioId::CofreOpen);
        animator.Play("cofre_reward_abierto");
        if (contPremio) contPremio->SetActive(true);
        if (textIndicacion) textIndicacion->SetText(finales::Etiqueta("score_chest_close", "Tap to collect"));
        return;
    }
    Cerrar();
}

void PopPremioExtra::Cerrar() {
    if (!opened || hided) return;
    hided = true;
    switch (premio_.premioType) {
        case TypeOfPremio::Gema: finales::Vuelo(CurrencyType::Gemas); break;
        case TypeOfPremio::Oro: finales::Vuelo(CurrencyType::Oro); break;
        case TypeOfPremio::Ropa: break;
    }
    if (contPremio) contPremio->SetActive(false);
    if (textIndicacion) textIndicacion->SetText("");
    // With the default 0.7 the countdown is left to the per-frame Update. A garment has no
    // currency flight to wait for, so it gets 0 and the direct Update call finishes the close
    // within the same touch.
    apagarEn_ = premio_.premioType == TypeOfPremio::Ropa ? 0.0f : segundosAlCerrar;
    if (apagarEn_ <= 0.0f) Update();
}

void PopPremioExtra::Update() {
    if (apagarEn_ < 0.0f) return;
    apagarEn_ -= Time::UnscaledDeltaTime();
    if (apagarEn_ > 0.0f) return;
    apagarEn_ = -1.0f;
    gameObject()->SetActive(false);
    // The callback is moved out and the member cleared before the call, which makes it run once
    // and lets it install a new alTerminar without that being wiped afterwards.
    if (auto fin = std::move(alTerminar)) {
        alTerminar = nullptr;
        fin();
    }
}

}  // namespace rieles
