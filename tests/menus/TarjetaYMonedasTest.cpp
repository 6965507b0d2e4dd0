// The break card keeps the back key while it shows: Escape closes the card (a rewarded card closed early is a
// cancel) and the pop-up under it stays open. The currency flight built for a scene sends its icons from the
// middle of the screen onto the bar's counters.

#include "menus/ConstruirMenu.h"
#include "menus/EfectoDeMonedas.h"
#include "menus/TarjetaDeAnuncio.h"
#include "menus/UISuperiorManager.h"
#include "menus/popups/ConstruirPopups.h"
#include "platform/ads/AdNetwork.h"
#include "wardrobe/CurrencyFX.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Focus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace rieles {
namespace {

// Opens a pop-up first and a rewarded card over it, then presses Escape twice. The first press
// must reach only the card and the second only the pop-up, which shows that the card takes the key
// while it is up and gives it back afterwards.
TEST(TarjetaDeAnuncio, BackKeyClosesTheCardAndNothingUnderIt) {
    Engine engine;
    HeadlessBackend headless(engine);
    PopupsManager* popups = ConstruirPopups();
    platform::BreakCards cards(30.0);
    TarjetaDeAnuncio* t = ConstruirTarjetaDeAnuncio();
    t->cards = &cards;
    headless.RunFrames(2);
    popups->OpenPopUpMessage("under the card", {}, true, Popups::kTriggerGeneral);
    headless.RunFrames(2);
    ASSERT_TRUE(popups->PopUpOpened());

    bool cancelado = false, premio = false;
    platform::AdCallbacks cb;
    cb.closed = [&] { cancelado = true; };
    cb.earned = [&] { premio = true; };
    auto unit = cards.Create(platform::AdKind::Rewarded, "reward", cb);
    unit->Load();
    unit->Show();
    // No frames run in this wait, so the card has to become current without the engine's help. The
    // loop gives up after 200 × 5 ms = 1 s, and the assert below then fails instead of hanging.
    for (int i = 0; i < 200 && !cards.Current(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(cards.Current());
    headless.RunFrames(2);
    // Two frames after the card became current, the component has picked it up through its cards
    // pointer: it holds the back key and shows its content.
    EXPECT_TRUE(UiFocus::BackHeld());
    EXPECT_TRUE(t->contenido->ActiveSelf());

    headless.KeyPress(KeyCode::Escape);
    headless.RunFrames(2);
    // The press was used up by the card, so code that asks for the back key afterwards sees none.
    // Otherwise the same Escape would also close the pop-up.
    EXPECT_FALSE(UiFocus::BackPressed());
    // Waits for both signs of the end, the card gone and the closed callback run, since one may
    // come before the other.
    for (int i = 0; i < 200 && (cards.Current() || !cancelado); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(cards.Current()) << "Escape closed the card";
    EXPECT_TRUE(cancelado);
    EXPECT_FALSE(premio) << "closed before its end: no reward";
    EXPECT_TRUE(popups->PopUpOpened()) << "the message under the card stays";

    // Without a card the key is the scene's again.
    headless.RunFrames(2);
    EXPECT_FALSE(UiFocus::BackHeld());
    headless.KeyPress(KeyCode::Escape);
    headless.RunFrames(2);
    EXPECT_FALSE(popups->PopUpOpened());
    // The cards object is a local that dies before the engine, so the component must let go of its
    // pointer before it is destroyed and the last frames run.
    t->cards = nullptr;
    Destroy(t->gameObject());
    headless.RunFrames(2);
}

// Runs the effect once for each currency on the same six icons. The second pass can only start
// with six flying icons if the first one left the pool ready for use again.
TEST(EfectoDeMonedas, IconsFlyOntoTheBarsCounters) {
    Engine engine;
    HeadlessBackend headless(engine);
    UISuperiorManager* bar = ConstruirBarraSuperior({720, 1280});
    bar->Show();
    CurrencyFXManager* fx = ConstruirEfectoDeMonedas({720, 1280}, 6);
    headless.RunFrames(2);
    ASSERT_EQ(CurrencyFXManager::Instance(), fx);
    ASSERT_EQ(fx->_allCurrency.size(), 6u);
    for (CurrencyType tipo : {CurrencyType::Oro, CurrencyType::Gemas}) {
        fx->currentCurrency = tipo;
        fx->DoEffect();
        headless.RunFrames(3);
        int volando = 0;
        // ActiveSelf adds 0 or 1, so the sum is the number of icons in flight.
        for (CurrencyFXObject* i : fx->_allCurrency) volando += i->gameObject()->ActiveSelf();
        EXPECT_EQ(volando, 6);
        const Image* primera = fx->_allCurrency[0]->GetComponent<Image>();
        EXPECT_EQ(primera->shape, tipo == CurrencyType::Gemas ? UiShape::Gem : UiShape::Coin);
        // Near the end of the flight every icon lies on its counter.
        headless.RunFrames(70);
        // The target is read from the bar's own text after layout, so the check follows the
        // counter if the bar's design moves it.
        const Text* contador = tipo == CurrencyType::Gemas ? bar->gemasText : bar->oroText;
        const glm::vec2 destino = contador->rect()->WorldRect().Center();
        for (CurrencyFXObject* i : fx->_allCurrency) {
            // An icon that has already arrived is switched off and is left out of the distance
            // check.
            if (!i->gameObject()->ActiveSelf()) continue;
            const glm::vec2 c = i->GetComponent<RectTransform>()->WorldRect().Center();
            EXPECT_LT(glm::length(c - destino), 40.0f) << c.x << "," << c.y << " vs " << destino.x << "," << destino.y;
        }
        headless.RunFrames(30);
        // By now 3 + 70 + 30 = 103 frames have passed since DoEffect, and every icon must be
        // inactive before the next currency starts.
        volando = 0;
        for (CurrencyFXObject* i : fx->_allCurrency) volando += i->gameObject()->ActiveSelf();
        EXPECT_EQ(volando, 0) << "the icons go when they have arrived";
    }
}

}  // namespace
}  // namespace rieles
