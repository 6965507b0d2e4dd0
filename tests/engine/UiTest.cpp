// The interface layer: colour tags, rectangles, the canvas scale, pointer routing and the "over a control"
// answer, text layout only on change, batching into one draw, sliders and text fields.

#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Utf8.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Ui.h"

#include <array>

namespace rieles {
namespace {

// A rectangle of `size` centred on a point of the canvas.
void Centred(RectTransform* rt, glm::vec2 size, glm::vec2 center) {
    // The anchor is the parent's bottom-left corner, so the centre is given in plain canvas units.
    // The pivot of one half makes that point the middle of the rectangle: a size of 400 × 40 at
    // (360, 200) covers x 160 to 560 and y 180 to 220.
    rt->Place({0, 0}, size, center);
    rt->pivot = {0.5f, 0.5f};
}

// Each case lists the runs expected in order. A closing tag goes back to the colour around it, so
// in the nested case "c" is red again after the green "b". Three-digit colours double each digit,
// #777 being 0x777777.
TEST(UiRichText, ColourTagsSplitRuns) {
    struct Case {
        const char* in;
        std::vector<std::pair<std::string, int>> runs;  // text, colour as 0xRRGGBB (-1: none)
    } cases[] = {
        {"plain", {{"plain", -1}}},
        {"<color=#777>Best</color> 12", {{"Best", 0x777777}, {" 12", -1}}},
        {"Score <color=#A4A4A4>{0}</color>", {{"Score ", -1}, {"{0}", 0xA4A4A4}}},
        {"<color=#ff0000>a<color=#00FF00>b</color>c</color>", {{"a", 0xFF0000}, {"b", 0x00FF00}, {"c", 0xFF0000}}},
        {"<color=red>x</color>", {{"x", 0xFF0000}}},
        // Broken or unknown tags show as written.
        {"a<color=#zz>b", {{"a<color=#zz>b", -1}}},
        {"1 < 2 </color>", {{"1 < 2 </color>", -1}}},
        {"<b>x</b>", {{"<b>x</b>", -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto runs = ParseRichText(c.in);
        // The sizes must match before the loop, which indexes both lists with the same i; ASSERT
        // leaves the test here instead of reading past the shorter one.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(U32ToUtf8(runs[i].text), c.runs[i].first);
            EXPECT_EQ(runs[i].hasColor, c.runs[i].second >= 0);
            if (c.runs[i].second >= 0) {
                // The channels are floats from 0 to 1, so each is scaled by 255 and rounded before
                // being packed. Truncating could turn a stored 0x77 (119) into 118.
                const int rgb = static_cast<int>(std::lround(runs[i].color.r * 255)) << 16 |
                                static_cast<int>(std::lround(runs[i].color.g * 255)) << 8 |
                                static_cast<int>(std::lround(runs[i].color.b * 255));
                EXPECT_EQ(rgb, c.runs[i].second);
            }
        }
    }
}

// The size is the anchors' span of the parent plus sizeDelta, and anchoredPosition moves the pivot
// from the anchor. For the top-left case the anchor is (0, 100), the pivot lands on (10, 95) and
// the 30 × 20 box hangs below it, from (10, 75) to (40, 95).
TEST(UiRect, AnchorsOffsetsPivotAndSize) {
    const UiRect parent{{0, 0}, {200, 100}};
    struct Case {
        glm::vec2 aMin, aMax, pivot, pos, size;
        UiRect want;
    } cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 10}, {{90, 45}, {110, 55}}},
        {{0, 1}, {0, 1}, {0, 1}, {10, -5}, {30, 20}, {{10, 75}, {40, 95}}},    // top-left corner
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {{10, 10}, {190, 90}}},  // stretched, inset
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 12}, {{0, 8}, {200, 20}}},      // bottom strip
    };
    Engine engine;
    HeadlessBackend headless(engine);
    // The object has no parent because RectIn receives the parent's rectangle as an argument; one
    // object serves all the cases, each of which sets all five fields.
    auto* rt = NewUiObject("r", nullptr);
    for (const auto& c : cases) {
        rt->anchorMin = c.aMin;
        rt->anchorMax = c.aMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        const UiRect r = rt->RectIn(parent);
        // Exact comparison works here because every value is a whole number or a half, which
        // floats hold without rounding.
        EXPECT_EQ(r.min, c.want.min);
        EXPECT_EQ(r.max, c.want.max);
    }
}

