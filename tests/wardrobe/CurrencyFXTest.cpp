/*
 * Exercises the currency icon burst and the gem-for-gold offer that sets it off. The fixture
 * builds a manager with six pooled icons, two counters as targets, and recorders for popups,
 * analytics events and sounds. The tests then step simulated frames and count which icons are
 * active. A purchase is followed from the balance check through the popup, the event and the burst
 * to the save on disk.
 */
#include "progress/SaveManager.h"
#include "services/Popups.h"
#include "sharing/LinkAnalyticsManager.h"
#include "wardrobe/CurrencyFX.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace rieles {
namespace {

struct CurrencyFXFixture : ::testing::Test {
    test::TempDir dir;
    // The backend is built from a reference to the engine, so the engine has to be declared first;
    // it is then also destroyed last.
    Engine engine;
    HeadlessBackend headless{engine};
    PopupsGrabador popups;
    std::vector<EventoAnalitico> events;
    int sounds = 0;
    CurrencyFXManager* fx = nullptr;
    Transform* oro = nullptr;
    Transform* gemas = nullptr;

    void SetUp() override {
        SaveManager::ResetState();
        SaveManager::SetFolder(dir.path());
        SaveManager::save = std::make_unique<SaveData>();
        MngCurrency::LoadData();
        Popups::Install(&popups);
        LinkAnalyticsManager::StartManager([this](const EventoAnalitico& e) { events.push_back(e); });
        oro = &GameObject::Create("OroCounter")->transform();
        oro->SetPosition({300, 500, 0});
        gemas = &GameObject::Create("GemasCounter")->transform();
        gemas->SetPosition({-300, 500, 0});
        auto* obj = GameObject::Create("FX");
        obj->SetActive(false);  // fields are set before it wakes
        fx = obj->AddComponent<CurrencyFXManager>();
        fx->_currency = Prefab{"Coin", [](GameObject& g) { g.AddComponent<CurrencyFXObject>(); }};
        fx->_amountToInstance = 6;
        fx->targetOro = oro;
        fx->targetGemas = gemas;
        fx->playSound = [this] { ++sounds; };
        int n = 0;  // alternate the mixed picks, spread the offsets
        // The counter lives inside the lambda, so the alternation runs on across bursts: the first
        // call gives lo, the second hi, the third lo again.
        fx->random = [n](float lo, float hi) mutable { return (n++ % 2) ? hi : lo; };
        obj->SetActive(true);
    }
    void TearDown() override {
        // The popup recorder and the analytics callback both point into this fixture, so they are
        // unhooked before it is destroyed.
        Popups::Install(nullptr);
        LinkAnalyticsManager::Stop();
        SaveManager::ResetState();
    }
    int Flying() const {
        int n = 0;
        for (auto* i : fx->_allCurrency) n += i->gameObject()->ActiveSelf();
        return n;
    }
};

TEST_F(CurrencyFXFixture, BurstFliesToTheCountersAndEndsAfterOneAndAQuarterSeconds) {
    ASSERT_EQ(fx->_allCurrency.size(), 6u);
    EXPECT_EQ(Flying(), 0);
    fx->currentCurrency = CurrencyType::OroGemas;
    fx->DoEffect();
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(Flying(), 6);
    headless.RunFrames(60);  // 1.0 s: still flying
    EXPECT_EQ(Flying(), 6);
    // The counters stand 600 units apart, so an icon within 200 of its own counter cannot also be
    // that near the other one.
    for (auto* icon : fx->_allCurrency) {
        Transform* goal = icon->myImage == 1 ? gemas : oro;
        EXPECT_LT(glm::distance(icon->transform().Position(), goal->Position()), 200.f);
    }
    headless.RunFrames(20);
    EXPECT_EQ(Flying(), 0);
    // A sum strictly between 0 and 6 means the mixed burst did not give all the icons one and the
    // same image.
    int g = 0;
    for (auto* icon : fx->_allCurrency) g += icon->myImage;
    EXPECT_GT(g, 0);
    EXPECT_LT(g, 6);
}

TEST_F(CurrencyFXFixture, ASecondBurstRestartsEveryIcon) {
    fx->DoEffect();
    // 45 frames are 0.75 s, so the first burst would end 30 frames into the second. The check
    // after 60 frames falls past that point.
    headless.RunFrames(45);
    fx->DoEffect();
    headless.RunFrames(60);  // 1.0 s after the second burst: the first one's end has not hidden them
    EXPECT_EQ(Flying(), 6);
    headless.RunFrames(20);
    EXPECT_EQ(Flying(), 0);
}

TEST_F(CurrencyFXFixture, ExchangeGemsForGold) {
    auto* offer = GameObject::Create("Offer")->AddComponent<BotonCambiarGemas>();
    offer->GemasPrice = 10;
    offer->OroAmount = 100;
    headless.RunFrame();
    EXPECT_EQ(offer->oroText, "X100");

    // One gem short of the price of 10: the offer only shows a message, with both balances
    // unchanged and no event sent.
    MngCurrency::Gemas(9);
    offer->OnBuy();
    ASSERT_EQ(popups.mensajes.size(), 1u);
    EXPECT_EQ(popups.mensajes[0].text, "No tienes suficientes gemas.");
    EXPECT_EQ(MngCurrency::Gemas(), 9);
    EXPECT_EQ(MngCurrency::Monedas(), 0);
    EXPECT_TRUE(events.empty());

    MngCurrency::Gemas(10);
    offer->OnBuy();
    EXPECT_EQ(MngCurrency::Gemas(), 0);
    EXPECT_EQ(MngCurrency::Monedas(), 100);
    ASSERT_EQ(popups.mensajes.size(), 2u);
    EXPECT_EQ(popups.mensajes[1].trigger, "activar_message_coin");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].nombre, "MonedasCompradas");
    EXPECT_EQ(std::get<int64_t>(events[0].parametros.at(0).valor), 100);
    EXPECT_EQ(Flying(), 6);
    // Dropping the save in memory makes the balances below come from the file the purchase wrote.
    SaveManager::save.reset();
    ASSERT_TRUE(SaveManager::LoadGameData());
    EXPECT_EQ(SaveManager::save->currencyData.monedas, 100);
    EXPECT_EQ(SaveManager::save->currencyData.gemas, 0);
}

}  // namespace
}  // namespace rieles
