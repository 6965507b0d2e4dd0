/*
 * Keeps snapshots of the note list on two stacks, one for undo and one for redo. A step takes the
 * top of one stack and pushes the current notes onto the other, so it can be reversed. States
 * leave as plain values, which the caller turns into notes with Restaurar. Dropped states go to a
 * shared pool from which Buffer serves new ones.
 */
#include "gameplay/editor/HistorialDeEdicion.h"

#include <algorithm>
#include <memory>

namespace rieles {

EstadoDeNotas HistorialDeEdicion::Buffer() {
    if (libres_.empty()) return {};
    EstadoDeNotas b = std::move(libres_.back());
    libres_.pop_back();
    // Clearing a vector keeps its capacity, which is what makes the reuse worthwhile.
    b.clear();
    return b;
}

void HistorialDeEdicion::Reciclar(std::vector<EstadoDeNotas>& pila) {
    for (auto& e : pila) libres_.push_back(std::move(e));
    pila.clear();
}

void HistorialDeEdicion::Capturar(const std::vector<NotaPtr>& notas, EstadoDeNotas& destino) {
    destino.clear();
    destino.reserve(notas.size());
    for (const auto& n : notas)
        if (n) destino.push_back({n->posicionNormalizada, n->segundo, n->duracion, n->posicion});
}

bool HistorialDeEdicion::Igual(const std::vector<NotaPtr>& notas, const EstadoDeNotas& estado) {
    if (notas.size() != estado.size()) return false;
    for (std::size_t i = 0; i < notas.size(); ++i) {
        const Nota& n = *notas[i];
        if (!(NotaGuardada{n.posicionNormalizada, n.segundo, n.duracion, n.posicion} == estado[i])) return false;
    }
    return true;
}

void HistorialDeEdicion::Restaurar(const EstadoDeNotas& estado, std::vector<NotaPtr>& notas) {
    notas.clear();
    notas.reserve(estado.size());
    for (const auto& g : estado) {
        // These are new objects, so pointers to the earlier notes no longer refer to anything in
        // the list.
        auto n = std::make_shared<Nota>(g.posicionNormalizada, g.segundo, g.duracion);
        n->posicion = g.posicion;
        notas.push_back(std::move(n));
    }
}

void HistorialDeEdicion::Guardar(const std::vector<NotaPtr>& notas) {
    Reciclar(adelante_);
    // With a limit of 0 nothing is kept, though the redo steps have already been dropped.
    if (limite == 0) return;
    // A full history gives up its oldest state: with a limit of 256, the 257th save drops the
    // first.
    if (atras_.size() >= limite) {
        libres_.push_back(std::move(atras_.front()));
        atras_.erase(atras_.begin());
    }
    EstadoDeNotas e = Buffer();
    Capturar(notas, e);
    atras_.push_back(std::move(e));
}

bool HistorialDeEdicion::DescartarSiIgual(const std::vector<NotaPtr>& notas) {
    if (atras_.empty() || !Igual(notas, atras_.back())) return false;
    libres_.push_back(std::move(atras_.back()));
    atras_.pop_back();
    return true;
}

bool HistorialDeEdicion::Mover(std::vector<EstadoDeNotas>& desde, std::vector<EstadoDeNotas>& hacia,
                               const std::vector<NotaPtr>& notas, EstadoDeNotas& destino) {
    if (desde.empty()) return false;
    EstadoDeNotas actual = Buffer();
    Capturar(notas, actual);
    hacia.push_back(std::move(actual));
    // The swap hands over the state without copying it, and the buffer the caller passed in ends
    // up in the pool.
    std::swap(destino, desde.back());
    libres_.push_back(std::move(desde.back()));
    desde.pop_back();
    return true;
}

bool HistorialDeEdicion::Deshacer(const std::vector<NotaPtr>& notas, EstadoDeNotas& destino) {
    return Mover(atras_, adelante_, notas, destino);
}

bool HistorialDeEdicion::Rehacer(const std::vector<NotaPtr>& notas, EstadoDeNotas& destino) {
    return Mover(adelante_, atras_, notas, destino);
}

void HistorialDeEdicion::Limpiar() {
    Reciclar(atras_);
    Reciclar(adelante_);
}

}  // namespace rieles