TEST(UiCanvas, ScalesWithTheWindow) {
    Engine engine;
    HeadlessBackend headless(engine);
    auto* canvas = GameObject::Create("c")->AddComponent<Canvas>();
    canvas->referenceResolution = {720, 1280};
    struct Case {
        glm::ivec2 screen;
        float match, scale;
    } cases[] = {{{720, 1280}, 0.5f, 1.0f}, {{1440, 2560}, 0.5f, 2.0f}, {{2160, 3840}, 1.0f, 3.0f},
                 {{1280, 720}, 0.0f, 1280.0f / 720.0f}, {{1280, 720}, 1.0f, 0.5625f},
                 {{1280, 720}, 0.5f, 1.0f}};
    for (const auto& c : cases) {
        canvas->screenSize = c.screen;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y << " match " << c.match;
        // The root rectangle is in canvas units, so multiplying it by the scale must give back the
        // width of the window in pixels, whatever the match.
        EXPECT_NEAR(canvas->RootRect().max.x * canvas->ScaleFactor(), static_cast<float>(c.screen.x), 1e-2f);
    }
    // Expanding: the reference area fits both ways.
    canvas->expand = true;
    // matchWidthOrHeight is still 0.5 from the last case, which alone would give 1280 × 720 a root
    // only 720 tall. Expanding needs a scale no larger than the smaller ratio: for 1080 × 2400 the
    // ratios are 1.5 and 1.875, and 1.5 gives a root of 720 × 1600.
    for (glm::ivec2 screen : {glm::ivec2{1280, 720}, glm::ivec2{1080, 2400}, glm::ivec2{3840, 2160}}) {
        canvas->screenSize = screen;
        EXPECT_GE(canvas->RootRect().max.x, 720.0f - 1e-3f);
        EXPECT_GE(canvas->RootRect().max.y, 1280.0f - 1e-3f);
    }
}

// Two overlapping buttons and a panel behind them on a 720 × 1280 canvas.
class UiScreen : public ::testing::Test {
protected:
    // A covers x 200 to 400 and B x 300 to 500, both y 590 to 690, so they share x 300 to 400. The
    // panel is created first and so lies behind both. The closing frame draws the canvas once, so
    // each test starts with controls that can be pressed.
    UiScreen() {
        canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
        canvas->screenSize = {720, 1280};
        panel = AddImage("panel", {360, 640}, {600, 600});
        a = AddButton("A", {300, 640});
        b = AddButton("B", {400, 640});  // later sibling: drawn over A where they overlap
        a->onClick.AddListener([this] { clicks.push_back("A"); });
        b->onClick.AddListener([this] { clicks.push_back("B"); });
        headless.RunFrame();
    }
    // The new object becomes the canvas's last child, so the order of the calls is the drawing
    // order and decides which control is on top.
    Image* AddImage(const char* name, glm::vec2 center, glm::vec2 size) {
        auto* rt = NewUiObject(name, &canvas->transform());
        Centred(rt, size, center);
        return rt->gameObject()->AddComponent<Image>();
    }
    // The Button sits on the same object as its Image and names it as targetGraphic, so the button
    // is pressed within the picture's rectangle.
    Button* AddButton(const char* name, glm::vec2 center) {
        Image* img = AddImage(name, center, {200, 100});
        img->shape = UiShape::RoundedPanel;
        auto* button = img->gameObject()->AddComponent<Button>();
        button->targetGraphic = img;
        return button;
    }
    // A frame runs between the touch and its release, so the press is handled in one frame and the
    // click in the next, and clicks can be read as soon as this returns.
    void Tap(glm::vec2 p) {
        headless.TouchBegin(3, p);
        headless.RunFrame();
        headless.TouchEnd(3, p);
        headless.RunFrame();
    }
    // The declaration order matters: the backend is built from the engine and must be destroyed
    // before it. The pointers below are filled in by the constructor's body, once both exist.
    Engine engine;
    HeadlessBackend headless{engine};
    Canvas* canvas = nullptr;
    Image* panel = nullptr;
    Button *a = nullptr, *b = nullptr;
    // The names of the clicked buttons in the order of their clicks; tests clear it between steps
    // when an earlier click would blur the next check.
    std::vector<std::string> clicks;
};

