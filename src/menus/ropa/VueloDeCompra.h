#pragma once
// The coins of a purchase flying away: when a garment is bought, a few gold and gem icons leave the currency
// bar's counters and fly in an arc to the garment's button, shrinking as they arrive (the spending
// counterpart of the flight that brings granted currency to the bar). The icons are made once and reused; a
// new flight restarts them.

#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <vector>

namespace rieles {

class VueloDeCompra final : public Component {
public:
    static VueloDeCompra* Instance() { return instance_; }
    static constexpr int kIconosPorMoneda = 6;
    static constexpr float kDuracion = 0.55f;   // seconds of real time each icon flies
    static constexpr float kEscalonado = 0.05f;  // between two icons' departures

    // Built by the scene: the icons (Coin or Gem shapes are set per flight), in a rectangle over the canvas.
    std::vector<Image*> iconos;

    // Starts a flight of the paid currencies toward `destino` (nothing flies for a price of 0).
    void Volar(int32_t oro, int32_t gemas, const RectTransform* destino);
    // Icons still in the air.
    int EnVuelo() const;

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    struct Vuelo {
        glm::vec2 desde{0.0f}, hasta{0.0f}, control{0.0f};
        float t = -1.0f;  // seconds since departure (negative: waiting); past kDuracion: landed
        bool activo = false;
    };
    glm::vec2 Local(const RectTransform* rt, glm::vec2 fallback) const;
    std::vector<Vuelo> vuelos_;
    static inline VueloDeCompra* instance_ = nullptr;
};

}  // namespace rieles
