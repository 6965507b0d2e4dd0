#pragma once
// The player's own levels as the my-levels screen and `rieles level list|new` see them: every level file of the
// level folder read into a record, a file that cannot be read or is not a level kept in the list as damaged
// (with its file name and the reason) instead of ending the list there, and the rules for a level's name.
//
// Nothing here writes over an existing file: a new level takes a free file name, and a damaged file is only
// ever removed by the player's confirmed delete.

#include "level/LevelData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::NivelesDelJugador {

inline constexpr int kRielesMinimo = 2;
inline constexpr int kRielesMaximo = 6;
inline constexpr std::size_t kLargoMaximoDeNombre = 24;  // characters: what a row shows in full

struct Entrada {
    std::string archivo;               // bare file name in the level folder
    std::shared_ptr<LevelData> nivel;  // the record (strFileName = archivo); null: the file is damaged
    std::string error;                 // why a damaged file could not be read
    bool Danado() const { return nivel == nullptr; }
};

// One level file read into a record; a damaged entry (with the reason) when it cannot be read or parsed.
Entrada Leer(std::string_view archivo);

// Every level file in the folder: "nivelcustom_N.json" by N, then any other "*.json" by name, so the list
// keeps one order from run to run. Empty when there is no folder.
std::vector<Entrada> Listar();

// What is wrong with a level name: the localisation key of the player's message and a developer's reason.
struct ProblemaDeNombre {
    std::string clave;
    std::string porQue;
};

// The name as it is kept: spaces at both ends dropped.
std::string NombreLimpio(std::string_view nombre);

// Checks a name for a level: not empty, only the characters the name field accepts (letters and digits of any
// script, the space), at most kLargoMaximoDeNombre characters, and not the name of another listed level
// (compared without regard to case; the level in file `propio` may keep its own name).
std::optional<ProblemaDeNombre> ProblemaConNombre(std::string_view nombre, const std::vector<Entrada>& niveles,
                                                  std::string_view propio = {});

// Checks an author name: not empty, no control characters, at most kLargoMaximoDeNombre characters.
std::optional<ProblemaDeNombre> ProblemaConAutor(std::string_view autor);

// A new empty level for the song, as the create dialogs leave it: the author, the rail count, a free file name
// of the folder (nothing written yet) and no name.
std::shared_ptr<LevelData> NuevoNivel(std::shared_ptr<const SongData> cancion, std::string_view autor, int rieles);

// Whether a rail count can be chosen for a level.
inline bool RielesValidos(int rieles) { return rieles >= kRielesMinimo && rieles <= kRielesMaximo; }

// The listing as one JSON array: per level its name, author, song, rails, notes and file; a damaged file as
// {"file", "damaged": true, "error"}.
std::string ListadoComoJson(const std::vector<Entrada>& niveles);

}  // namespace rieles::NivelesDelJugador