TEST_F(UiScreen, PointersReachTheTopmostControl) {
    struct Case {
        glm::vec2 at;
        const char* clicked;  // "" for none
        bool overUi;
    } cases[] = {
        {{250, 640}, "A", true},   // only A
        {{350, 640}, "B", true},   // the overlap: B is on top
        {{480, 640}, "B", true},
        {{360, 400}, "", true},    // the panel: a control's backdrop, no click
        {{20, 20}, "", false},     // bare screen
    };
    for (const auto& c : cases) {
        clicks.clear();
        headless.TouchBegin(3, c.at);
        headless.RunFrame();
        // The answer is read while the finger is still down and after a frame has handled the
        // touch. The panel counts as interface even though pressing it clicks nothing.
        EXPECT_EQ(Input::IsPointerOverUi(3), c.overUi) << c.at.x << "," << c.at.y;
        headless.TouchEnd(3, c.at);
        headless.RunFrame();
        EXPECT_EQ(clicks.empty() ? "" : clicks[0], std::string(c.clicked)) << c.at.x << "," << c.at.y;
        // A press on the overlap must not reach both buttons, which looking at the first click
        // alone would not show.
        EXPECT_LE(clicks.size(), 1u);
    }
}

// The press begins on A alone and ends at x 480, over B alone. A gets no click because the finger
// left it, and B gets none because the press did not begin there.
TEST_F(UiScreen, ReleaseElsewhereDisabledAndHiddenDoNotClick) {
    headless.TouchBegin(3, {250, 640});
    headless.RunFrame();
    EXPECT_TRUE(a->pressed());
    headless.TouchMove(3, {480, 640});
    headless.RunFrame();
    headless.TouchEnd(3, {480, 640});
    headless.RunFrame();
    EXPECT_TRUE(clicks.empty()) << "released over another control";
    EXPECT_FALSE(a->pressed());

    // x 480 lies on B alone, while x 350 lies on the overlap. The second tap tells a control that
    // ignores presses from one that lets them through to A.
    b->SetInteractable(false);
    Tap({480, 640});
    EXPECT_TRUE(clicks.empty()) << "disabled";
    Tap({350, 640});
    EXPECT_TRUE(clicks.empty()) << "a disabled control still covers the one below";

    b->gameObject()->SetActive(false);
    // The canvas is drawn once without B before the tap, so the press is routed by what is now
    // visible.
    headless.RunFrame();
    Tap({350, 640});
    EXPECT_EQ(clicks, std::vector<std::string>{"A"}) << "a hidden control lets the one below take the press";
}

