#pragma once
// The user-interface layer: rectangles on a canvas, images, texts, buttons, sliders, text fields and the
// routing of pointers to the topmost control.
//
// Canvas space: units of the canvas's reference resolution, origin at the bottom left, y up. The canvas
// scales with the window (reference resolution, match width or height). A RectTransform places its object's
// rectangle inside its parent's: anchors (fractions of the parent), an anchored position of the pivot from
// the anchor point, a size added to the anchors' span, and a scale around the pivot.
//
// Drawing: the canvas walks its active subtree in hierarchy order (later objects on top) and puts every
// graphic into one dynamic mesh per texture (the shared atlas serves shapes, fills and glyphs, so a
// typical screen is one draw). The mesh is re-uploaded only when what it shows changed.

#include "engine/core/Event.h"
#include "engine/core/Utf8.h"
#include "engine/input/Input.h"
#include "engine/render/Graphics.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/UiAtlas.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rieles {

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class Canvas;

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 scale{1.0f};

    // Stretches over the whole parent, inset by `inset` on every side.
    void Stretch(float inset = 0.0f);
    // Anchored at one point of the parent (anchors and pivot there), with a size and an offset.
    void Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0.0f, 0.0f});

    // The rectangle inside a parent rectangle (scale not applied).
    UiRect RectIn(const UiRect& parent) const;
    // The rectangle in canvas space (through every parent with a RectTransform up to the canvas).
    UiRect WorldRect() const;
    // The nearest RectTransform above this object's (none: it is the root of its canvas).
    RectTransform* ParentRect() const;
};

// Text and images both derive from this: a colour and the answer to pointer tests.
class Graphic : public Component {
public:
    Color color = Colors::White;
    bool raycastTarget = true;

    RectTransform* rect() const;
    void SetAlpha(float a) { color.a = a; }
    float Alpha() const { return color.a; }

    // Adds this graphic's quads for a rectangle in canvas space; `tint` multiplies its colour.
    virtual void Fill(class UiMeshBuilder& out, const UiRect& r, float canvasScale, Color tint) = 0;
    // The texture this graphic samples (null: the shared atlas).
    virtual const Texture* TextureOf() const { return nullptr; }
    virtual std::shared_ptr<Texture> SpriteOf() const { return nullptr; }
};

class UiMeshBuilder {
public:
    void Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, Color c);
    // A region of the atlas over a rectangle, nine-sliced when the region has a border.
    void Region(const UiRegion& reg, const UiRect& r, Color c, float canvasScale, float borderScale = 1.0f);
    void Clear();
    std::size_t quads() const { return vertices.size() / 4; }
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> colors;
    std::vector<std::uint32_t> indices;
};

enum class ImageFill { Simple, Horizontal, Vertical };

class Image : public Graphic {
public:
    UiShape shape = UiShape::None;
    std::shared_ptr<Texture> sprite;  // a picture of its own (drawn in a draw of its own texture)
    ImageFill fill = ImageFill::Simple;
    float fillAmount = 1.0f;   // 0 .. 1 of the width (Horizontal) or height (Vertical), from the left/bottom
    float borderScale = 1.0f;  // size of a rounded panel's corners
    bool preserveAspect = false;

    void Fill(UiMeshBuilder& out, const UiRect& r, float canvasScale, Color tint) override;
    const Texture* TextureOf() const override { return sprite.get(); }
    std::shared_ptr<Texture> SpriteOf() const override { return sprite; }
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// One piece of a text between colour tags.
struct TextRun {
    std::u32string text;
    bool hasColor = false;
    Color color = Colors::White;
};
// Splits "<color=#777>a</color>b" into runs; tags nest; an unknown or broken tag is shown as written.
// Colours: #RGB, #RGBA, #RRGGBB, #RRGGBBAA and the names white, black, red, green, blue, yellow, grey.
std::vector<TextRun> ParseRichText(std::string_view utf8);

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    float fontSize = 32.0f;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    bool bestFit = false;      // shrink the size (down to half) so that the text fits the rectangle
    bool wrap = false;         // break lines at spaces to stay inside the rectangle's width
    bool shadow = false;
    glm::vec2 shadowOffset{2.0f, -2.0f};
    Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
    float lineSpacing = 1.0f;

    const std::string& text() const { return text_; }
    void SetText(std::string_view t);

    void Fill(UiMeshBuilder& out, const UiRect& r, float canvasScale, Color tint) override;

