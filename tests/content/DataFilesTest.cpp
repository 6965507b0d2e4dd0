// The designer data under assets/: each file has the shape its readers expect and refers only to things that
// exist (songs, levels, difficulties, garments, sounds).
#include "content/SongImporter.h"
#include "engine/core/Files.h"
#include "level/DefinicionDePuntajesCombosEtc.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"
#include "level/SongData.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;

namespace rieles::content {
namespace {

// An unreadable file fails the running test but still returns a null json, so the test goes on to
// its own checks. Malformed JSON makes json::parse throw, which gtest reports as a failure of that
// test.
json Asset(const std::string& name) {
    auto text = Files::ReadFile(test::SourceDir() / "assets" / name);
    EXPECT_TRUE(text) << name;
    return text ? json::parse(*text) : json();
}

TEST(DataFiles, ScoringDefinitionRunsFromBestToMissWithFourBonusSteps) {
    json s = Asset("scoring.json");
    for (const char* table : {"dano", "curacion", "puntos", "comboDa", "comboQuita"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(s[table]["valoresSerializados"].size(), 4u);
        EXPECT_EQ(s[table]["valoresRelativosSerializados"].size(), 4u);
        // Only "curacion" may be flagged relative. Wrapping the name in std::string compares its
        // text; comparing two char pointers would compare addresses.
        EXPECT_EQ(s[table]["esRelativo"].get<bool>(), std::string(table) == "curacion");
    }
    const json& levels = s["valorDePrecisions"];
    // This has to stop the test, since front() and back() below need a level to read.
    ASSERT_GE(levels.size(), 3u);
    // The order is strict, so two levels with the same threshold fail as well. That makes front()
    // the best level and back() the worst in the checks after the loop.
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels[i]["precisionMinimaNecesaria"].get<double>(), levels[i - 1]["precisionMinimaNecesaria"].get<double>());
    EXPECT_LE(levels.back()["precisionMinimaNecesaria"].get<double>(), -1.0) << "the last level catches untouched notes";
    EXPECT_LE(levels.front()["precisionMinimaNecesaria"].get<double>(), 1.0) << "a perfect hit has a level";

    const json& steps = s["comboBonus"];
    // The loop below ties step i to multiplier i + 1, so four steps give 1, 2, 3 and 4. The reader
    // test further down relies on both ends: 1 at combo 0 and 4 at combo 1000.
    ASSERT_EQ(steps.size(), 4u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i]["multiplicador"], static_cast<int>(i) + 1);
        EXPECT_EQ(steps[i]["materialDeNotas"]["color"].size(), 4u);
        // The first step has to start at 0 so that a player with no combo already has a step. Each
        // later one needs a higher combo than the step before it.
        if (i == 0) EXPECT_EQ(steps[i]["comboMinimo"], 0);
        else EXPECT_GT(steps[i]["comboMinimo"].get<int>(), steps[i - 1]["comboMinimo"].get<int>());
    }
    const json& stars = s["estrellasDificultad"];
    ASSERT_EQ(stars.size(), 5u);
    // Each row k holds thresholds by difficulty. Within a row, column 1 may equal column 0 but not
    // be below it. Between rows only column 0 is checked, and it must strictly rise.
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_LE(stars[k][0].get<double>(), stars[k][1].get<double>()) << "harder needs more";
        EXPECT_LE(stars[k][1].get<double>(), 1.0);
        if (k > 0) {
            EXPECT_GT(stars[k][0].get<double>(), stars[k - 1][0].get<double>());
        }
    }
}

// The game's own readers take the files as they are.
TEST(DataFiles, ScoringAndDifficultiesLoadInTheGamesReaders) {
    std::string error;
    auto def = DefinicionDePuntajesCombosEtc::CargarDeArchivo((test::SourceDir() / "assets/scoring.json").string(), &error);
    ASSERT_TRUE(def) << error;
    const auto* top = def->PrecisionDeNota(1.0f, true);
    const auto* miss = def->PrecisionDeNota(-1.0f, true);
    // Both pointers are dereferenced next, so a missing level has to end the test here. The values
    // 1.0 and -1.0 are the two ends that the JSON test above requires the thresholds to cover.
    ASSERT_TRUE(top && miss);
    EXPECT_FALSE(top->EsPifia());
    EXPECT_TRUE(miss->EsPifia());
    EXPECT_EQ(DefinicionDePuntajesCombosEtc::Mult(def->BonusSegunCombo(0)), 1);
    EXPECT_EQ(DefinicionDePuntajesCombosEtc::Mult(def->BonusSegunCombo(1000)), 4);
    EXPECT_EQ(def->CantidadDeEstrellas(), 5);
    // healing is relative to damage: a hit heals less than a loss costs
    EXPECT_GT(def->curacion->Item(TipoDeNota::Simple), 0.0f);
    // Together with the check above, this keeps the healing of a simple note strictly between zero
    // and its damage, as the game's reader returns them.
    EXPECT_LT(def->curacion->Item(TipoDeNota::Simple), def->dano->Item(TipoDeNota::Simple));
    auto difs = DefinicionDificultad::CargarListaDeArchivo((test::SourceDir() / "assets/difficulties.json").string(), &error);
    EXPECT_EQ(difs.size(), 5u) << error;
}