TEST_F(UiScreen, ACanvasAboveKeepsPressesFromTheControlsBelow) {
    // A pop-up's panel on a canvas of a higher order, over A but not over B's right end.
    auto* arriba = GameObject::Create("Arriba")->AddComponent<Canvas>();
    arriba->screenSize = {720, 1280};
    // The panel covers x 160 to 360, which takes in the point at 250 on A and leaves 480 on B
    // free. The order of 10 puts this whole canvas above the fixture's, so its picture is asked
    // first.
    arriba->sortingOrder = 10;
    auto* rt = NewUiObject("Panel", &arriba->transform());
    Centred(rt, {200, 200}, {260, 640});
    // A plain picture with no control on it is enough to stop a press, as long as its
    // raycastTarget is set.
    Image* tapa = rt->gameObject()->AddComponent<Image>();
    headless.RunFrame();
    Tap({250, 640});
    EXPECT_TRUE(clicks.empty()) << "the panel above takes the press";
    Tap({480, 640});
    EXPECT_EQ(clicks, std::vector<std::string>{"B"}) << "beside the panel the control below is pressed";
    clicks.clear();
    tapa->raycastTarget = false;  // a picture that lets presses through
    headless.RunFrame();
    Tap({250, 640});
    EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

TEST_F(UiScreen, MouseIsFingerMinusOne) {
    // No button is held here: moving the mouse alone must set both the hover state and the
    // over-the-interface answer, which a touch gives only while it is down.
    headless.MouseMove({480, 640});
    headless.RunFrame();
    EXPECT_TRUE(Input::IsPointerOverUi(kMouseFingerId));
    EXPECT_TRUE(b->hovered());
    headless.MouseButtonDown(0);
    headless.RunFrame();
    headless.MouseButtonUp(0);
    headless.RunFrame();
    EXPECT_EQ(clicks, std::vector<std::string>{"B"});
    headless.MouseMove({10, 10});
    headless.RunFrame();
    EXPECT_FALSE(Input::IsPointerOverUi(kMouseFingerId));
    EXPECT_FALSE(b->hovered());
}

TEST_F(UiScreen, OneDrawAndNoUploadWhenIdle) {
    for (int i = 0; i < 20; ++i) {
        auto* rt = NewUiObject("t", &canvas->transform());
        // The rows are 40 units apart around the middle of the canvas, from -400 for the first to
        // 360 for the twentieth.
        rt->Place({0.5f, 0.5f}, {300, 40}, {0.0f, static_cast<float>(i * 40 - 400)});
        auto* t = rt->gameObject()->AddComponent<Text>();
        t->SetText("<color=#777>Row</color> " + std::to_string(i));
        t->shadow = true;
    }
    // The new texts need a frame to be laid out and sent, so the count of uploads is taken only
    // after things have settled.
    headless.RunFrames(2);
    EXPECT_EQ(Graphics::Recorder().LastFrame().size(), 1u) << "shapes, fills and glyphs share one mesh";
    const auto uploads = canvas->uploads();
    headless.RunFrames(10);
    EXPECT_EQ(canvas->uploads(), uploads) << "nothing changed, nothing sent again";
    // The colour is written straight to a field, with no call that reports it, so the canvas has
    // to notice the difference itself. One change costs exactly one more upload.
    a->GetComponent<Image>()->color = Colors::Red;
    headless.RunFrame();
    EXPECT_EQ(canvas->uploads(), uploads + 1);
}

TEST_F(UiScreen, TextIsLaidOutOnlyWhenItChanges) {
    auto* rt = NewUiObject("score", &canvas->transform());
    rt->Place({0.5f, 0.5f}, {300, 60});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText("000000");
    headless.RunFrames(5);
    // Five frames have been drawn since the text was set, yet it was laid out only once: the
    // layout is kept between frames.
    EXPECT_EQ(t->layoutCount(), 1u);
    // Setting an equal string must not mark the text as changed, so that a score can be set every
    // frame at no cost.
    t->SetText("000000");
    headless.RunFrames(3);
    EXPECT_EQ(t->layoutCount(), 1u) << "the same text again";
    t->SetText("000013");
    headless.RunFrame();
    EXPECT_EQ(t->layoutCount(), 2u);
    rt->sizeDelta = {400, 60};
    headless.RunFrame();
    EXPECT_EQ(t->layoutCount(), 3u) << "a new size lays it out again";
    // Doubling both sides of the window doubles the scale, so the glyphs need another pixel size
    // and a new layout. The preferred size checked below stays in canvas units: about 6 × 19.2 =
    // 115.2, not twice that.
    canvas->screenSize = {1440, 2560};
    headless.RunFrame();
    EXPECT_EQ(t->layoutCount(), 4u) << "a new scale lays it out again";
    // Headless box glyphs: six characters of 0.6 × size.
    EXPECT_NEAR(t->PreferredSize().x, 6 * 0.6f * 32.0f, 3.0f);  // whole-pixel advances
}

// Preparing lays the texts out as the next draw will, drawing nothing and leaving no control pressable:
// the draw then lays out nothing again.
TEST_F(UiScreen, PreparedTextsAreLaidOutForTheNextDraw) {
    auto* rt = NewUiObject("title", &canvas->transform());
    rt->Place({0.5f, 0.5f}, {600, 60}, {0.0f, 300.0f});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText("Prepared 0123");
    std::vector<std::pair<Selectable*, UiRect>> pressable;
    // The fixture's frame has already drawn the buttons, so this first list is that of the last
    // draw; its size is only used in the failure message below.
    canvas->CollectSelectables(pressable);
    const std::size_t antes = pressable.size();
    // The pending draws are emptied first, so that whatever the list holds after PrepareLive could
    // only come from it.
    Graphics::Pending().Clear();
    Canvas::PrepareLive();
    EXPECT_EQ(t->layoutCount(), 1u);
    EXPECT_EQ(Graphics::Pending().size(), 0u) << "nothing drawn";
    pressable.clear();
    canvas->CollectSelectables(pressable);
    EXPECT_EQ(pressable.size(), 0u) << "as before any draw (" << antes << " after the last one)";
    // An ordinary frame follows, and the count staying at 1 shows that preparing used the same
    // size and scale as the real draw.
    headless.RunFrame();
    EXPECT_EQ(t->layoutCount(), 1u) << "the draw used the prepared layout";
}

TEST(UiText, AlignmentPlacesTheBlock) {
    Engine engine;
    HeadlessBackend headless(engine);
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->screenSize = {720, 1280};
    auto* rt = NewUiObject("t", &canvas->transform());
    Centred(rt, {200, 100}, {100, 50});  // 0..200 × 0..100
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->fontSize = 10;  // glyph advance 6
    t->SetText("abcd");  // 24 wide, 12 tall
    // left and top are the corner of the text block in canvas units. The block is 24 × 12 in a 200
    // × 100 box, so centred it starts at (200 - 24) / 2 = 88 with its top at 50 + 6 = 56, and at
    // the lower right it starts at 176 with its top at 12.
    struct Case {
        TextAnchor a;
        float left, top;
    } cases[] = {{TextAnchor::UpperLeft, 0, 100}, {TextAnchor::MiddleCenter, 88, 56}, {TextAnchor::LowerRight, 176, 12}};
    for (const auto& c : cases) {
        t->alignment = c.a;
        // A frame must run after the alignment changes, since the caret positions come from the
        // layout.
        headless.RunFrame();
        EXPECT_NEAR(t->CaretPosition(0).x, c.left, 0.5f) << static_cast<int>(c.a);
        EXPECT_NEAR(t->CaretPosition(0).y, c.top - 8.0f, 0.5f) << static_cast<int>(c.a);  // baseline below ascent
        // Caret 4 stands after the last of the four characters, so its distance from caret 0 is
        // the full width, 4 × 6 = 24, under each alignment.
        EXPECT_NEAR(t->CaretPosition(4).x - t->CaretPosition(0).x, 24.0f, 0.5f);
    }
}

TEST(UiControls, SliderFollowsTheDragAndTextFieldValidates) {
    Engine engine;
    HeadlessBackend headless(engine);
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->screenSize = {720, 1280};
    auto* srt = NewUiObject("slider", &canvas->transform());
    Centred(srt, {400, 40}, {360, 200});  // x 160 .. 560
    auto* bg = srt->gameObject()->AddComponent<Image>();
    auto* slider = srt->gameObject()->AddComponent<Slider>();
    slider->targetGraphic = bg;
    auto* fill = NewUiObject("fill", srt->gameObject() ? &srt->transform() : nullptr);
    // The fill lies over the slider's own background; with raycastTarget off, presses on the
    // filled part still reach the slider.
    fill->gameObject()->AddComponent<Image>()->raycastTarget = false;
    slider->fillRect = fill;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    headless.RunFrame();
    headless.TouchBegin(1, {260, 200});
    headless.RunFrame();
    headless.TouchMove(1, {460, 200});
    headless.RunFrame();
    headless.TouchMove(1, {900, 200});  // past the end: clamped
    headless.RunFrame();
    headless.TouchEnd(1, {900, 200});
    headless.RunFrame();
    // The value is the finger's share of the 400 units from x 160: (260 - 160) / 400 = 0.25, then
    // 300 / 400 = 0.75, then the clamped 1. Letting go at the same place adds no fourth entry.
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    // The value changes and the fill follows it, but the listener is not called, so the list keeps
    // its three entries.
    slider->SetValueWithoutNotify(0.5f);
    headless.RunFrame();
    EXPECT_EQ(changes.size(), 3u);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.5f);

    auto* frt = NewUiObject("field", &canvas->transform());
    Centred(frt, {400, 60}, {360, 600});
    auto* fieldBg = frt->gameObject()->AddComponent<Image>();
    auto* field = frt->gameObject()->AddComponent<InputField>();
    field->targetGraphic = fieldBg;
    auto* trt = NewUiObject("text", &frt->transform());
    trt->Stretch();
    field->textComponent = trt->gameObject()->AddComponent<Text>();
    field->characterLimit = 5;
    // Letters only, upper-cased.
    field->onValidateInput = [](std::string_view, int, char32_t c) -> char32_t {
        // The validator returns the character to insert, which may differ from the typed one, or 0
        // to drop it.
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        return (c >= 'A' && c <= 'Z') ? c : 0;
    };
    headless.RunFrame();
    // Typed text goes only to a field with the focus, and this one has not been tapped yet.
    headless.Text("ab");
    headless.RunFrame();
    EXPECT_EQ(field->text(), "") << "not focused yet";
    headless.Tap(1, {360, 600});
    headless.RunFrames(2);
    ASSERT_TRUE(field->isFocused());
    // The 1 and the ! are refused and take none of the five places, so a, b, c, d and e fill the
    // field and f and g find no room.
    headless.Text("a1b!cdefg");
    headless.RunFrame();
    EXPECT_EQ(field->text(), "ABCDE");
    headless.KeyPress(KeyCode::Backspace);
    headless.RunFrames(2);
    EXPECT_EQ(field->text(), "ABCD");
    EXPECT_EQ(field->textComponent->text(), "ABCD");
    headless.Tap(1, {20, 20});  // a press elsewhere ends the editing
    headless.RunFrames(2);
    EXPECT_FALSE(field->isFocused());
}

