#include "presentation/EscenaPlayfield.h"

#include "presentation/MallasPlayfield.h"

#include <algorithm>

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

float EscenaPlayfield::Encuadrar(const glm::mat4& destino, float longitud, int pixelWidth, int pixelHeight) {
    const Encuadre e = EncuadreDeVentana(pixelWidth, pixelHeight, longitud);
    const auto local = [&](glm::vec3 p) { return glm::vec3(destino * glm::vec4(p, 1.0f)); };
    camara.pixelWidth = pixelWidth;
    camara.pixelHeight = pixelHeight;
    camara.fieldOfView = e.campoVertical;
    camara.position = local(e.posicion);
    camara.LookAt(local({0.0f, 0.0f, e.zMirada}), glm::vec3(destino[1]));
    return e.anchoTotal;
}

const Material* EscenaPlayfield::MaterialDeBonus(const std::string& nombre, Color color) {
    if (nombre.empty()) return nullptr;
    auto& slot = bonus_[nombre];
    if (!slot) slot = std::make_unique<Material>(nombre, ShaderKind::Lit);
    slot->SetColor("_BaseColor", color);
    return slot.get();
}

}  // namespace rieles
