// The campaign lookup (wrap-around, playability), results stored in the save record, and the global state's
// copy into and out of the record.
#include "ProgressFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "level/DefinicionDificultad.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/MngDesbloqueo.h"

namespace rieles::test {
namespace {

// Fixture with a ten-level campaign and a GlobalData component started by one headless frame. The
// save record is built in memory, so each test begins with no stored results and edits the record
// directly or through the game's own calls.
class CampaignTest : public ProgressTest {
protected:
    Engine engine;
    HeadlessBackend headless{engine};
    GlobalData* global = nullptr;
    std::shared_ptr<CampaniaData> campania = std::make_shared<CampaniaData>();

    void SetUp() override {
        // Has to run first: it resets the static save and global state that the lines below fill
        // in.
        ProgressTest::SetUp();
        campania->nivelesDeCampania.resize(10);
        // The record is put in place before the frame below, because LoadData reads its global
        // part from it.
        SaveManager::save = std::make_unique<SaveData>();
        SaveManager::initialized = true;
        global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->campania = campania;
        headless.RunFrame();  // Start: LoadData
        ASSERT_EQ(GlobalData::Singleton(), global);
    }
    static LevelResult Win(double score, float stars = 1.0f) {
        LevelResult r;
        r.completado = true;
        r.puntajeFinal = score;
        r.cantEstrellasFloat = stars;
        return r;
    }
    // A reference to the live list, so a test can assign through it. Entry i holds the JSON of
    // level i's result.
    std::vector<std::string>& Stored() { return SaveManager::save->levelData.levelsResults; }
};

TEST_F(CampaignTest, LookupWrapsAround) {
    // With ten levels, 23 gives 3 and -11 gives 9. C++'s % keeps the sign (-11 % 10 is -1), so a
    // bare remainder would not pass the negative cases.
    const std::pair<int, int> cases[] = {{-1, 9}, {10, 0}, {23, 3}, {0, 0}, {-11, 9}, {9, 9}};
    for (auto [asked, got] : cases) EXPECT_EQ(campania->Item(asked)->Indice(), got) << asked;
    // An empty campaign has no length to wrap by, so the answer is null.
    EXPECT_EQ(CampaniaData{}.Item(0), nullptr);
}

TEST_F(CampaignTest, EachLevelOpensWhenThePreviousIsWon) {
    // With nothing won, level 0 alone is open; the win below opens level 1 and goes no further.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(campania->Item(i)->Jugable(), i == 0) << i;
    campania->Item(0)->GuardarResultados(Win(100), true);
    EXPECT_TRUE(campania->Item(1)->Jugable());
    EXPECT_FALSE(campania->Item(2)->Jugable());
    // After a reload from the stored list the same holds.
    campania->CargarData();
    EXPECT_TRUE(campania->Item(1)->Jugable());
    EXPECT_TRUE(campania->Item(0)->Completado());
}

TEST_F(CampaignTest, BetterOrEqualScoreReplacesTheStoredResult) {
    struct Case {
        double stored, won;
        bool replaces;
    };
    // A tie counts as better: 500 over 500 replaces, while 500 against 600 leaves the stored
    // result alone.
    for (const Case& c : {Case{500, 500, true}, Case{600, 500, false}, Case{400, 500, true}}) {
        NivelDeCampania* nivel = campania->Item(0);
        // GuardarResultados writes without comparing, which the loop relies on: the third case
        // must put 400 over the 600 left by the second, or the win of 500 would be turned down.
        nivel->GuardarResultados(Win(c.stored, 2.0f), false);
        Settle();
        // Counted after Settle, so transfers from planting the stored result are not mixed with
        // those of the call under test.
        const int uploadsBefore = service.initiates;
        EXPECT_EQ(nivel->GuardarMayorResultado(Win(c.won, 4.5f)), c.replaces) << c.stored;
        Settle();
        // Stars come from the level in memory and the score from the stored JSON, so the two must
        // agree. 4.5 stars count as 4.
        EXPECT_EQ(nivel->Estrellas(), c.replaces ? 4 : 2);
        EXPECT_EQ(LevelResult::FromJson(Stored()[0])->puntajeFinal, c.replaces ? c.won : c.stored);
        EXPECT_EQ(service.initiates - uploadsBefore, c.replaces ? 1 : 0);
    }
}

TEST_F(CampaignTest, StoringPastTheEndKeepsEntryIOfLevelI) {
    Stored() = {Win(1).ToJson(), Win(2).ToJson(), Win(3).ToJson()};
    LevelResult::GuardarData(Win(4), 3, false);
    EXPECT_EQ(Stored().size(), 4u);
    // The list has four entries, so storing at index 6 must add fillers at 4 and 5. Without them
    // the result would land at 4 and be read as another level's.
    LevelResult::GuardarData(Win(7), 6, false);
    ASSERT_EQ(Stored().size(), 7u);
    EXPECT_FALSE(LevelResult::FromJson(Stored()[4])->completado);
    EXPECT_EQ(LevelResult::CargarData(6).puntajeFinal, 7);
    // No frame runs before this read, so GuardarData has to write the file before it returns.
    EXPECT_EQ(OnDisk().levelData.levelsResults, Stored());
}

TEST_F(CampaignTest, WholeStars) {
    // The fraction is dropped, not rounded: 4.999 is still 4 stars.
    for (auto [f, whole] : {std::pair{2.99f, 2}, {3.0f, 3}, {0.0f, 0}, {4.999f, 4}}) {
        LevelResult r;
        r.cantEstrellasFloat = f;
        EXPECT_EQ(r.CantEstrellas(), whole) << f;
    }
}

TEST_F(CampaignTest, CurrentIndexIsClampedAndSavedLocally) {
    // Unlike Item, the current index does not wrap: 99 becomes 9, the last level, and -5 becomes
    // 0.
    for (auto [asked, stored] : {std::pair{-5, 0}, {99, 9}, {4, 4}}) {
        GlobalData::NivelDeCampaniaActualIndex(asked);
        EXPECT_EQ(OnDisk().globalData.currentLevelIndex, stored) << asked;
    }
    GlobalData::AuthorName("Ana");
    Settle();
    EXPECT_EQ(OnDisk().globalData.authorName, "Ana");
    // Neither the level index nor the author name starts an upload; changing the reward index
    // below does.
    EXPECT_EQ(service.initiates, 0);
    GlobalData::CurrentRewardIndex(3);
    Settle();
    EXPECT_EQ(service.initiates, 1);
    EXPECT_EQ(service.files.count(SaveManager::CloudFileName), 1u);
}

TEST_F(CampaignTest, LoadDataReadsTheGlobalPart) {
    SaveManager::save->globalData = {7, "Ñandú", true, 2, "12/23/2026 2:05:09 PM"};
    global->LoadData();
    EXPECT_EQ(GlobalData::NivelDeCampaniaActualIndex(), 7);
    EXPECT_EQ(GlobalData::AuthorName(), "Ñandú");
    EXPECT_TRUE(GlobalData::RewardChainActivated());
    EXPECT_EQ(FormatFechaLocal(GlobalData::InitialRewardTime()), "2026-12-23T14:05:09");
    // Written back in the unambiguous form.
    global->SaveData(false);
    EXPECT_EQ(OnDisk().globalData.InitialRewardTime, "2026-12-23T14:05:09");
}

TEST_F(CampaignTest, UnreadableRewardTimeRestartsTheFreeGiftChain) {
    std::vector<std::string> warnings;
    // The sink captures a local by reference, so the old one is put back before the checks, where
    // a failed assertion could no longer skip it.
    auto old = Log::SetSink([&](LogLevel l, std::string_view s) {
        if (l == LogLevel::Warning) warnings.emplace_back(s);
    });
    SaveManager::save->globalData = {5, "x", true, 4, "the day after tomorrow"};
    global->LoadData();
    Log::SetSink(old);
    EXPECT_EQ(GlobalData::NivelDeCampaniaActualIndex(), 5);  // the rest of the load happened
    // A time that can't be read clears the whole chain together: the flag goes off, the index
    // drops from 4 to 0 and the time becomes the earliest date.
    EXPECT_FALSE(GlobalData::RewardChainActivated());
    EXPECT_EQ(GlobalData::CurrentRewardIndex(), 0);
    EXPECT_EQ(GlobalData::InitialRewardTime(), FechaMinima());
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(CampaignTest, UnlockAndResetEverything) {
    campania->Item(0)->GuardarResultados(Win(800, 3.5f), false);
    MngDesbloqueo::Acciones acciones;
    // Starting at -1 shows that the callback ran, since a reset sets the gold to 0.
    int oro = -1, gemas = -1;
    std::vector<std::string> scenes;
    acciones.setCurrency = [&](int o, int g) { oro = o, gemas = g; };
    acciones.transition = [&](const std::string& s) { scenes.push_back(s); };
    MngDesbloqueo mng(acciones);
    mng.DesbloquearTodo();
    Settle();
    EXPECT_EQ(oro, 400000);
    EXPECT_EQ(gemas, 20000);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(campania->Item(i)->Jugable()) << i;
    // Unlocking keeps a result that was already won: level 0 still has its 800 points and 3.5
    // stars.
    auto first = LevelResult::FromJson(Stored()[0]);
    EXPECT_TRUE(first->completado);
    EXPECT_EQ(first->puntajeFinal, 800);
    EXPECT_EQ(first->cantEstrellasFloat, 3.5f);
    EXPECT_EQ(first->precision, 0.0f);
    EXPECT_GE(service.initiates, 1);

    mng.ResetearTodo();
    EXPECT_EQ(oro, 0);
    EXPECT_TRUE(OnDisk().levelData.levelsResults.empty());
    // Rereads the emptied list, so level 1 closes again because level 0 no longer has a win.
    campania->CargarData();
    EXPECT_FALSE(campania->Item(1)->Jugable());
    EXPECT_FALSE(campania->Item(0)->Completado());
    EXPECT_EQ(scenes, (std::vector<std::string>{"MenuScene", "MenuScene"}));
}

TEST_F(CampaignTest, CurrentSongIsTheUserLevelsWhileOneIsSet) {
    auto a = std::make_shared<SongData>(), b = std::make_shared<SongData>();
    a->name = "a";
    b->name = "b";
    auto songs = std::make_shared<SongList>();
    songs->canciones = {a, b};
    global->songList = songs;
    campania->nivelesDeCampania[2].cancion = b;
    GlobalData::NivelDeCampaniaActualIndex(2);
    EXPECT_EQ(GlobalData::CurrentSong(), b);
    // A user level takes precedence over the campaign's level 2, whose song is b; resetting it
    // brings b back.
    GlobalData::nivelDeUsuario = LevelData::CrearVacio(a);
    EXPECT_EQ(GlobalData::CurrentSong(), a);
    GlobalData::nivelDeUsuario.reset();
    EXPECT_EQ(GlobalData::CurrentSong(), b);
    // Song indexes wrap as well: -1 in a list of two is the last, b.
    EXPECT_EQ(GlobalData::GetSong(-1), b);
    EXPECT_EQ(GlobalData::GetSong("b"), b);
    EXPECT_EQ(GlobalData::SongListCount(), 2);
}

TEST_F(CampaignTest, LaterCopyDestroysItself) {
    GameObject* copy = GameObject::Create("GlobalData (copy)");
    copy->AddComponent<GlobalData>();
    headless.RunFrame();
    // The first component stays the singleton after the copy's frame, so callers keep the same
    // state.
    EXPECT_EQ(GlobalData::Singleton(), global);
}

}  // namespace
}  // namespace rieles::test

namespace rieles::test {
namespace {

TEST(CampaignFile, ShippedCampaignReads) {
    const auto assets = SourceDir() / "assets";
    std::string why;
    auto songs = SongList::CargarDeArchivo(assets / "songs.json", &why);
    ASSERT_TRUE(songs) << why;
    auto difficulties = DefinicionDificultad::CargarListaDeArchivo((assets / "difficulties.json").string(), &why);
    auto text = Files::ReadFile(assets / "campaign.json");
    ASSERT_TRUE(text);
    auto c = CampaniaData::CargarDeTexto(*text, *songs, difficulties, assets, "/nonexistent", &why);
    ASSERT_TRUE(c) << why;
    ASSERT_GT(c->Count(), 1);
    const NivelDeCampania& first = c->nivelesDeCampania[0];
    ASSERT_TRUE(first.Song());
    EXPECT_EQ(first.Song()->name, "tren_de_medianoche");
    auto level = first.NivelJson();
    ASSERT_TRUE(level);
    EXPECT_NE(level->find("notasLevel"), std::string::npos);
    EXPECT_EQ(c->dificultades.size(), 5u);
    EXPECT_TRUE(first.HasPremio());
}

TEST(CampaignFile, BadCampaignsAreErrors) {
    SongList none;
    // Each text breaks at a different point, from empty input and a wrong top-level type to bad
    // values inside a level. Difficulty "x" can't match, as the list passed in is empty.
    for (const char* bad : {"", "[]", R"({"nivelesDeCampania":3})", R"({"nivelesDeCampania":[{"objetivo":"Mucho"}]})",
                            R"({"nivelesDeCampania":[{"dificultad":"x"}]})", R"({"dificultades":[1],"nivelesDeCampania":[]})"}) {
        // Fresh for each text, so a message left by an earlier failure can't satisfy the check
        // below.
        std::string why;
        EXPECT_FALSE(CampaniaData::CargarDeTexto(bad, none, {}, ".", ".", &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

}  // namespace
}  // namespace rieles::test