// Songs the campaign may use: the shipped songs file, plus the installed packs' songs when there are any.
struct KnownSongs {
    // Names from songs.json and ids from the packs share one set, so a campaign level's "cancion"
    // is looked up the same way wherever the song comes from.
    std::set<std::string> ids;
    std::map<std::string, fs::path> importedLevels;  // "imported:<path>" -> file
    bool packsInstalled = false;
};

// Besides collecting the ids, this really imports the packs into importDir. The campaign test
// later looks for level files there, so the folder must outlive those checks.
KnownSongs LoadSongs(const fs::path& importDir) {
    KnownSongs k;
    std::string error;
    auto list = SongList::CargarDeArchivo(test::SourceDir() / "assets" / "songs.json", &error);
    EXPECT_TRUE(list) << error;
    if (list)
        for (const auto& s : list->canciones) k.ids.insert(s->name);
    if (fs::is_directory(InstalledSongPacksDir())) {
        k.packsInstalled = true;
        // The loop's range refers to a member of the temporary report, which keeps the whole
        // report alive until the loop ends.
        for (const auto& s : ImportSongs({InstalledSongPacksDir()}, importDir).songs) k.ids.insert(s.id);
    }
    return k;
}

TEST(DataFiles, CampaignUsesExistingSongsLevelsAndDifficultiesWithEveryObjectiveAndPrize) {
    test::TempDir importDir;
    KnownSongs songs = LoadSongs(importDir.path());
    json c = Asset("campaign.json");
    json d = Asset("difficulties.json");
    json clothes = Asset("clothes.json");
    std::set<std::string> difficultyIds, prizeGarments;
    for (const auto& e : d["dificultades"]) {
        difficultyIds.insert(e["id"].get<std::string>());
        EXPECT_GE(e["cantidadDeRieles"].get<int>(), 3);
        EXPECT_LE(e["cantidadDeRieles"].get<int>(), 6);
        EXPECT_GT(e["vidaMaxima"].get<double>(), 0);
        EXPECT_GT(e["tiempoVistoFuturo"].get<double>(), 0);
    }
    // Only garments marked esPremio are gathered, so a level that awards an ordinary shop garment
    // fails at its "Ropa" check below.
    for (const char* cat : {"ropaTop", "ropaBot", "ropaFeet", "ropaFace"})
        for (const auto& g : clothes[cat])
            if (g["esPremio"].get<bool>()) prizeGarments.insert(g["identificadorUnico"].get<std::string>());
    // The campaign has its own list of difficulty ids. Levels don't name a difficulty: their
    // "dificultad" is an index into this list.
    for (const auto& id : c["dificultades"]) EXPECT_TRUE(difficultyIds.count(id.get<std::string>())) << id;

    const json& levels = c["nivelesDeCampania"];
    ASSERT_GE(levels.size(), 16u);
    std::set<std::string> objectives, prizes;
    // Starting at 0 also makes a negative index on the first level fail.
    int previousDifficulty = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const json& l = levels[i];
        SCOPED_TRACE("campaign level " + std::to_string(i));
        std::string song = l["cancion"];
        // rfind with position 0 can match only at the start, so this is a starts-with test.
        bool fromPack = song.rfind("fof-", 0) == 0;
        // Songs outside the packs must exist on every machine. Pack songs can be checked only
        // where the packs are installed.
        if (!fromPack || songs.packsInstalled) {
            EXPECT_TRUE(songs.ids.count(song)) << song;
        }
        std::string ref = l["jsonNivel"];
        if (ref.rfind("imported:", 0) == 0) {
            EXPECT_TRUE(fromPack);
            // "imported:" has 9 characters, so the path begins at 9. For song "fof-a-b" and
            // "imported:fof-a-b/easy.json" the 8 characters taken are "fof-a-b/", which match. The
            // slash matters: a folder "fof-a-bc" would give "fof-a-bc" and fail.
            EXPECT_EQ(ref.substr(9, song.size() + 1), song + "/") << "a level of the song itself";
            if (songs.packsInstalled) {
                EXPECT_TRUE(fs::is_regular_file(importDir.path() / ref.substr(9))) << ref;
            }
        } else if (!ref.empty()) {
            // Any other non-empty reference is a path under assets/ and has to load as a level
            // without a song object. An empty reference is accepted and skips both branches.
            auto text = Files::ReadFile(test::SourceDir() / "assets" / ref);
            ASSERT_TRUE(text) << ref;
            std::string err;
            EXPECT_TRUE(LevelData::CrearFromJSON(*text, nullptr, &err)) << err;
        }
        int dif = l["dificultad"];
        // Equal neighbours are allowed, so several levels in a row can share a difficulty.
        EXPECT_GE(dif, previousDifficulty) << "difficulty never drops along the campaign";
        EXPECT_LT(dif, static_cast<int>(c["dificultades"].size()));
        previousDifficulty = dif;
        objectives.insert(l["objetivo"].get<std::string>());
        const json& p = l["premio"];
        prizes.insert(p["premioType"].get<std::string>());
        if (p["premioType"] == "Ropa") EXPECT_TRUE(prizeGarments.count(p["ropa"].get<std::string>())) << p["ropa"];
        else EXPECT_GT(p["cantidad"].get<int>(), 0);
    }
    // Comparing whole sets works both ways: an objective that no level uses fails, and so does a
    // misspelt or new one. The prize check below works the same way.
    EXPECT_EQ(objectives, (std::set<std::string>{"None", "ComboMayor", "ComboMenor", "Estrellas", "NotasPerdidas"}));
    EXPECT_EQ(prizes, (std::set<std::string>{"Oro", "Gema", "Ropa"}));
}

