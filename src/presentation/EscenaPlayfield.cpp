#include "presentation/EscenaPlayfield.h"

#include "presentation/MallasPlayfield.h"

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

const Material* EscenaPlayfield::MaterialDeBonus(const std::string& nombre, Color color) {
    if (nombre.empty()) return nullptr;
    auto& slot = bonus_[nombre];
    if (!slot) slot = std::make_unique<Material>(nombre, ShaderKind::Lit);
    slot->SetColor("_BaseColor", color);
    return slot.get();
}

}  // namespace rieles
