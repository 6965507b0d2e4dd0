/*
 * Sets up one run of the whole game, drives it to its end and returns the exit status. The script
 * is read first, then the engine and either a headless backend or a window are made, and
 * GlobalManager starts the game on top of them. Links and the script runner are attached only
 * after that start has succeeded. The locals are declared in order of dependence, so on any return
 * they are torn down in reverse: the game first, the engine last.
 */
#include "app/Juego.h"

#include "app/EnlacesDelJuego.h"
#include "app/GlobalManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "app/Guion.h"
#include "app/Ventana.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "menus/misniveles/ControlNivelesUsuario.h"
#include "progress/GlobalData.h"
#include "progress/TransicionManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace rieles::app {
namespace {

int Fallo(const std::string& what) {
    std::fprintf(stderr, "rieles: %s\n", what.c_str());
    return 1;
}

}  // namespace

int CorrerJuego(const OpcionesDeEjecucion& o) {
    using Modo = OpcionesDeEjecucion::Modo;
    // Read before the engine exists, so a missing file or a bad line ends the run before a window
    // opens.
    std::vector<AccionDeGuion> acciones;
    if (!o.guion.empty()) {
        std::string why;
        auto texto = Files::ReadFile(o.guion, &why);
        if (!texto) return Fallo("cannot read the script " + o.guion + ": " + why);
        if (!LeerGuion(*texto, o.guion, &acciones, &why)) return Fallo(why);
    } else if (o.modo == Modo::Headless) {
        return Fallo("--headless needs a --script (nobody would play)");
    }

    // Either variable is enough, X11 or Wayland. The virtual display mode skips this test.
    if (o.modo == Modo::Ventana && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        return Fallo("no display found (--virtual-display draws into a private Xvfb, --headless needs none)");
    }

    Engine engine;
    Time::Reset();
    TransicionManager::ResetState();
    // Its destructor resets the static state on every return from here on, early failures
    // included. Being declared right after the engine, it runs while the engine still exists but
    // after the game and the window are gone.
    struct Limpieza {
        ~Limpieza() {
            Camera::SetMain(nullptr);
            GlobalData::nivelDeUsuario.reset();
            TransicionManager::ResetState();
        }
    } limpieza;

    std::unique_ptr<HeadlessBackend> headless;
    PedidoDeVentanaDelJuego pedido{&o, &engine, nullptr, {}};
    OpcionesDelJuego juego;
    juego.autoplay = o.autoplay;
    juego.pantalla = {o.ancho, o.alto};
    if (o.modo == Modo::Headless) {
        headless = std::make_unique<HeadlessBackend>(engine);
        juego.sinPublicidad = true;
    } else {
        // The window, its sound and its text come from the window part, loaded now.
        if (EnVentana("rieles_ventana_juego", &pedido) != 0 || !pedido.ventana)
            return pedido.error.empty() ? 1 : Fallo(pedido.error);
        // The window's drawable size replaces the requested one, as the two can differ.
        juego.pantalla = pedido.ventana->TamanoDibujable();
    }
    // Null exactly when the run is headless; the code below uses it to tell the two cases apart.
    VentanaDelJuego* ventana = pedido.ventana.get();

    GlobalManager global(juego);
    std::string error;
    if (!global.StartManager(&error)) return Fallo("the game cannot start: " + error);

    // Level links: handed over by later starts (in a window), and the one this start was given.
    auto* enlaces = GameObject::Create("ReceptorDeEnlaces")->AddComponent<ReceptorDeEnlaces>();
    if (ventana) {
        ReceptorDeEnlaces::portapapeles = [ventana](const std::string& s) { return ventana->CopiarAlPortapapeles(s); };
        ControlNivelesUsuario::leerPortapapeles = [ventana] { return ventana->LeerPortapapeles(); };
        InputField::leerPortapapeles = [ventana] { return ventana->LeerPortapapeles().value_or(std::string()); };
        std::string sinEscucha;
        if (!enlaces->Escuchar(&sinEscucha)) Log::Debug("links are not handed to this game: {}", sinEscucha);
    }
    // Opened once the game has started and, in a window, the clipboard hooks are in place.
    if (!o.enlace.empty()) LinkAnalyticsManager::AbrirUri(o.enlace);

    EjecutorDeGuion* guion = nullptr;
    // A script holding only comments yields no actions but still needs its runner: in a headless
    // run that is what asks the engine to quit.
    if (!acciones.empty() || !o.guion.empty()) {
        guion = GameObject::Create("Guion")->AddComponent<EjecutorDeGuion>();
        guion->acciones = std::move(acciones);
        guion->archivo = o.guion;
        if (ventana) {
            // Adapts the window's callback, which also gives the written path, to the script's,
            // which takes only success or failure.
            guion->capturar = [ventana](const std::filesystem::path& p, std::function<void(bool)> done) {
                ventana->CapturarProximoCuadro(p, [done = std::move(done)](bool ok, const std::filesystem::path& f) {
                    if (ok) std::printf("rieles: screenshot written to %s\n", f.c_str());
                    done(ok);
                });
            };
        } else {
            // The headless loop below ends only on a quit request, so a script without a quit line
            // would otherwise run forever. In a window this stays unset and the game goes on after
            // the script.
            guion->alTerminar = [&engine] { engine.RequestQuit(); };  // headless: the script is the whole run
        }
    }

    if (headless) {
        while (!engine.QuitRequested()) {
            headless->RunFrame();
            if (o.despuesDeCadaCuadro) o.despuesDeCadaCuadro();
        }
    } else {
        ventana->Correr();
        // The clipboard goes with the window.
        ReceptorDeEnlaces::portapapeles = nullptr;
        // These hooks are static and their lambdas hold the raw window pointer, so they would
        // dangle once pedido destroys the window on return.
        ControlNivelesUsuario::leerPortapapeles = nullptr;
        InputField::leerPortapapeles = nullptr;
    }
    // Called before the return, while the locals above are still alive.
    if (o.antesDeCerrar) o.antesDeCerrar();
    // The runner's status is 1 if an action failed; a run without a script ends with 0.
    return guion ? guion->codigo : 0;
}

}  // namespace rieles::app