TEST(UiControls, CtrlVPastesTheClipboardsFirstLineThroughTheChecks) {
    Engine engine;
    HeadlessBackend headless(engine);
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->screenSize = {720, 1280};
    auto* frt = NewUiObject("field", &canvas->transform());
    Centred(frt, {400, 60}, {360, 600});
    auto* field = frt->gameObject()->AddComponent<InputField>();
    field->targetGraphic = frt->gameObject()->AddComponent<Image>();
    field->characterLimit = 12;
    // Only the ! is refused here, so the loss of the tab and of the second line below comes from
    // the pasting itself.
    field->onValidateInput = [](std::string_view, int, char32_t c) -> char32_t { return c == '!' ? 0 : c; };
    std::string portapapeles = "ab!c de\tf\nsecond line";
    // The reader is shared by all fields and captures a local string by reference, so it is set
    // back to null at the end of the test, before the string goes away.
    InputField::leerPortapapeles = [&] { return portapapeles; };
    headless.RunFrame();
    headless.Tap(1, {360, 600});
    headless.RunFrames(2);
    ASSERT_TRUE(field->isFocused());
    headless.KeyPress(KeyCode::V);  // without Ctrl: nothing is pasted
    headless.RunFrames(2);
    EXPECT_EQ(field->text(), "");
    // Ctrl goes down a frame before V and comes up after it, so it is held when the V key is
    // handled.
    auto pegar = [&] {
        headless.KeyDown(KeyCode::LeftControl);
        headless.RunFrame();
        headless.KeyPress(KeyCode::V);
        headless.RunFrames(2);
        headless.KeyUp(KeyCode::LeftControl);
        headless.RunFrame();
    };
    pegar();
    EXPECT_EQ(field->text(), "abc def") << "one line, the field's checks, no control characters";
    // The field already holds 7 of its 12 characters, so only the first 5 of the pasted line, "abc
    // d", still fit.
    pegar();
    EXPECT_EQ(field->text(), "abc defabc d") << "up to the field's limit";
    InputField::leerPortapapeles = nullptr;
}

