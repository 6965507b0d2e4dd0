/*
 * Records the input a gameplay scene dispatches and feeds it back to another scene so that the run
 * comes out bit for bit the same. The recorder hooks the scene's dispatch callback and the player
 * its input source; both number frames from zero and keep the same table of fingers down. The
 * recorder leaves out holds that the table can rebuild, and tests each frame with the same
 * Reconstruir the player will call, so a change to that rule affects both sides. Pauses, resumes
 * and revives travel in the same event list as the input, under the number of the frame that
 * follows them. Empezar must come before any frame, and Terminar or Coincide after the last, when
 * the outcome is read from the scene.
 */
#include "gameplay/replay/GrabadorDeRepeticion.h"

#include "engine/core/Time.h"
#include "gameplay/Desfases.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <limits>

namespace rieles {

namespace {

using Evento = Repeticion::Evento;
using Tipo = Repeticion::Tipo;

// Takes each value as eight bytes, low byte first, xoring and then multiplying, so the order of
// the Mas calls matters. The results are stored in replays: another constant or byte order would
// make existing fingerprints stop matching.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Mas(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
};

bool EsToque(Tipo t) { return t == Tipo::Abajo || t == Tipo::Arriba || t == Tipo::Mantener; }
bool EsMomento(Tipo t) { return t == Tipo::Pausa || t == Tipo::Reanudar || t == Tipo::Revivir; }

// Times are compared by their bits, since playback must give back the very same double and a
// tolerance would hide a drift. The frame number is left out because both lists compared belong to
// one frame.
bool Iguales(const Evento& a, const Evento& b) {
    return a.tipo == b.tipo && a.dedo == b.dedo && a.riel == b.riel &&
           std::bit_cast<uint64_t>(a.tiempo) == std::bit_cast<uint64_t>(b.tiempo);
}

}  // namespace

// The total count goes in first and includes empty entries, which are then skipped. Adding,
// dropping or reordering a field here changes the fingerprint of each level, and the player then
// refuses replays made before.
uint64_t HuellaDeNotas(std::span<const NotaPtr> notas) {
    Fnv f;
    f.Mas(notas.size());
    for (const auto& n : notas) {
        if (!n) continue;
        f.Mas(std::bit_cast<uint64_t>(n->segundo));
        f.Mas(std::bit_cast<uint64_t>(n->duracion));
        f.Mas(static_cast<uint64_t>(n->posicion));
        f.Mas(static_cast<uint64_t>(n->Tipo()));
    }
    return f.h;
}

uint64_t HuellaDeJuicios(std::span<const NotaPtr> notas) {
    Fnv f;
    for (const auto& n : notas) {
        if (!n) continue;
        f.Mas(std::bit_cast<uint32_t>(n->precisionToque));
        f.Mas(std::bit_cast<uint64_t>(n->duracionTocado));
        // Two flags in one value: blocked is bit 0 and touched is bit 1, so a note that is both
        // gives 3.
        f.Mas((n->bloqueada ? 1u : 0u) | (n->Tocada() ? 2u : 0u));
    }
    return f.h;
}

// The order of dedos_ matters, because Reconstruir adds its holds in that order. A second press of
// a finger already down only moves it to the new rail, and a hold or release of a finger that is
// not down changes nothing.
void DedosAbajo::Actualizar(std::span<const Evento> registros) {
    for (const Evento& e : registros) {
        auto it = std::find_if(dedos_.begin(), dedos_.end(), [&](const Dedo& d) { return d.dedo == e.dedo; });
        switch (e.tipo) {
            case Tipo::Abajo:
                if (it == dedos_.end()) dedos_.push_back({e.dedo, e.riel});
                else it->riel = e.riel;
                break;
            case Tipo::Arriba:
                if (it != dedos_.end()) dedos_.erase(it);
                break;
            case Tipo::Mantener:
                if (it != dedos_.end()) it->riel = e.riel;
                break;
            default: break;
        }
    }
}

std::vector<Evento> DedosAbajo::Reconstruir(std::vector<Evento> r, double tiempoDelCuadro, uint32_t cuadro) const {
    // The count is fixed before holds are appended, so the search below looks at stored records
    // only. Its iterators are taken anew for each finger because push_back may move the vector's
    // storage.
    const std::size_t guardados = r.size();
    for (const Dedo& d : dedos_) {
        const bool nombrado = std::any_of(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(guardados),
                                          [&](const Evento& e) { return e.dedo == d.dedo; });
        if (!nombrado) r.push_back({cuadro, Tipo::Mantener, d.dedo, d.riel, tiempoDelCuadro});
    }
    // The sort must be stable: at equal times stored records stay ahead of added holds, and holds
    // keep the order the fingers went down. With fingers 1 and 2 down, a stored release of 1 at
    // 4.98 and a frame at 5.00, the result is the release of 1, then a hold of 2 at 5.00.
    std::stable_sort(r.begin(), r.end(), [](const Evento& a, const Evento& b) { return a.tiempo < b.tiempo; });
    return r;
}

