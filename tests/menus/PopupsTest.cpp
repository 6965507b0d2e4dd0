// The pop-up manager on the headless backend: one pop-up open at a time, the shade, the back key, close
// actions, messages that cannot be closed, the shop's text and button, and the opening animation.

#include "menus/popups/ConstruirPopups.h"
#include "services/LanguageManager.h"

#include "engine/ui/Focus.h"
#include "menus/HojaDeMenus.h"
#include "presentation/layout/Layout.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rieles {
namespace {

// Drives the pop-up manager through its calls, key presses and taps, then compares three views of
// the same state: the isOpened flag of each registered pop-up, the shade's visibility and the
// manager's own open flag. The fixture builds the pop-ups on a 720 by 1280 screen and runs one
// frame before a test begins. Opening a pop-up closes the one before it and runs that one's close
// action, which may itself open another; much of what is checked here follows from that order.
class Popups : public ::testing::Test {
protected:
    Popups() {
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en", R"({
            "shop_not_gold": {"en": "No gold.", "es": "Sin oro."},
            "shop_not_gems": {"en": "No gems.", "es": "Sin gemas."},
            "shop_not_gold_gems": {"en": "No gold, no gems.", "es": "Ni oro ni gemas."},
            "shop_more": {"en": " Shop!", "es": " ¡Tienda!"}})");
        OpcionesPopups o;
        o.pantalla = {720, 1280};
        m = ConstruirPopups(o);
        headless.RunFrame();
    }
    ~Popups() override { LanguageManager::dicTranslation.clear(); }

    void Back() {
        headless.KeyPress(KeyCode::Escape);
        headless.RunFrame();
        headless.RunFrame();
    }
    // Names of the open pop-ups, in registry order.
    std::vector<PopupName> Abiertos() const {
        std::vector<PopupName> v;
        for (const PopupData& d : m->_popups)
            if (d.popup->isOpened) v.push_back(d.myName);
        return v;
    }
    bool Sombra() const { return m->_closePopUpImage->gameObject()->ActiveSelf(); }

