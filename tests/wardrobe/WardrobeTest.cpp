/*
 * Covers the rules behind the wardrobe: which garments are owned, how an id finds its garment,
 * what is worn, and how balances change. Every fixture test starts from a fresh save in a
 * temporary folder and a small catalogue parsed from text. Changes go through the garments and the
 * static managers, which write the save and notify listeners. The tests then reload the file to
 * see what was really stored.
 */
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "wardrobe/MngCurrency.h"
#include "wardrobe/Ropa.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/scene/GameObject.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// The entries are chosen for their gaps: a free top, a priced one, one without a visible name, and
// trousers with only an asset name for an id. Most leave out the category, which then has to come
// from the list they stand in.
constexpr const char* kCatalogue = R"({
  "ropaTop": [
    {"identificadorUnico": "top_basic", "nombreVisible": "Basic", "precioMonedas": 0, "precioGemas": 0},
    {"identificadorUnico": "top_arlequin", "nombreVisible": "Arlequin", "precioMonedas": 300, "handsToShow": "arlequin"},
    {"identificadorUnico": "top_hidden", "nombreVisible": "", "precioGemas": 5}
  ],
  "ropaBot": [{"identificadorUnico": "", "assetName": "bot_asset", "nombreVisible": "Jeans", "precioGemas": 10}],
  "ropaFeet": [{"identificadorUnico": "feet_basic", "nombreVisible": "Sneakers"}],
  "ropaFace": [{"identificadorUnico": "face_empty", "nombreVisible": "None", "categoria": "Face"}]
})";

struct WardrobeFixture : ::testing::Test {
    test::TempDir dir;
    Engine engine;
    HeadlessBackend headless{engine};
    std::shared_ptr<RopaList> list;

    void SetUp() override {
        SaveManager::ResetState();
        GlobalData::ResetState();
        SaveManager::SetFolder(dir.path());
        SaveManager::save = std::make_unique<SaveData>();
        std::string err;
        auto parsed = RopaList::FromJson(kCatalogue, &err);
        ASSERT_TRUE(parsed) << err;
        list = std::make_shared<RopaList>(std::move(*parsed));
        GameObject::Create("GlobalData")->AddComponent<GlobalData>()->ropaList = list;
        MngSkin::Reset();
    }
    void TearDown() override {
        MngSkin::Reset();
        SaveManager::ResetState();
    }
    // Throws away the save in memory and loads it again, so a value is found only if it was
    // written. SaveManager::save is a new object afterwards, and references into the old one are
    // no longer valid.
    SaveData OnDisk() {
        SaveManager::save.reset();
        EXPECT_TRUE(SaveManager::LoadGameData());
        return *SaveManager::save;
    }
};

TEST_F(WardrobeFixture, OwnershipAndIds) {
    auto basic = list->ropaTop[0], arlequin = list->ropaTop[1], jeans = list->ropaBot[0];
    EXPECT_TRUE(basic->Adquirida());  // free: always owned
    EXPECT_FALSE(arlequin->Adquirida());
    EXPECT_EQ(jeans->ID(), "bot_asset");  // no unique id: the asset's name
    arlequin->Adquirida(true);
    jeans->Adquirida(true);
    EXPECT_TRUE(arlequin->Adquirida());
    // Ids are stored in the order of purchase, and an entry without a unique id goes in under its
    // asset name.
    EXPECT_EQ(OnDisk().ropaData.ropasID, (std::vector<std::string>{"top_arlequin", "bot_asset"}));
    arlequin->Adquirida(false);
    EXPECT_FALSE(arlequin->Adquirida());
    EXPECT_EQ(OnDisk().ropaData.ropasID, (std::vector<std::string>{"bot_asset"}));
}

TEST_F(WardrobeFixture, LookupFallsBackToTheCategoryDefault) {
    struct Case {
        const char* id;
        const char* expected;
    } cases[] = {{"top_arlequin", "top_arlequin"}, {"nothing", "top_basic"}, {"top_hidden", "top_basic"}};
    // An unknown id and a garment without a visible name both fall back to the first top; only an
    // empty list gives null.
    for (auto c : cases) EXPECT_EQ(list->Item(c.id, Categoria::Top)->ID(), c.expected) << c.id;
    EXPECT_EQ(RopaList{}.Item("top_basic", Categoria::Top), nullptr);
}