// --- Recording --------------------------------------------------------------------------------------------

void GrabadorDeRepeticion::Empezar(EscenaGameplay& escena, Repeticion cabecera, bool relojDeCancion,
                                   bool entradaPropia) {
    escena_ = &escena;
    relojDeCancion_ = relojDeCancion;
    entrada_.Reset();
    if (entradaPropia)
        entrada_ = escena.transicion.alTerminarTransicion.Subscribe([this] {
            // Only the first end of the entrance counts. The number of frames recorded so far is
            // also the index of the next one, so the player ends the entrance just before that
            // frame.
            if (rep_.cuadroDeEntrada < 0) rep_.cuadroDeEntrada = rep_.cuadros;
        });
    // The caller's header is taken whole, then what can be read from the scene is written over it
    // and the lists are emptied. The fixed step is not touched here, so it has to be set in the
    // header already.
    rep_ = std::move(cabecera);
    rep_.version = Repeticion::VersionDelPrograma();
    rep_.huellaDelNivel = HuellaDeNotas(escena.gameplay.Notas());
    rep_.anticipo = escena.gameplay.anticipoPermitido;
    rep_.retraso = escena.gameplay.retrasoPermitido;
    // The scene holds offsets in seconds and the replay in milliseconds: 0.02 becomes 20.
    rep_.desfaseAudioMs = escena.gameplay.desfaseAudio * 1000.0;
    rep_.desfaseVisualMs = escena.gameplay.desfaseVisual * 1000.0;
    rep_.ritmo = escena.gameplay.ritmo;
    rep_.cuadros = 0;
    rep_.pasos.clear();
    rep_.eventos.clear();
    rep_.cuadrosExplicitos.clear();
    rep_.relojes.clear();
    rep_.cuadroDeEntrada = -1;
    dedos_ = {};
    // The callback and the subscriptions hold this object's address, so the recorder must not move
    // or be destroyed before Terminar releases them.
    escena.alDespachar = [this](const EntradaDeCuadro& e, std::span<const SucesoDeEntrada> s) { Cuadro(e, s); };
    // Each moment lands before the frame that comes next. The manager pauses itself at the end of the
    // clock; that one the playback reaches on its own.
    momentos_.clear();
    MngGameplay& g = escena.gameplay;
    // Builds one handler for each kind of moment. A moment has no finger or rail, so it stores 0
    // and -1, and its time is taken from the same origin as the frames' input.
    auto momento = [this](Tipo t) {
        return [this, t] {
            if (!escena_ || rep_.eventos.size() >= Repeticion::kEventosMaximos) return;
            const IDirector* d = escena_->gameplay.puertas.director;
            if (t == Tipo::Pausa && d && d->Time() >= d->Duration()) return;
            rep_.eventos.push_back({rep_.cuadros, t, 0, -1, Time::UnscaledTime() - (relojDeCancion_ ? 0.0 : escena_->InicioReal())});
        };
    };
    momentos_.push_back(g.AlPausar.Subscribe(momento(Tipo::Pausa)));
    momentos_.push_back(g.AlReanudar.Subscribe(momento(Tipo::Reanudar)));
    momentos_.push_back(g.AlRevivir.Subscribe(momento(Tipo::Revivir)));
}

