// `rieles play`, the window side (loaded with the window backend): a level in a window. The level file (or a campaign level) is played with the mouse, touches
// or the rail keys, or by the bot with --autoplay, or opened in the editor with --edit; --screenshot-at writes
// the frame at a clock time as a PNG.
#include "app/Ventana.h"
#include "app/ventana/AbrirVentana.h"
#include "app/EscenaDeCancion.h"
#include "app/GameServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlStartup.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/backend/sdl/audio/SdlAudioDevice.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/StartupTrace.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiAtlas.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/EscenaGameplay.h"
#include "app/PreparacionDeNivel.h"
#include "presentation/RielesDeGameplay.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"

namespace rieles::app {
namespace {



void Fallo(const std::string& what) { std::fprintf(stderr, "rieles play: %s\n", Log::Escaped(what).c_str()); }

// The window's own layer over the level: the quit key, the screenshot at a clock time and the end of the run.
// (The scene frames its camera, pauses and resumes.)
class ControlDePartida final : public Component {
public:
    ControlDePartida(EscenaGameplay& escena, sdl::SdlBackend& backend, const OpcionesPlay& o)
        : escena_(escena), backend_(backend), salirEn_(o.salirEn), estadisticas_(o.estadisticas) {}

    // The clock time of the frame to save as a PNG.
    void CapturarEn(double segundos, std::filesystem::path archivo) {
        capturaEn_ = segundos;
        capturaArchivo_ = std::move(archivo);
        capturaPendiente_ = true;
        // Land a frame exactly on that clock time: shorten the step that would pass it.
        backend_.SetStepLimit([this](double dt) {
            const auto& reloj = escena_.reloj;
            const double ritmo = reloj.PlaybackSpeed() * static_cast<double>(Time::TimeScale());
            if (capturaPendiente_ && reloj.IsPlaying() && ritmo > 0.0 && reloj.Time() < capturaEn_ - 1e-6 &&
                reloj.Time() + dt * ritmo > capturaEn_)
                return (capturaEn_ - reloj.Time()) / ritmo;
            return dt;
        });
    }
    int codigo = 0;
    bool glifosContados() const { return glifosContados_; }
    std::uint64_t glifosAlEmpezar = 0;  // glyphs in the atlas when the level clock started

protected:
    void Update() override {
        if (Input::GetKeyDown(KeyCode::Q)) Salir();
    }
    void LateUpdate() override {
        const double clock = escena_.gameplay.Tiempo();
        if (!glifosContados_ && escena_.reloj.IsPlaying()) {
            glifosContados_ = true;
            glifosAlEmpezar = UiAtlas::Shared().glyphsAdded();
            if (estadisticas_) {
                std::puts("rieles play: level clock started");
                std::fflush(stdout);
            }
        }
        const bool termino = escena_.gameplay.ganaste || escena_.eventosPerder > 0;

        if (capturaPendiente_ && clock >= capturaEn_ - 1e-6) {  // the clock steps by float deltas
            capturaPendiente_ = false;
            backend_.ScreenshotNextFrame(capturaArchivo_, [this, clock](bool ok, const std::filesystem::path& p) {
                if (ok) {
                    std::printf("rieles play: frame at %.3f s written to %s\n", clock, p.c_str());
                } else {
                    codigo = 1;
                }
                if (salirEn_ < 0.0) Salir();
            });
        }
        if (salirEn_ >= 0.0 && clock >= salirEn_) Salir();
        const double ahora = Time::RealtimeSinceStartup();
        if (termino && finEn_ < 0.0) finEn_ = ahora + 3.0;
        if (finEn_ >= 0.0 && ahora >= finEn_) {
            if (capturaPendiente_) {
                Fallo("the level ended before its clock reached the screenshot time");
                codigo = 1;
            }
            Salir();
        }
    }

private:
    static void Salir() {
        if (Engine* e = Engine::Current()) e->RequestQuit();
    }

    EscenaGameplay& escena_;
    sdl::SdlBackend& backend_;
    double salirEn_;
    bool estadisticas_;
    bool capturaPendiente_ = false;
    double capturaEn_ = 0.0;
    std::filesystem::path capturaArchivo_;
    double finEn_ = -1.0;
    bool glifosContados_ = false;
};

// Frame costs of the run, the first frame (start-up) left out: median, 99.9th percentile and worst, and what
// went up to the GPU as textures.
void ImprimirEstadisticas(const std::vector<sdl::SdlBackend::FrameRecord>& frames, std::uint64_t glifos) {
    if (frames.size() < 2) return;
    std::vector<float> ms;
    std::size_t subidas = 0, bytes = 0, peor = 1;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        ms.push_back(frames[i].ms);
        subidas += frames[i].textureUploads;
        bytes += frames[i].textureUploadBytes;
        if (frames[i].ms > frames[peor].ms) peor = i;
    }
    std::vector<float> orden = ms;
    std::sort(orden.begin(), orden.end());
    const auto at = [&](double q) { return orden[std::min(orden.size() - 1, static_cast<std::size_t>(q * static_cast<double>(orden.size())))]; };
    std::printf("frames %zu  median %.3f ms  p99.9 %.3f ms  worst %.3f ms (frame %zu)  worst/median %.2f\n"
                "texture uploads %zu (%zu bytes)  glyphs added during play %llu  first frame %.3f ms\n",
                ms.size(), static_cast<double>(at(0.5)), static_cast<double>(at(0.999)), static_cast<double>(orden.back()),
                peor, static_cast<double>(orden.back() / std::max(at(0.5), 1e-6f)), subidas, bytes,
                static_cast<unsigned long long>(glifos), static_cast<double>(frames[0].ms));
}

}  // namespace