TEST_F(WardrobeFixture, WornMapComesFromTheRecordWithFallbackAndKeepsTheStoredId) {
    // The order is top, bottom, feet, face. "gone" is not in the catalogue and the feet id is
    // empty, so both resolve to their category's first garment.
    SaveManager::save->ropaData.ropaEquipadaPorCategoria = {"top_arlequin", "gone", "", "face_empty"};
    std::vector<std::string> shown;
    auto h = MngSkin::AlCambiarRopa.AddListener([&](std::shared_ptr<RopaData> r) { shown.push_back(r->ID()); });
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Top)->ID(), "top_arlequin");
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Bot)->ID(), "bot_asset");
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Feet)->ID(), "feet_basic");
    EXPECT_EQ(SaveManager::save->ropaData.ropaEquipadaPorCategoria[1], "gone");
    // The first question about a worn garment dresses all four categories, in order. The later
    // questions announce nothing more, so there are exactly four entries.
    EXPECT_EQ(shown, (std::vector<std::string>{"top_arlequin", "bot_asset", "feet_basic", "face_empty"}));
    // The listener refers to locals of this test while the event is global, so it must be removed
    // before the test returns.
    MngSkin::AlCambiarRopa.RemoveListener(h);
}

TEST_F(WardrobeFixture, PreviewChangesTheCharacterOnlyAndWearingSaves) {
    int shown = 0;
    auto h = MngSkin::AlCambiarRopa.AddListener([&](std::shared_ptr<RopaData>) { ++shown; });
    MngSkin::Inicializar();
    // Initialising announces the worn garments too; the count restarts so that only the preview is
    // measured.
    shown = 0;
    // With both flags off the garment is only shown: one announcement, the worn top unchanged and
    // no save file.
    MngSkin::CambiarRopa("top_arlequin", Categoria::Top, false, false);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Top)->ID(), "top_basic");
    EXPECT_FALSE(std::filesystem::exists(SaveManager::Path()));
    MngSkin::CambiarRopa("top_arlequin", Categoria::Top, true, true);
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Top)->ID(), "top_arlequin");
    EXPECT_EQ(OnDisk().ropaData.ropaEquipadaPorCategoria[0], "top_arlequin");
    MngSkin::AlCambiarRopa.RemoveListener(h);
}

TEST_F(WardrobeFixture, CurrencyChangesAreSavedAndAnnounced) {
    MngCurrency::LoadData();
    std::vector<int32_t> bar;
    std::vector<int32_t> savedWhenShown;
    // The listener reloads the file while the change is being announced, so a balance saved only
    // after the announcement would show up here as the old value.
    auto h = MngCurrency::AlCambiarOro.AddListener([&](int32_t v) {
        bar.push_back(v);
        savedWhenShown.push_back(OnDisk().currencyData.monedas);  // saved before anything shows it
    });
    MngCurrency::AddMonedas(100);
    EXPECT_TRUE(MngCurrency::CanBuy(100, 0));
    EXPECT_FALSE(MngCurrency::CanBuy(101, 0));
    MngCurrency::RestMonedas(130);  // never below zero
    MngCurrency::AddGemas(7);
    // 100 - 130 stops at 0, and the gem change does not reach the gold listener, so the bar saw
    // just two values.
    EXPECT_EQ(bar, (std::vector<int32_t>{100, 0}));
    EXPECT_EQ(savedWhenShown, bar);
    auto disk = OnDisk();
    EXPECT_EQ(disk.currencyData.monedas, 0);
    EXPECT_EQ(disk.currencyData.gemas, 7);
    MngCurrency::AddGemas(INT32_MAX);  // never past the largest balance
    EXPECT_EQ(MngCurrency::Gemas(), INT32_MAX);
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow. Subtracting
    // it amounts to adding 2147483648, and the balance has to stay at the maximum.
    MngCurrency::RestGemas(INT32_MIN);
    EXPECT_EQ(MngCurrency::Gemas(), INT32_MAX);
    MngCurrency::AlCambiarOro.RemoveListener(h);
}

// The texts fail at different depths: the root is an array, the syntax is broken, a list is a
// number, a category is unknown, a price is text. Each must give no catalogue and a reason.
TEST(RopaListJson, BadCataloguesAreErrors) {
    for (const char* text : {"[]", "{broken", R"({"ropaTop": 3})", R"({"ropaTop": [{"categoria": "Hat"}]})",
                             R"({"ropaTop": [{"precioMonedas": "cheap"}]})"}) {
        std::string err;
        EXPECT_FALSE(RopaList::FromJson(text, &err)) << text;
        EXPECT_FALSE(err.empty()) << text;
    }
}

}  // namespace
}  // namespace rieles
