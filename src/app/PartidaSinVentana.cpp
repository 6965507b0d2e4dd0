/*
 * Loads the chosen level into the global state, builds its gameplay scene on a local engine and
 * runs frames until the level is won, lost or out of frames. The hooks follow that path:
 * alConstruir sees a scene that loaded without error, antesDelCuadro may change a frame's step,
 * and alTerminar runs before the result is copied out.
 */
#include "app/PartidaSinVentana.h"

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "progress/GlobalData.h"

#include <chrono>

namespace rieles {

namespace {

// Clock seconds the run can take: the level, or a loop's passes.
double LargoDeCorrida(EscenaGameplay& escena, const PartidaSinVentana& p) {
    // A loop from 10 s to 14 s with 3 passes gives 12 s; a loop without a pass limit counts as an
    // hour.
    const Practica& b = p.practica;
    if (!b.HayBucle()) return escena.reloj.Duration();
    return b.vueltasMaximas > 0 ? (b.hasta - b.desde) * b.vueltasMaximas : 3600.0;
}

}  // namespace

bool JugarSinVentana(const PartidaSinVentana& p, ResultadoDePartida* resultado, std::string* why) {
    Engine engine;
    Time::Reset();
    // Declared after the engine, so it runs before the engine is destroyed, and on every return:
    // the user level does not stay set for a later run in the same process.
    struct Limpieza {
        ~Limpieza() { GlobalData::nivelDeUsuario.reset(); }
    } limpieza;
    if (!PrepararJuegoYNivel(p.nivel, why)) return false;

    // The engine's own frame loop: the bot's touches go through the input injector and the dispatcher.
    HeadlessBackend headless(engine, p.paso);
    MngInputBasicoComponente::Inicializar();
    EscenaGameplayComponente::Config config;
    config.anticipoPermitido = p.anticipo;
    config.retrasoPermitido = p.retraso;
    config.guardarNivelDeUsuario = false;  // playing a file leaves the player's level folder alone
    config.desfases = p.desfases;
    config.ritmo = p.ritmo;
    config.practica = p.practica;
    config.bot = p.bot;
    auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(config);
    comp->Construir();
    EscenaGameplay& escena = *comp->Escena();
    if (!escena.gameplay.errorDeCarga.empty()) {
        if (why) *why = "the level cannot be played: " + escena.gameplay.errorDeCarga;
        return false;
    }
    if (p.alConstruir && !p.alConstruir(escena, why)) return false;
    const auto inicio = std::chrono::steady_clock::now();
    // Song seconds become real seconds through the rate, then frames. A 120 s level at rate 0.5
    // and 60 frames a second gets about (240 + 60) * 60 + 1000 = 19000 frames.
    const int64_t limite =
        p.cuadrosMaximos.value_or(static_cast<int64_t>((LargoDeCorrida(escena, p) / p.ritmo + 60.0) / p.paso) + 1000);
    int64_t cuadros = 0;
    double segundos = 0.0;
    while (cuadros < limite && !escena.gameplay.ganaste && escena.eventosPerder == 0) {
        double paso = p.paso;
        // The hook starts from the default step. Whatever it leaves there must reach the backend
        // before RunFrame, and the same value is summed into the played seconds.
        if (p.antesDelCuadro) {
            p.antesDelCuadro(cuadros, &paso);
            headless.SetStepSeconds(paso);
        }
        headless.RunFrame();
        segundos += paso;
        ++cuadros;
    }
    const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (p.alTerminar) p.alTerminar(escena);
    if (resultado) {
        *resultado = escena.Resultado();
        resultado->cuadros = cuadros;
        resultado->segundosDeJuego = segundos;
        resultado->cuadrosPorSegundo = pared > 0.0 ? static_cast<double>(cuadros) / pared : 0.0;
    }
    // True means the run took place, not that it was won: a loss or the frame limit also ends
    // here.
    return true;
}

}  // namespace rieles
