#pragma once
// The stored settings the game reads, with the values each may hold. At start-up every one that holds a value
// out of its range (or of another kind) falls back to its default, with one warning naming the setting, what
// it held and what it is now; a setting that is absent stays absent (its reader's first-run default holds).

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rieles::app {

struct AjusteGuardado {
    enum class Tipo { Entero, Decimal };
    std::string clave;
    Tipo tipo = Tipo::Entero;
    double minimo = 0.0, maximo = 1.0;  // inclusive
    // The value written in place of a bad one; none: the setting is removed (its reader picks the default,
    // as on a first run: the device's language, for instance).
    std::optional<double> porDefecto;
};

// The game's own settings with their ranges.
std::vector<AjusteGuardado> AjustesDelJuego();

// Puts every setting of `ajustes` that holds a bad value back to its default (one warning each). Returns the
// keys that were put back.
std::vector<std::string> ComprobarAjustesGuardados(std::span<const AjusteGuardado> ajustes);

}  // namespace rieles::app
