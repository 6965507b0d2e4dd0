#pragma once
// Builds the heads-up display of a gameplay scene in one call: a canvas that keeps the 720 × 1280 layout
// whole on any window, the level name, score, combo, bonus, life bar, stars, objective box, hit-error bar,
// pause button and pop-ups, the bonus effects and the editor's control strip, all wired to the scene's
// gameplay manager. The display returned is the scene's IUIGameplay door: hand it in when the scene is built.

#include "gameplay/ResultadoFinal.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/hud/UIGameplay.h"

#include <glm/glm.hpp>

#include <vector>

namespace rieles {

class EscenaGameplay;

struct OpcionesHud {
    Camera* camara = nullptr;          // the main camera when not set
    IAudioGameplay* audio = nullptr;   // button and objective sounds
    glm::ivec2 pantalla{0};            // the window size; (0, 0): the camera's
    glm::vec3 origenEfectos{0.0f, 0.15f, 1.6f};  // where the bonus particles rise, in the world
    float longitudRieles = 12.0f;
    std::vector<std::string> nombresDeTeclas;  // the rail keys, left to right (the scene's keyboard when empty)      // local depth of the rails' far end (the bonus banner keeps off it)
    std::vector<Material*> voskMaterials;
    // A wide screen's narrower view set by the display at its start; off where the scene frames its camera
    // for the window itself (the framing decides the lens).
    bool ajustarVista = true;
    // The run's hit timing for the win screen (the scene's own when built from a scene).
    std::function<TiemposDeCorrida()> tiempos;
};

UIGameplay* ConstruirHud(MngGameplay& gameplay, MngVidaYPuntos& vidaYPuntos, const OpcionesHud& opciones = {});
UIGameplay* ConstruirHud(EscenaGameplay& escena, OpcionesHud opciones = {});

// The colours of the interface for multipliers 1 to 4.
std::vector<Color> ColoresBonusPorDefecto();

}  // namespace rieles
