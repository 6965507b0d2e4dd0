/*
 * Loads the song list from JSON and gives access to a song's beats, built-in level text and audio
 * paths. File names in a song are relative to carpetaBase, which CargarDeArchivo sets to the
 * folder of the list file. Beats are read from disk on first request and cached in the song, while
 * the level text is read again on each call.
 */
#include "level/SongData.h"

#include "engine/core/Files.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "level/BeatGrid.h"

namespace rieles {
namespace fs = std::filesystem;

const std::vector<double>& SongData::SongBeats() const {
    // The flag tells a song without beats from one not read yet; without it an empty or failed
    // read would be repeated on each call.
    if (songBeats_.empty() && !beatsLeidos_) PopulateSongBeats();
    return songBeats_;
}

bool SongData::PopulateSongBeats() const {
    beatsLeidos_ = true;
    // Having no beat source is a valid state: the list is empty and the result is true.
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
    // Nothing is returned both for a song without a built-in level and for a failed read; only the
    // failure is logged.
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
        // A file in the generated folder takes precedence. With the error code overload a failed
        // check counts as absent instead of throwing, and a path is added even if neither file
        // exists.
        rutas.push_back(fs::exists(enGenerados, ec) ? enGenerados : carpetaBase / archivo);
    }
    return rutas;
}

std::shared_ptr<const SongData> SongList::operator[](int indice) const {
    if (canciones.empty()) return nullptr;
    const long long n = static_cast<long long>(canciones.size());
    // Wraps in both directions: with 5 songs, -1 gives (-1 + 5) % 5 = 4 and 7 gives 2. The wider
    // type keeps the sum from overflowing.
    const long long i = ((static_cast<long long>(indice) % n) + n) % n;
    return canciones[static_cast<std::size_t>(i)];
}

std::shared_ptr<const SongData> SongList::Find(std::string_view id) const {
    // Separate passes make a match on name win over an earlier song whose title matches, and a
    // title win over strSongId.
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
    // An unknown id yields the first song here, whereas Find returns null; use Find to learn
    // whether the song exists.
    return canciones.front();
}

std::optional<SongList> SongList::CargarDeTexto(std::string_view texto, const fs::path& carpetaBase, std::string* error) {
    SongList lista;
    try {
        const Json raiz = ParseJson(texto);
        const JsonField doc(raiz);
        // Tested from left to right, so the key is looked up only in an object known to contain
        // it.
        if (!raiz.is_object() || !raiz.contains("canciones") || !raiz["canciones"].is_array())
            doc.Fail("a songs file is an object with a \"canciones\" array");
        for (const JsonField& entrada : doc.At("canciones").Items()) {
            entrada.Object();
            auto song = std::make_shared<SongData>();
            song->carpetaBase = carpetaBase;
            song->name = entrada.At("name").As<std::string>();
            if (song->name.empty()) entrada.At("name").Fail("every song needs a name");
            entrada.Read("versformat", song->versformat);
            // Pairing each key with its target string lets one Read call serve these text fields.
            for (auto [clave, campo] : {std::pair{"strSongId", &song->strSongId}, std::pair{"strSongName", &song->strSongName},
                                        std::pair{"strArtist", &song->strArtist},
                                        std::pair{"strSceneForSong", &song->strSceneForSong},
                                        std::pair{"animacionTimeline", &song->animacionTimeline},
                                        std::pair{"outfitForThisSong", &song->outfitForThisSong},
                                        std::pair{"songBeatsSource", &song->songBeatsSource},
                                        std::pair{"originalLevelData", &song->originalLevelData}})
                entrada.Read(clave, *campo);
            entrada.Read("audioFiles", song->audioFiles);
            lista.canciones.push_back(std::move(song));
        }
    } catch (const JsonError& e) {
        if (error) *error = e.what();
        // One faulty song rejects the whole list, including the songs already read.
        return std::nullopt;
    }
    return lista;
}

std::optional<SongList> SongList::CargarDeArchivo(const fs::path& archivo, std::string* error) {
    const auto texto = Files::ReadFile(archivo, error, kSongListCap);
    if (!texto) return std::nullopt;
    // Parse errors are collected separately so the path can be put in front; a read error has
    // already gone to the caller's string.
    std::string err;
    auto lista = CargarDeTexto(*texto, archivo.parent_path(), &err);
    if (!lista && error) *error = archivo.string() + ": " + err;
    return lista;
}

std::optional<SongList> SongList::CargarDeAssets(std::string* error) {
    return CargarDeArchivo(Paths::AssetsDir() / "songs.json", error);
}

}  // namespace rieles
