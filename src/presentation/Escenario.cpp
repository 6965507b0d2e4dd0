#include "presentation/Escenario.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/Graphics.h"

namespace rieles {
namespace {

constexpr int kFilasCielo = 64;  // rows of the band's colour picture
// The horizon's band, as fractions of the view's height under and over the horizon.
constexpr float kBajoHorizonte = 0.02f;
constexpr float kSobreHorizonte = 0.06f;

Color Mezcla(Color a, Color b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Hsv(float h, float s, float v) {
    h = h - std::floor(h);
    const float c = v * s, x = c * (1.0f - std::abs(std::fmod(h * 6.0f, 2.0f) - 1.0f)), m = v - c;
    const int i = static_cast<int>(h * 6.0f) % 6;
    const float r[6] = {c, x, 0, 0, x, c}, g[6] = {x, c, c, x, 0, 0}, b[6] = {0, 0, x, c, c, x};
    return {r[i] + m, g[i] + m, b[i] + m, 1.0f};
}

// A strip of quads across x -0.5..0.5 with `filas` rows from 0 to 1 along `eje` (1: y, 2: z), in the plane of
// x and that axis; vertex colours white until coloured.
Mesh Tira(const char* nombre, int filas, int eje) {
    Mesh m(nombre);
    for (int f = 0; f <= filas; ++f) {
        const float t = static_cast<float>(f) / static_cast<float>(filas);
        for (float x : {-0.5f, 0.5f}) {
            glm::vec3 p(x, 0.0f, 0.0f);
            p[eje] = t;
            m.vertices.push_back(p);
            m.uv.push_back({x + 0.5f, t});
            m.colors.push_back(glm::vec4(1.0f));
            m.normals.push_back(eje == 1 ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0));
        }
        if (f == filas) break;
        const auto b = static_cast<std::uint32_t>(f * 2);
        for (std::uint32_t i : {b, b + 2, b + 1, b + 1, b + 2, b + 3}) m.indices.push_back(i);
    }
    m.RecalculateBounds();
    return m;
}

}  // namespace

PaletaDeEscenario PaletaDeEscenario::DeNombre(std::string_view nombre) {
    std::uint32_t h = 2166136261u;
    for (char c : nombre) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    // Hues from blue through violet and magenta to red: the game's own family of night colours.
    const float tono = 0.55f + 0.5f * static_cast<float>(h % 1000u) / 1000.0f;
    PaletaDeEscenario p;
    p.cielo = Hsv(tono + 0.06f, 0.75f, 0.05f);
    p.horizonte = Hsv(tono, 0.75f, 0.20f);
    p.suelo = Hsv(tono + 0.03f, 0.55f, 0.035f);
    p.linea = Hsv(tono + 0.10f, 0.60f, 0.70f);
    return p;
}

Escenario::Escenario()
    : cielo_(Tira("EscenarioCielo", 1, 1)),
      luces_("EscenarioLuces"),
      gradiente_(std::make_shared<Texture>(1, kFilasCielo, std::vector<std::uint8_t>(kFilasCielo * 4, 255), "EscenarioCielo")) {
    // Room for every light of a frame, made once.
    const std::size_t vertices = static_cast<std::size_t>(kLineasMax + kHacesMax) * 4;
    luces_.vertices.reserve(vertices);
    luces_.colors.reserve(vertices);
    luces_.indices.reserve(vertices / 4 * 6);
    materialLuz_.SetColor("_BaseColor", Colors::White);
    materialFondo_.SetColor("_BaseColor", Colors::White);
    materialFondo_.SetTexture("_BaseMap", gradiente_);
    // The band takes its colours from its picture, the lights from their vertices; the blocks only tint them.
    bloqueCielo_.SetColor("_BaseColor", Colors::White);
}

float Escenario::Pulso(const std::vector<double>& beats, double tiempo) {
    if (beats.empty()) return 0.0f;
    const auto it = std::upper_bound(beats.begin(), beats.end(), tiempo);
    if (it == beats.begin()) return 0.0f;
    const std::size_t k = static_cast<std::size_t>(it - beats.begin()) - 1;
    double periodo = 0.5;
    if (k + 1 < beats.size()) periodo = beats[k + 1] - beats[k];
    else if (k > 0) periodo = beats[k] - beats[k - 1];
    periodo = std::max(periodo, 0.05);
    return static_cast<float>(std::exp(-5.0 * (tiempo - beats[k]) / periodo));
}

void Escenario::ColorearCielo(float horizonteY) {
    // The band's rows from its foot to its top, as fractions of the view's height; the glow peaks at the
    // horizon's row and both edges are the sky's own colour (the camera's clear colour beyond the band).
    // The picture's rows go from the band's foot (the first) to its top; the quad stretches it smoothly.
    const float b0 = horizonteY - kBajoHorizonte, b1 = horizonteY + kSobreHorizonte;
    auto& px = gradiente_->EditPixels();
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int f = 0; f < kFilasCielo; ++f) {
        const float v = b0 + (b1 - b0) * (static_cast<float>(f) + 0.5f) / static_cast<float>(kFilasCielo);
        const float d = v - horizonteY;
        Color c = d >= 0.0f ? Mezcla(paleta.horizonte, paleta.cielo, std::sqrt(d / kSobreHorizonte))
                            : Mezcla(paleta.horizonte, paleta.cielo, std::sqrt(-d / kBajoHorizonte));
        const float brillo = std::exp(-(d * d) / (0.02f * 0.02f)) * 0.16f;
        c = Mezcla(c, paleta.linea, brillo);
        const auto i = static_cast<std::size_t>(f) * 4;
        px[i] = byte(c.r);
        px[i + 1] = byte(c.g);
        px[i + 2] = byte(c.b);
        px[i + 3] = 255;
    }
    gradiente_->MarkChanged({0, 0, 1, kFilasCielo});
    horizonteColoreado_ = horizonteY;
    paletaColoreada_ = paleta;
}

