#include "presentation/EscenaPlayfield.h"

#include "presentation/MallasPlayfield.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace rieles {

EscenaPlayfield::EscenaPlayfield()
    : tope(MallasPlayfield::Tope()),
      cuerpo(MallasPlayfield::Cuerpo()),
      notaLejana{MallasPlayfield::NotaLejana(12, true, true), MallasPlayfield::NotaLejana(6, true, false)},
      topeLejano{MallasPlayfield::NotaLejana(6, false, true), MallasPlayfield::NotaLejana(3, false, false)},
      sprite(MallasPlayfield::SpritePuntoCero()),
      texturaPuntoCero(MallasPlayfield::TexturaPuntoCero()) {
    materialNota.SetColor("_BaseColor", {0.93f, 0.95f, 1.0f, 1.0f});
    materialRiel.SetColor("_BaseColor", {0.30f, 0.36f, 0.62f, 0.85f});
    materialPuntoCero.SetColor("_BaseColor", {1.0f, 0.92f, 0.55f, 1.0f});
    materialPuntoCero.depthTest = false;  // the hit line shows over the buttons and the notes crossing it
    camara.fieldOfView = 50.0f;
    camara.backgroundColor = {0.06f, 0.05f, 0.10f, 1.0f};
    EncuadrarCamara(glm::mat4(1.0f), 12.0f, camara.pixelWidth, camara.pixelHeight);
}

void EscenaPlayfield::EncuadrarCamara(const glm::mat4& destino, float longitud, int pixelWidth, int pixelHeight) {
    const auto local = [&](glm::vec3 p) { return glm::vec3(destino * glm::vec4(p, 1.0f)); };
    camara.pixelWidth = pixelWidth;
    camara.pixelHeight = pixelHeight;
    camara.position = local({0.0f, 1.35f, -1.05f});
    camara.LookAt(local({0.0f, 0.0f, longitud * 0.28f}), glm::vec3(destino[1]));
}

EscenaPlayfield::Encuadre EscenaPlayfield::EncuadreDeVentana(int pixelWidth, int pixelHeight, float longitud) {
    Encuadre e;
    e.zMirada = longitud * 0.28f;
    if (pixelWidth <= 0 || pixelHeight <= 0) return e;
    const float aspecto = static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
    if (aspecto <= 1.0f) {
        // Portrait: the phone framing (a square window gets the narrower view of wide screens).
        e.campoVertical = pixelHeight > pixelWidth ? 65.0f : 42.0f;
        return e;
    }
    // 0 at a square window, 1 at 16:9 and wider.
    const float t = std::clamp((aspecto - 1.0f) / (16.0f / 9.0f - 1.0f), 0.0f, 1.0f);
    const auto mezcla = [t](float a, float b) { return a + (b - a) * t; };
    e.anchoTotal = mezcla(1.0f, 3.0f);
    e.posicion = {0.0f, mezcla(1.35f, 2.0f), mezcla(-1.05f, -2.0f)};
    e.zMirada = mezcla(longitud * 0.28f, longitud * 0.25f);
    e.campoVertical = 42.0f;
    return e;
}

float EscenaPlayfield::Encuadrar(const glm::mat4& destino, float longitud, int pixelWidth, int pixelHeight,
                                 float reservaInferior, int rieles) {
    const Encuadre e = EncuadreDeVentana(pixelWidth, pixelHeight, longitud);
    const auto local = [&](glm::vec3 p) { return glm::vec3(destino * glm::vec4(p, 1.0f)); };
    camara.pixelWidth = pixelWidth;
    camara.pixelHeight = pixelHeight;
    camara.fieldOfView = e.campoVertical;
    camara.position = local(e.posicion);
    camara.LookAt(local({0.0f, 0.0f, e.zMirada}), glm::vec3(destino[1]));
    // A button's round end reaches half a rail's width behind the rails' start.
    const float cerca = -0.5f * e.anchoTotal / static_cast<float>(std::max(rieles, 1));
    if (reservaInferior > 0.0f) DejarLibreAbajo(local({0.0f, 0.0f, cerca}), std::min(reservaInferior + 0.01f, 0.45f));
    return e.anchoTotal;
}

void EscenaPlayfield::DejarLibreAbajo(glm::vec3 cerca, float fraccion) {
    // Angles up and down from the view's axis. Wanted: a half-angle b and a turn down d = b - a (a: the
    // half-angle now) that keep the top edge (+a) and put the near end's angle t0 on the screen row at
    // `fraccion` from the foot, whose tangent is (2·fraccion − 1)·tan b from the new axis.
    const glm::vec3 c = camara.WorldToCameraLocal(cerca);
    if (c.z <= 0.0f) return;
    const float a = glm::radians(camara.fieldOfView) * 0.5f, t0 = std::atan2(c.y, c.z);
    const float fila = 2.0f * fraccion - 1.0f;
    const auto g = [&](float b) { return std::tan(t0 + b - a) - fila * std::tan(b); };
    if (g(a) >= 0.0f) return;  // already above the band
    float lo = a, hi = glm::radians(89.0f);
    if (g(hi) <= 0.0f) return;
    for (int i = 0; i < 60; ++i) {
        const float m = 0.5f * (lo + hi);
        (g(m) < 0.0f ? lo : hi) = m;
    }
    const float b = 0.5f * (lo + hi);
    camara.rotation = camara.rotation * glm::angleAxis(b - a, glm::vec3(1.0f, 0.0f, 0.0f));
    camara.fieldOfView = glm::degrees(2.0f * b);
}

const Material* EscenaPlayfield::MaterialDeBonus(const std::string& nombre, Color color) {
    if (nombre.empty()) return nullptr;
    auto& slot = bonus_[nombre];
    if (!slot) slot = std::make_unique<Material>(nombre, ShaderKind::Lit);
    slot->SetColor("_BaseColor", color);
    return slot.get();
}

}  // namespace rieles
