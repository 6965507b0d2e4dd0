#pragma once
// The editor's step-by-step history: before each change the level's notes are kept as plain values, so any
// number of steps (up to `limite`) can be undone and redone. A new change after an undo drops the steps
// that could have been redone. Kept states reuse the buffers of dropped ones, so a long session does not
// allocate per step once the history is full.

#include "level/Nota.h"

#include <cstddef>
#include <vector>

namespace rieles {

// A note as the history keeps it: its stored fields and its rail.
struct NotaGuardada {
    float posicionNormalizada = 0.0f;
    double segundo = 0.0;
    double duracion = 0.0;
    int posicion = 0;
    bool operator==(const NotaGuardada&) const = default;
};
using EstadoDeNotas = std::vector<NotaGuardada>;

class HistorialDeEdicion {
public:
    std::size_t limite = 256;

    // Keeps `notas` as the state before a change; the redo steps are dropped.
    void Guardar(const std::vector<NotaPtr>& notas);
    // Drops the last kept state when `notas` still equals it (a press that changed nothing); returns whether
    // it dropped one.
    bool DescartarSiIgual(const std::vector<NotaPtr>& notas);
    // One step back: `notas` (the current state) goes to the redo steps and `destino` gets the state to
    // restore. False when there is nothing to undo.
    bool Deshacer(const std::vector<NotaPtr>& notas, EstadoDeNotas& destino);
    // One step forward, the same way round.
    bool Rehacer(const std::vector<NotaPtr>& notas, EstadoDeNotas& destino);
    void Limpiar();
    std::size_t PasosAtras() const { return atras_.size(); }
    std::size_t PasosAdelante() const { return adelante_.size(); }

    static void Capturar(const std::vector<NotaPtr>& notas, EstadoDeNotas& destino);
    static bool Igual(const std::vector<NotaPtr>& notas, const EstadoDeNotas& estado);
    // New note objects for a kept state, untouched.
    static void Restaurar(const EstadoDeNotas& estado, std::vector<NotaPtr>& notas);

private:
    EstadoDeNotas Buffer();
    void Reciclar(std::vector<EstadoDeNotas>& pila);
    // The top state of `desde` into `destino`, and the current one onto `hacia`.
    bool Mover(std::vector<EstadoDeNotas>& desde, std::vector<EstadoDeNotas>& hacia, const std::vector<NotaPtr>& notas,
               EstadoDeNotas& destino);
    std::vector<EstadoDeNotas> atras_, adelante_, libres_;
};

}  // namespace rieles