void GrabadorDeRepeticion::Cuadro(const EntradaDeCuadro& e, std::span<const SucesoDeEntrada> sucesos) {
    // Past the limit nothing more is stored, which keeps the frame count within what Leer accepts.
    if (rep_.cuadros >= Repeticion::kCuadrosMaximos) return;
    const uint32_t k = rep_.cuadros++;
    // Steps are listed only when the header gives no fixed step; the writer and the reader decide
    // by that same field.
    if (rep_.pasoFijo <= 0.0) rep_.pasos.push_back(e.deltaTime);
    // A run that keeps its clocks keeps the very real times of its frames and events (a time taken from the
    // scene's start and added back would round differently, and a held note would be charged a hair apart).
    const double base = relojDeCancion_ ? 0.0 : escena_->InicioReal();
    // One entry for each frame, without gaps: the file stores no separate count for the clocks.
    if (relojDeCancion_) rep_.relojes.push_back({e.tiempo - base, escena_->reloj.Time()});
    MngGameplay& g = escena_->gameplay;
    const int rieles = g.CantidadSeccionesRiel();
    std::vector<Evento> toques, teclas;
    for (const SucesoDeEntrada& s : sucesos) {
        if (s.registro) {
            const Touch& t = s.registro->toque;
            // The kind is told by which input event the record points to; anything other than the
            // down and up events counts as a hold.
            const Tipo tipo = s.registro->evento == &MngInputBasico::alDown ? Tipo::Abajo
                              : s.registro->evento == &MngInputBasico::alUp ? Tipo::Arriba
                                                                            : Tipo::Mantener;
            // The rail is settled now, against this screen's layout, and the position itself is
            // not kept.
            int riel = g.BotonMasCercano(t.position.x, t.position.y);
            // A press over a control of the interface presses no rail.
            if (tipo == Tipo::Abajo && g.punteroSobreUI && g.punteroSobreUI(t.fingerId)) riel = -1;
            toques.push_back({k, tipo, t.fingerId, static_cast<int8_t>(riel), t.time - base});
            continue;
        }
        // A key: its rail and which of the rail's keys (0 the keyboard's, then the controller's buttons).
        const KeyCode tecla = s.tecla->tecla;
        int cual = 0;
        const int riel = escena_->teclado.RielDeTecla(rieles, tecla, &cual);
        if (riel < 0) continue;  // a key no rail has does nothing
        teclas.push_back({k, s.tecla->abajo ? Tipo::TeclaAbajo : Tipo::TeclaArriba, cual, static_cast<int8_t>(riel),
                          s.tecla->tiempo - base});
    }
    // Leave out the holds the frame's rule gives back; keep the frame whole when the rule would not give
    // back exactly what was dispatched.
    const double tc = e.tiempo - base;
    std::vector<Evento> guardados;
    // One mark for each finger in the table as it stood before this frame, so a finger can account
    // for one left-out hold at most. If finger 3 has two identical holds, the first is left out
    // and the second stored. Reconstruir then finds finger 3 named and adds nothing, the lists
    // differ in length, and the frame is stored whole.
    std::vector<bool> dado(dedos_.Lista().size(), false);
    for (const Evento& ev : toques) {
        if (ev.tipo == Tipo::Mantener && std::bit_cast<uint64_t>(ev.tiempo) == std::bit_cast<uint64_t>(tc)) {
            const auto& lista = dedos_.Lista();
            bool implicito = false;
            for (std::size_t i = 0; i < lista.size() && !implicito; ++i)
                if (!dado[i] && lista[i].dedo == ev.dedo && lista[i].riel == ev.riel) implicito = dado[i] = true;
            if (implicito) continue;
        }
        guardados.push_back(ev);
    }
    // Runs the player's own rule on what would be stored. The comparison covers order as well as
    // content, since the dispatch order of touches has to survive too.
    const auto r = dedos_.Reconstruir(guardados, tc, k);
    if (!std::equal(r.begin(), r.end(), toques.begin(), toques.end(), Iguales)) {
        guardados = toques;
        rep_.cuadrosExplicitos.push_back(k);
    }
    // Touches go in before keys. The player splits them into two lists again, so only the order
    // within each kind has to be kept.
    for (const auto* lista : {&guardados, &teclas})
        for (const Evento& ev : *lista)
            if (rep_.eventos.size() < Repeticion::kEventosMaximos) rep_.eventos.push_back(ev);
    // Takes the full list, not the shortened one, and only after the comparison: the rule must see
    // the fingers as they were before this frame.
    dedos_.Actualizar(toques);
}

// Used both when a recording ends and when a playback is checked, so the two outcomes are built
// the same way. Only the counts of the precision levels are kept, in the order the result lists
// them, and without level data the judgement fingerprint keeps its default.
Repeticion::Desenlace DesenlaceDe(const EscenaGameplay& escena) {
    const ResultadoDePartida r = escena.Resultado();
    Repeticion::Desenlace d;
    d.puntos = r.puntos;
    d.maxCombo = r.maxCombo;
    d.vida = r.vida;
    d.gano = r.gano;
    d.perdio = r.perdio;
    for (const auto& [nombre, n] : r.notasPorPrecision) d.notasPorPrecision.push_back(n);
    if (escena.gameplay.levelData) d.huellaDeJuicios = HuellaDeJuicios(escena.gameplay.levelData->notasLevel);
    return d;
}

