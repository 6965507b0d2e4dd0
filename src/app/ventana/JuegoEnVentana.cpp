// The whole game's window (loaded with the window backend): the SDL window, the sound card and the interface
// text for CorrerJuego, on the display or in a private virtual one.
#include "app/Juego.h"
#include "app/Ventana.h"
#include "app/ventana/AbrirVentana.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/SdlClipboard.h"
#include "engine/backend/sdl/SdlStartup.h"
#include "engine/backend/sdl/SdlTextRasterizer.h"
#include "engine/backend/sdl/VirtualDisplay.h"
#include "engine/backend/sdl/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <memory>

namespace rieles::app {
namespace {

class VentanaSdl final : public VentanaDelJuego {
public:
    bool Abrir(const OpcionesDeEjecucion& o, Engine& engine, std::string* error) {
        if (o.modo == OpcionesDeEjecucion::Modo::PantallaVirtual) {
            pantalla_ = std::make_unique<sdl::VirtualDisplay>();
            if (!pantalla_->Start(error, std::max(o.ancho, 640), std::max(o.alto, 480))) return false;
        }
        // SDL's video and then the sound card start on a second thread while the window opens.
        sdl::WindowAndSoundStart apertura;
        apertura.ProgramReady();  // the game's own set-up comes once the window is open
        TextoMientrasAbre texto;
        const VentanaPedida pedida = PedirVentana(o.ancho, o.alto, o.pantallaCompleta, o.sinVsync, o.topeFps, o.autoplay);
        apertura.WaitVideo(nullptr);  // a failure is the window's, said below
        // The silent device stays when no sound card opens.
        backend_ = std::make_unique<sdl::SdlBackend>(engine, pedida.opciones, pedida.topeFps, [&](sdl::GlRenderer& gl) {
            EsperarTextoYCalentar(texto, gl, DibujosDeLaInterfaz);
            sonido_ = apertura.WaitSound();
        });
        if (!backend_->ok()) {
            *error = backend_->error();
            return false;
        }
        return true;
    }

    glm::ivec2 TamanoDibujable() const override { return backend_->window().DrawableSize(); }
    bool CopiarAlPortapapeles(const std::string& texto) override { return sdl::CopyToClipboard(texto); }
    std::optional<std::string> LeerPortapapeles() override { return sdl::ClipboardText(); }
    void CapturarProximoCuadro(const std::filesystem::path& archivo,
                               std::function<void(bool, const std::filesystem::path&)> hecho) override {
        backend_->ScreenshotNextFrame(archivo, std::move(hecho));
    }
    void Correr() override { backend_->Run(); }

private:
    // In this order: the sound closes first, the virtual display last.
    std::unique_ptr<sdl::VirtualDisplay> pantalla_;
    std::unique_ptr<sdl::SdlBackend> backend_;
    std::shared_ptr<AudioDevice> sonido_;
};

const RegistroDeVentana registro("rieles_ventana_juego", [](void* datos) {
    auto& pedido = *static_cast<PedidoDeVentanaDelJuego*>(datos);
    auto ventana = std::make_unique<VentanaSdl>();
    if (!ventana->Abrir(*pedido.opciones, *pedido.engine, &pedido.error)) return 1;
    pedido.ventana = std::move(ventana);
    return 0;
});

}  // namespace
}  // namespace rieles::app
