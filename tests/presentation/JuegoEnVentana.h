#pragma once
// The level the global state holds, played in a real window: the gameplay scene sized to the window's
// drawable, the rails renderer and a camera framed on them (the camera that draws also places touches).

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/RielesDeGameplay.h"

#include <algorithm>
#include <memory>

namespace rieles::test {

struct JuegoEnVentana {
    EscenaGameplayComponente* juego = nullptr;
    EscenaGameplay* escena = nullptr;
    std::unique_ptr<EscenaPlayfield> playfield = std::make_unique<EscenaPlayfield>();
    GameRielesRendererComponente* rieles = nullptr;

    explicit JuegoEnVentana(sdl::SdlBackend& backend) {
        MngInputBasicoComponente::Inicializar();
        EscenaGameplayComponente::Config config;
        const glm::ivec2 size = backend.window().DrawableSize();
        config.opciones.anchoPantalla = size.x;
        config.opciones.altoPantalla = size.y;
        config.serviciosReales = false;
        config.guardarNivelDeUsuario = false;
        juego = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(config);
        escena = juego->Escena();
        rieles = GameObject::Create("Rieles")->AddComponent<GameRielesRendererComponente>(*juego, *playfield);
        PuertasDeGameplay puertas;
        puertas.gameRielesRenderer = &rieles->Rieles();
        juego->Construir(puertas);
        escena->gameplay.anchoTotal = playfield->Encuadrar(glm::mat4(1.0f), 12.0f, size.x, size.y);
        escena->camara = playfield->camara;
        Camera::SetMain(&escena->camara);
    }

    // Real-time frames until the level clock reaches `segundos`, the last one shortened to land on it (the
    // clock steps by the frame's float delta, so "on" means within a microsecond). False when a frame failed.
    bool AvanzarHasta(sdl::SdlBackend& backend, double segundos) {
        backend.SetStepLimit([this, segundos](double dt) {
            const double t = escena->reloj.Time();
            if (!escena->reloj.IsPlaying()) return dt;
            return t + dt >= segundos ? std::max(segundos - t, 0.0) : dt;
        });
        for (int i = 0; i < 2000 && escena->reloj.Time() < segundos - 1e-6; ++i)
            if (!backend.Step()) return false;
        return true;
    }
};

}  // namespace rieles::test