void Escenario::Dibujar(const Camera& camara, const glm::mat4& destino, const Cuadro& c) {
    dibujos_ = 0;
    const auto draw = [&](const Mesh& m, const glm::mat4& x, const Material& mat, const MaterialPropertyBlock* b) {
        Graphics::DrawMesh(m, x, mat, b);
        ++dibujos_;
    };
    const float pulso = calmo || !c.beats ? 0.0f : Pulso(*c.beats, c.tiempo);
    const Color tinte = Mezcla(Colors::White, c.combo, 0.3f);

    // The horizon: where the floor's far edge meets the view, as a fraction of the view's height.
    const glm::vec3 lejos = glm::vec3(destino * glm::vec4(0.0f, 0.0f, finSuelo, 1.0f));
    const glm::vec3 s = camara.WorldToScreenPoint(lejos);
    const float alto = static_cast<float>(std::max(camara.pixelHeight, 1));
    const float horizonte = std::round(std::clamp(s.y / alto, -0.5f, 1.5f) * 200.0f) / 200.0f;
    const bool paletaCambio = paleta.horizonte != paletaColoreada_.horizonte || paleta.cielo != paletaColoreada_.cielo ||
                              paleta.suelo != paletaColoreada_.suelo || paleta.linea != paletaColoreada_.linea;
    if (horizonte != horizonteColoreado_ || paletaCambio) ColorearCielo(horizonte);

    // The horizon's band: a strip across the view just inside the far clipping plane, from a little under
    // the horizon to some way over it (the rest of the view is the camera's clear colour, the sky's own: a
    // full-screen layer would cost the software renderer a whole frame's fill).
    const float d = camara.farClipPlane * 0.9f;
    const float h = 2.0f * d * std::tan(glm::radians(camara.fieldOfView) * 0.5f);
    glm::mat4 m = camara.LocalToWorld();
    m = glm::translate(m, glm::vec3(0.0f, h * (horizonte - kBajoHorizonte - 0.5f), d));
    m = glm::scale(m, glm::vec3(h * camara.Aspect() * 1.04f, h * (kBajoHorizonte + kSobreHorizonte), 1.0f));
    const float brillo = 1.0f + 0.10f * pulso;
    bloqueCielo_.SetColor("_BaseColor", Color(tinte.r * brillo, tinte.g * brillo, tinte.b * brillo, 1.0f));
    if (horizonte - kBajoHorizonte < 1.0f && horizonte + kSobreHorizonte > 0.0f) draw(cielo_, m, materialFondo_, &bloqueCielo_);

    // The lights, one mesh in one draw (a draw each would cost more than their pixels): the beat lines on the
    // floor, where the notes of those beats are (they reach the hit line on the beat), and the beams behind
    // the far end, fanning out and flaring on the beat. The mesh keeps its storage from frame to frame.
    luces_.vertices.clear();
    luces_.colors.clear();
    luces_.indices.clear();
    lineas_ = 0;
    const auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 cc, glm::vec3 dd, glm::vec4 abajo, glm::vec4 arriba) {
        const auto base = static_cast<std::uint32_t>(luces_.vertices.size());
        for (glm::vec3 p : {a, b, cc, dd}) luces_.vertices.push_back(p);
        for (glm::vec4 k : {abajo, abajo, arriba, arriba}) luces_.colors.push_back(k);
        for (std::uint32_t k : {base, base + 2, base + 1, base, base + 3, base + 2}) luces_.indices.push_back(k);
    };
    if (c.beats && !c.beats->empty() && c.tiempoFuturo > 0.0) {
        const double v = c.tiempoFuturo;
        const float zMax = longitud * 1.15f;
        const auto zDe = [&](double b) {
            const double p = 1.0 - (b - c.tiempo) / v;
            return static_cast<float>(longitud + (c.zDestino - longitud) * p);
        };
        auto it = std::lower_bound(c.beats->begin(), c.beats->end(), c.tiempo - v * 0.15);
        const Color base = Mezcla(paleta.linea, c.combo, 0.35f);
        for (; it != c.beats->end() && lineas_ < kLineasMax; ++it) {
            const float z = zDe(*it);
            if (z > zMax) break;
            const auto indice = static_cast<std::size_t>(it - c.beats->begin());
            const bool fuerte = indice % 4 == 0;
            // Fainter far away and behind the player; brighter on the bar's first beat.
            const float cerca = 1.0f - std::clamp((z - c.zDestino) / (zMax - c.zDestino), 0.0f, 1.0f);
            const float a = (fuerte ? 0.40f : 0.20f) * (0.35f + 0.65f * cerca) * (z < c.zDestino ? 0.5f : 1.0f);
            const float g = (fuerte ? 0.09f : 0.05f) * 0.5f, w = anchoSuelo;
            const glm::vec4 k(base.r, base.g, base.b, a);
            quad({-w, -0.01f, z - g}, {w, -0.01f, z - g}, {w, -0.01f, z + g}, {-w, -0.01f, z + g}, k, k);
            zLineas_[static_cast<std::size_t>(lineas_++)] = z;
        }
    }
    if (!calmo) {
        const int nh = std::clamp(haces, 0, kHacesMax);
        const Color cHaz = Mezcla(paleta.linea, c.combo, 0.5f);
        const glm::vec4 abajo(cHaz.r, cHaz.g, cHaz.b, 0.05f + 0.12f * pulso), arriba(cHaz.r, cHaz.g, cHaz.b, 0.0f);
        for (int i = 0; i < nh; ++i) {
            const float k = static_cast<float>(i) - static_cast<float>(nh - 1) * 0.5f;
            const float ang = glm::radians(-k * 9.0f);
            const glm::vec3 pie(k * 2.6f, -0.02f, longitud + 6.0f), eje(std::sin(-ang) * 11.0f, std::cos(ang) * 11.0f, 0.0f),
                lado(std::cos(ang) * 0.32f, std::sin(ang) * 0.32f, 0.0f);
            quad(pie - lado, pie + lado, pie + lado + eje, pie - lado + eje, abajo, arriba);
        }
    }
    if (!luces_.indices.empty()) {
        luces_.MarkChanged();
        draw(luces_, destino, materialLuz_, nullptr);
    }
}

}  // namespace rieles
