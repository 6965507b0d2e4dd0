#pragma once
// Builds the my-levels screen on a menu screen: the create and "Paste link" buttons, the list of level rows a
// page at a time with its page buttons, the text shown without levels, and the create dialogs on a canvas of
// their own above the menu.

#include "menus/misniveles/ControlNivelesUsuario.h"

#include <glm/glm.hpp>

namespace rieles {

// `arriba` and `abajo`: canvas units the screen leaves free at its top (the currency bar) and its bottom (the
// tab bar). `ventana`: the window size for the dialogs' canvas ((0, 0): the main camera's).
ControlNivelesUsuario* ConstruirMisNiveles(Transform* pantalla, float arriba, float abajo, glm::ivec2 ventana = {0, 0});

// One row, as the screen makes them (the builder of the screen's rows).
BotonDeNivelDeUsuario* NuevaFilaDeNivel(Transform* lista, float alto);

}  // namespace rieles
