/*
 * Turns the gameplay manager's note events into particles. Start subscribes to hits, misses, held
 * time and losses; each handler passes through Listo, works out a place on the rails from the
 * renderer, and fires the controllers there. The controllers are shared, so a colour set for one
 * note stays until another handler changes it. A lost long note also starts a routine that keeps
 * emitting until the note's end time.
 */
#include "presentation/effects/EfectosParticulasNotas.h"

#include "gameplay/MngGameplay.h"
#include "presentation/RielesDeGameplay.h"
#include "services/QualityManager.h"

namespace rieles {

MngGameplay* EfectosParticulasNotas::Gameplay() const { return gameplay ? gameplay : MngGameplay::Singleton(); }

// Searched for until one is found, then kept, so the search doesn't run on every event.
GameRielesRenderer<NotaPtr>* EfectosParticulasNotas::Renderer() {
    if (!gameRielesRenderer)
        if (auto* c = FindObjectOfType<GameRielesRendererComponente>(true)) gameRielesRenderer = &c->Rieles().renderer;
    return gameRielesRenderer;
}

const DefinicionDePuntajesCombosEtc* EfectosParticulasNotas::Definicion() const {
    MngGameplay* g = Gameplay();
    return g ? &g->Definicion() : nullptr;
}

// Entries may be null when a system wasn't assigned, so callers have to check each one.
std::vector<SistemaDeParticulas*> EfectosParticulasNotas::ArrayDeParticulas() const {
    std::vector<SistemaDeParticulas*> v{efectosNotaTocada, efectosNotaPerdida};
    v.insert(v.end(), efectosSegunPrecision.begin(), efectosSegunPrecision.end());
    return v;
}

void EfectosParticulasNotas::Start() {
    if (MngGameplay* g = Gameplay()) {
        suscripciones_.push_back(g->AlTocarNota.Subscribe([this](Nota* n) { AlTocarNota(n); }));
        suscripciones_.push_back(g->AlFallarNota.Subscribe([this](int32_t r) { AlFallarNota(r); }));
        suscripciones_.push_back(g->AlCargarNotaLarga.Subscribe([this](Nota* n, double s) { AlCargarNotaLarga(n, s); }));
        suscripciones_.push_back(g->AlPerderNota.Subscribe([this](Nota* n) { AlPerderNota(n); }));
    }
    InicializarPartSys();
}

// The handlers capture `this`, so the subscriptions must go before the object does.
void EfectosParticulasNotas::OnDestroy() { suscripciones_.clear(); }

// Builds the controllers anew from the systems and the definition, so it can be run again. Without
// a renderer the emitters get a radius of 0.5; without a definition only the hit and loss
// controllers are made.
void EfectosParticulasNotas::InicializarPartSys() {
    auto* renderer = Renderer();
    const float r = renderer ? renderer->RadioNotas() : 0.5f;
    controladorEfectoTocada.reset();
    controladorEfectoPerdida.reset();
    if (efectosNotaTocada) controladorEfectoTocada.emplace(efectosNotaTocada, factorEmitTocadaLarga, r);
    if (efectosNotaPerdida) controladorEfectoPerdida.emplace(efectosNotaPerdida, factorEmitPerdidaLarga, r);
    controladorParticulasPorPrecision.clear();
    const DefinicionDePuntajesCombosEtc* def = Definicion();
    if (!def) return;
    for (std::size_t i = 0; i < def->valorDePrecisions.size() && i < efectosSegunPrecision.size(); ++i) {
        if (!efectosSegunPrecision[i]) continue;
        const ValorDePrecision* p = &def->valorDePrecisions[i];
        // The key is the address of the entry inside the definition, so a lookup matches only a
        // pointer to that very entry, not an equal copy.
        auto [it, _] = controladorParticulasPorPrecision.insert_or_assign(
            p, ControladorParticulasPorNotas(efectosSegunPrecision[i], factorEmitTocadaLarga, r));
        it->second.Color(p->colorDePrecision);
    }
}

// The gate of every handler: once it returns true, the manager, the renderer and the hit
// controller can be used without further checks. The loss controller isn't covered and is tested
// where it is used. Controllers not yet made are built here on the first event.
bool EfectosParticulasNotas::Listo() {
    if (!efectosNotaTocada || !Gameplay() || !Renderer()) return false;
    if (!controladorEfectoTocada) InicializarPartSys();
    return controladorEfectoTocada.has_value();
}

// Takes a world matrix and gives position and angles in the space the emitters expect. The hit
// system decides this for the others as well, so they must share its setting and its transform.
EfectosParticulasNotas::Lugar EfectosParticulasNotas::LugarDe(const glm::mat4& mundo) const {
    glm::mat4 m = mundo;
    if (efectosNotaTocada && efectosNotaTocada->espacioLocal) m = efectosNotaTocada->transform().WorldToLocalMatrix() * m;
    return {glm::vec3(m[3]), EulerDeMatriz(m)};
}

void EfectosParticulasNotas::AlTocarNota(Nota* nota) {
    if (!nota || !Listo()) return;
    MngGameplay* g = Gameplay();
    const DefinicionDePuntajesCombosEtc& def = g->Definicion();
    const ValorDePrecision* p = nota->tipoDePrecision;
    // The note may not have its precision yet when the event comes, so it is worked out from the
    // note's time and the clock.
    if (!p) p = def.PrecisionDeNota(g->PrecisionDeToque(nota->segundo, g->Tiempo()), true);
    // With 2 s in view and no inversion, a time 0.05 s behind the renderer's clock gives progress
    // 1.025, just past the zero line at 1.
    auto* renderer = Renderer();
    // A perfect tap or a long note bursts at the zero line; an imperfect tap where the note actually was.
    const glm::mat4 m = ((p && p->impactoEnCalculoDePrecision == 1.0f) || nota->Tipo() == TipoDeNota::Larga)
                            ? renderer->Transform3DNota(1.0f, nota->posicion)
                            : renderer->Transform3DNota(renderer->ProgresoDeTiempo(nota->SegundoConDuracionTocada()),
                                                        nota->posicion);
    const Lugar l = LugarDe(m);
    if (p) controladorEfectoTocada->Color(p->colorDePrecision);
    controladorEfectoTocada->EmitirPorBurst(l.pos, l.rot, glm::vec3(1.0f), nota->Tipo());
    // On low graphics the hit burst alone is shown, without the flourish for its precision.
    if (QualityManager::currentSettings == GraphicsQuality::Low) return;
    // A null `p` finds nothing, as the keys are addresses of real entries, and precisions without
    // a system have no entry either.
    if (auto it = controladorParticulasPorPrecision.find(p); it != controladorParticulasPorPrecision.end())
        it->second.EmitirPorBurst(l.pos, l.rot, glm::vec3(1.0f), nota->Tipo());
}

// A miss has a rail but no note, so the burst goes at the zero line as a simple note, in the
// colour the definition gives for -1. A rail of -1 gives no place to show it and is ignored.
void EfectosParticulasNotas::AlFallarNota(int32_t riel) {
    if (riel == -1 || !Listo()) return;
    const Lugar l = LugarDe(Renderer()->Transform3DNota(1.0f, riel));
    if (const ValorDePrecision* miss = Gameplay()->Definicion().PrecisionDeNota(-1.0f, true))
        controladorEfectoTocada->Color(miss->colorDePrecision);
    controladorEfectoTocada->EmitirPorBurst(l.pos, l.rot, glm::vec3(1.0f), TipoDeNota::Simple);
    if (controladorEfectoPerdida) controladorEfectoPerdida->EmitirPorBurst(l.pos, l.rot, glm::vec3(1.0f), TipoDeNota::Simple);
}

// Emits one frame's share for each event that added held time. The tail kind makes
// CantidadPorTiempo apply the long-note factor.
void EfectosParticulasNotas::AlCargarNotaLarga(Nota* nota, double suma) {
    if (!nota || suma <= 0.0 || !Listo()) return;
    const Lugar l = LugarDe(Renderer()->Transform3DNota(1.0f, nota->posicion));
    if (nota->tipoDePrecision) controladorEfectoTocada->Color(nota->tipoDePrecision->colorDePrecision);
    controladorEfectoTocada->EmitirPorTiempo(l.pos, l.rot, glm::vec3(1.0f), TipoDeNota::ColaDeLarga);
}

void EfectosParticulasNotas::AlPerderNota(Nota* nota) {
    if (!nota || !Listo()) return;
    auto* renderer = Renderer();
    // Placed where the unheld part of the note begins, so a long note let go halfway bursts at
    // that point and not at its start.
    const Lugar l = LugarDe(
        renderer->Transform3DNota(renderer->ProgresoDeTiempo(nota->SegundoConDuracionTocada()), nota->posicion));
    if (controladorEfectoPerdida) controladorEfectoPerdida->EmitirPorBurst(l.pos, l.rot, glm::vec3(1.0f), nota->Tipo());
    if (nota->duracion > 0.0) StartRoutine(ReventandoNotaLarga(nota));
}

Routine EfectosParticulasNotas::ReventandoNotaLarga(Nota* nota) {
    // The note's values are taken now: the routine outlives the event, and the editor may erase the note.
    const double segundo = nota->segundo;
    const double final = nota->SegundoFinal();
    const int riel = nota->posicion;
    const TipoDeNota tipo = nota->Tipo();
    MngGameplay* g = Gameplay();
    auto* renderer = Renderer();
    if (!g || !renderer || !controladorEfectoPerdida) co_return;
    const double s = renderer->Invertir() ? -1.0 : 1.0;
    const double v = renderer->TiempoFuturoMostrado();
    // Reads the renderer's clock at each call but keeps the sign and the look-ahead taken above.
    auto progreso = [&](double tiempo) { return static_cast<float>(1.0 - s * (tiempo - renderer->t) / v); };
    // Worked out once, so the stream stays put while the tail goes by. With both clocks at 20 s,
    // 0.15 s allowed and 1.5 s in view, progress is 1.1, a little past the zero line.
    const Lugar l = LugarDe(renderer->Transform3DNota(progreso(g->Tiempo() - g->retrasoPermitido), riel));
    if (g->Editando()) {
        // An erased note: its whole length at once, one emission every tenth of a second of it.
        for (int i = 0;; ++i) {
            // Multiplied from the start and not summed, so rounding errors don't pile up. A note
            // from 4.0 to 4.35 s emits at 4.0, 4.1, 4.2 and 4.3, then stops at 4.4.
            const double d = segundo + 0.1 * i;
            if (d >= final) break;
            const Lugar li = LugarDe(renderer->Transform3DNota(progreso(d), riel));
            controladorEfectoPerdida->EmitirPorTiempo(li.pos, li.rot, glm::vec3(1.0f), tipo);
        }
        co_return;
    }
    while (g->Tiempo() < final) {
        // Tested again in each frame, because InicializarPartSys may have reset the controller
        // during the wait.
        if (controladorEfectoPerdida) controladorEfectoPerdida->EmitirPorTiempo(l.pos, l.rot, glm::vec3(1.0f), tipo);
        co_await NextFrame{};
    }
    // A closing burst once the clock reaches the note's end; if it was already past when the
    // routine began, this is all that shows.
    if (controladorEfectoPerdida) controladorEfectoPerdida->EmitirPorBurst(l.pos, l.rot, glm::vec3(1.0f), tipo);
}

}  // namespace rieles
