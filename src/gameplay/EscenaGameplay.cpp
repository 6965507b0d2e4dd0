#include "gameplay/EscenaGameplay.h"

#include "engine/core/Time.h"
#include "progress/GlobalData.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <chrono>

namespace rieles {

double DuracionDeNivel(const LevelData& nivel, const std::vector<double>& beats, double cola) {
    double fin = beats.empty() ? 0.0 : beats.back();
    for (const auto& n : nivel.notasLevel) fin = std::max(fin, n->SegundoFinal());
    return fin + cola;
}

EscenaGameplay::EscenaGameplay(Opciones o) : opciones(o) {
    teclado.UsarAjustesDelJuego();
    // The scene's own pieces know each other from the start (components built beside the scene find the
    // keeper through the manager).
    gameplay.mngVidaYPuntos = &vidaYPuntos;
    golpes_ = gameplay.AlTocarNota.Subscribe([this](Nota* n) {
        if (!n || !golpeadas_.insert(n).second) return;  // a hold's release is not a head hit
        // In real milliseconds, as the player felt it, whatever the practice rate.
        const double ms = (gameplay.segundoDelUltimoGolpe - n->segundo) * 1000.0 / gameplay.ritmo;
        tiempos_.Agregar(ms, n->posicion);
        if (std::abs(ms) > std::abs(errorPeorMs_)) errorPeorMs_ = ms;
    });
    vidaYPuntos.gameplay = &gameplay;
    camara.pixelWidth = opciones.anchoPantalla;
    camara.pixelHeight = opciones.altoPantalla;
    camara.fieldOfView = 60.0f;
    camara.position = glm::vec3(0.0f, 1.6f, -1.2f);
    camara.LookAt(glm::vec3(0.0f, 0.0f, 1.0f));
}

EscenaGameplay::~EscenaGameplay() {
    vidaYPuntos.OnDestroy();
    gameplay.OnDestroy();
}

void EscenaGameplay::Construir(PuertasDeGameplay puertas) {
    // The note's precision level follows the scoring definition in force.
    Nota::SetBuscadorDePrecision([](const Nota& n) -> const ValorDePrecision* {
        auto d = GlobalData::PuntosCombosEtc();
        if (!d) d = DefinicionDePuntajesCombosEtc::Actual();
        return d ? d->PrecisionDeNota(n, true) : nullptr;
    });
    camara.pixelWidth = opciones.anchoPantalla;
    camara.pixelHeight = opciones.altoPantalla;

    // The one place the manager's references are set.
    if (!puertas.director) puertas.director = &reloj;
    if (!puertas.camara) puertas.camara = &camara;
    gameplay.puertas = puertas;
    gameplay.posicionTiempoCero = glm::mat4(1.0f);
    gameplay.mngVidaYPuntos = &vidaYPuntos;
    gameplay.transicion = &transicion;
    vidaYPuntos.gameplay = &gameplay;
    vidaYPuntos.audio = puertas.audio;

    gameplay.Awake();
    reloj.Duration(opciones.duracion.value_or(
        DuracionDeNivel(*gameplay.levelData, gameplay.trackBeatTimes, opciones.colaDeCancion)));
    vidaYPuntos.Awake();
    gameplay.AlGanar.AddListener([this] { ++eventosGanar; });
    gameplay.AlPerder.AddListener([this] { ++eventosPerder; });

    gameplay.Start();
    vidaYPuntos.Start();
    if (bot_) bot_->Preparar(gameplay);
    inicioReal_ = ultimoReal_ = Time::UnscaledTime();
    construida_ = true;
}

void EscenaGameplay::UsarBot(BotAutoplay::Opciones o) {
    bot_ = std::make_unique<BotAutoplay>(o);
    if (construida_) bot_->Preparar(gameplay);
}

double EscenaGameplay::TiempoReal() const { return Time::UnscaledTime(); }

void EscenaGameplay::Toque(int fingerId, glm::vec2 pos, TouchPhase fase, double tiempo) {
    Touch t;
    t.fingerId = fingerId;
    t.position = pos;
    t.phase = fase;
    t.time = tiempo;
    pendientes_.push_back(t);
}

void EscenaGameplay::TocarRiel(int riel, int fingerId, double tiempo) {
    Toque(fingerId, gameplay.BotonEnPantalla(riel), TouchPhase::Began, tiempo);
}

void EscenaGameplay::SoltarRiel(int riel, int fingerId, double tiempo) {
    Toque(fingerId, gameplay.BotonEnPantalla(riel), TouchPhase::Ended, tiempo);
}

void EscenaGameplay::AvanzarReloj() {
    const double realHasta = Time::UnscaledTime();
    reloj.Avanzar(ultimoReal_, realHasta, Time::DeltaTime());
    ultimoReal_ = realHasta;
    // Stand-in for the entrance transition: its end starts the level.
    if (!transicionTerminada_ && realHasta - inicioReal_ >= opciones.segundosTransicion) {
        transicionTerminada_ = true;
        transicion.alTerminarTransicion.Invoke();
    }
}

void EscenaGameplay::Cuadro(float dt) {
    Time::BeginFrame(dt);
    EntradaDeCuadro e;
    e.toques.swap(pendientes_);
    for (auto& t : e.toques) t.deltaTime = t.deltaTime > 0.0f ? t.deltaTime : dt;
    e.teclas.swap(pendientesTeclas_);
    e.mouse = mouse;
    e.tiempo = Time::UnscaledTime();
    e.deltaTime = dt;
    PasoDeCuadro(std::move(e));
}

void EscenaGameplay::PasoDeCuadro(EntradaDeCuadro e) {
    const double tDesde = reloj.Time();
    const double realDesde = ultimoReal_;
    ++cuadros_;

    // 1. Clock: the level clock takes this frame's step (and the entrance's end starts it) before any input,
    //    or a press is judged against last frame's beat, and one in the frame the clock starts is lost.
    AvanzarReloj();

    // 2. Input dispatch: every record of the frame (touches or the mouse, the bot's presses, rail keys going
    //    down or up) in the order it happened, each judged at its own stamp inside the step just taken; a
    //    release frees its rail before a later press on it is judged.
    if (fuenteDeEntrada) fuenteDeEntrada(e);
    if (bot_ && !botPorElMotor) {
        auto toques = bot_->Cuadro(gameplay, tDesde, reloj.Time(), realDesde, e.tiempo);
        e.toques.insert(e.toques.end(), toques.begin(), toques.end());
    }
    using Suceso = SucesoDeEntrada;
    const auto registros = MngInputBasico::RegistrosDelCuadro(e.toques, e.mouse, e.deltaTime, e.tiempo);
    std::vector<Suceso> sucesos;
    sucesos.reserve(registros.size() + e.teclas.size());
    for (const auto& r : registros) sucesos.push_back({r.toque.time, &r, nullptr});
    for (const auto& k : e.teclas) sucesos.push_back({k.tiempo, nullptr, &k});
    std::stable_sort(sucesos.begin(), sucesos.end(), [](const Suceso& a, const Suceso& b) { return a.tiempo < b.tiempo; });
    if (alDespachar) alDespachar(e, sucesos);
    for (const Suceso& s : sucesos) {
        gameplay.CompletarNotasLargasHasta(s.tiempo);  // what happened before this record counts first
        if (s.registro) {
            s.registro->Despachar();
        } else if ((gameplay.Editando() || gameplay.Probando()) &&
                   tecladoEditor.Tecla(gameplay, teclado, s.tecla->tecla, s.tecla->abajo, s.tecla->tiempo)) {
            // the editor's own key (play, scrub, undo, ...)
        } else if (s.tecla->abajo) {
            teclado.TeclaAbajo(gameplay, s.tecla->tecla, s.tecla->tiempo);
        } else {
            teclado.TeclaArriba(gameplay, s.tecla->tecla, s.tecla->tiempo);
        }
    }

    // 3. Keys held: every rail key still down holds its rail at the frame's time, after its own changes and
    //    after what the clock brought since the last record (held notes ending, windows closing).
    gameplay.CompletarNotasLargasHasta(e.tiempo);
    teclado.Cuadro(gameplay, e.tiempo);

    // 4. Update: the hit window moves and loses the notes that passed, the objective and the end of the clock
    //    are checked; after input, so a press of this frame reaches its note before the window drops it, and
    //    one in the last frame counts before the level ends.
    gameplay.Update(e.deltaTime);

    // 5. Late work: the bot checks the judgement of its presses, the dispatcher keeps the mouse position;
    //    after everything that reads this frame's input.
    if (bot_) bot_->Verificar(gameplay);
    MngInputBasico::FinDeCuadro(e.mouse);
}

int64_t EscenaGameplay::JugarHastaElFinal(float dt, int64_t maxCuadros) {
    int64_t n = 0;
    while (n < maxCuadros && !(gameplay.ganaste || eventosPerder > 0)) {
        Cuadro(dt);
        ++n;
    }
    return n;
}

ResultadoDePartida EscenaGameplay::Resultado() const {
    ResultadoDePartida r;
    const auto& def = gameplay.Definicion();
    r.puntos = vidaYPuntos.puntos;
    r.puntajeMaximo = vidaYPuntos.puntajeMaximo;
    r.estrellas = vidaYPuntos.Estrellas();
    r.maxCombo = vidaYPuntos.maxCombo;
    r.vida = vidaYPuntos.vida;
    r.vidaMaxima = vidaYPuntos.VidaMaxima();
    r.gano = gameplay.ganaste;
    r.perdio = eventosPerder > 0;
    for (const auto& v : def.valorDePrecisions) r.notasPorPrecision.emplace_back(v.nombreDePrecision, 0);
    r.cuadros = cuadros_;
    r.segundosDeJuego = reloj.Time();
    r.tiempos = tiempos_;
    r.errorPeorMs = errorPeorMs_;
    r.offsetAudioMs = gameplay.desfaseAudio * 1000.0;
    const Practica& practica = gameplay.practica;
    if (practica.activa) {
        r.practica = practica;
        r.vueltas = gameplay.vueltasDeBucle;
    }
    if (gameplay.levelData) {
        r.notas = static_cast<int32_t>(gameplay.levelData->notasLevel.size());
        for (const auto& n : gameplay.levelData->notasLevel) {
            // A loop's pass is judged over the notes between A and B only.
            if (practica.HayBucle() && (n->segundo < practica.desde || n->segundo >= practica.hasta)) {
                --r.notas;
                continue;
            }
            // An untouched note whose last moment to be hit has not come yet was never reached.
            if (!n->Tocada() && n->segundo + gameplay.retrasoPermitido >= reloj.Time()) {
                ++r.notasNoAlcanzadas;
                continue;
            }
            const ValorDePrecision* v = def.PrecisionDeNota(*n, true);
            if (!v) continue;
            r.notasPorPrecision[static_cast<size_t>(v - def.valorDePrecisions.data())].second++;
        }
    }
    if (bot_) {
        r.maxDiferenciaPrecisionMs = bot_->MaximaDiferenciaMs();
        r.tapsVerificados = bot_->TapsVerificados();
    }
    return r;
}

namespace {

// The timing report: mean and spread of the head hits' errors, early and late counts, the histogram, the mean
// per rail, and the audio offset it suggests (null when the hits do not call for a change).
nlohmann::ordered_json InformeDeTiempos(const TiemposDeCorrida& t, double offsetAudioMs) {
    nlohmann::ordered_json j;
    j["hits"] = t.golpes;
    j["meanMs"] = t.mediaMs;
    j["sdMs"] = t.desviacionMs;
    j["early"] = t.tempranos;
    j["late"] = t.tardios;
    j["histogram"] = t.histograma;
    j["histogramFromMs"] = -TiemposDeCorrida::kVentanaMs;
    j["histogramBinMs"] = 2.0 * TiemposDeCorrida::kVentanaMs / TiemposDeCorrida::kCubetas;
    nlohmann::ordered_json rieles = nlohmann::ordered_json::array();
    for (std::size_t r = 0; r < t.porRiel.size(); ++r)
        rieles.push_back({{"rail", r}, {"hits", t.porRiel[r].golpes}, {"meanMs", t.porRiel[r].mediaMs}});
    j["perRail"] = std::move(rieles);
    j["audioOffsetMs"] = offsetAudioMs;
    if (t.SugerirAjuste()) {
        const double sugerido = t.OffsetSugeridoMs(offsetAudioMs);
        j["suggestion"] = {{"audioOffsetMs", sugerido},
                           {"text", fmt::format("Your hits are {:.0f} ms {} on average: set the audio offset to {:.0f} ms",
                                                std::abs(t.mediaMs), t.mediaMs > 0.0 ? "late" : "early", sugerido)}};
    } else {
        j["suggestion"] = nullptr;
    }
    return j;
}

}  // namespace

std::string ResultadoDePartida::ToJSON() const {
    nlohmann::ordered_json j;
    j["score"] = puntos;
    j["maxScore"] = puntajeMaximo;
    j["stars"] = estrellas;
    j["maxCombo"] = maxCombo;
    j["notes"] = notas;
    nlohmann::ordered_json precs = nlohmann::ordered_json::object();
    for (const auto& [nombre, cant] : notasPorPrecision) precs[nombre] = cant;
    j["notesPerPrecision"] = precs;
    j["life"] = vida;
    j["maxLife"] = vidaMaxima;
    j["won"] = gano;
    j["lost"] = perdio;
    j["frames"] = cuadros;
    j["gameSeconds"] = segundosDeJuego;
    j["framesPerSecond"] = cuadrosPorSegundo;
    j["maxPrecisionErrorMs"] = maxDiferenciaPrecisionMs;
    j["notesNotReached"] = notasNoAlcanzadas;
    j["timedHits"] = tiempos.golpes;
    j["meanTimingErrorMs"] = tiempos.mediaMs;
    j["timingErrorDeviationMs"] = tiempos.desviacionMs;
    j["worstTimingErrorMs"] = errorPeorMs;
    j["timing"] = InformeDeTiempos(tiempos, offsetAudioMs);
    if (practica) {
        nlohmann::ordered_json p;
        p["rate"] = practica->ritmo;
        if (practica->HayBucle()) {
            nlohmann::ordered_json pasadas = nlohmann::ordered_json::array();
            for (const auto& v : vueltas)
                pasadas.push_back({{"notes", v.notas}, {"hit", v.golpes}, {"missed", v.perdidas}, {"score", v.puntos}});
            p["loop"] = {{"fromSeconds", practica->desde}, {"toSeconds", practica->hasta}, {"passes", std::move(pasadas)}};
        } else {
            p["loop"] = nullptr;
        }
        j["practice"] = std::move(p);
    }
    return j.dump(2);
}

std::string ResultadoDePartida::ToTexto() const {
    std::string s;
    s += fmt::format("score: {:.0f} / {:.0f}\n", puntos, puntajeMaximo);
    s += fmt::format("stars: {:.2f}\n", estrellas);
    s += fmt::format("highest combo: {} of {} notes\n", maxCombo, notas);
    for (const auto& [nombre, cant] : notasPorPrecision) s += fmt::format("  {}: {}\n", nombre, cant);
    if (notasNoAlcanzadas > 0) s += fmt::format("  not reached: {}\n", notasNoAlcanzadas);
    s += fmt::format("life: {:.1f} / {:.1f}\n", vida, vidaMaxima);
    s += fmt::format("result: {}\n", gano ? "won" : (perdio ? "lost" : "unfinished"));
    if (practica) s += fmt::format("practice at {}\n", Practica::TextoDeRitmo(practica->ritmo));
    for (std::size_t i = 0; i < vueltas.size(); ++i)
        s += fmt::format("  loop pass {} ({:.2f} s to {:.2f} s): {} of {} notes hit, {} missed\n", i + 1, practica->desde,
                         practica->hasta, vueltas[i].golpes, vueltas[i].notas, vueltas[i].perdidas);
    if (cuadrosPorSegundo > 0.0)
        s += fmt::format("frames: {} ({:.0f} frames simulated per second)\n", cuadros, cuadrosPorSegundo);
    else
        s += fmt::format("frames: {} over {:.2f} s of the level clock\n", cuadros, segundosDeJuego);
    if (tiempos.golpes > 0)
        s += fmt::format("timing error over {} hits: mean {:+.1f} ms, deviation {:.1f} ms, worst {:+.1f} ms ({} early, {} late)\n",
                         tiempos.golpes, tiempos.mediaMs, tiempos.desviacionMs, errorPeorMs, tiempos.tempranos, tiempos.tardios);
    if (tiempos.SugerirAjuste())
        s += fmt::format("suggestion: set the audio offset to {:.0f} ms (now {:.0f} ms)\n",
                         tiempos.OffsetSugeridoMs(offsetAudioMs), offsetAudioMs);
    if (tapsVerificados > 0)
        s += fmt::format("largest precision timing error: {:.6f} ms\n", maxDiferenciaPrecisionMs);
    return s;
}

}  // namespace rieles
