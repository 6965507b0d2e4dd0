// The shop's free-gift row over a scripted advertising network: a gift is paid out and saved when its video's
// reward arrives, its message opens, and the chain moves on only when the message is closed; cancelled and
// missing videos leave the chain where it was with their message; the last gift holds interstitials back; a
// reward that arrives after the row is gone is paid once and touches nothing freed.

#include "menus/HojaDeMenus.h"
#include "menus/UICosasGratis.h"
#include "menus/popups/ConstruirPopups.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/ads/AdManager.h"
#include "wardrobe/CosasGratisManager.h"
#include "wardrobe/MngCurrency.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Paths.h"
#include "engine/core/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace rieles {
namespace {

using platform::AdKind;
using namespace std::chrono;

// Drives the shop's gift row from a press to the payout. Pressing a gift shows a rewarded ad unit
// of the fake network, the test fires that unit's callbacks by hand, and the frames run afterwards
// let the payment, the save and the message pop-up take effect. The fixture sets up the save, the
// ad manager and the chain manager before it builds the pop-ups and the row, and the tests then
// compare the wallet, the saved currency, the row's buttons and the chain's flags. A separate test
// reads a gift chain from JSON without the fixture.
class Tienda : public ::testing::Test {
protected:
    Tienda() {
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en", R"({
            "shop_got": {"en": "You got", "es": "Obtuviste"},
            "shop_of_gold": {"en": "gold", "es": "de oro"},
            "shop_gems": {"en": "gems", "es": "gemas"},
            "and": {"en": "and", "es": "y"},
            "shop_noads": {"en": "No ads.", "es": "Sin anuncios."},
            "shop_no_video": {"en": "No video.", "es": "Sin video."},
            "shop_video_before": {"en": "Closed early.", "es": "Cerrado antes."},
            "free_stuff_restarts_in": {"en": "Again in", "es": "De nuevo en"}})");
        Settings::SetInt("NoAds", 0);
        GlobalData::ResetState();
        std::filesystem::create_directories(Paths::DataDir());
        // The tests read the saved amounts through this pointer, so a save has to exist before any
        // gift is paid.
        SaveManager::save = std::make_unique<SaveData>();
        MngCurrency::Monedas(0);
        MngCurrency::Gemas(0);
        GameObject::Create("GlobalData")->AddComponent<GlobalData>();

        auto* a = GameObject::Create("Ads");
        // The object stays inactive until the fake network and the fixed clock are in place, so
        // the manager becomes active with both already set.
        a->SetActive(false);
        ads = a->AddComponent<AdManager>();
        ads->network = &net;
        ads->now = [] { return 100.0; };
        a->SetActive(true);

        auto* g = GameObject::Create("Gifts");
        g->SetActive(false);
        chain = g->AddComponent<CosasGratisManager>();
        // All three flags begin false, yet the first test finds gift 0 open, so the opening gift
        // is chosen during start-up and not here.
        chain->rewards.assign(3, false);
        // The clock stands still at noon, so the countdown after the last gift reads exactly
        // 04:00:00 however many frames have run.
        chain->ahora = [] { return FechaLocal{local_days{year{2026} / December / 23} + hours(12)}; };
        g->SetActive(true);

        OpcionesPopups o;
        o.pantalla = {720, 1280};
        popups = ConstruirPopups(o);
        auto* raiz = GameObject::Create("Shop");
        menus::CanvasDeMenu(raiz, 0, {720, 1280});
        // Each entry is gold, gems and the ad-block flag: 100 gold, then 5 gems, then 150 gold
        // with 3 gems and a pause in the ads. Taking all three gives 250 gold and 8 gems.
        row = ConstruirCosasGratis(&raiz->transform(), {{100, 0, false}, {0, 5, false}, {150, 3, true}});
        headless.RunFrames(2);
    }
    // These are static and would carry over into the next test. The body runs while the engine and
    // the other members still exist.
    ~Tienda() override {
        SaveManager::save.reset();
        GlobalData::ResetState();
        LanguageManager::dicTranslation.clear();
    }

    void Frames() { headless.RunFrames(2); }
    void Press(int i) {
        row->rewards[static_cast<std::size_t>(i)]->gameObject()->GetComponent<Button>()->Click();
        Frames();
    }
    // The message pop-up's text, when it is open.
    std::optional<std::string> Mensaje() const {
        auto* p = popups->Get<PopupMessage>(PopupName::MESSAGE);
        // A closed pop-up gives nullopt and not an empty string, so a test can tell "no message
        // left" from a message without text.
        if (!p || !p->isOpened) return std::nullopt;
        return p->menuText->text();
    }
    void CloseMessage() {
        popups->CloseLastPopUp();
        Frames();
    }
    // Read from the buttons themselves, so it can be compared with the chain manager's own flags
    // and show the two drifting apart.
    std::vector<bool> Active() const {
        std::vector<bool> v;
        for (BotonDeReward* b : row->rewards) v.push_back(b->active);
        return v;
    }

