/*
 * Small helpers through which the end screens reach the game's services and format their text. The
 * ones that need an optional object, such as the advertising manager or the currency effect, check
 * for it first, so a scene without it still works. No state is kept here between calls.
 */
#include "presentation/endscreens/Recompensas.h"

#include "engine/ui/Focus.h"
#include "gameplay/MngGameplay.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "services/ads/AdManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "wardrobe/CurrencyFX.h"

#include <fmt/format.h>

#include <cmath>

namespace rieles {

MngGameplay* EnlaceDeJuego::Gameplay() const { return gameplay ? gameplay : MngGameplay::Singleton(); }

// An explicitly set keeper wins; otherwise it comes from whichever manager Gameplay() finds. The
// result is null when there is no manager, so callers must check it.
MngVidaYPuntos* EnlaceDeJuego::VidaYPuntos() const {
    if (vidaYPuntos) return vidaYPuntos;
    MngGameplay* g = Gameplay();
    return g ? g->mngVidaYPuntos : nullptr;
}

}  // namespace rieles

namespace rieles::finales {

// With no manager, alFallar runs before this function returns. A caller must therefore set its
// waiting state before the call, as UIPopLose::Revivir does.
void VideoDelJuego(std::function<void()> alTerminar, std::function<void()> alFallar, std::function<void()> alCancelar) {
    if (AdManager* a = AdManager::Instance()) {
        a->ShowVideoReward(std::move(alTerminar), std::move(alFallar), std::move(alCancelar));
        return;
    }
    if (alFallar) alFallar();
}

void Vuelo(CurrencyType tipo) {
    CurrencyFXManager* fx = CurrencyFXManager::Instance();
    if (!fx) return;
    // DoEffect takes no argument, so the currency has to be chosen before it starts.
    fx->currentCurrency = tipo;
    fx->DoEffect();
}

void Mensaje(const std::string& texto, std::function<void()> alCerrar, bool moneda) {
    Popups::Instance().OpenPopUpMessage(texto, std::move(alCerrar), true,
                                        moneda ? Popups::kTriggerCoin : Popups::kTriggerGeneral);
}

std::string Etiqueta(std::string_view clave, std::string_view respaldo) {
    const std::string& s = LanguageManager::Trad(clave);
    // Both an empty text and the kNoWord marker count as a missing translation.
    return s.empty() || s == LanguageManager::kNoWord ? std::string(respaldo) : s;
}

void Enfocar(Selectable* s) {
    if (s && s->gameObject()->ActiveInHierarchy()) UiFocus::Set(s);
}

std::string NumeroDeNivel(int indice) { return "Level_" + std::to_string(indice + 1); }

void Evento(const char* evento, const char* parametro, std::string valor) {
    LinkAnalyticsManager::AddEventWithParameters(evento, {{parametro, std::move(valor)}});
}

// Example: "{0:0.00} s" with 1.234 gives the spec ":0.00", two characters after the point, and so
// "1.23 s". A format without a complete "{0...}" comes back unchanged, and an infinite or NaN
// value is shown as 0.
std::string FormatearNumero(std::string_view formato, double valor) {
    if (!std::isfinite(valor)) valor = 0.0;
    const auto abre = formato.find("{0");
    const auto cierra = abre == std::string_view::npos ? abre : formato.find('}', abre);
    if (cierra == std::string_view::npos) return std::string(formato);
    const std::string_view spec = formato.substr(abre + 2, cierra - abre - 2);
    std::string numero;
    if (spec.size() > 1 && spec[0] == ':') {
        const auto punto = spec.find('.');
        const int decimales = punto == std::string_view::npos ? 0 : static_cast<int>(spec.size() - punto - 1);
        numero = fmt::format("{:.{}f}", valor, decimales);
        // A value such as -0.001 rounds to "-0.00"; when nothing but zeros follows the sign, the
        // sign is dropped.
        if (numero.starts_with('-') && numero.find_first_not_of("-0.") == std::string::npos)
            numero.erase(0, 1);  // no "-0.00"
    } else {
        // The 1e15 bound keeps the cast to int64_t well inside its range; larger and fractional
        // values go to fmt's default form.
        numero = valor == std::trunc(valor) && std::abs(valor) < 1e15 ? fmt::format("{}", static_cast<int64_t>(valor))
                                                                       : fmt::format("{}", valor);
    }
    return std::string(formato.substr(0, abre)) + numero + std::string(formato.substr(cierra + 1));
}

}  // namespace rieles::finales
