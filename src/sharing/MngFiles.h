#pragma once
// The player's level files: one JSON file per level in the folder "Creados" of the persistent data folder,
// named "nivelcustom_N.json" (N = 0, 1, 2, ...). Only files ending in ".json" count as levels.
//
// Every operation takes a bare file name and joins it to the level folder itself. A name that is empty, holds
// a path separator ("/" or "\"), "..", a NUL character or a drive or root prefix (":") is refused with an
// error line and touches no file: names can arrive inside shared level files.
//
// Writes are atomic: the new text goes to a temporary file that then replaces the old one whole, so a crash
// during a save leaves either the old level or the new one.

#include "level/LevelData.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::MngFiles {

// The level folder (not created by asking).
std::filesystem::path PathArchivosCreados();

// Whether `nombre` is a bare file name the operations accept.
bool NombreValido(std::string_view nombre);

// The first "nivelcustom_N.json" with N in 0 .. 999 that has no file, else "nivelcustom_1000.json". Creates
// the folder. Reserves nothing.
std::string GenerarNombreDeArchivo();

// Writes the text plus a line end, replacing the file whole. False (with the reason in *error) on a refused
// name or a failed write.
bool GuardarNivelEnDisco(std::string_view nombre, std::string_view json, std::string* error = nullptr);
// The file's text; nothing (with the reason in *error) on a refused name or a missing or unreadable file.
std::optional<std::string> CargarNivelDeDisco(std::string_view nombre, std::string* error = nullptr);
bool ExisteNivelEnDisco(std::string_view nombre);
// True when the file is gone afterwards (a missing file counts); false on a refused name or a failed deletion.
bool EliminarNivelDeDisco(std::string_view nombre);
// The file's full path; empty for a refused name.
std::string FullPathNivel(std::string_view nombre);
// Bare names of the "*.json" files in the folder, in the order the file system lists them; empty (and the
// folder not created) when there is no folder.
std::vector<std::string> ListaDeNivelesEnDisco();

// The level's save: its indented JSON first, then a new file name when it has none (stored in strFileName),
// then the write under that name.
bool GuardarEnDisco(LevelData& nivel, std::string* error = nullptr);

}  // namespace rieles::MngFiles
