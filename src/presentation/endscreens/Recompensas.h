#pragma once
// What the end-of-level screens share: the rewarded video (through the advertising wrapper), the currency
// flight effect, the message pop-up, the level's analytics parameter, localised labels with a fallback, and
// the number formats the screens are configured with ("{0:0.00}", "{0:0}", "{0}").

#include "engine/ui/Ui.h"
#include "wardrobe/MngCurrency.h"

#include <functional>
#include <string>
#include <string_view>

namespace rieles {

class MngGameplay;
class MngVidaYPuntos;

// The scene's gameplay manager and keeper as an end screen reaches them (the manager's single instance, and
// its keeper, when not set).
struct EnlaceDeJuego {
    MngGameplay* gameplay = nullptr;
    MngVidaYPuntos* vidaYPuntos = nullptr;
    MngGameplay* Gameplay() const;
    MngVidaYPuntos* VidaYPuntos() const;
};

// Shows a rewarded video: exactly one of the three runs, on the main thread (the error at once when no video
// is ready).
using MostrarVideoReward =
    std::function<void(std::function<void()> alTerminar, std::function<void()> alFallar, std::function<void()> alCancelar)>;

namespace finales {

// The game's advertising wrapper; without one the error runs at once.
void VideoDelJuego(std::function<void()> alTerminar, std::function<void()> alFallar, std::function<void()> alCancelar);
// The flight of coins or gems to the currency bar, when the scene has the effect.
void Vuelo(CurrencyType tipo);
// A closable message pop-up; `moneda` picks the reward animation.
void Mensaje(const std::string& texto, std::function<void()> alCerrar, bool moneda);
// The localised text, or the fallback while the table has no entry for the key.
std::string Etiqueta(std::string_view clave, std::string_view respaldo);
// Gives the keyboard focus to `s` (when it is shown): Return then presses it.
void Enfocar(Selectable* s);
// "Level_" + the campaign level's number (index + 1).
std::string NumeroDeNivel(int indice);
// Reports an event with the one parameter of the end screens.
void Evento(const char* evento, const char* parametro, std::string valor);
// The first "{0...}" of the format replaced by the value: "{0:0.00}" two decimals, "{0:0}" none (rounded),
// "{0}" the shortest form of the value (whole numbers without decimals). The rest of the format stays.
std::string FormatearNumero(std::string_view formato, double valor);

}  // namespace finales
}  // namespace rieles
