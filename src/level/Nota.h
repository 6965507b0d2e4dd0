#pragma once
// A note of a level: where it lies across the fan of rails, when it is to be hit and how long it lasts, plus
// the state it gathers while it is played.
//
// Stored fields (the level's JSON form): posicionNormalizada, segundo, duracion. Every other field is
// run-time state and starts at its initial value whatever the note was read from.
//
// The precision level and combo bonus step a note refers to belong to the scoring definition; they are
// declared here only by name (the scoring definition defines them, and may alias them as its nested types).
// Writing PrecisionToque asks the installed precision lookup (SetBuscadorDePrecision) for the level that
// matches; with none installed the note refers to no level.

#include <functional>
#include <memory>

namespace rieles {

struct ValorDePrecision;
struct ComboBonus;

enum class TipoDeNota : int {
    SinNota = 0,
    Simple = 1,
    Larga = 2,
    ColaDeLarga = 3,
};

class Nota {
public:
    // --- Stored.
    float posicionNormalizada = 0.0f;  // 0 = first edge of the fan, 1 = last edge
    double segundo = 0.0;              // head time on the song's timeline
    double duracion = 0.0;             // 0 for a tap note

    // --- Run-time.
    int posicion = 0;        // rail index 0 .. N-1
    int indiceDeBeat = 0;    // beat-grid index the editor made the note at (informative)
    float precisionToque = -1.0f;
    bool bloqueada = false;
    const ValorDePrecision* tipoDePrecision = nullptr;
    const ComboBonus* comboBonus = nullptr;
    double duracionTocado = 0.0;

    Nota() = default;
    Nota(float posNormalizada, double seg, double dur) : posicionNormalizada(posNormalizada), segundo(seg), duracion(dur) {}

    TipoDeNota Tipo() const { return duracion > 0.0 ? TipoDeNota::Larga : TipoDeNota::Simple; }

    float PrecisionToque() const { return precisionToque; }
    // Stores the value; a negative value also clears the combo bonus and the held time. Then looks up the
    // matching precision level.
    void PrecisionToque(float value);

    bool Tocada() const { return precisionToque >= 0.0f; }
    // Notes should be given a precision instead; writing true logs a reminder. Only a change has an effect:
    // true gives precision 1, false gives -1.
    void Tocada(bool value);

    double SegundoFinal() const { return segundo + duracion; }
    // Sets the duration so the note ends at v; a v before the head changes nothing.
    void SegundoFinal(double v);

    double SegundoConDuracionTocada() const { return segundo + duracionTocado; }

    double DuracionTocado() const { return duracionTocado; }
    // Kept within 0 .. duracion.
    void DuracionTocado(double value);

    // Whether two different notes overlap in time; touching ends count. False for the same note or a null one.
    static bool HayColision(const Nota* a, const Nota* b);
    // Grows this note to cover `otra` as well (earlier start, later end) when they collide or when
    // `ignorarChequeo` is set; `otra` is left unchanged. Returns whether it merged.
    bool FusionarCon(const Nota& otra, bool ignorarChequeo);

    // Untouched and unlocked again.
    void Reset();

    // The lookup that turns a note's precision into the scoring definition's precision level; the global
    // state installs it. Pass an empty function to remove it.
    using BuscadorDePrecision = std::function<const ValorDePrecision*(const Nota&)>;
    static void SetBuscadorDePrecision(BuscadorDePrecision buscador);
};

using NotaPtr = std::shared_ptr<Nota>;

}  // namespace rieles