TEST(DataFiles, ClothesCoverEveryWayToGetAGarmentInEachCategory) {
    json clothes = Asset("clothes.json");
    // Declared outside the category loop, so an id must be unique across all four categories and
    // not just within one.
    std::set<std::string> ids;
    for (const char* cat : {"ropaTop", "ropaBot", "ropaFeet", "ropaFace"}) {
        SCOPED_TRACE(cat);
        const json& list = clothes[cat];
        ASSERT_GE(list.size(), 5u);
        std::set<std::string> kinds;
        for (const auto& g : list) {
            EXPECT_TRUE(ids.insert(g["identificadorUnico"].get<std::string>()).second) << "unique ids";
            EXPECT_FALSE(g["nombreVisible"].get<std::string>().empty()) << "found by id";
            // Each garment counts as one kind, and the order of the tests decides which: a prize
            // stays "prize" whatever its price, and an unavailable garment is "not on sale" even
            // with a price. An available one costing 100 gold and 0 gems is "gold".
            int oro = g["precioMonedas"], gemas = g["precioGemas"];
            if (g["esPremio"].get<bool>()) kinds.insert("prize");
            else if (!g["disponible"].get<bool>()) kinds.insert("not on sale");
            else kinds.insert(oro && gemas ? "both" : oro ? "gold" : gemas ? "gems" : "free");
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"free", "gold", "gems", "both", "not on sale", "prize"}));
        EXPECT_EQ(list[0]["precioMonedas"].get<int>() + list[0]["precioGemas"].get<int>(), 0)
            << "the default garment is free";
    }
}

TEST(DataFiles, AudioTableHasEverySoundIdOnceWithAClip) {
    // The order here is part of the check, because the ids read from audio.json are compared with
    // this list as a sequence. A new sound has to be added at the same position in both.
    static const char* const kIds[] = {
        "MainMenu", "MenuBotones", "EquiparRopa", "SlideDerecha", "SlideIzquierda", "PlayDisparo", "JuntarMonedas",
        "ObtuvoBonus2", "ObtuvoBonus3", "ObtuvoBonus4", "PerdioBonus", "SettingsButton", "CategoriaRopaBotones",
        "TransicionIn", "TituloGraffiti", "PerdioNota", "EquiparRopaYaEquipada", "TransicionOut", "CofreLoop",
        "CofreOpen", "PopWinAnim", "EstrellaPop1", "EstrellaPop2", "EstrellaPop3", "EstrellaPop4", "EstrellaPop5",
        "CofreStart", "EstrellaGame1", "EstrellaGame2", "EstrellaGame3", "EstrellaGame4", "EstrellaGame5",
        "PopOptionsOpen", "ObjetivoCompletado", "Rebobinar", "PopReviviste", "PopPause"};
    json a = Asset("audio.json");
    std::vector<std::string> ids;
    // Clip paths are relative to the assets folder of the build tree, not of the source tree.
    // Their existence is checked only once the "sfx" folder is there, so the test can also run
    // before the clips are made.
    fs::path generated = fs::path(RIELES_BUILD_DIR) / "assets";
    for (const auto& e : a["_audioLibrary"]) {
        ids.push_back(e["_audioId"]);
        double v = e["_audioVolume"];
        // Zero is refused too, so no entry can be silent by its volume.
        EXPECT_TRUE(v > 0 && v <= 1) << ids.back();
        std::string clip = e["_audioClip"];
        // the clips are made at build time by the synthesiser
        if (fs::is_directory(generated / "sfx")) {
            EXPECT_TRUE(fs::is_regular_file(generated / clip)) << clip;
        }
    }
    // One vector comparison catches a missing id, an extra one, a duplicate and a wrong order.
    EXPECT_EQ(ids, std::vector<std::string>(std::begin(kIds), std::end(kIds))) << "in id order, each once";
    EXPECT_EQ(a["_mainTheme"], "MainMenu");
    EXPECT_EQ(a["_audioLibrary"][0]["_audioType"], "Music");
}

}  // namespace
}  // namespace rieles::content
