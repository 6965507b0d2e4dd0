#pragma once
// Builds a scene's pop-up windows in one call: a canvas above the scene's others (build it after them, so
// it also draws over them), the shade, and one pop-up of each kind, registered with a new PopupsManager in
// the order options, message, confirmation, shop, login.

#include "menus/popups/PopupsManager.h"

#include <glm/glm.hpp>

namespace rieles {

struct OpcionesPopups {
    glm::ivec2 pantalla{0};  // the window size; (0, 0): the main camera's
    int sortingOrder = 100;  // above the menu's and the display's canvases for pointers
};

PopupsManager* ConstruirPopups(const OpcionesPopups& opciones = {});

class BtnSettings;
// The round gear button that opens the options, placed at `anchor` of `padre` (a menu canvas's object).
BtnSettings* ConstruirBtnSettings(Transform* padre, glm::vec2 anchor, glm::vec2 offset, float lado = 92.0f);

}  // namespace rieles
