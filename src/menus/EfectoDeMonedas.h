#pragma once
// The currency flight effect of a scene that pays: coins or gems burst from the middle of the screen and fly
// to the currency bar's counters. Built once per scene on a canvas of its own above the pop-ups; the icons
// follow the effect's positions, and the counters are looked up on the bar every frame (the window may have
// been resized).

#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <glm/glm.hpp>

namespace rieles {

class CurrencyFXManager;
class CurrencyFXObject;

// One flying icon: its rectangle follows the icon's position, its picture the icon's kind.
class DibujoDeMoneda final : public Component {
public:
    CurrencyFXObject* icono = nullptr;
    Image* imagen = nullptr;

protected:
    void LateUpdate() override;
};

// Keeps the flight's two targets on the bar's gold and gem counters.
class DestinosDeMonedas final : public Component {
public:
    Transform* oro = nullptr;
    Transform* gemas = nullptr;

protected:
    void LateUpdate() override;
};

// `iconos` icons; (0, 0) for the window size takes the main camera's.
CurrencyFXManager* ConstruirEfectoDeMonedas(glm::ivec2 pantalla = {0, 0}, int iconos = 12);

}  // namespace rieles
