/*
 * Saves, loads, lists and deletes level files in one folder. Operations that take a name pass it
 * through Ruta, which refuses anything but a bare file name before a path is built, so a new
 * operation should do the same. GuardarEnDisco is the entry for a whole level: it makes the JSON,
 * picks a name if needed and hands both to GuardarNivelEnDisco.
 */
#include "sharing/MngFiles.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

#include <fmt/format.h>

#include <system_error>

namespace rieles::MngFiles {
namespace fs = std::filesystem;
namespace {

constexpr int kNombresProbados = 1000;

std::string NombreNumero(int n) { return fmt::format("nivelcustom_{}.json", n); }

// The file's path, or nothing (with an error line) for a name that is not a bare file name.
std::optional<fs::path> Ruta(std::string_view nombre, std::string* error = nullptr) {
    if (!NombreValido(nombre)) {
        // The name may hold line breaks or control characters: they are written as escapes.
        std::string mensaje = fmt::format("refused level file name \"{}\": not a bare file name", Log::Escaped(nombre));
        Log::Error("{}", mensaje);
        if (error) *error = std::move(mensaje);
        return std::nullopt;
    }
    return PathArchivosCreados() / fs::path(std::string(nombre));
}

}  // namespace

fs::path PathArchivosCreados() { return Paths::DataDir() / "Creados"; }

bool NombreValido(std::string_view nombre) {
    if (nombre.empty() || nombre == ".") return false;
    // The explicit length of 4 keeps the NUL in the set; without it the literal would end at the
    // colon.
    if (nombre.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
    // Refuses two dots anywhere, so "a..json" is turned down as well.
    if (nombre.find("..") != std::string_view::npos) return false;
    return true;
}

std::string GenerarNombreDeArchivo() {
    const fs::path carpeta = PathArchivosCreados();
    Paths::EnsureDir(carpeta);
    for (int n = 0; n < kNombresProbados; ++n) {
        std::error_code ec;
        // With files 0, 1 and 3 present the answer is 2: gaps are filled first. An error while
        // looking counts as no file.
        if (!fs::exists(carpeta / NombreNumero(n), ec)) return NombreNumero(n);
    }
    return NombreNumero(kNombresProbados);
}

bool GuardarNivelEnDisco(std::string_view nombre, std::string_view json, std::string* error) {
    const auto ruta = Ruta(nombre, error);
    if (!ruta) return false;
    if (!Paths::EnsureDir(ruta->parent_path())) {
        if (error) *error = "cannot create the level folder " + ruta->parent_path().string();
        return false;
    }
    std::string texto(json);
    texto += '\n';
    std::string err;
    if (!Files::WriteFileAtomic(*ruta, texto, Files::Durability::Fsync, &err)) {
        Log::Error("level file not saved: {}", err);
        if (error) *error = err;
        return false;
    }
    return true;
}

std::optional<std::string> CargarNivelDeDisco(std::string_view nombre, std::string* error) {
    const auto ruta = Ruta(nombre, error);
    if (!ruta) return std::nullopt;
    return Files::ReadFile(*ruta, error, kLevelFileCap);
}

bool ExisteNivelEnDisco(std::string_view nombre) {
    const auto ruta = Ruta(nombre);
    std::error_code ec;
    // A lookup error reads as "does not exist", the same answer as for a refused name.
    return ruta && fs::exists(*ruta, ec);
}

bool EliminarNivelDeDisco(std::string_view nombre) {
    const auto ruta = Ruta(nombre);
    if (!ruta) return false;
    std::error_code ec;
    fs::remove(*ruta, ec);
    // Removing a missing file sets no error, so only a real failure gets here.
    if (ec) {
        Log::Error("cannot delete level file {}: {}", ruta->string(), ec.message());
        return false;
    }
    return true;
}

std::string FullPathNivel(std::string_view nombre) {
    const auto ruta = Ruta(nombre);
    return ruta ? ruta->string() : std::string();
}

std::vector<std::string> ListaDeNivelesEnDisco() {
    std::vector<std::string> nombres;
    std::error_code ec;
    const fs::path carpeta = PathArchivosCreados();
    if (!fs::is_directory(carpeta, ec)) return nombres;
    // The error-code forms keep the listing from throwing on file system errors; a failure midway
    // ends the loop and returns the names found so far.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        std::error_code ecTipo;
        // The size test leaves out a file called just ".json".
        if (nombre.size() > 5 && nombre.ends_with(".json") && it->is_regular_file(ecTipo)) nombres.push_back(nombre);
    }
    return nombres;
}

bool GuardarEnDisco(LevelData& nivel, std::string* error) {
    const std::string json = nivel.ToJSON(true);
    // The chosen name stays in the level even if the write fails, so a second try uses the same
    // name.
    if (nivel.strFileName.empty()) nivel.strFileName = GenerarNombreDeArchivo();
    return GuardarNivelEnDisco(nivel.strFileName, json, error);
}

}  // namespace rieles::MngFiles