    std::optional<int> idioma;
    Engine engine;
    HeadlessBackend headless{engine};
    platform::FakeAdNetwork net;
    AdManager* ads = nullptr;
    CosasGratisManager* chain = nullptr;
    PopupsManager* popups = nullptr;
    UICosasGratis* row = nullptr;
};

TEST_F(Tienda, EachGiftThroughItsVideoThenTheChainMovesOnWhenTheMessageCloses) {
    EXPECT_EQ(Active(), (std::vector<bool>{true, false, false}));
    Press(1);
    EXPECT_EQ(net.Newest(AdKind::Rewarded)->shows, 0) << "a locked gift ignores the press";

    struct Paso {
        const char* que;  // earned, canceled, unloaded
        int gift;
        std::string mensaje;
        std::vector<std::string> luego;  // further messages, each closed in turn
        int oro, gemas;
        std::vector<bool> despues;  // the row once every message is closed
    };
    // The steps share one state and the amounts are running totals. Gift 1 is cancelled, then has
    // no video, and is then earned, which shows that a failed video leaves it open for another
    // try.
    const Paso pasos[] = {
        {"earned", 0, "You got 100 gold!", {}, 100, 0, {false, true, false}},
        {"canceled", 1, "Closed early.", {}, 100, 0, {false, true, false}},
        {"unloaded", 1, "No video.", {}, 100, 0, {false, true, false}},
        {"earned", 1, "You got 5 gems", {}, 100, 5, {false, false, true}},
        {"earned", 2, "You got 150 gold\nand 3 gems", {"No ads."}, 250, 8, {false, false, false}},
    };
    for (const Paso& p : pasos) {
        SCOPED_TRACE(std::string(p.que) + " on gift " + std::to_string(p.gift));
        // Fetched again for each step: shows is expected to be 1 every time a video plays, so a
        // unit already shown must have been replaced by a new one.
        auto unit = net.Newest(AdKind::Rewarded);
        ASSERT_NE(unit, nullptr);
        if (std::string(p.que) == "unloaded") unit->loaded = false;
        Press(p.gift);
        // The "unloaded" step enters neither branch: no video was shown, so there is no callback
        // to fire.
        if (std::string(p.que) == "earned") {
            ASSERT_EQ(unit->shows, 1);
            platform::FakeAdNetwork::FireFromThread(unit->callbacks.earned);
            // The close follows the reward here. A close with no reward before it is what counts
            // as cancelled in the branch below.
            unit->callbacks.closed();
        } else if (std::string(p.que) == "canceled") {
            ASSERT_EQ(unit->shows, 1);
            platform::FakeAdNetwork::FireFromThread(unit->callbacks.closed);
        }
        Frames();
        EXPECT_EQ(Mensaje(), p.mensaje);
        EXPECT_EQ(MngCurrency::Monedas(), p.oro);
        EXPECT_EQ(MngCurrency::Gemas(), p.gemas);
        EXPECT_EQ(SaveManager::save->currencyData.monedas, p.oro) << "saved before the message shows it";
        EXPECT_EQ(SaveManager::save->currencyData.gemas, p.gemas);
        CloseMessage();
        // The last gift has a second message, which opens when the first one closes, so the row is
        // checked only after both are gone.
        for (const std::string& m : p.luego) {
            EXPECT_EQ(Mensaje(), m);
            CloseMessage();
        }
        EXPECT_EQ(Mensaje(), std::nullopt);
        EXPECT_EQ(Active(), p.despues);
        EXPECT_EQ(chain->rewards, p.despues);
    }
    EXPECT_FLOAT_EQ(ads->timeToShow, BotonDeReward::kSinAnuncios) << "the last gift holds interstitials back";
    EXPECT_TRUE(GlobalData::RewardChainActivated());
    // One past the last gift, whose index is 2: the chain is used up.
    EXPECT_EQ(GlobalData::CurrentRewardIndex(), 3);
    EXPECT_NE(row->restartText->text().find("Again in 04:00:00"), std::string::npos) << row->restartText->text();
}

TEST_F(Tienda, ARewardAfterTheRowIsGoneIsPaidOnceAndTheChainMovesOn) {
    auto unit = net.Newest(AdKind::Rewarded);
    Press(0);
    ASSERT_EQ(unit->shows, 1);
    // The row goes away while its video is still showing, and the frames let the removal finish
    // before the reward arrives.
    Destroy(row->gameObject());
    Frames();
    unit->callbacks.earned();
    unit->callbacks.closed();
    Frames();
    Frames();
    EXPECT_EQ(MngCurrency::Monedas(), 100);
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 100);
    // No message is closed in this test, yet the chain has to reach gift 1; otherwise a player who
    // left the shop early would find it stuck.
    EXPECT_EQ(chain->rewards, (std::vector<bool>{false, true, false}));
}

TEST(CadenaDeRegalos, ReadsTheChainAndRejectsBadEntries) {
    // Of the four entries, the negative gems amount to nothing and "x" is no object, so the fourth
    // entry ends up at index 1. Its gold is too large for a 32-bit int and must be capped, not
    // wrapped.
    const CadenaDeRegalos c = CadenaDesdeJson(R"({"hours": 2, "gifts": [{"gold": 100}, {"gems": -4}, "x",
        {"gold": 99999999999, "gems": 3, "adBlock": true}]})");
    ASSERT_EQ(c.regalos.size(), 2u) << "a gift of nothing and a non-object are dropped";
    EXPECT_EQ(c.horas, 2);
    EXPECT_EQ(c.regalos[1].oro, 1000000) << "amounts are capped";
    EXPECT_TRUE(c.regalos[1].adBlock);
    EXPECT_TRUE(CadenaDesdeJson("not json").regalos.empty());
}

}  // namespace
}  // namespace rieles