    // Width and height of the laid-out text in canvas units (after the last layout).
    glm::vec2 PreferredSize() const { return laidSize_; }
    // The pixel size of the glyphs in the last layout (after best fit).
    int LaidPixelSize() const { return laidPixels_; }
    // How many times the text was laid out (it is laid out again only when it or its size changes).
    std::uint64_t layoutCount() const { return layouts_; }
    // Where the caret sits before character `index` (canvas units, from the rectangle's min corner).
    glm::vec2 CaretPosition(std::size_t index) const;

private:
    struct Placed {
        glm::vec2 min, max;  // in pixels from the layout origin
        UiRegion region;
        Color color;
        bool hasColor;
    };
    void Layout(const UiRect& r, float canvasScale, bool again = true);
    std::string text_;
    std::vector<Placed> placed_;
    std::vector<glm::vec2> carets_;  // per character, then the end
    glm::vec2 laidSize_{0.0f};
    // The key of the last layout.
    std::string laidText_;
    glm::vec2 laidRect_{-1.0f};
    float laidScale_ = -1.0f, laidFont_ = -1.0f;
    TextAnchor laidAlign_ = TextAnchor::MiddleCenter;
    std::uint32_t laidGeneration_ = 0;
    bool laidRich_ = true;
    bool laidFit_ = false;
    bool laidWrap_ = false;
    int laidPixels_ = 0;
    std::uint64_t layouts_ = 0;
    float pixelScale_ = 1.0f;  // canvas units per layout pixel
};

// --- Pointers -----------------------------------------------------------------------------------------

struct PointerEvent {
    int fingerId = kMouseFingerId;
    glm::vec2 position{0.0f};  // canvas space
    glm::vec2 delta{0.0f};
    glm::vec2 pressPosition{0.0f};
};

// A component that takes pointer events (on its object or, for graphics below it, on theirs).
class PointerHandler : public Component {
public:
    virtual void OnPointerEnter(const PointerEvent&) {}
    virtual void OnPointerExit(const PointerEvent&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    // Keyboard focus (text fields).
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

// Controls: a look for normal, hovered, pressed and disabled, tinting a target graphic.
class Selectable : public PointerHandler {
public:
    Graphic* targetGraphic = nullptr;
    Color normalColor = Colors::White;
    Color highlightedColor{0.95f, 0.95f, 0.95f, 1.0f};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1.0f};
    Color disabledColor{0.55f, 0.55f, 0.55f, 0.5f};
    float pressedScale = 0.94f;  // the pressed control shrinks a little
    bool navigable = true;       // the keyboard focus may land on it

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    // Whether it has the keyboard focus with the ring showing.
    bool focusedWithRing() const;
    bool pressed() const { return pressed_; }
    bool hovered() const { return hovered_; }
    // The tint the control shows now.
    Color CurrentTint() const;

    void OnPointerEnter(const PointerEvent&) override { hovered_ = true; }
    void OnPointerExit(const PointerEvent&) override { hovered_ = false; }
    void OnPointerDown(const PointerEvent&) override;
    void OnPointerUp(const PointerEvent&) override { pressed_ = false; }

protected:
    void OnDisable() override { pressed_ = hovered_ = false; }
    bool interactable_ = true;
    bool pressed_ = false;
    bool hovered_ = false;
};

class Button : public Selectable {
public:
    Event<> onClick;
    void OnPointerClick(const PointerEvent&) override;
    // As if clicked (when interactable and active).
    void Click();
};

class Slider : public Selectable {
public:
    Event<float> onValueChanged;
    RectTransform* fillRect = nullptr;    // stretched from the left to the value
    RectTransform* handleRect = nullptr;  // anchored at the value
    float minValue = 0.0f, maxValue = 1.0f;
    bool wholeNumbers = false;

    float value() const { return value_; }
    float normalizedValue() const;
    void SetValue(float v);                 // raises onValueChanged when it changes
    void SetValueWithoutNotify(float v);

    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

protected:
    void LateUpdate() override;

private:
    void FromPointer(glm::vec2 p);
    float Clamp(float v) const;
    float value_ = 0.0f;
};

// A one-line text field: focus by a press, typed text at the caret (each character passed through the
// validator, which returns the character to insert or 0 to refuse it), backspace, delete, arrows, home,
// end; return or a press elsewhere ends the editing.
class InputField : public Selectable {
public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    Image* caret = nullptr;
    std::size_t characterLimit = 0;  // 0: none
    // The text so far (UTF-8), the caret's character index and the typed character; the game's level-name
    // checks plug in as they are.
    std::function<char32_t(std::string_view text, int pos, char32_t c)> onValidateInput;
    // What Ctrl+V pastes: the system clipboard's text (the window's backend sets it; none: no pasting).
    static inline std::function<std::string()> leerPortapapeles;
    static constexpr std::size_t kPegadoMaximo = 4096;  // bytes of one paste
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;  // when the editing ends (before onDeselect)
    Event<> onSelect, onDeselect;         // the editing starts and ends

