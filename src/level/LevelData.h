#pragma once
// A level: a song plus notes placed across a fan of rails, and its JSON form.
//
// JSON form: one object with the keys "versformat", "idnum", "songId", "strAuthor", "strName", "strFileName",
// "cantRielesBase", "nivelCreado", "notasLevel" in this order; each note an object with "posicionNormalizada",
// "segundo", "duracion". Written indented; numbers are written in the shortest form that reads back to the
// same value (single precision for posicionNormalizada). Reading leaves a missing key at its default and
// ignores unknown keys. A level text is outside input: a value of the wrong type or a number that is not
// finite makes the text invalid, and a negative duration is read as 0.
//
// Notes are held by shared pointer so the game can refer to a note while the list changes.

#include "level/Nota.h"
#include "level/SongData.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

class LevelData {
public:
    static constexpr std::uint16_t MAX_NOTAS_CUSTOM = 420;
    static constexpr std::uint16_t VERSION_FORMAT_ACTUAL = 5;

    int versformat = VERSION_FORMAT_ACTUAL;
    int idnum = -1;
    std::string songId;
    std::string strAuthor;
    std::string strName;
    std::string strFileName;
    int cantRielesBase = -1;  // -1: the scoring definition's default rail count
    bool nivelCreado = false;
    std::chrono::system_clock::time_point datetime = std::chrono::system_clock::now();
    std::vector<NotaPtr> notasLevel;  // ascending segundo

    int Versformat() const { return versformat; }
    int IdNum() const { return idnum; }
    const std::string& SongId() const { return songId; }

    const std::shared_ptr<const SongData>& Song() const { return song_; }
    // Stores the song and sets songId to its asset name (empty for no song).
    void Song(std::shared_ptr<const SongData> song);

    // --- Factories.
    static std::shared_ptr<LevelData> CrearVacio(std::shared_ptr<const SongData> song);
    // Reads the JSON form. The song is the one given or else the one the installed song lookup finds for the
    // file's songId; songId then becomes that song's asset name (it stays as read when no song is found).
    // Null, with the reason in *error, when the text is not a valid level.
    static std::shared_ptr<LevelData> CrearFromJSON(std::string_view json, std::shared_ptr<const SongData> song = nullptr,
                                                    std::string* error = nullptr);
    static std::shared_ptr<LevelData> CrearOriginal(std::string_view json, std::string* error = nullptr);
    // Takes the note list itself; songId stays as given and the song is looked up for it.
    static std::shared_ptr<LevelData> CrearConData(int version, std::string songId, std::string author, std::string name,
                                                   int cantRieles, bool creado, std::vector<NotaPtr> notas);

    // The JSON form, indented (or on one line).
    std::string ToJSON(bool indentado = true) const;

    // Every note untouched and unlocked.
    void Reset();

    // Puts every note on a rail (0 .. N-1) and merges notes that overlap on one rail, each group into its
    // earliest note; the order of the remaining notes is kept. cantidadSeccionesRiel > 0 becomes the level's
    // rail count; otherwise the level keeps its own, or takes the default when it has none.
    void RepartirNotasEnRielesYEliminarColisiones(int cantidadSeccionesRiel);

    // The rail a stored position falls on among n rails (nudged 0.01 towards the middle, kept inside 0 .. n-1).
    static int RielDePosicion(float posicionNormalizada, int n);

    // --- Hooks the global state installs.
    using BuscadorDeCancion = std::function<std::shared_ptr<const SongData>(std::string_view id)>;
    static void SetBuscadorDeCancion(BuscadorDeCancion buscador);
    static std::shared_ptr<const SongData> BuscarCancion(std::string_view id);
    // The scoring definition's default rail count (4 until one is installed).
    static void SetCantidadDeRielesPorDefecto(std::function<int()> fuente);
    static int CantidadDeRielesPorDefecto();

private:
    std::shared_ptr<const SongData> song_;
};

}  // namespace rieles
