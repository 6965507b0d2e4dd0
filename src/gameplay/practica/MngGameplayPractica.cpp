// The gameplay manager's practice loop: from A to B, over and over, each pass judged afresh.
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"

#include <algorithm>

namespace rieles {

void MngGameplay::EmpezarTramo() {
    if (!SinDerrota() || !levelData) return;
    while (!escuchas_.empty()) Liberar(*escuchas_.back());
    std::fill(rielesTocados_.begin(), rielesTocados_.end(), false);
    const double a = practica.desde;
    // The notes whose heads come before A are out of the pass: locked, so they are neither hit nor lost.
    for (auto& n : levelData->notasLevel) {
        n->Reset();
        if (n->segundo < a) n->bloqueada = true;
    }
    indiceMenorEnLaZona = indiceMayorEnLaZona = 0;
    if (mngVidaYPuntos) mngVidaYPuntos->Reiniciar();
    objetivoCompletado = false;
    Tiempo(a);
    ultimoTiempoRegistrado = a;
}

void MngGameplay::TerminarTramo() {
    if (!puertas.director) return;
    VueltaDeBucle v;
    if (levelData)
        for (const auto& n : levelData->notasLevel) {
            if (n->segundo < practica.desde || n->segundo >= practica.hasta) continue;
            ++v.notas;
            if (n->Tocada()) ++v.golpes;
            else if (n->bloqueada) ++v.perdidas;
        }
    v.puntos = Puntos();
    vueltasDeBucle.push_back(v);
    const bool ultima = practica.vueltasMaximas > 0 && static_cast<int32_t>(vueltasDeBucle.size()) >= practica.vueltasMaximas;
    if (ultima) {
        // The run ends with the last pass's result.
        puertas.director->Pause();
        AlTerminarVuelta.Invoke();
        return Ganar();
    }
    EmpezarTramo();
    AlTerminarVuelta.Invoke();
}

void MngGameplay::PasoDePractica() {
    if (ganaste || !puertas.director) return;
    if (mngVidaYPuntos && mngVidaYPuntos->Vida() <= 0.0f) mngVidaYPuntos->Vida(mngVidaYPuntos->VidaMaxima());
    if (puertas.director->Time() >= practica.hasta) TerminarTramo();
}

}  // namespace rieles