TEST(UiControls, ATextWiderThanItsFieldShowsItsEndAfterAnEllipsis) {
    Engine engine;
    HeadlessBackend headless(engine);
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->screenSize = {720, 1280};
    auto* frt = NewUiObject("field", &canvas->transform());
    Centred(frt, {300, 60}, {360, 600});
    auto* field = frt->gameObject()->AddComponent<InputField>();
    field->targetGraphic = frt->gameObject()->AddComponent<Image>();
    auto* trt = NewUiObject("text", &frt->transform());
    trt->Stretch();
    field->textComponent = trt->gameObject()->AddComponent<Text>();
    // The width the text has to fit in, taken from its own stretched rectangle. The path has 61
    // characters of about 19 units, some 1170 in all, against a field 300 wide.
    const float ancho = trt->WorldRect().Size().x;
    const std::string largo = "/home/someone/Music/a folder with a long name/and a song.flac";
    // The same text is first set by code on a field without focus and then typed into it with
    // focus, as the shortening must hold both ways.
    for (bool enfocado : {false, true}) {
        if (enfocado) {
            field->SetText("");
            headless.Tap(1, {360, 600});
            headless.RunFrames(2);
            ASSERT_TRUE(field->isFocused());
            headless.Text(largo);
        } else {
            field->SetText(largo);
        }
        headless.RunFrames(4);
        const std::string& visto = field->textComponent->text();
        // A search backwards from position 0 can match only at the start, so a result of 0 means
        // that the shown text begins with the ellipsis.
        EXPECT_EQ(visto.rfind("\u2026", 0), 0u) << visto;
        // The ten bytes compared are ten characters, since the path is plain ASCII and the
        // three-byte ellipsis is at the other end.
        EXPECT_EQ(visto.substr(visto.size() - 10), largo.substr(largo.size() - 10)) << "the end shows";
        EXPECT_LE(field->textComponent->PreferredSize().x, ancho + 0.5f) << visto;
        EXPECT_GT(field->textComponent->PreferredSize().x, ancho * 0.6f) << "no more is hidden than needed: " << visto;
        EXPECT_EQ(field->text(), largo) << "the text itself is whole";
    }
    // shorter again: all of it shows
    for (int i = 0; i < 200 && field->text().size() > 6; ++i) headless.KeyPress(KeyCode::Backspace), headless.RunFrames(2);
    // Taking 61 characters down to 6 needs 55 presses; the limit of 200 rounds ends the loop even
    // if Backspace stops working. Six characters take about 115 units, so the ellipsis must be
    // gone.
    ASSERT_EQ(field->text(), "/home/");
    headless.RunFrames(12);
    EXPECT_EQ(field->textComponent->text(), field->text());
}

}  // namespace
}  // namespace rieles