// The hooks go first so that nothing more is recorded while the outcome is read. Trailing moments
// have to be dropped because Leer refuses an event at or past the frame count. The replay is moved
// out, so the recorder needs a new Empezar before it is used again.
Repeticion GrabadorDeRepeticion::Terminar(EscenaGameplay& escena) {
    escena.alDespachar = nullptr;
    entrada_.Reset();
    momentos_.clear();
    // A moment after the last frame changed nothing the replay shows.
    while (!rep_.eventos.empty() && rep_.eventos.back().cuadro >= rep_.cuadros) rep_.eventos.pop_back();
    rep_.desenlace = DesenlaceDe(escena);
    escena_ = nullptr;
    return std::move(rep_);
}

// --- Playing ----------------------------------------------------------------------------------------------

bool ReproductorDeRepeticion::Empezar(EscenaGameplay& escena, std::string* why) {
    MngGameplay& g = escena.gameplay;
    // Checked before anything in the scene is changed, so a refused level leaves the scene as it
    // was.
    if (HuellaDeNotas(g.Notas()) != rep_.huellaDelNivel) {
        if (why) *why = "the level is not the one the replay was made on (it was changed since, or another one)";
        return false;
    }
    escena_ = &escena;
    g.anticipoPermitido = rep_.anticipo;
    g.retrasoPermitido = rep_.retraso;
    Desfases{rep_.desfaseAudioMs, rep_.desfaseVisualMs}.Aplicar(g);
    g.ritmo = rep_.ritmo;
    escena.reloj.PlaybackSpeed(rep_.ritmo);
    // Each press's rail says already whether it landed on a control; the pointer now on screen does not.
    g.punteroSobreUI = nullptr;
    // A screen point on no rail, for touches that pressed none.
    for (glm::vec2 p : {glm::vec2(0.0f), glm::vec2(-1e5f), glm::vec2(1e5f, -1e5f)}) {
        fuera_ = p;
        if (g.BotonMasCercano(p.x, p.y) < 0) break;
    }
    cuadro_ = 0;
    // The input and the moments walk the same event list with separate cursors, because moments
    // may be brought before the frame's input is asked for.
    siguiente_ = siguienteExplicito_ = siguienteMomento_ = 0;
    dedos_ = {};
    // The run's entrance ended at a frame of its own: this scene's timer does not end it.
    if (rep_.cuadroDeEntrada >= 0) escena.opciones.segundosTransicion = std::numeric_limits<float>::infinity();
    // The scene keeps this object's address, so the player must stay in place for as long as the
    // scene asks it for input.
    escena.fuenteDeEntrada = [this](EntradaDeCuadro& e) { Cuadro(e); };
    return true;
}

// cuadro_ is still the index of the coming frame here. Cuadro asks for the same index again, and
// the cursor makes that second call do nothing.
void ReproductorDeRepeticion::AntesDelCuadro() { Momentos(cuadro_); }

// The entrance's end and the pauses, resumes and revives that came before frame `hasta`, each once (before
// the frame's clock step when the frame's caller says the frame is coming, else at the start of its input).
void ReproductorDeRepeticion::Momentos(uint32_t hasta) {
    if (!escena_) return;
    if (rep_.cuadroDeEntrada >= 0 && hasta >= static_cast<uint32_t>(rep_.cuadroDeEntrada) && !entrada_) {
        entrada_ = true;
        escena_->transicion.alTerminarTransicion.Invoke();
    }
    const auto& eventos = rep_.eventos;
    while (siguienteMomento_ < eventos.size() && eventos[siguienteMomento_].cuadro <= hasta) {
        // The cursor moves on before the handler runs, so a handler that led back here would not
        // bring the same moment twice.
        const Evento& ev = eventos[siguienteMomento_++];
        if (!EsMomento(ev.tipo)) continue;
        MngGameplay& g = escena_->gameplay;
        switch (ev.tipo) {
            // A handler that is set replaces the manager's call, so it has to do the pausing
            // itself; the same holds for the resume and the revive.
            case Tipo::Pausa: pausar ? pausar() : g.Pause(); break;
            case Tipo::Reanudar: reanudar ? reanudar() : g.ResumeFromPause(); break;
            default: revivir ? revivir() : g.Revivir(); break;
        }
    }
}

