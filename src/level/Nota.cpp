/*
 * Keeps a note's run-time state and its time span consistent. Reset and Tocada work through
 * PrecisionToque, which clears what depends on a hit and refreshes the precision level, while
 * FusionarCon relies on the collision test and the duration setter.
 */
#include "level/Nota.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <utility>

namespace rieles {
namespace {

Nota::BuscadorDePrecision& Buscador() {
    static Nota::BuscadorDePrecision buscador;
    return buscador;
}

}  // namespace

void Nota::SetBuscadorDePrecision(BuscadorDePrecision buscador) { Buscador() = std::move(buscador); }

void Nota::PrecisionToque(float value) {
    precisionToque = value;
    if (value < 0.0f) {
        comboBonus = nullptr;
        DuracionTocado(0.0);
    }
    const auto& buscador = Buscador();
    // Runs last because the lookup receives the whole note and should see the new precision.
    tipoDePrecision = buscador ? buscador(*this) : nullptr;
}

void Nota::Tocada(bool value) {
    if (value)
        Log::Warning("Las notas no deberian setearse Tocada=true, sino que debe darsele una PrecisionToque = x, mas bien");
    if (value != Tocada()) PrecisionToque(value ? 1.0f : -1.0f);
}

void Nota::SegundoFinal(double v) {
    if (v >= segundo) duracion = v - segundo;
}

void Nota::DuracionTocado(double value) { duracionTocado = value < 0.0 ? 0.0 : std::min(value, duracion); }

bool Nota::HayColision(const Nota* a, const Nota* b) {
    if (a == nullptr || b == nullptr || a == b) return false;
    return std::max(a->segundo, b->segundo) <= std::min(a->SegundoFinal(), b->SegundoFinal());
}

bool Nota::FusionarCon(const Nota& otra, bool ignorarChequeo) {
    if (!ignorarChequeo && !HayColision(this, &otra)) return false;
    // Must be computed before segundo changes, since SegundoFinal() derives from it. Merging 0..2
    // into 1..3 gives fin 3, segundo 0 and duration 3.
    const double fin = std::max(SegundoFinal(), otra.SegundoFinal());
    segundo = std::min(segundo, otra.segundo);
    SegundoFinal(fin);
    return true;
}

void Nota::Reset() {
    Tocada(false);
    bloqueada = false;
}

}  // namespace rieles
