#pragma once
// One garment button of the wardrobe's carousel: the garment's preview picture, its name and a label that
// shows the price (gold, gems, or both on two lines), "Wear" for an owned garment, "Worn" for the worn one, or
// why it is not on sale (a campaign prize, or coming soon). Its animator's parameters carry the state
// ("estado": hidden, side, focused), whether the garment is worn ("equipado") and owned ("adquirido"), and
// the price type ("tipoDePrecio"); the button's look follows them each frame, and once the hidden state has
// faded out its Button component is switched off (a category change waits for that).
//
// Tapping the focused button wears an owned garment, or asks whether to buy it; buying takes the prices
// through MngCurrency (with the coins' flight from the currency bar to the button), stores the garment as
// owned and worn, and with too little money opens the shop pop-up naming what is short.

#include "engine/anim/Animator.h"
#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "menus/CarruselEnAnillo.h"
#include "wardrobe/MngCurrency.h"
#include "wardrobe/Ropa.h"

#include <functional>
#include <memory>
#include <string>

namespace rieles {

class BotonDeRopa final : public BotonEnCarrusel {
public:
    using Estado = EstadoDeBoton;
    static constexpr float kRetardoTienda = 0.15f;  // the shop pop-up follows the confirmation's closing

    // --- Scene data.
    GameObject* equipParticles = nullptr;  // replayed (off, then on) when a garment is put on
    std::string intEstado = "estado";
    std::string boolEquipado = "equipado";
    std::string boolAdquirido = "adquirido";
    std::string intTipoDePrecio = "tipoDePrecio";
    Text *nombreRenderer = nullptr, *sombraNombreRenderer = nullptr;
    Text *precioRenderer = nullptr, *sombraPrecioRenderer = nullptr;
    Text *precioCRenderer = nullptr, *sombraPrecioCRenderer = nullptr;
    Text *precioGRenderer = nullptr, *sombraPrecioGRenderer = nullptr;
    Image* iconoRopa = nullptr;
    std::string precioStr;
    bool conAnimator = true;  // false: the button has no animator (reads give 0 / false, writes do nothing)
    Animator animator;
    // The look (built by the scene, with the carousel button's own): the card, the price icons, the worn badge.
    Image* fondo = nullptr;
    Image *iconoPrecio = nullptr, *iconoPrecioC = nullptr, *iconoPrecioG = nullptr;
    GameObject* filaPrecio = nullptr;  // the main label's row (icon + text)
    GameObject* filaDoble = nullptr;   // the two rows of a garment that costs gold and gems
    GameObject* insigniaEquipada = nullptr;
    // Turns a preview picture's catalogue path into a picture (default: the character's resources).
    std::function<std::shared_ptr<Texture>(const std::string&)> cargarVistaPrevia;

    const std::shared_ptr<RopaData>& Ropa() const { return ropa_; }
    void Ropa(const std::shared_ptr<RopaData>& v);

    Estado EstadoActual() const;
    void EstadoActual(Estado e);
    CurrencyType TipoDePrecioActual() const;
    void TipoDePrecioActual(CurrencyType t);
    bool Equipada() const;
    void Equipada(bool v);
    bool Adquirida() const;
    void Adquirida(bool v);

    void CalcularPrecioYTipo();
    // The tap on the focused button.
    void ComprarEquiparPrenda();
    void ComprarRopa();
    void DineroInsuficiente();
    void AlCambiarRopa(const std::shared_ptr<RopaData>& ropaNueva);
    void UpdateTextoPrecio();
    void ChangeText();

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    Routine TiendaMasTarde();
    std::shared_ptr<RopaData> ropa_;
    Subscription cambioIdioma_;
    Subscription cambioRopa_;
};

// What the shop pop-up names for a price against the balances: the currency that is short (gold, gems or
// both); Gratis when both balances are enough.
CurrencyType QueFalta(int32_t precioMonedas, int32_t precioGemas, int32_t monedas, int32_t gemas);

}  // namespace rieles