void ReproductorDeRepeticion::Cuadro(EntradaDeCuadro& e) {
    const uint32_t k = cuadro_++;
    // Whatever the live devices gave is thrown away first. After the last recorded frame the scene
    // therefore gets empty input, with its own step left alone.
    e.toques.clear();
    e.teclas.clear();
    e.mouse = EstadoMouse{};
    if (k >= rep_.cuadros) return;
    Momentos(k);
    // The run's own real step: what follows it (the rewind, the loss slow-down) takes the same steps.
    if (k < rep_.pasos.size()) e.deltaTime = rep_.pasos[k];
    else if (rep_.pasoFijo > 0.0) e.deltaTime = static_cast<float>(rep_.pasoFijo);
    // Must mirror the recorder's choice of origin: with clocks the stored times are absolute,
    // without them they count from the start of the scene.
    const double base = rep_.relojes.empty() ? escena_->InicioReal() : 0.0;
    MngGameplay& g = escena_->gameplay;
    if (k < rep_.relojes.size()) {
        // The run's own step: from the end of the last frame to the end of this one, to its clock.
        const double desde = k > 0 ? rep_.relojes[k - 1].real : rep_.relojes[0].real;
        e.tiempo = base + rep_.relojes[k].real;
        escena_->reloj.FijarPaso(desde, e.tiempo, rep_.relojes[k].reloj);
    }
    std::vector<Evento> guardados, teclas;
    const auto& eventos = rep_.eventos;
    // Moments are passed over here because Momentos has already brought them, and events of
    // earlier frames are consumed without being played.
    while (siguiente_ < eventos.size() && eventos[siguiente_].cuadro <= k) {
        const Evento& ev = eventos[siguiente_++];
        if (ev.cuadro < k) continue;
        if (EsMomento(ev.tipo)) continue;
        (EsToque(ev.tipo) ? guardados : teclas).push_back(ev);
    }
    bool explicito = false;
    const auto& lista = rep_.cuadrosExplicitos;
    while (siguienteExplicito_ < lista.size() && lista[siguienteExplicito_] <= k)
        explicito = lista[siguienteExplicito_++] == k || explicito;
    // A listed frame was stored whole, so adding holds to it would give touches the run never had.
    const auto r = explicito ? guardados : dedos_.Reconstruir(guardados, e.tiempo - base, k);
    for (const Evento& ev : r) {
        Touch t;
        t.fingerId = ev.dedo;
        // The touch is placed on the rail's button as this screen shows it; a rail the scene does
        // not have goes to the point off the rails.
        t.position = ev.riel >= 0 && ev.riel < g.CantidadSeccionesRiel() ? g.BotonEnPantalla(ev.riel) : fuera_;
        t.phase = ev.tipo == Tipo::Abajo ? TouchPhase::Began
                  : ev.tipo == Tipo::Arriba ? TouchPhase::Ended
                                            : TouchPhase::Stationary;
        t.time = base + ev.tiempo;
        t.deltaTime = e.deltaTime;
        e.toques.push_back(t);
    }
    const int rieles = g.CantidadSeccionesRiel();
    for (const Evento& ev : teclas) {
        if (ev.riel < 0 || ev.riel >= rieles || ev.dedo < 0) continue;
        // For a key event dedo is not a finger but which of the rail's keys was used, as
        // RielDeTecla reported it when recording.
        const KeyCode tecla = escena_->teclado.TeclaDeRiel(rieles, ev.riel, ev.dedo);
        if (tecla != KeyCode::None) e.teclas.push_back({tecla, ev.tipo == Tipo::TeclaAbajo, base + ev.tiempo});
    }
    // Takes the rebuilt list, the counterpart of the full list the recorder used, so both tables
    // stay equal from frame to frame.
    dedos_.Actualizar(r);
}

bool ReproductorDeRepeticion::Coincide(const EscenaGameplay& escena, std::string* why) const {
    const Repeticion::Desenlace a = DesenlaceDe(escena);
    const Repeticion::Desenlace& b = rep_.desenlace;
    std::string d;
    // Score and life are compared by their bits: a faithful playback repeats the same arithmetic,
    // so even a last-digit difference is a real one. The tests run in order and stop at the first
    // difference, which is the one reported.
    if (std::bit_cast<uint32_t>(a.puntos) != std::bit_cast<uint32_t>(b.puntos))
        d = fmt::format("the score is {} where the replay had {}", a.puntos, b.puntos);
    else if (a.maxCombo != b.maxCombo)
        d = fmt::format("the highest combo is {} where the replay had {}", a.maxCombo, b.maxCombo);
    else if (a.notasPorPrecision != b.notasPorPrecision)
        d = "the notes per precision level differ from the replay's";
    else if (a.huellaDeJuicios != b.huellaDeJuicios)
        d = "a note was judged differently from the replay";
    else if (std::bit_cast<uint32_t>(a.vida) != std::bit_cast<uint32_t>(b.vida))
        d = fmt::format("the life is {} where the replay had {}", a.vida, b.vida);
    else if (a.gano != b.gano || a.perdio != b.perdio)
        d = "the run ended otherwise than the replay's";
    if (d.empty()) return true;
    if (why) *why = d;
    return false;
}

}  // namespace rieles