    std::optional<int> idioma;
    Engine engine;
    HeadlessBackend headless{engine};
    PopupsManager* m = nullptr;
};

// A close action runs when its message closes, even if another pop-up closes it, and runs once.
// cerrado goes to 1 when the confirmation replaces the message and stays there through the shop
// and the second message, which has no action of its own.
TEST_F(Popups, OneOpenAtATimeAndTheMessagesActionRunsWhenItCloses) {
    ASSERT_EQ(PopupsManager::Instance(), m);
    // The fixture has the same name as the class reached here and hides it, hence the full
    // qualification.
    EXPECT_EQ(&rieles::Popups::Instance(), m) << "the door below the menus reaches this manager";
    EXPECT_FALSE(Sombra());
    int cerrado = 0;
    m->OpenPopUpMessage("hola", [&] { ++cerrado; }, true, PopupsManager::kTriggerGeneral);
    EXPECT_EQ(Abiertos(), std::vector{PopupName::MESSAGE});
    EXPECT_TRUE(Sombra());
    m->OpenPopUpConfirm("¿seguro?", [] {}, [] {});
    EXPECT_EQ(Abiertos(), std::vector{PopupName::CONFIRMATION});
    EXPECT_EQ(cerrado, 1) << "opening the confirmation closed the message";
    EXPECT_TRUE(Sombra());
    m->OpenPopUpShop(CurrencyType::Oro);
    m->OpenPopUpMessage("otra");
    EXPECT_EQ(Abiertos(), std::vector{PopupName::MESSAGE});
    m->CloseLastPopUp();
    EXPECT_TRUE(Abiertos().empty());
    EXPECT_FALSE(Sombra());
    EXPECT_EQ(cerrado, 1) << "an action runs once";

    // A close action that opens another pop-up keeps the shade; at most one stays open.
    m->OpenPopUpMessage("primero", [this] { m->OpenPopUpMessage("segundo"); }, true, PopupsManager::kTriggerGeneral);
    // The action reopens the very pop-up that is being closed, so the close must not undo it: the
    // text has to be the new one and the shade still on.
    m->CloseLastPopUp();
    EXPECT_EQ(Abiertos(), std::vector{PopupName::MESSAGE});
    EXPECT_EQ(m->Get<PopupMessage>(PopupName::MESSAGE)->menuText->text(), "segundo");
    EXPECT_TRUE(Sombra());
    m->OpenPopUpMessage("de nuevo", [this] { m->OpenPopUpShop(CurrencyType::Gemas); }, true, PopupsManager::kTriggerGeneral);
    // The confirmation closes the message, whose action opens the shop, and the shop must be
    // closed in turn so that only the confirmation remains.
    m->OpenPopUpConfirm("pregunta", [] {}, [] {});
    EXPECT_EQ(Abiertos(), std::vector{PopupName::CONFIRMATION}) << "the shop the close action opened was closed again";
}

// The steps form one sequence, each starting from what the previous one left, so their order
// matters: the fixed message must stay through back and the shade until a closable one replaces
// it, which the shade then closes.
TEST_F(Popups, BackKeyShadeAndMessagesWithoutButton) {
    struct Paso {
        const char* accion;  // "confirm", "fijo" (a message without button), "message", "back", "sombra"
        std::vector<PopupName> abiertos;
    } pasos[] = {
        {"confirm", {PopupName::CONFIRMATION}},
        {"back", {}},
        {"back", {}},  // nothing open: nothing happens here (the menu handles it)
        {"fijo", {PopupName::MESSAGE}},
        {"back", {PopupName::MESSAGE}},
        {"sombra", {PopupName::MESSAGE}},
        {"message", {PopupName::MESSAGE}},  // a closable message replaces it
        {"sombra", {}},
        {"shop", {PopupName::SHOP}},
        {"back", {}},
    };
    int denegado = 0;
    for (const Paso& p : pasos) {
        const std::string a = p.accion;
        if (a == "confirm") m->OpenPopUpConfirm("?", [] {}, [&] { ++denegado; });
        if (a == "fijo") m->OpenPopUpMessage("espera...", {}, false, PopupsManager::kTriggerGeneral);
        if (a == "message") m->OpenPopUpMessage("listo");
        if (a == "shop") m->OpenPopUpShop(CurrencyType::Oro);
        if (a == "back") Back();
        if (a == "sombra") {
            headless.Tap(0, {20.0f, 20.0f});  // outside every panel: on the shade
            headless.RunFrames(3);
        }
        headless.RunFrames(2);
        EXPECT_EQ(Abiertos(), p.abiertos) << "after " << a;
        // The shade and the manager's flag have to agree with the list after each step, including
        // those where a key or a tap must change nothing.
        EXPECT_EQ(Sombra(), !p.abiertos.empty()) << "after " << a;
        EXPECT_EQ(m->PopUpOpened(), !p.abiertos.empty()) << "after " << a;
    }
    EXPECT_EQ(denegado, 0) << "closing a confirmation is not an answer";
    auto* msg = m->Get<PopupMessage>(PopupName::MESSAGE);
    // Here the closable argument outranks the trigger: kTriggerGeneral goes in, yet the state
    // reached is kTriggerSinBoton. With a button, as in the next message, the trigger passed is
    // the state reached.
    m->OpenPopUpMessage("sin botón", {}, false, PopupsManager::kTriggerGeneral);
    EXPECT_FALSE(msg->botonCerrar->ActiveSelf());
    EXPECT_EQ(m->_anim.CurrentState().name, PopupsManager::kTriggerSinBoton);
    m->OpenPopUpMessage("premio", {}, true, PopupsManager::ANIMATION_COINS_GEMS);
    EXPECT_TRUE(msg->botonCerrar->ActiveSelf());
    EXPECT_EQ(m->_anim.CurrentState().name, PopupsManager::ANIMATION_COINS_GEMS);
}

TEST_F(Popups, ConfirmationAnswersAndTheShop) {
    std::vector<std::string> log;
    auto* c = m->Get<PopupConfirm>(PopupName::CONFIRMATION);
    m->OpenPopUpConfirm("?", [&] { log.push_back("si"); }, [&] { log.push_back("no"); });
    c->OnConfirmation();
    EXPECT_TRUE(Abiertos().empty());
    m->OpenPopUpConfirm("?", [&] { log.push_back("si"); }, [&] { log.push_back("no"); });
    c->OnDenegate();
    // An answer that opens a pop-up at once has it closed again by the confirmation's own close.
    m->OpenPopUpConfirm("?", [&] { m->OpenPopUpMessage("después"); }, [] {});
    c->OnConfirmation();
    EXPECT_TRUE(Abiertos().empty());
    // Three questions were answered, but the third answer opens a message and logs nothing, so two
    // entries are right.
    EXPECT_EQ(log, (std::vector<std::string>{"si", "no"}));

    struct Caso {
        CurrencyType falta;
        const char* texto;
    } casos[] = {{CurrencyType::Oro, "No gold. Shop!"},
                 {CurrencyType::Gemas, "No gems. Shop!"},
                 {CurrencyType::OroGemas, "No gold, no gems. Shop!"},
                 {CurrencyType::NoDisponible, "No gold, no gems. Shop!"}};
    auto* shop = m->Get<PopupShop>(PopupName::SHOP);
    // The text is the phrase for the missing currency followed by shop_more, which brings its own
    // leading space: "No gold." and " Shop!" give "No gold. Shop!". NoDisponible takes the same
    // phrase as OroGemas. The shop is still open from the pass before, so the text must also be
    // replaced on reopening.
    for (const Caso& k : casos) {
        m->OpenPopUpShop(k.falta);
        EXPECT_EQ(shop->menuText->text(), k.texto);
        EXPECT_EQ(m->_anim.CurrentState().name, PopupsManager::kTriggerShop);
    }
    int pantalla = -1;
    m->alIrAlShop = [&] { pantalla = 0; };
    shop->GoToShop();
    EXPECT_EQ(pantalla, 0);
    EXPECT_TRUE(Abiertos().empty());
    EXPECT_FALSE(Sombra());
}

TEST_F(Popups, OpeningAnimationGrowsThePanelAndDarkensTheShade) {
    auto* c = m->Get<PopupConfirm>(PopupName::CONFIRMATION);
    m->OpenPopUpConfirm("?", [] {}, [] {});
    // One frame in, both values must still be short of their ends, 1 for the scale and 0.62 for
    // the shade's alpha. The limits 0.99 and 0.6 sit just under those, so an animation that jumps
    // to its end fails.
    headless.RunFrame();
    EXPECT_LT(c->panel->scale.x, 0.99f);
    EXPECT_LT(m->_closePopUpImage->color.a, 0.6f);
    headless.RunFrames(30);  // half a second
    EXPECT_FLOAT_EQ(c->panel->scale.x, 1.0f);
    EXPECT_NEAR(m->_closePopUpImage->color.a, 0.62f, 1e-3f);
    EXPECT_FLOAT_EQ(c->GetComponent<CanvasGroup>()->alpha, 1.0f);
}

TEST_F(Popups, FocusStaysInTheOpenPopupAndComesBack) {
    // A menu button under the pop-ups, focused by the keyboard.
    auto* menu = GameObject::Create("Menu");
    Button* jugar = menus::Boton(&menu->transform(), "Jugar", {0.5f, 0.5f}, {300, 96}, {0, 0}, "Jugar");
    menus::CanvasDeMenu(menu, 0, {720, 1280});
    headless.RunFrame();
    UiFocus::Set(jugar);
    auto* c = m->Get<PopupConfirm>(PopupName::CONFIRMATION);
    std::vector<std::string> respuestas;
    m->OpenPopUpConfirm("?", [&] { respuestas.push_back("si"); }, [&] { respuestas.push_back("no"); });
    headless.RunFrame();
    EXPECT_EQ(UiFocus::Current(), c->primerFoco) << "the pop-up's main control takes the focus";
    // The first left goes from yes to no; the two downs and the last left then push against the
    // edges of the pop-up, and Return must still answer no.
    for (KeyCode k : {KeyCode::LeftArrow, KeyCode::DownArrow, KeyCode::DownArrow, KeyCode::LeftArrow}) {
        headless.KeyPress(k);
        headless.RunFrames(2);
        ASSERT_NE(UiFocus::Current(), nullptr);
        EXPECT_NE(UiFocus::Current(), jugar) << "the keys never reach the menu below";
    }
    headless.KeyPress(KeyCode::Return);
    headless.RunFrames(2);
    EXPECT_EQ(respuestas, std::vector<std::string>{"no"}) << "left of yes is no";
    EXPECT_TRUE(Abiertos().empty());
    EXPECT_EQ(UiFocus::Current(), jugar) << "closing gives the focus back";
    EXPECT_EQ(UiFocus::Scope(), nullptr);
}

// Every button of every pop-up: its label and icon read on its fill (text at 4.5:1, as for small print;
// the menus' light greens and blues once carried white words at under 2:1).
TEST_F(Popups, EveryButtonsLabelAndIconReadOnItsFill) {
    int botones = 0;
    // A std::function rather than auto, because the lambda calls itself by name to go down the
    // tree. No pop-up is opened here and the walk does not ask whether objects are active, so
    // closed pop-ups are checked too.
    std::function<void(Transform&)> revisar = [&](Transform& t) {
        if (auto* b = t.gameObject()->GetComponent<Button>(); b && b->targetGraphic) {
            const Color fondo = b->targetGraphic->color;
            for (Transform* hijo : t.Children()) {
                SCOPED_TRACE(t.gameObject()->name() + "/" + hijo->gameObject()->name());
                if (auto* texto = hijo->gameObject()->GetComponent<Text>()) {
                    EXPECT_GE(Contraste(texto->color, fondo), 4.5f);
                    ++botones;
                }
                // An image with shape None is passed over, and icons need 3:1 where text needs
                // 4.5:1.
                if (auto* icono = hijo->gameObject()->GetComponent<Image>(); icono && icono->shape != UiShape::None) {
                    EXPECT_GE(Contraste(icono->color, fondo), 3.0f);
                }
            }
        }
        for (Transform* c : t.Children()) revisar(*c);
    };
    revisar(m->transform());
    // Counts the labels measured, so the test cannot pass by finding no buttons.
    EXPECT_GE(botones, 20) << "the pop-ups' labelled buttons";
}

}  // namespace
}  // namespace rieles
