#include "app/Juego.h"

#include "app/EnlacesDelJuego.h"
#include "app/GlobalManager.h"
#include "engine/backend/sdl/SdlClipboard.h"
#include "sharing/LinkAnalyticsManager.h"
#include "app/Guion.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/backend/sdl/audio/SdlAudioDevice.h"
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
    std::vector<AccionDeGuion> acciones;
    if (!o.guion.empty()) {
        std::string why;
        auto texto = Files::ReadFile(o.guion, &why);
        if (!texto) return Fallo("cannot read the script " + o.guion + ": " + why);
        if (!LeerGuion(*texto, o.guion, &acciones, &why)) return Fallo(why);
    } else if (o.modo == Modo::Headless) {
        return Fallo("--headless needs a --script (nobody would play)");
    }

    std::unique_ptr<sdl::VirtualDisplay> pantalla;
    if (o.modo == Modo::PantallaVirtual) {
        pantalla = std::make_unique<sdl::VirtualDisplay>();
        std::string error;
        if (!pantalla->Start(&error, std::max(o.ancho, 640), std::max(o.alto, 480))) return Fallo(error);
    } else if (o.modo == Modo::Ventana && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        return Fallo("no display found (--virtual-display draws into a private Xvfb, --headless needs none)");
    }

    Engine engine;
    Time::Reset();
    TransicionManager::ResetState();
    struct Limpieza {
        ~Limpieza() {
            Camera::SetMain(nullptr);
            GlobalData::nivelDeUsuario.reset();
            TransicionManager::ResetState();
        }
    } limpieza;

    std::unique_ptr<HeadlessBackend> headless;
    std::unique_ptr<sdl::SdlBackend> ventana;
    std::shared_ptr<AudioDevice> sonido;
    OpcionesDelJuego juego;
    juego.autoplay = o.autoplay;
    juego.pantalla = {o.ancho, o.alto};
    if (o.modo == Modo::Headless) {
        headless = std::make_unique<HeadlessBackend>(engine);
        juego.sinPublicidad = true;
    } else {
        sdl::WindowOptions wo;
        wo.width = o.ancho;
        wo.height = o.alto;
        wo.fullscreen = o.pantallaCompleta;
        wo.vsync = !o.sinVsync;
        // The bot plans each frame from the length of the last one, so it plays best at a steady rate.
        const double tope = o.topeFps > 0.0 || !o.autoplay ? o.topeFps : 60.0;
        ventana = std::make_unique<sdl::SdlBackend>(engine, wo, tope);
        if (!ventana->ok()) return Fallo(ventana->error());
        sonido = sdl::StartAudio();  // the silent device stays when no sound card opens
        std::string sinFuente;
        if (!sdl::SdlTextRasterizer::Install(&sinFuente)) Log::Warning("interface text without a font: {}", sinFuente);
        const glm::ivec2 size = ventana->window().DrawableSize();
        juego.pantalla = size;
    }

    GlobalManager global(juego);
    std::string error;
    if (!global.StartManager(&error)) return Fallo("the game cannot start: " + error);

    // Level links: handed over by later starts (in a window), and the one this start was given.
    auto* enlaces = GameObject::Create("ReceptorDeEnlaces")->AddComponent<ReceptorDeEnlaces>();
    if (ventana) {
        ReceptorDeEnlaces::portapapeles = [](const std::string& s) { return sdl::CopyToClipboard(s); };
        ControlNivelesUsuario::leerPortapapeles = [] { return sdl::ClipboardText(); };
        std::string sinEscucha;
        if (!enlaces->Escuchar(&sinEscucha)) Log::Debug("links are not handed to this game: {}", sinEscucha);
    }
    if (!o.enlace.empty()) LinkAnalyticsManager::AbrirUri(o.enlace);

    EjecutorDeGuion* guion = nullptr;
    if (!acciones.empty() || !o.guion.empty()) {
        guion = GameObject::Create("Guion")->AddComponent<EjecutorDeGuion>();
        guion->acciones = std::move(acciones);
        guion->archivo = o.guion;
        if (ventana) {
            sdl::SdlBackend* v = ventana.get();
            guion->capturar = [v](const std::filesystem::path& p, std::function<void(bool)> done) {
                v->ScreenshotNextFrame(p, [done = std::move(done)](bool ok, const std::filesystem::path& f) {
                    if (ok) std::printf("rieles: screenshot written to %s\n", f.c_str());
                    done(ok);
                });
            };
        } else {
            guion->alTerminar = [&engine] { engine.RequestQuit(); };  // headless: the script is the whole run
        }
    }

    if (headless) {
        while (!engine.QuitRequested()) headless->RunFrame();
    } else {
        ventana->Run();
    }
    if (o.antesDeCerrar) o.antesDeCerrar();
    return guion ? guion->codigo : 0;
}

}  // namespace rieles::app