int Jugar(const OpcionesPlay& o) {
    double capturaEn = 0.0;
    if (!o.captura.empty()) {
        char* end = nullptr;
        capturaEn = std::strtod(o.captura[0].c_str(), &end);
        if (!end || *end || !std::isfinite(capturaEn) || capturaEn < 0.0) {
            Fallo("--screenshot-at takes SECONDS FILE (seconds of the level clock, 0 or more)");
            return 1;
        }
    }
    std::unique_ptr<sdl::VirtualDisplay> pantalla;
    if (o.pantallaVirtual) {
        pantalla = std::make_unique<sdl::VirtualDisplay>();
        std::string error;
        if (!pantalla->Start(&error, std::max(o.ancho, 640), std::max(o.alto, 480))) return Fallo(error), 1;
    } else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        Fallo("no display found (--virtual-display draws into a private Xvfb)");
        return 1;
    }
    // SDL's video and then the sound card start on a second thread while the level is read.
    sdl::WindowAndSoundStart apertura;

    Engine engine;
    Time::Reset();
    GameServices services;
    std::string error;
    struct Limpieza {
        ~Limpieza() {
            Camera::SetMain(nullptr);
            GlobalData::nivelDeUsuario.reset();
            MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
        }
    } limpieza;
    if (!PrepararJuegoYNivel({o.archivo, o.campania, o.cancion, o.rieles, o.editar}, &error)) return Fallo(error), 1;
    if (o.editar && !GlobalData::nivelDeUsuario) return Fallo("--edit takes a level file, not a campaign level"), 1;
    MngGameplay::elegirModoDeJuego = o.editar ? ModoDeJuego::Editando : ModoDeJuego::Jugando;
    StartupTrace::Mark("level and game data");
    apertura.ProgramReady();

    TextoMientrasAbre texto;
    const VentanaPedida pedida = PedirVentana(o.ancho, o.alto, o.pantallaCompleta, o.sinVsync, o.topeFps, o.autoplay);
    apertura.WaitVideo(nullptr);  // a failure is the window's, said below

    // The song's gameplay scene as the game builds it; its back, replay and next-level actions end this run
    // (the menus are not part of it), and the win of a campaign level is stored as in the game.
    EscenaDeCancion::Opciones eo;
    eo.autoplay = o.autoplay;
    eo.botVuelveAlMenu = false;
    eo.guardarNivelDeUsuario = false;  // playing a file leaves the player's level folder alone
    eo.transicion = [&engine](const std::string&) { engine.RequestQuit(); };
    // The scene is built on a second thread while the window, its OpenGL context and its shaders open: the
    // main thread meanwhile only talks to SDL's video and the GL driver, and nothing else touches the engine
    // until the scene is joined, before the renderer warms up. It is framed for the window asked for; the
    // window's own size is set on its camera before the first frame, which frames it again if they differ.
    Camera encuadre;
    encuadre.pixelWidth = pedida.opciones.width;
    encuadre.pixelHeight = pedida.opciones.height;
    std::shared_ptr<AudioDevice> sonido;  // the silent device stays when no sound card opens
    EscenaDeCancion* cancion = nullptr;
    std::thread constructor([&] {
        // The scene's texts use the font, its song the sound card: both are ready first.
        texto.Esperar(nullptr);
        sonido = apertura.WaitSound();
        StartupTrace::Mark("sound (scene thread)");
        Camera::SetMain(&encuadre);
        cancion = GameObject::Create("EscenaDeCancion")->AddComponent<EscenaDeCancion>(std::move(eo));
        Canvas::PrepareLive();  // its texts' glyphs are in the atlas before it goes up
        StartupTrace::Mark("scene built (scene thread)");
    });
    sdl::SdlBackend backend(engine, pedida.opciones, pedida.topeFps, [&](sdl::GlRenderer& gl) {
        constructor.join();
        EsperarTextoYCalentar(texto, gl, DibujosDeUnNivel);
    });
    if (constructor.joinable()) constructor.join();  // the window did not open
    if (!backend.ok()) return Fallo(backend.error()), 1;
    if (!cancion->Error().empty()) return Fallo("the level cannot be played: " + cancion->Error()), 1;
    if (Camera* c = Camera::Main()) {
        const glm::ivec2 size = backend.window().DrawableSize();
        c->pixelWidth = size.x;
        c->pixelHeight = size.y;
    }
    EscenaGameplay& escena = *cancion->Escena();
    auto* control = GameObject::Create("Partida")->AddComponent<ControlDePartida>(escena, backend, o);
    if (!o.captura.empty()) control->CapturarEn(capturaEn, o.captura[1]);
    StartupTrace::Mark("scene built");

    if (o.estadisticas) backend.RecordFrames(true);
    backend.OnFirstFrame([&] {
        if (!o.estadisticas) return;
        std::puts("rieles play: first frame presented");
        std::fflush(stdout);
    });
    backend.Run();
    std::fputs(escena.Resultado().ToTexto().c_str(), stdout);
    if (o.estadisticas) {
        const std::uint64_t glifos = control->glifosContados() ? UiAtlas::Shared().glyphsAdded() - control->glifosAlEmpezar : 0;
        ImprimirEstadisticas(backend.frames(), glifos);
    }
    return control->codigo;
}
}  // namespace rieles::app

namespace rieles::app {
namespace {

const RegistroDeVentana registro("rieles_ventana_play", [](void* opciones) {
    return Jugar(*static_cast<const OpcionesPlay*>(opciones));
});

}  // namespace
}  // namespace rieles::app
