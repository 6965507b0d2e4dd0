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
};

// Creates the global state object and fills it. False, with the reason in *error, when any of it is missing
// or malformed.
bool PrepararJuegoYNivel(const EleccionDeNivel& eleccion, std::string* error);

}  // namespace rieles
