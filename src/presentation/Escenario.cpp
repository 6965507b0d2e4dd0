#include "presentation/Escenario.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/Graphics.h"

namespace rieles {
namespace {

constexpr int kFilasCielo = 40;
constexpr int kFilasSuelo = 16;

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
    : cielo_(Tira("EscenarioCielo", kFilasCielo, 1)),
      suelo_(Tira("EscenarioSuelo", kFilasSuelo, 2)),
      haz_(Tira("EscenarioHaz", 1, 1)),
      linea_(Tira("EscenarioLinea", 1, 2)) {
    // A beam fades upwards; a beat line fades towards its two ends.
    haz_.colors = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 0}, {1, 1, 1, 0}};
    haz_.MarkChanged();
    for (int i = 0; i < static_cast<int>(linea_.vertices.size()); ++i) linea_.colors[static_cast<std::size_t>(i)] = {1, 1, 1, 1};
    linea_.MarkChanged();
    materialLuz_.SetColor("_BaseColor", Colors::White);
    materialFondo_.SetColor("_BaseColor", Colors::White);
    // The sky and the floor carry their colours in their vertices; the blocks only tint them.
    bloqueCielo_.SetColor("_BaseColor", Colors::White);
    bloqueSuelo_.SetColor("_BaseColor", Colors::White);
    for (auto& b : bloquesHaz_) b.SetColor("_BaseColor", Colors::White);
    for (auto& b : bloquesLinea_) b.SetColor("_BaseColor", Colors::White);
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
    // Rows from the bottom of the view (0) to its top (1); the glow peaks at the horizon's row.
    for (int f = 0; f <= kFilasCielo; ++f) {
        const float v = static_cast<float>(f) / static_cast<float>(kFilasCielo);
        const float d = v - horizonteY;
        Color c = d >= 0.0f ? Mezcla(paleta.horizonte, paleta.cielo, std::sqrt(std::min(d / 0.35f, 1.0f)))
                            : Mezcla(paleta.horizonte, paleta.suelo, -d / 0.25f);
        const float brillo = std::exp(-(d * d) / (0.04f * 0.04f)) * 0.16f;
        c = Mezcla(c, paleta.linea, brillo);
        for (int i = 0; i < 2; ++i) cielo_.colors[static_cast<std::size_t>(f * 2 + i)] = glm::vec4(c.r, c.g, c.b, 1.0f);
    }
    cielo_.MarkChanged();
    // The floor: dark near the player, the horizon's colour where it meets the sky.
    for (int f = 0; f <= kFilasSuelo; ++f) {
        const float t = static_cast<float>(f) / static_cast<float>(kFilasSuelo);
        const Color c = Mezcla(paleta.suelo, paleta.horizonte, t * t * t);
        for (int i = 0; i < 2; ++i) suelo_.colors[static_cast<std::size_t>(f * 2 + i)] = glm::vec4(c.r, c.g, c.b, 1.0f);
    }
    suelo_.MarkChanged();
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

    // The sky: a rectangle filling the view just inside the far clipping plane.
    const float d = camara.farClipPlane * 0.9f;
    const float h = 2.0f * d * std::tan(glm::radians(camara.fieldOfView) * 0.5f) * 1.04f;
    glm::mat4 m = camara.LocalToWorld();
    m = glm::translate(m, glm::vec3(0.0f, 0.0f, d));
    m = glm::scale(m, glm::vec3(h * camara.Aspect() * 1.02f, h, 1.0f));
    m = glm::translate(m, glm::vec3(0.0f, -0.5f, 0.0f));
    const float brillo = 1.0f + 0.10f * pulso;
    bloqueCielo_.SetColor("_BaseColor", Color(tinte.r * brillo, tinte.g * brillo, tinte.b * brillo, 1.0f));
    draw(cielo_, m, materialFondo_, &bloqueCielo_);

    // The floor under the rails, out to the horizon.
    const float zSuelo = -3.0f;
    glm::mat4 f = destino * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.02f, zSuelo)) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(anchoSuelo * 2.0f, 1.0f, finSuelo - zSuelo));
    bloqueSuelo_.SetColor("_BaseColor", tinte);
    draw(suelo_, f, materialFondo_, &bloqueSuelo_);

    // Beat lines on the floor, where the notes of those beats are: they reach the hit line on the beat.
    if (c.beats && !c.beats->empty() && c.tiempoFuturo > 0.0) {
        const double v = c.tiempoFuturo;
        const float zMax = longitud * 1.8f;
        const auto zDe = [&](double b) {
            const double p = 1.0 - (b - c.tiempo) / v;
            return static_cast<float>(longitud + (c.zDestino - longitud) * p);
        };
        auto it = std::lower_bound(c.beats->begin(), c.beats->end(), c.tiempo - v * 0.15);
        const Color base = Mezcla(paleta.linea, c.combo, 0.35f);
        int n = 0;
        for (; it != c.beats->end() && n < kLineasMax; ++it) {
            const float z = zDe(*it);
            if (z > zMax) break;
            const auto indice = static_cast<std::size_t>(it - c.beats->begin());
            const bool fuerte = indice % 4 == 0;
            // Fainter far away and behind the player; brighter on the bar's first beat.
            const float cerca = 1.0f - std::clamp((z - c.zDestino) / (zMax - c.zDestino), 0.0f, 1.0f);
            const float a = (fuerte ? 0.40f : 0.20f) * (0.35f + 0.65f * cerca) * (z < c.zDestino ? 0.5f : 1.0f);
            MaterialPropertyBlock& b = bloquesLinea_[static_cast<std::size_t>(n++)];
            b.SetColor("_BaseColor", Color(base.r, base.g, base.b, a));
            const float grosor = fuerte ? 0.09f : 0.05f;
            const glm::mat4 x = destino * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -0.01f, z - grosor * 0.5f)) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(anchoSuelo * 2.0f, 1.0f, grosor));
            draw(linea_, x, materialLuz_, &b);
        }
    }

    // Beams behind the far end, fanning out; they flare on the beat.
    if (calmo) return;
    const int nh = std::clamp(haces, 0, static_cast<int>(bloquesHaz_.size()));
    const Color cHaz = Mezcla(paleta.linea, c.combo, 0.5f);
    for (int i = 0; i < nh; ++i) {
        const float k = static_cast<float>(i) - static_cast<float>(nh - 1) * 0.5f;
        MaterialPropertyBlock& b = bloquesHaz_[static_cast<std::size_t>(i)];
        b.SetColor("_BaseColor", Color(cHaz.r, cHaz.g, cHaz.b, 0.05f + 0.12f * pulso));
        const glm::mat4 x = destino * glm::translate(glm::mat4(1.0f), glm::vec3(k * 2.6f, -0.02f, longitud + 6.0f)) *
                            glm::rotate(glm::mat4(1.0f), glm::radians(-k * 9.0f), glm::vec3(0, 0, 1)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(0.9f, 14.0f, 1.0f));
        draw(haz_, x, materialLuz_, &b);
    }
}

}  // namespace rieles
