#pragma once
// The wardrobe's garment carousel: the ring carousel of the menus (CarruselEnAnillo) over one category's
// garments, in a loop (stepping right from the last garment focuses the first, and every position always
// shows a garment, even with fewer garments than buttons). The focused garment is previewed on the character;
// the worn garment of the old category goes back on when the category changes. A category change first hides
// every button and waits until they have faded out, then lays out the new list.

#include "menus/CarruselEnAnillo.h"
#include "menus/ropa/BotonDeRopa.h"
#include "wardrobe/Ropa.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace rieles {

class ControlSliderRopa final : public CarruselDeBotones<BotonDeRopa> {
public:
    // --- Scene data (and the ring's own: templateBoton, copiarTemplate, extraPorLado as the garments'
    // "ropasExtraPorLado", velocidadScroll, umbralDeltaScroll, lineaFondo).
    bool previsualizarRopa = true;
    // The catalogue (default: the global state's).
    std::function<std::shared_ptr<const RopaList>()> catalogo;

    // --- State.
    Categoria categoria = Categoria::Top;
    RopaList::Lista listaDeCategoria;
    bool cambiandoCategoria = false;
    int indiceRopaVista = 0;  // not bounded: it wraps when used

    int RopaMostradaTotal() const { return MostradosTotal(); }
    Categoria CategoriaActual() const { return categoria; }
    void CategoriaActual(Categoria c);
    // The index in the list of display position i for the current `indiceRopaVista`.
    int IndiceEnLista(int posicion) const;
    bool Creado() const { return creado_; }

    void ActualizarPosiciones(float offset) override;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override { SeguirFoco(); }

    bool Avanzar(int dir) override;
    void TocarEnfocado(int slot) override;
    bool AceptaToques() const override;

private:
    Routine RutinaCambiandoCategoria();
    void TomarLista();
    int IndiceDeLaPuesta() const;
    bool creado_ = false;
    bool esperando_ = false;  // a category change routine runs
    // The garment last put on (worn or previewed) per category: a preview is only asked for when it differs.
    std::map<Categoria, std::shared_ptr<RopaData>> ultimaPuesta_;
    Subscription cambioRopa_;
};

}  // namespace rieles
