// Keyboard and controller focus over a small screen of controls: arrows, Tab, Return, the back action, text
// fields, pointers, scopes, the ring, and a controller pad that the game has taken for itself.

#include "engine/ui/Focus.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rieles {
namespace {

//   A   B          (y 1000)
//   C     D        (y 800)
//      E           (y 600)
//   [ field ]      (y 400)
// and, out of the focus's way: a hidden, a disabled and a non-navigable button.
class Focus : public ::testing::Test {
protected:
    Focus() {
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        canvas->screenSize = {720, 1280};
        panel = NewUiObject("Panel", &canvas->transform());
        panel->Stretch();
        Add("A", {200, 1000});
        Add("B", {420, 1000});
        Add("C", {200, 800});
        Add("D", {520, 800});
        Add("E", {330, 600});
        Add("Oculto", {600, 600})->gameObject()->SetActive(false);
        Add("Apagado", {100, 600})->SetInteractable(false);
        Add("Fijo", {600, 400})->navigable = false;
        auto* rt = NewUiObject("Campo", &panel->transform());
        rt->Place({0, 0}, {300, 80}, {210, 360});
        auto* img = rt->gameObject()->AddComponent<Image>();
        campo = rt->gameObject()->AddComponent<InputField>();
        campo->targetGraphic = img;
        headless.RunFrame();
    }
    Button* Add(const char* name, glm::vec2 center) {
        auto* rt = NewUiObject(name, &panel->transform());
        rt->Place({0, 0}, {160, 100}, center - glm::vec2(80, 50));
        auto* img = rt->gameObject()->AddComponent<Image>();
        auto* b = rt->gameObject()->AddComponent<Button>();
        b->targetGraphic = img;
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    void Press(KeyCode k, bool shift = false) {
        if (shift) headless.KeyDown(KeyCode::LeftShift);
        headless.KeyPress(k);
        headless.RunFrame();
        atras.push_back(UiFocus::BackPressed());
        headless.RunFrame();
        if (shift) {
            headless.KeyUp(KeyCode::LeftShift);
            headless.RunFrame();
        }
    }
    std::string Foco() const {
        Selectable* s = UiFocus::Current();
        return s ? s->gameObject()->name() : "";
    }

    Engine engine;
    HeadlessBackend headless{engine};
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    InputField* campo = nullptr;
    std::vector<std::string> clicks;
    std::vector<bool> atras;
};

TEST_F(Focus, KeysMoveAndPressTheFocusedControl) {
    using K = KeyCode;
    struct Paso {
        K key;
        bool shift;
        const char* foco;
    } pasos[] = {
        {K::DownArrow, false, "A"},   // nothing focused: the first control in reading order
        {K::RightArrow, false, "B"},
        {K::DownArrow, false, "D"},
        {K::DownArrow, false, "E"},   // the nearest below, skipping the hidden and disabled ones
        {K::DownArrow, false, "Campo"},
        {K::DownArrow, false, "Campo"},  // nothing further down: it stays
        {K::UpArrow, false, "E"},
        {K::LeftArrow, false, "C"},   // nothing straight left (the disabled button is no stop): up and left
        {K::UpArrow, false, "A"},
        {K::Tab, false, "B"},
        {K::Tab, false, "C"},
        {K::Tab, false, "D"},
        {K::Tab, false, "E"},
        {K::Tab, false, "Campo"},
        {K::Tab, false, "A"},         // round again
        {K::Tab, true, "Campo"},      // Shift+Tab goes back
        {K::GamepadDpadUp, false, "E"},
        {K::GamepadDpadUp, false, "C"},
    };
    for (const Paso& p : pasos) {
        Press(p.key, p.shift);
        EXPECT_EQ(Foco(), p.foco) << "after key " << static_cast<int>(p.key);
        EXPECT_TRUE(UiFocus::RingVisible());
    }
    EXPECT_TRUE(clicks.empty());
    Press(K::Return);
    Press(K::RightArrow);
    Press(K::GamepadA);
    EXPECT_EQ(clicks, (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(std::count(atras.begin(), atras.end(), true), 0);
    Press(K::Escape);
    Press(K::GamepadB);
    EXPECT_EQ(std::count(atras.begin(), atras.end(), true), 2) << "Escape and the controller's B are back";

    // The game took the controller (the lanes of a level): its pad presses nothing here.
    UiFocus::PadUsedByGame();
    headless.KeyPress(K::GamepadA);
    headless.RunFrame();
    EXPECT_FALSE(UiFocus::BackPressed());
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(Focus, TextFieldsKeepTheirKeysPointersMoveTheFocusAndScopesHoldIt) {
    UiFocus::Set(campo);
    Press(KeyCode::Return);
    EXPECT_TRUE(campo->isFocused()) << "Return starts the editing (with the ring hidden too)";
    Press(KeyCode::UpArrow);
    Press(KeyCode::Return);
    EXPECT_EQ(Foco(), "Campo") << "arrows and Return belong to the field while it is edited";
    EXPECT_FALSE(campo->isFocused()) << "Return ended the editing";
    Press(KeyCode::Return);
    EXPECT_TRUE(campo->isFocused());
    atras.clear();
    Press(KeyCode::Escape);
    EXPECT_FALSE(campo->isFocused()) << "Escape cancels the editing";
    EXPECT_EQ(atras, std::vector<bool>{false}) << "and is no back action";
    Press(KeyCode::Return);
    Press(KeyCode::Tab);
    EXPECT_FALSE(campo->isFocused());
    EXPECT_EQ(Foco(), "A") << "Tab ends the editing and moves on";

    // The ring is drawn around the focused control: nine more quads.
    const std::size_t conAnillo = canvas->quadCount();
    headless.Tap(0, {200, 800});
    headless.RunFrames(2);
    EXPECT_EQ(Foco(), "C") << "a press moves the focus";
    EXPECT_FALSE(UiFocus::RingVisible()) << "and hides the ring";
    EXPECT_EQ(canvas->quadCount() + 9, conAnillo);

    // A scope (an open pop-up) keeps the focus inside.
    auto* sub = NewUiObject("Sub", &panel->transform());
    sub->Stretch();
    for (const char* n : {"D", "E"}) GameObject::Find(n)->transform().SetParent(&sub->transform(), false);
    headless.RunFrame();
    UiFocus::SetScope(&sub->transform());
    EXPECT_EQ(Foco(), "") << "C is outside the scope";
    std::vector<std::string> nombres;
    for (Selectable* s : UiFocus::Candidates()) nombres.push_back(s->gameObject()->name());
    EXPECT_EQ(nombres, (std::vector<std::string>{"D", "E"}));
    Press(KeyCode::UpArrow);
    Press(KeyCode::UpArrow);
    Press(KeyCode::LeftArrow);
    EXPECT_EQ(Foco(), "E") << "the arrows never leave the scope";
    UiFocus::SetScope(nullptr);
    Press(KeyCode::LeftArrow);
    EXPECT_EQ(Foco(), "C") << "without the scope the rest of the screen is in reach again";
}

}  // namespace
}  // namespace rieles
