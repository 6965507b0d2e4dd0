#pragma once
// Start-up for tools that play one level outside the menus (`rieles autoplay`, `rieles play`): the shipped
// scoring rules, difficulties, songs (with the songs imported into the data folder), the campaign, and the
// chosen level — a level file as the user level, or a campaign level by index — put into the global state.

#include <string>

namespace rieles {

struct EleccionDeNivel {
    std::string archivo;   // a level file (level JSON form); empty for a campaign level
    int campania = -1;     // campaign level index, when no file is given
    std::string cancion;   // the file's song (by id); empty: the file's songId
    int rieles = 0;        // the file's rail count; 0: the file's own
    bool sinNotas = false; // a file without notes is taken too (the editor opens it)
};

// Creates the global state object (when none exists) and gives it the shipped data: scoring rules,
// difficulties, songs (with the installed song packs) and the campaign. The current campaign index and the
// user level are left as they are. False, with the reason in *error, when any of it is missing or malformed
// (a campaign that cannot be read only warns unless `conCampania`).
bool CargarDatosDelJuego(std::string* error, bool conCampania = true);

// Creates the global state object and fills it. False, with the reason in *error, when any of it is missing
// or malformed.
bool PrepararJuegoYNivel(const EleccionDeNivel& eleccion, std::string* error);

}  // namespace rieles
