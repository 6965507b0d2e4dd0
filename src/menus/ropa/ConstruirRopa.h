#pragma once
// Builds the wardrobe screen of the main menu: the character's stage on the menu's screen, and in front of the
// character (a canvas of its own, drawn over the 3D figure and following the screen as it slides) the row of
// category tabs with its touch effect, the garment carousel with its line, and the purchase's coin flight.

#include "engine/ui/Ui.h"

#include <functional>

namespace rieles {

class ControlSelectorRopa;
class ControlSliderRopa;
class PersonajeVosk;
class PuestoDelPersonaje;
class VueloDeCompra;

struct PantallaDeRopa {
    ControlSelectorRopa* selector = nullptr;
    ControlSliderRopa* carrusel = nullptr;
    PuestoDelPersonaje* puesto = nullptr;
    VueloDeCompra* vuelo = nullptr;
    Canvas* frente = nullptr;
};

// `pantalla` is the menu's wardrobe screen (its rectangle slides with the menu); `oculto` tells when a pop-up
// or a scene change covers the screen.
PantallaDeRopa ConstruirRopa(Transform* pantalla, Canvas* canvasDelMenu, PersonajeVosk* personaje,
                             std::function<bool()> oculto, glm::ivec2 tamPantalla = {0, 0});

}  // namespace rieles
