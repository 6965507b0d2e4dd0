#pragma once
// Builds the main menu scene's content in one call, all drawn in code: the background with its colour band,
// the row of screens (0 shop, 1 my levels, 2 home with the character's spot and the level carousel,
// 3 wardrobe (menus/ropa), 4 rankings; the screens other issues fill show their title for now), the tab bar, and the
// menu manager wired to all of it. The currency bar is the persistent UISuperiorManager (ConstruirBarraSuperior).

#include "menus/ControlSliderNiveles.h"
#include "menus/MainMenuManager.h"
#include "menus/UISuperiorManager.h"
#include "menus/ropa/ConstruirRopa.h"

#include <glm/glm.hpp>

namespace rieles {

struct OpcionesMenu {
    glm::ivec2 pantalla{0};  // the window size; (0, 0): the main camera's
    int sortingOrder = 0;
};

struct MenuConstruido {
    MainMenuManager* menu = nullptr;
    ControlSliderNiveles* carrusel = nullptr;
    Canvas* canvas = nullptr;
    PantallaDeRopa ropa;  // the wardrobe screen
};

MenuConstruido ConstruirMenu(const OpcionesMenu& opciones = {});

// The persistent currency bar (made once; later calls return the one that exists).
UISuperiorManager* ConstruirBarraSuperior(glm::ivec2 pantalla = {0, 0});

// Difficulty names for the carousel's buttons (by difficulty index) and their colours.
std::vector<std::string> NombresDeDificultad();
std::vector<Color> ColoresDeDificultad();

}  // namespace rieles
