#pragma once
// The stage behind the rails, made in code: a sky in the level's palette (the camera's clear colour, which the
// stage sets) with a glowing band at the horizon, a floor of lines that travel with the song's beats (placed
// from the beat grid exactly as notes are, so they cross the hit line on the beat), and light beams behind
// the rails' far end that flare on every beat and take on the combo multiplier's colour. The calm form
// (`Low` quality) keeps the sky and the lines and leaves out the flares and the beams.
//
// It is drawn before the rails in the same frame: the horizon's band is opaque and lies behind everything,
// the lines and beams are blended under and behind the rails. Everything stays dark where notes travel (the notes keep
// their contrast). A frame allocates nothing: the meshes are made once, the per-draw blocks are kept.

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rieles {

struct PaletaDeEscenario {
    Color cielo{0.03f, 0.02f, 0.07f, 1.0f};      // high in the sky
    Color horizonte{0.20f, 0.08f, 0.26f, 1.0f};  // the glow at the horizon
    Color suelo{0.02f, 0.02f, 0.05f, 1.0f};      // the floor near the player
    Color linea{0.45f, 0.30f, 0.85f, 1.0f};      // beat lines and beams

    // A palette of its own for each level, from a name (the song's id): the hue moves, the brightness stays.
    static PaletaDeEscenario DeNombre(std::string_view nombre);
};

class Escenario {
public:
    Escenario();

    PaletaDeEscenario paleta;
    bool calmo = false;              // Low quality: no flares, no beams
    float longitud = 12.0f;          // local depth of the rails' far end
    float anchoSuelo = 14.0f;        // the floor's width (local units) either side of the rails' middle
    float finSuelo = 60.0f;          // local depth where the floor ends (it fades into the horizon's glow)
    int haces = 6;                   // beams behind the far end
    static constexpr int kLineasMax = 48;
    static constexpr int kHacesMax = 8;

    // The frame's state: the clock, the beat grid, the seconds in view and the multiplier's colour (white:
    // none; it tints the glow and the beams).
    struct Cuadro {
        double tiempo = 0.0;
        const std::vector<double>* beats = nullptr;
        double tiempoFuturo = 4.0;
        float zDestino = 1.0f;       // local depth of the hit line
        Color combo = Colors::White;
    };
    // Submits the stage for `camara` (its place and view) and the zero-line marker's local-to-world matrix.
    void Dibujar(const Camera& camara, const glm::mat4& destino, const Cuadro& c);

    // How bright the beat flare is at `tiempo` (1 on a beat, falling to 0 before the next), from the grid.
    static float Pulso(const std::vector<double>& beats, double tiempo);
    // Draws submitted by the last Dibujar.
    int Dibujos() const { return dibujos_; }
    // The last frame's lights (beat lines, then beams: four vertices each) and the local depth of its beat lines.
    const Mesh& Luces() const { return luces_; }
    int Lineas() const { return lineas_; }
    float ZDeLinea(int i) const { return zLineas_[static_cast<std::size_t>(i)]; }

private:
    void ColorearCielo(float horizonteY);

    Mesh cielo_{"EscenarioCielo"};  // one quad across the view, coloured by gradiente_
    Mesh luces_;  // this frame's beat lines and beams, blended in one draw
    std::shared_ptr<Texture> gradiente_;  // the band's colours from its foot to its top, one pixel wide
    Material materialFondo_{"EscenarioFondo", ShaderKind::Unlit};
    Material materialLuz_{"EscenarioLuz", ShaderKind::Unlit, RenderQueue::Transparent};
    MaterialPropertyBlock bloqueCielo_;
    std::array<float, kLineasMax> zLineas_{};
    int lineas_ = 0;
    float horizonteColoreado_ = -1e9f;
    PaletaDeEscenario paletaColoreada_;
    int dibujos_ = 0;
};

}  // namespace rieles