namespace rieles {
namespace {

// Glyphs three pixels wide whatever the size, to tell them from the headless boxes.
class Estrecho final : public TextRasterizer {
public:
    // The ascent equals the line height, so the whole line lies above the baseline.
    float Ascent(int px) override { return static_cast<float>(px); }
    float LineHeight(int px) override { return static_cast<float>(px); }
    // Every character gives the same solid bitmap, 3 pixels wide and px tall, with one alpha byte
    // per pixel. The advance of 4 does not depend on px, so the width of a text is simply 4 per
    // character.
    bool Glyph(char32_t, int px, GlyphBitmap& out) override {
        out.width = 3;
        out.height = px;
        out.bearingX = 0;
        out.bearingY = px;
        out.advance = 4.0f;
        out.alpha.assign(static_cast<std::size_t>(3 * px), 255);
        return true;
    }
};

TEST(UiText, ANewRasterizerLaysTextsOutAgain) {
    Engine engine;
    HeadlessBackend headless(engine);
    auto* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->screenSize = {720, 1280};
    auto* rt = NewUiObject("t", &canvas->transform());
    rt->Place({0, 0}, {400, 100});
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText("abcd");
    headless.RunFrame();
    EXPECT_NEAR(t->PreferredSize().x, 4 * 0.6f * 32.0f, 3.0f);
    // Nothing is called on the text itself, which must notice the new rasterizer on the next
    // frame. Its width falls from about 76.8 to 4 × 4 = 16.
    TextRasterizer::SetCurrent(std::make_shared<Estrecho>());
    headless.RunFrame();
    EXPECT_FLOAT_EQ(t->PreferredSize().x, 16.0f) << "the same text, the new font's glyphs";
    // Null brings the headless boxes back, as the last check shows, so later tests do not measure
    // with the narrow glyphs.
    TextRasterizer::SetCurrent(nullptr);
    headless.RunFrame();
    EXPECT_NEAR(t->PreferredSize().x, 4 * 0.6f * 32.0f, 3.0f);
}

// The atlas is one texture for the program: a new glyph changes only its own rectangle of it, and the first
// glyph of a size brings that size's digits, so that a changing score adds none.
TEST(UiAtlas, GlyphsChangeOneTextureInPlace) {
    // The atlas outlives each test, so the checks compare against counts and versions read here
    // rather than fixed numbers, and rely on a size that has not been asked for before.
    UiAtlas& atlas = UiAtlas::Shared();
    const auto texture = atlas.texture();
    EXPECT_EQ(texture->format(), TextureFormat::Alpha8);
    ASSERT_NE(atlas.Glyph(U'a', 77), nullptr);
    // The count is read after the first glyph of the size, so it already includes the digits;
    // asking for all ten must then add nothing.
    const auto added = atlas.glyphsAdded();
    for (char32_t c : std::u32string_view(U"9876543210")) atlas.Glyph(c, 77);
    EXPECT_EQ(atlas.glyphsAdded(), added) << "the digits came with the size's first glyph";

    // The version is noted just before the new glyph, so that ChangedSince reports this glyph's
    // rectangle and none of the earlier ones.
    const std::uint64_t before = texture->version();
    ASSERT_NE(atlas.Glyph(U'\u00e9', 77), nullptr);
    EXPECT_EQ(atlas.texture(), texture) << "the same texture, changed in place";
    const TextureRegion r = texture->ChangedSince(before);
    EXPECT_EQ(r.width, 39) << "the glyph's own box (0.5 × 0.7 of 77 px)";
    EXPECT_EQ(r.height, 54);
    EXPECT_TRUE(texture->ChangedSince(texture->version()).Empty());
}

TEST(TextureChanges, ChangedSinceBoundsEveryChangeAfterAVersion) {
    Texture t(100, 50, {}, "t", TextureFormat::Alpha8);
    // Each MarkChanged moves the version on, and a saved version stands for the state before the
    // changes that follow it. From v0 the three rectangles span x 10 to 100 and y 2 to 50, hence
    // {10, 2, 90, 48}; from v1 the first one drops out and x starts at 40.
    const std::uint64_t v0 = t.version();
    t.MarkChanged({10, 10, 5, 5});
    const std::uint64_t v1 = t.version();
    t.MarkChanged({40, 2, 10, 3});
    t.MarkChanged({90, 45, 20, 20});  // clipped to the picture
    struct Case {
        const char* what;
        std::uint64_t since;
        TextureRegion expected;
    };
    const Case cases[] = {
        {"all three", v0, {10, 2, 90, 48}},
        {"the last two", v1, {40, 2, 60, 48}},
        {"nothing after the latest", t.version(), {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const TextureRegion r = t.ChangedSince(c.since);
        // The four fields are compared as arrays, so that one check covers them all and a failure
        // prints every number.
        EXPECT_EQ((std::array{r.x, r.y, r.width, r.height}),
                  (std::array{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.what;
    }
    // A hundred more changes push the early ones out of the remembered history. Merely joining all
    // the rectangles would give 99 × 49 = 4851 pixels, so the full 5000 shows that the whole
    // picture was returned.
    for (int i = 0; i < 100; ++i) t.MarkChanged({1, 1, 1, 1});
    const TextureRegion whole = t.ChangedSince(v0);
    EXPECT_EQ(whole.width * whole.height, 100 * 50) << "too far back to remember: the whole picture";
}

}  // namespace
}  // namespace rieles
