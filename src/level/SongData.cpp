#include "level/SongData.h"

#include "engine/core/Files.h"
#include "engine/core/JsonError.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "level/BeatGrid.h"

#include <nlohmann/json.hpp>

namespace rieles {
namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<double>& SongData::SongBeats() const {
    if (songBeats_.empty() && !beatsLeidos_) PopulateSongBeats();
    return songBeats_;
}

bool SongData::PopulateSongBeats() const {
    beatsLeidos_ = true;
    if (songBeatsSource.empty()) {
        songBeats_.clear();
        return true;
    }
    std::string error;
    const auto texto = Files::ReadFile(carpetaBase / songBeatsSource, &error, kBeatTextCap);
    if (!texto) {
        songBeats_.clear();
        Log::Error("beats of song {}: {}", name, error);
        return false;
    }
    return PopulateSongBeats(*texto);
}

bool SongData::PopulateSongBeats(std::string_view texto) const {
    std::string error;
    if (ConvertStringBeatTimesToList(texto, songBeats_, &error)) return true;
    Log::Error("beats of song {}: {}", name, error);
    return false;
}

std::vector<float> SongData::SongBeatsFloat() const {
    const auto& beats = SongBeats();
    return std::vector<float>(beats.begin(), beats.end());
}

std::optional<std::string> SongData::OriginalLevelData() const {
    if (originalLevelData.empty()) return std::nullopt;
    std::string error;
    auto texto = Files::ReadFile(carpetaBase / originalLevelData, &error, kLevelFileCap);
    if (!texto) Log::Error("built-in level of song {}: {}", name, error);
    return texto;
}

std::vector<fs::path> SongData::AudioPaths() const {
    std::vector<fs::path> rutas;
    const fs::path generada = Paths::GeneratedAssetsDir();
    for (const auto& archivo : audioFiles) {
        std::error_code ec;
        fs::path enGenerados = generada / archivo;
        rutas.push_back(fs::exists(enGenerados, ec) ? enGenerados : carpetaBase / archivo);
    }
    return rutas;
}

std::shared_ptr<const SongData> SongList::operator[](int indice) const {
    if (canciones.empty()) return nullptr;
    const long long n = static_cast<long long>(canciones.size());
    const long long i = ((static_cast<long long>(indice) % n) + n) % n;
    return canciones[static_cast<std::size_t>(i)];
}

std::shared_ptr<const SongData> SongList::Find(std::string_view id) const {
    for (const auto& s : canciones)
        if (s->name == id) return s;
    for (const auto& s : canciones)
        if (s->strSongName == id) return s;
    for (const auto& s : canciones)
        if (s->strSongId == id) return s;
    return nullptr;
}

std::shared_ptr<const SongData> SongList::operator[](std::string_view id) const {
    if (canciones.empty()) return nullptr;
    if (auto s = Find(id)) return s;
    Log::Debug("SongId : {} no hallada. se usara Song[0]", Log::Escaped(id));
    return canciones.front();
}

namespace {

bool LeerCampo(const json& obj, const char* clave, std::string& destino, std::string& error) {
    auto it = obj.find(clave);
    if (it == obj.end()) return true;
    if (!it->is_string()) {
        error = fmt::format("\"{}\" must be a text", clave);
        return false;
    }
    destino = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<SongList> SongList::CargarDeTexto(std::string_view texto, const fs::path& carpetaBase, std::string* error) {
    std::string err;
    SongList lista;
    try {
        const json raiz = json::parse(texto);
        if (!raiz.is_object() || !raiz.contains("canciones") || !raiz["canciones"].is_array()) {
            err = "a songs file is an object with a \"canciones\" array";
        } else {
            for (const json& entrada : raiz["canciones"]) {
                auto song = std::make_shared<SongData>();
                song->carpetaBase = carpetaBase;
                if (!entrada.is_object()) {
                    err = "every song is an object";
                    break;
                }
                if (!entrada.contains("name") || !entrada["name"].is_string() || entrada["name"].get<std::string>().empty()) {
                    err = "every song needs a \"name\"";
                    break;
                }
                if (auto it = entrada.find("versformat"); it != entrada.end()) {
                    if (!it->is_number_integer()) {
                        err = "\"versformat\" must be an integer";
                        break;
                    }
                    song->versformat = it->get<int>();
                }
                if (!LeerCampo(entrada, "name", song->name, err) || !LeerCampo(entrada, "strSongId", song->strSongId, err) ||
                    !LeerCampo(entrada, "strSongName", song->strSongName, err) ||
                    !LeerCampo(entrada, "strSceneForSong", song->strSceneForSong, err) ||
                    !LeerCampo(entrada, "animacionTimeline", song->animacionTimeline, err) ||
                    !LeerCampo(entrada, "outfitForThisSong", song->outfitForThisSong, err) ||
                    !LeerCampo(entrada, "songBeatsSource", song->songBeatsSource, err) ||
                    !LeerCampo(entrada, "originalLevelData", song->originalLevelData, err))
                    break;
                if (auto it = entrada.find("audioFiles"); it != entrada.end()) {
                    if (!it->is_array()) {
                        err = "\"audioFiles\" must be an array of texts";
                        break;
                    }
                    for (const json& a : *it) {
                        if (!a.is_string()) {
                            err = "\"audioFiles\" must be an array of texts";
                            break;
                        }
                        song->audioFiles.push_back(a.get<std::string>());
                    }
                    if (!err.empty()) break;
                }
                lista.canciones.push_back(std::move(song));
            }
        }
    } catch (const json::exception& e) {
        err = JsonErrorText(e.what());
    }
    if (!err.empty()) {
        if (error) *error = err;
        return std::nullopt;
    }
    return lista;
}

std::optional<SongList> SongList::CargarDeArchivo(const fs::path& archivo, std::string* error) {
    const auto texto = Files::ReadFile(archivo, error, kSongListCap);
    if (!texto) return std::nullopt;
    std::string err;
    auto lista = CargarDeTexto(*texto, archivo.parent_path(), &err);
    if (!lista && error) *error = archivo.string() + ": " + err;
    return lista;
}

std::optional<SongList> SongList::CargarDeAssets(std::string* error) {
    return CargarDeArchivo(Paths::AssetsDir() / "songs.json", error);
}

}  // namespace rieles