    const std::string& text() const { return text_; }
    void SetText(std::string_view t);  // not validated, raises onValueChanged when it changes
    bool isFocused() const { return focused_; }
    std::size_t caretPosition() const { return caretPos_; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(const PointerEvent&) override { ActivateInputField(); }
    void OnSelect() override { ActivateInputField(); }
    void OnDeselect() override { DeactivateInputField(); }
    // Inserts typed text as if typed (the per-frame update feeds the frame's typed text through here).
    void Type(std::string_view utf8);

protected:
    void Update() override;
    void LateUpdate() override;
    // A field that goes away (its pop-up closes) ends its editing.
    void OnDisable() override;

private:
    void Refresh();
    std::uint64_t activatedFrame_ = 0;
    std::u32string chars_;
    std::string text_;
    std::size_t caretPos_ = 0;
    std::size_t hidden_ = 0;  // characters at the start not shown (the text is wider than the field)
    bool focused_ = false;
    float blink_ = 0.0f;
};

// --- Canvas ---------------------------------------------------------------------------------------------

class Canvas : public Component {
public:
    glm::vec2 referenceResolution{720.0f, 1280.0f};
    float matchWidthOrHeight = 0.5f;  // 0: scale by width, 1: by height
    // The whole reference area always fits (the smaller of the two ratios; matchWidthOrHeight unused).
    bool expand = false;
    int sortingOrder = 0;             // canvases with a higher order are on top for pointers
    // The screen size in pixels; (0, 0): the main camera's, or the reference resolution without one.
    glm::ivec2 screenSize{0};
    bool routePointers = true;
    // Transparent: drawn with the rest of the interface. Overlay: drawn after the 3D overlay (a layer of
    // interface in front of a figure that itself stands in front of the interface).
    RenderQueue queue = RenderQueue::Transparent;

    glm::vec2 ScreenPixels() const;
    float ScaleFactor() const;
    UiRect RootRect() const;  // the canvas in canvas units
    glm::vec2 ScreenToCanvas(glm::vec2 screen) const { return screen / ScaleFactor(); }

    // The topmost graphic that takes pointers at a canvas point (none: the point is not over this UI).
    Graphic* Raycast(glm::vec2 canvasPoint) const;
    // Whether a screen point is over a control of any live canvas.
    static bool IsOverUi(glm::vec2 screenPoint);
    // The live canvases, the highest sorting order first.
    static const std::vector<Canvas*>& LiveCanvases();
    // The controls that took presses in the last drawn frame, with their rectangles (canvas units).
    void CollectSelectables(std::vector<std::pair<Selectable*, UiRect>>& out) const;
    // The ring around the control with the keyboard focus.
    Color focusRingColor{1.0f, 0.84f, 0.22f, 1.0f};
    float focusRingGap = 7.0f;  // canvas units outside the control

    // Feeds one pointer's state for this frame (the per-frame update does it from Input; tests may call it).
    void Pointer(int fingerId, glm::vec2 screen, bool down, bool up);
    // Builds this frame's meshes and submits them (the frame does it for every live canvas after LateUpdate).
    void Draw();
    // Draws every live canvas, lowest sorting order first (equal orders: the one switched on first below).
    static void DrawLive();
    // Lays out what the next draw shows, submitting nothing: the glyphs of its texts go into the atlas
    // ahead (a scene built while its window opens has them for its first frame). For every live canvas.
    static void PrepareLive();

    std::size_t drawCount() const { return batchesUsed_; }
    std::size_t quadCount() const;
    std::uint64_t uploads() const { return uploads_; }  // times a mesh had to be sent again

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct PointerState {
        int fingerId = 0;
        bool down = false;
        glm::vec2 last{0.0f};
        glm::vec2 pressAt{0.0f};
        Ref<Component> hover, pressed;
    };
    struct Batch {
        Mesh mesh{"UiCanvas"};
        MaterialPropertyBlock block;
        std::shared_ptr<Texture> sprite;  // null: the shared atlas
        UiMeshBuilder build;
    };
    // This frame's batches and pressable rectangles, its texts laid out.
    void Build();
    void Collect(Transform& t, const UiRect& parent, Color alpha);
    PointerHandler* HandlerFor(Graphic* g) const;
    PointerState& State(int fingerId);

    Material material_{"UiCanvas", ShaderKind::Unlit, RenderQueue::Transparent};
    std::vector<std::unique_ptr<Batch>> batches_;
    std::size_t batchesUsed_ = 0;
    std::vector<std::pair<Graphic*, UiRect>> hits_;  // drawn graphics that take pointers, bottom first
    std::vector<PointerState> pointers_;
    Ref<Component> focused_;
    std::uint64_t uploads_ = 0;
    float drawScale_ = 1.0f;
};

// A group that multiplies the alpha of everything below it.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool blocksRaycasts = true;
};

// Makes a child object with a RectTransform (and returns it).
RectTransform* NewUiObject(std::string name, Transform* parent);

}  // namespace rieles
