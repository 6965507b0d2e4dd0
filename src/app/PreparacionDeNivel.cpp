/*
 * Reads the game's data files into the global state object, then selects one level there.
 * CargarDatosDelJuego comes first because the level step needs its results: a level file is parsed
 * with the song finder and default rail count it installs, and a campaign index is checked against
 * the campaign it read. Both functions pass a reason back through an error pointer that may be
 * null.
 */
#include "app/PreparacionDeNivel.h"
#include "wardrobe/Ropa.h"

#include "content/SongImporter.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/scene/GameObject.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"


namespace rieles {

// Scoring rules and songs are read before this function stores anything in the global state, so a
// failure in either leaves the global object as it was. Difficulties and clothes only log a
// warning.
bool CargarDatosDelJuego(std::string* error, bool conCampania) {
    std::string why;
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    auto def = DefinicionDePuntajesCombosEtc::CargarDeArchivo((Paths::AssetsDir() / "scoring.json").string(), &why);
    if (!def) return fail(why);
    auto dificultades =
        DefinicionDificultad::CargarListaDeArchivo((Paths::AssetsDir() / "difficulties.json").string(), &why);
    if (dificultades.empty()) Log::Warning("No difficulties: {}", why);
    auto songs = SongList::CargarDeAssets(&why);
    if (!songs || songs->Count() == 0) return fail("no songs: " + why);
    // The installed song packs: imported when their files changed (cached otherwise), then added.
    content::AgregarCancionesInstaladas(*songs);
    const auto importados = content::ImportedSongsDir();
    // The installed songs must be added before this point: from here the list is const and shared
    // by the finder below and the global object, and `songs` has been moved from.
    auto songList = std::make_shared<const SongList>(std::move(*songs));
    DefinicionDePuntajesCombosEtc::EstablecerActual(def);
    // the game's current list: songs added while the game runs (the player's own music) are found too; a song
    // that is not installed is not found (the level keeps its song id and cannot be played)
    LevelData::SetBuscadorDeCancion([songList](std::string_view id) {
        // Asked anew at each lookup, so a replaced global list takes effect at once. The captured
        // list serves only while there is no global one.
        auto actual = GlobalData::SongListPtr();
        return actual ? actual->Find(id) : songList->Find(id);
    });
    LevelData::SetCantidadDeRielesPorDefecto([def] { return def->cantidadDeRielesBase; });

    // An existing object is reused, so loading again replaces its data instead of adding a second
    // one.
    GlobalData* global = GlobalData::Singleton();
    if (!global) global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
    global->puntosCombosEtc = def;
    global->songList = songList;
    // Set before the campaign file is read, so the pointer is valid even when this function
    // returns true without a campaign.
    global->campania = std::make_shared<CampaniaData>();
    // The clothes catalogue: the character's garments and the wardrobe (the game goes on without it).
    if (auto ropa = Files::ReadFile(Paths::AssetsDir() / "clothes.json", &why)) {
        if (auto lista = RopaList::FromJson(*ropa, &why))
            global->ropaList = std::make_shared<const RopaList>(std::move(*lista));
        else
            Log::Warning("no clothes: {}", why);
    } else {
        Log::Warning("no clothes: {}", why);
    }

    auto text = Files::ReadFile(Paths::AssetsDir() / "campaign.json", &why);
    std::optional<CampaniaData> campania;
    // `why` gets its reason from the file read or from the parser, whichever failed, and both
    // cases meet in the check below.
    if (text) campania = CampaniaData::CargarDeTexto(*text, *songList, dificultades, Paths::AssetsDir(), importados, &why);
    if (!campania) {
        if (conCampania) return fail("no campaign: " + why);
        Log::Warning("no campaign: {}", why);
        return true;
    }
    *global->campania = std::move(*campania);
    return true;
}

bool PrepararJuegoYNivel(const EleccionDeNivel& o, std::string* error) {
    std::string why;
    auto fail = [&](std::string msg) {
        if (error) *error = std::move(msg);
        return false;
    };
    // Without a file the level must come from the campaign, so only then does an unreadable
    // campaign stop the start-up.
    if (!CargarDatosDelJuego(error, o.archivo.empty())) return false;
    GlobalData* global = GlobalData::Singleton();
    const auto& songList = global->songList;

    if (!o.archivo.empty()) {
        auto text = Files::ReadFile(o.archivo, &why, kLevelFileCap);
        if (!text) return fail(why);
        // Stays null unless another song was asked for; an unknown id fails here rather than
        // falling back to the file's own song.
        std::shared_ptr<const SongData> song;
        if (!o.cancion.empty()) {
            song = songList->Find(o.cancion);
            if (!song) return fail("no song with the id \"" + o.cancion + "\"");
        }
        auto nivel = LevelData::CrearFromJSON(*text, song, &why);
        if (!nivel) return fail(o.archivo + " is not a level: " + why);
        // A level can parse while its song is not installed, so this is checked apart from the
        // parse, and the message can name the missing id.
        if (!nivel->Song())
            return fail(o.archivo + ": its song \"" + nivel->songId + "\" is not installed (--song ID plays it with another song)");
        if (nivel->notasLevel.empty() && !o.sinNotas) return fail(o.archivo + " has no notes: there is nothing to play");
        if (o.rieles > 0) nivel->cantRielesBase = o.rieles;
        // Set last, once every check has passed: a rejected file leaves the previous user level in
        // place.
        GlobalData::nivelDeUsuario = nivel;
        return true;
    }
    // The default index of -1 is refused here too, so a choice with neither file nor index fails.
    // With 10 levels, 0 to 9 pass.
    if (o.campania < 0 || o.campania >= global->campania->Count())
        return fail("campaign level " + std::to_string(o.campania) + " does not exist (0 .. " +
                    std::to_string(global->campania->Count() - 1) + ")");
    GlobalData::NivelDeCampaniaActualIndex(o.campania);
    return true;
}

}  // namespace rieles
