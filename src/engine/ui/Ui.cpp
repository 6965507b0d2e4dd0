/*
 * Works out the rectangles of interface objects, turns pictures and text into quads, and
 * implements the button, the slider and the one-line text field. A rectangle is resolved from
 * anchors against its parent, and Fill then appends quads in canvas units to the mesh builder.
 * Controls do not draw: they change anchors, strings and tints that the next build reads. Text is
 * laid out in pixels and cached until one of its inputs or the glyph atlas changes. The text field
 * relies on that cache, taking the last layout's width and caret places to decide what to show.
 */
#include "engine/ui/Ui.h"

#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Focus.h"
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace rieles {

// --- RectTransform -------------------------------------------------------------------------------------

void RectTransform::Stretch(float inset) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {0.0f, 0.0f};
    // A negative sizeDelta shrinks the stretched rectangle: an inset of 10 in a parent 200 wide
    // leaves 180, centred, with 10 free on each side.
    sizeDelta = {-2.0f * inset, -2.0f * inset};
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 size, glm::vec2 offset) {
    // Using the anchor as the pivot too puts matching points together: anchor (1, 1) sets the
    // object's upper right corner on the parent's, and `offset` moves it from there.
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = offset;
}

UiRect RectTransform::RectIn(const UiRect& parent) const {
    const glm::vec2 ps = parent.Size();
    const glm::vec2 aMin = parent.min + ps * anchorMin, aMax = parent.min + ps * anchorMax;
    // With both anchors equal their distance is 0 and sizeDelta is the size itself.
    const glm::vec2 size = (aMax - aMin) + sizeDelta;
    const glm::vec2 at = aMin + (aMax - aMin) * pivot + anchoredPosition;
    UiRect r;
    // Scales about the pivot. In a parent from 0 to 200, with anchors and pivot at 0.5, a
    // sizeDelta of 100 and a position of 10, `at` is 110 and the span is 60 to 160; a scale of 0.5
    // makes it 85 to 135.
    r.min = at - size * pivot * scale;
    r.max = r.min + size * scale;
    return r;
}

namespace {
// Climbs to the nearest canvas and resolves the rectangles on the way back down, so the result is
// in that canvas's units. A canvas's own RectTransform is not consulted. Nothing is cached, so the
// cost grows with the depth of the tree.
UiRect RectOfObject(const GameObject& go) {
    if (auto* c = go.GetComponent<Canvas>()) return c->RootRect();
    const Transform* parent = go.transform().Parent();
    const UiRect p = parent ? RectOfObject(*parent->gameObject()) : UiRect{{0, 0}, {720, 1280}};
    if (auto* rt = go.GetComponent<RectTransform>()) return rt->RectIn(p);
    return p;
}
}  // namespace

UiRect RectTransform::WorldRect() const { return RectOfObject(*gameObject()); }

RectTransform* RectTransform::ParentRect() const {
    for (Transform* t = transform().Parent(); t; t = t->Parent()) {
        // Tested before the RectTransform, so a canvas ends the search even when it has one.
        if (t->gameObject()->GetComponent<Canvas>()) return nullptr;
        if (auto* r = t->gameObject()->GetComponent<RectTransform>()) return r;
    }
    return nullptr;
}

RectTransform* Graphic::rect() const { return gameObject()->GetComponent<RectTransform>(); }

RectTransform* NewUiObject(std::string name, Transform* parent) {
    return GameObject::Create(std::move(name), parent)->AddComponent<RectTransform>();
}

// --- Mesh building --------------------------------------------------------------------------------------

void UiMeshBuilder::Clear() {
    vertices.clear();
    uv.clear();
    colors.clear();
    indices.clear();
}

void UiMeshBuilder::Quad(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1, Color c) {
    // Drops empty and invisible quads, so callers may pass an image filled to 0 or a collapsed
    // slice without checking.
    if (p1.x <= p0.x || p1.y <= p0.y || c.a <= 0.0f) return;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({p0.x, p0.y, 0.0f});
    vertices.push_back({p1.x, p0.y, 0.0f});
    vertices.push_back({p1.x, p1.y, 0.0f});
    vertices.push_back({p0.x, p1.y, 0.0f});
    uv.push_back({uv0.x, uv0.y});
    uv.push_back({uv1.x, uv0.y});
    uv.push_back({uv1.x, uv1.y});
    uv.push_back({uv0.x, uv1.y});
    for (int i = 0; i < 4; ++i) colors.push_back(c);
    // Two triangles share the diagonal from corner 0 to corner 2. For the second quad in a mesh,
    // base is 4 and the indices are 4, 5, 6, 4, 6, 7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

void UiMeshBuilder::Region(const UiRegion& reg, const UiRect& r, Color c, float canvasScale, float borderScale) {
    if (reg.border <= 0.0f) {
        Quad(r.min, r.max, reg.uvMin, reg.uvMax, c);
        return;
    }
    // Nine slices: the border is in canvas units (scaled by borderScale), clamped to half the rectangle.
    const glm::vec2 size = r.Size();
    (void)canvasScale;
    // A border of 20 on a rectangle of 100 × 30 is cut to 15, so opposite corners meet and the
    // middle row has no height left.
    const float b = std::min({reg.border * borderScale, size.x * 0.5f, size.y * 0.5f});
    // Taken from the uncut border, so a corner squeezed into less room still shows its whole
    // shape.
    const glm::vec2 uvB = (reg.uvMax - reg.uvMin) * (reg.border / reg.size);
    const float xs[4] = {r.min.x, r.min.x + b, r.max.x - b, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + b, r.max.y - b, r.max.y};
    const float us[4] = {reg.uvMin.x, reg.uvMin.x + uvB.x, reg.uvMax.x - uvB.x, reg.uvMax.x};
    const float vs[4] = {reg.uvMin.y, reg.uvMin.y + uvB.y, reg.uvMax.y - uvB.y, reg.uvMax.y};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) Quad({xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
}

// --- Image ----------------------------------------------------------------------------------------------

void Image::Fill(UiMeshBuilder& out, const UiRect& rIn, float canvasScale, Color tint) {
    UiRect r = rIn;
    if (preserveAspect && sprite && sprite->height() > 0) {
        const float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
        const glm::vec2 s = r.Size(), c = r.Center();
        // A 200 × 100 sprite in a 100 × 100 rectangle has aspect 2 against 1, so it keeps the
        // width and becomes 100 × 50 about the same centre.
        const glm::vec2 fit = s.x / s.y > aspect ? glm::vec2(s.y * aspect, s.y) : glm::vec2(s.x, s.x / aspect);
        r = {c - fit * 0.5f, c + fit * 0.5f};
    }
    // A sprite uses its whole texture and no border, so it is drawn as one quad; without a sprite
    // the shape comes from the atlas.
    UiRegion reg = sprite ? UiRegion{{0, 0}, {1, 1}, {1, 1}, 0.0f} : UiAtlas::Shared().Shape(shape);
    const float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fill == ImageFill::Horizontal) {
        r.max.x = r.min.x + (r.max.x - r.min.x) * f;
        // Without a border the texture is cut by the same fraction, so the picture is cropped, not
        // squeezed. A bordered shape keeps its coordinates, and its end cap moves with the fill.
        if (reg.border <= 0.0f) reg.uvMax.x = reg.uvMin.x + (reg.uvMax.x - reg.uvMin.x) * f;
    } else if (fill == ImageFill::Vertical) {
        r.max.y = r.min.y + (r.max.y - r.min.y) * f;
        if (reg.border <= 0.0f) reg.uvMax.y = reg.uvMin.y + (reg.uvMax.y - reg.uvMin.y) * f;
    }
    out.Region(reg, r, color * tint, canvasScale, borderScale);
}

// --- Rich text -------------------------------------------------------------------------------------------

namespace {
int Hex(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool ParseColor(std::u32string_view v, Color& out) {
    // Quotes are removed only as a matching pair.
    if (!v.empty() && (v.front() == '"' || v.front() == '\'') && v.size() >= 2 && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        v.remove_prefix(1);
        int d[8];
        // The count is tested before the write, so a value with too many digits is refused without
        // running past `d`.
        for (std::size_t i = 0; i < v.size(); ++i)
            if (i >= 8 || (d[i] = Hex(v[i])) < 0) return false;
        if (v.size() == 3 || v.size() == 4) {
            // Multiplying by 17 doubles a digit: 8 becomes 136, the same as 88 in hexadecimal.
            // Without a fourth digit alpha is 1.
            for (std::size_t i = 0; i < 4; ++i) out[static_cast<int>(i)] = i < v.size() ? static_cast<float>(d[i] * 17) / 255.0f : 1.0f;
            return true;
        }
        if (v.size() == 6 || v.size() == 8) {
            for (std::size_t i = 0; i < 4; ++i)
                out[static_cast<int>(i)] = i * 2 < v.size() ? static_cast<float>(d[i * 2] * 16 + d[i * 2 + 1]) / 255.0f : 1.0f;
            return true;
        }
        return false;
    }
    struct Named {
        std::u32string_view name;
        Color c;
    };
    static const Named names[] = {{U"white", {1, 1, 1, 1}},  {U"black", {0, 0, 0, 1}},      {U"red", {1, 0, 0, 1}},
                                  {U"green", {0, 0.5f, 0, 1}}, {U"blue", {0, 0, 1, 1}},       {U"yellow", {1, 0.92f, 0.016f, 1}},
                                  {U"grey", {0.5f, 0.5f, 0.5f, 1}}, {U"gray", {0.5f, 0.5f, 0.5f, 1}}};
    for (const auto& n : names)
        if (n.name == v) {
            out = n.c;
            return true;
        }
    return false;
}
}  // namespace

// Splits the text into runs of one colour, with a stack for nested tags. "a<color=red>b</color>c"
// gives three runs: a without colour, b in red, c without colour. A tag that is not understood, or
// a closing one with nothing open, stays in the text as typed, and a colour left open lasts to the
// end.
std::vector<TextRun> ParseRichText(std::string_view utf8) {
    const std::u32string s = Utf8ToU32(utf8);
    std::vector<TextRun> runs;
    std::vector<Color> stack;
    auto push = [&](char32_t c) {
        const bool has = !stack.empty();
        if (runs.empty() || runs.back().hasColor != has || (has && runs.back().color != stack.back()))
            runs.push_back({{}, has, has ? stack.back() : Colors::White});
        runs.back().text.push_back(c);
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            const std::size_t close = s.find('>', i);
            if (close != std::u32string::npos) {
                const std::u32string_view tag(s.data() + i + 1, close - i - 1);
                Color c;
                if (tag.rfind(U"color=", 0) == 0 && ParseColor(tag.substr(6), c)) {
                    stack.push_back(c);
                    i = close;
                    continue;
                }
                if (tag == U"/color" && !stack.empty()) {
                    stack.pop_back();
                    i = close;
                    continue;
                }
            }
        }
        push(s[i]);
    }
    return runs;
}

// --- Text -----------------------------------------------------------------------------------------------

void Text::SetText(std::string_view t) {
    // Nothing is flagged here: Fill notices the change by comparing with the text last laid out.
    if (text_ != t) text_.assign(t);
}

// Records its inputs first, for Fill to compare, then settles the pixel size, places glyphs and
// carets line by line from the origin, and finally shifts each line into the box.
void Text::Layout(const UiRect& r, float canvasScale, bool again) {
    ++layouts_;
    laidText_ = text_;
    laidRect_ = r.Size();
    laidScale_ = canvasScale;
    laidFont_ = fontSize;
    laidAlign_ = alignment;
    laidRich_ = richText;
    laidFit_ = bestFit;
    laidWrap_ = wrap;
    UiAtlas& atlas = UiAtlas::Shared();
    // Read before the first glyph is requested, so that the comparison below shows whether the
    // atlas was reset on the way.
    const std::uint32_t generation = atlas.generation();
    laidGeneration_ = generation;
    placed_.clear();
    carets_.clear();

    thread_local std::vector<TextRun> runs;
    if (richText) {
        runs = ParseRichText(text_);
    } else {
        runs.assign(1, TextRun{Utf8ToU32(text_), false, Colors::White});
    }
    const glm::vec2 box = r.Size() * canvasScale;  // in pixels
    auto measure = [&](int px) {
        float w = 0, line = 0;
        int lines = 1;
        for (const auto& run : runs)
            for (char32_t c : run.text) {
                if (c == '\n') {
                    w = std::max(w, line);
                    line = 0;
                    ++lines;
                    continue;
                }
                if (const UiGlyph* g = atlas.Glyph(c, px)) line += g->advance;
            }
        return glm::vec2(std::max(w, line), static_cast<float>(lines) * atlas.LineHeight(px) * lineSpacing);
    };
    // Wrapping turns the last space before an overflowing character into a line break (the character count,
    // and so every caret index, stays the same).
    thread_local std::vector<TextRun> source;
    if (wrap) source = runs;
    auto wrapAt = [&](int px) {
        if (!wrap) return;
        // Starts again from the unwrapped text, because the breaks chosen for one pixel size are
        // wrong for the next.
        runs = source;
        float pen = 0.0f, penAfterSpace = 0.0f;
        char32_t* space = nullptr;
        for (auto& run : runs)
            for (char32_t& c : run.text) {
                if (c == '\n') {
                    pen = 0.0f;
                    space = nullptr;
                    continue;
                }
                const UiGlyph* g = atlas.Glyph(c, px);
                const float adv = g ? g->advance : 0.0f;
                if (c == U' ') {
                    pen += adv;
                    space = &c;
                    penAfterSpace = pen;
                    continue;
                }
                // In a box 100 wide with characters 10 wide, "aaaaa bbbbbb" has the pen at 60
                // after the space. The fifth b would end at 110, so the space becomes a break and
                // the pen falls from 100 to 40, the width of the b's already moved down. A word
                // with no space before it on its line runs over the edge.
                if (pen + adv > box.x && space) {
                    *space = U'\n';
                    pen -= penAfterSpace;
                    space = nullptr;
                }
                pen += adv;
            }
    };
    int px = std::max(1, static_cast<int>(std::lround(fontSize * canvasScale)));
    wrapAt(px);
    if (bestFit) {
        const int minPx = std::max(1, px / 2);
        // Shrinks by a tenth at a time, down to half the size: 40 goes to 36, 32, 28, 25, 22 and
        // 20. Integer division lowers the size at each step, so the loop ends; at the minimum the
        // text may still overflow.
        while (px > minPx) {
            const glm::vec2 m = measure(px);
            if (m.x <= box.x && m.y <= box.y) break;
            px = std::max(minPx, px * 9 / 10);
            wrapAt(px);
        }
    }
    laidPixels_ = px;
    const float lineH = atlas.LineHeight(px) * lineSpacing;
    const float ascent = atlas.Ascent(px);

    struct Line {
        std::size_t first, firstCaret;
        float width;
    };
    thread_local std::vector<Line> lines;
    lines.clear();
    lines.push_back({0, 0, 0.0f});
    float pen = 0.0f;
    // Puts the top of the first line at y = 0, with the text hanging below; the shift at the end
    // lifts it into the box.
    float baseline = -ascent;
    for (const auto& run : runs) {
        for (char32_t c : run.text) {
            if (c == '\n') {
                // A line break has a caret place too. With one for each character and one after
                // the last, a caret index equals a character index.
                carets_.push_back({pen, baseline});
                lines.back().width = pen;
                pen = 0.0f;
                baseline -= lineH;
                lines.push_back({placed_.size(), carets_.size(), 0.0f});
                continue;
            }
            // Added before the glyph is looked up, so a character that cannot be drawn still keeps
            // the indices in step.
            carets_.push_back({pen, baseline});
            const UiGlyph* g = atlas.Glyph(c, px);
            if (!g) continue;
            if (g->visible) {
                Placed p;
                // bearingY reaches from the baseline to the glyph's top, so taking off its height
                // gives the bottom edge.
                p.min = {pen + g->bearingX, baseline + g->bearingY - g->region.size.y};
                p.max = p.min + g->region.size;
                p.region = g->region;
                p.color = run.color;
                p.hasColor = run.hasColor;
                placed_.push_back(p);
            }
            pen += g->advance;
        }
    }
    carets_.push_back({pen, baseline});
    lines.back().width = pen;
    // A reset leaves glyphs placed earlier pointing at old atlas regions, so the whole text is
    // laid out again. The inner call finishes the job on the same shared buffers, which is why
    // this one returns straight after it.
    if (atlas.generation() != generation && again) {  // the atlas dropped its glyphs while this text was added
        Layout(r, canvasScale, false);  // once: a text too big for the whole atlas shows what fits
        return;
    }

    float blockW = 0.0f;
    for (const auto& l : lines) blockW = std::max(blockW, l.width);
    const float blockH = static_cast<float>(lines.size()) * lineH;
    // Relies on the alignments being numbered in rows of three, left to right and top to bottom: 5
    // gives h = 2 and v = 1, which is right and middle.
    const int h = static_cast<int>(alignment) % 3, v = static_cast<int>(alignment) / 3;
    // For a box 100 high and a block of 40, the top of the block goes to 100, 70 or 40.
    const float top = v == 0 ? box.y : v == 1 ? (box.y + blockH) * 0.5f : blockH;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const float x = h == 0 ? 0.0f : h == 1 ? (box.x - lines[li].width) * 0.5f : box.x - lines[li].width;
        // A line's glyphs and carets end where those of the next line begin.
        const std::size_t endP = li + 1 < lines.size() ? lines[li + 1].first : placed_.size();
        const std::size_t endC = li + 1 < lines.size() ? lines[li + 1].firstCaret : carets_.size();
        // Whole pixels keep glyphs sharp.
        const glm::vec2 shift{std::round(x), std::round(top)};
        for (std::size_t i = lines[li].first; i < endP; ++i) {
            placed_[i].min += shift;
            placed_[i].max += shift;
        }
        for (std::size_t i = lines[li].firstCaret; i < endC; ++i) carets_[i] += shift;
    }
    pixelScale_ = 1.0f / canvasScale;
    // Converted back to canvas units, which is what PreferredSize is compared with in Refresh.
    laidSize_ = glm::vec2(blockW, blockH) * pixelScale_;
}

glm::vec2 Text::CaretPosition(std::size_t index) const {
    // An index past the end gives the place after the last character.
    if (carets_.empty()) return {0.0f, 0.0f};
    return carets_[std::min(index, carets_.size() - 1)] * pixelScale_;
}

void Text::Fill(UiMeshBuilder& out, const UiRect& r, float canvasScale, Color tint) {
    if (text_.empty()) {
        laidText_.clear();
        return;
    }
    if (text_ != laidText_ || r.Size() != laidRect_ || canvasScale != laidScale_ || fontSize != laidFont_ ||
        alignment != laidAlign_ || richText != laidRich_ || bestFit != laidFit_ || wrap != laidWrap_ ||
        UiAtlas::Shared().generation() != laidGeneration_)
        Layout(r, canvasScale);
    // The tint reaches plain text in full, but tagged colours and the shadow take only its alpha:
    // they fade with a group without being recoloured.
    const Color base = color * tint;
    auto emit = [&](glm::vec2 offset, bool asShadow) {
        for (const Placed& p : placed_) {
            Color c = asShadow ? Color(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * base.a)
                               : p.hasColor ? Color(p.color.r, p.color.g, p.color.b, p.color.a * base.a) : base;
            out.Quad(r.min + p.min * pixelScale_ + offset, r.min + p.max * pixelScale_ + offset, p.region.uvMin,
                     p.region.uvMax, c);
        }
    };
    // Emitted first so that the letters are painted over it.
    if (shadow) emit(shadowOffset, true);
    emit({0.0f, 0.0f}, false);
}

// --- Controls -------------------------------------------------------------------------------------------

bool Selectable::focusedWithRing() const { return UiFocus::RingVisible() && UiFocus::Current() == this; }

Color Selectable::CurrentTint() const {
    // The order of the tests is the priority: disabled, pressed, highlighted, normal.
    if (!interactable_) return disabledColor;
    if (pressed_) return pressedColor;
    if (hovered_ || focusedWithRing()) return highlightedColor;
    return normalColor;
}

void Selectable::OnPointerDown(const PointerEvent&) { pressed_ = interactable_; }

void Button::OnPointerClick(const PointerEvent&) { Click(); }

void Button::Click() {
    // Checked here because UiFocus::Submit calls Click directly, without the pointer routing and
    // its checks.
    if (!interactable_ || !IsActiveAndEnabled()) return;
    onClick.Invoke();
}

float Slider::Clamp(float v) const {
    // Sorting the ends allows a reversed slider, with minValue above maxValue; std::clamp requires
    // its lower bound not to exceed the upper.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero.
    return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValue(float v) {
    v = Clamp(v);
    // Listeners hear only real changes, so one that sets the same value again does not start a
    // loop.
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { value_ = Clamp(v); }

void Slider::FromPointer(glm::vec2 p) {
    if (!interactable_) return;
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    const UiRect r = rt->WorldRect();
    const float w = r.Size().x;
    if (w <= 0.0f) return;
    // On a slider from x = 50 to 250, a pointer at 100 gives t = 0.25, which is 2.5 in a range of
    // 0 to 10. Outside the ends t stays at 0 or 1, so a drag may leave the slider.
    const float t = std::clamp((p.x - r.min.x) / w, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    FromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) { FromPointer(e.position); }

// Shows the value by moving anchors: the fill spans that share of its parent, and the handle is
// moved along x alone.
void Slider::LateUpdate() {
    const float t = std::clamp(normalizedValue(), 0.0f, 1.0f);
    if (fillRect) {
        fillRect->anchorMin = {0.0f, 0.0f};
        fillRect->anchorMax = {t, 1.0f};
    }
    if (handleRect) {
        handleRect->anchorMin.x = handleRect->anchorMax.x = t;
    }
}

void InputField::SetText(std::string_view t) {
    if (text_ == t) return;
    // chars_ and text_ hold the same content, one by character for the caret and the other in
    // UTF-8 for listeners. Both, and the caret, are brought up to date before anyone is notified.
    chars_ = Utf8ToU32(t);
    text_.assign(t);
    caretPos_ = std::min(caretPos_, chars_.size());
    onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (!interactable_) return;
    const bool was = focused_;
    // The caret jumps to the end only when the edit starts; activating a field already in use
    // leaves it in place and does not repeat onSelect.
    if (!focused_) caretPos_ = chars_.size();
    focused_ = true;
    blink_ = 0.0f;
    // Lets Update recognise the Return press that opened the field through UiFocus::Submit, which
    // would otherwise close it in the same frame.
    activatedFrame_ = Time::FrameCount();
    UiFocus::Editing(this, true);
    if (!was) onSelect.Invoke();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the listeners run, so that one which calls this again returns at once.
    focused_ = false;
    UiFocus::Editing(this, false);
    onEndEdit.Invoke(text_);
    onDeselect.Invoke();
}

void InputField::Type(std::string_view utf8) {
    bool changed = false;
    for (char32_t c : Utf8ToU32(utf8)) {
        if (c < 0x20 || c == 0x7F) continue;
        // The limit counts characters, not bytes, and what exceeds it is dropped.
        if (characterLimit > 0 && chars_.size() >= characterLimit) break;
        // The validator may replace the character, or reject it by returning 0. It is given text_,
        // which is why the string is rebuilt after each insertion, while onValueChanged fires once
        // at the end.
        if (onValidateInput) c = onValidateInput(text_, static_cast<int>(caretPos_), c);
        if (c == 0) continue;
        chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(caretPos_), c);
        ++caretPos_;
        text_ = U32ToUtf8(chars_);
        changed = true;
    }
    if (changed) onValueChanged.Invoke(text_);
    blink_ = 0.0f;
}

void InputField::Update() {
    if (!focused_) return;
    Type(Input::InputString());
    // Ctrl+V pastes the clipboard's first line (what a one-line field can hold of it)
    const bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
    if (ctrl && Input::GetKeyDown(KeyCode::V) && leerPortapapeles) {
        std::string pegado = leerPortapapeles();
        // Without a line break the search gives the largest size, so kPegadoMaximo applies. A
        // shorter text is then padded with zero bytes, which Type skips as control characters.
        pegado.resize(std::min(pegado.find_first_of("\r\n"), kPegadoMaximo));
        Type(pegado);
    }
    bool changed = false;
    if (Input::GetKeyDown(KeyCode::Backspace) && caretPos_ > 0) {
        // Steps the caret back first, so the character before it goes and the caret stays at the
        // gap.
        chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(--caretPos_));
        changed = true;
    }
    if (Input::GetKeyDown(KeyCode::Delete) && caretPos_ < chars_.size()) {
        chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(caretPos_));
        changed = true;
    }
    if (Input::GetKeyDown(KeyCode::LeftArrow) && caretPos_ > 0) --caretPos_;
    if (Input::GetKeyDown(KeyCode::RightArrow) && caretPos_ < chars_.size()) ++caretPos_;
    if (Input::GetKeyDown(KeyCode::Home)) caretPos_ = 0;
    if (Input::GetKeyDown(KeyCode::End)) caretPos_ = chars_.size();
    if (changed) {
        text_ = U32ToUtf8(chars_);
        onValueChanged.Invoke(text_);
    }
    // Return ends the editing (not the press that started it), Escape cancels it.
    if ((Input::GetKeyDown(KeyCode::Return) && activatedFrame_ != Time::FrameCount()) || Input::GetKeyDown(KeyCode::Escape))
        DeactivateInputField();
}

void InputField::LateUpdate() { Refresh(); }

void InputField::OnDisable() {
    Selectable::OnDisable();
    // A field that is hidden while being edited still reports onEndEdit.
    DeactivateInputField();
}

void InputField::Refresh() {
    // Advances by calls, not by measured time: the caret is shown for about 30 and hidden for
    // about 30.
    blink_ += 1.0f / 60.0f;
    if (blink_ >= 1.0f) blink_ -= 1.0f;
    // A text wider than the field shows its end (where the caret is while typing) after an ellipsis: the
    // characters hidden at the start follow last frame's layout, dropping what overflowed and taking one back
    // once there is clear room, so the shown part settles in a frame or two without flickering.
    const std::size_t hasta = focused_ ? caretPos_ : chars_.size();
    std::size_t shown = chars_.size();
    if (textComponent && textComponent->rect()) {
        const float ancho = textComponent->rect()->WorldRect().Size().x;
        const float laid = textComponent->PreferredSize().x;
        // Counts what the last layout showed, with the ellipsis as one character: 30 characters
        // with 11 hidden show 19 + 1 = 20.
        const std::size_t visibles = chars_.size() - std::min(hidden_, chars_.size()) + (hidden_ > 0 ? 1 : 0);
        const float porLetra = visibles > 0 ? laid / static_cast<float>(visibles) : 0.0f;
        // Thirteen letters 130 wide in a field of 100 average 10 each. The overflow of 30 hides 3,
        // and the first time one more goes to make room for the ellipsis, leaving 9 letters and
        // the ellipsis, about 100 wide.
        if (ancho > 0.0f && porLetra > 0.0f && laid > ancho)
            hidden_ += static_cast<std::size_t>(std::ceil((laid - ancho) / porLetra)) + (hidden_ == 0 ? 1 : 0);
        else if (hidden_ > 0 && laid + 2.0f * porLetra < ancho)
            --hidden_;
        hidden_ = std::min(hidden_, hasta);
        shown = chars_.size() - hidden_;
    } else {
        hidden_ = 0;
    }
    if (textComponent) {
        // Typed tags have to appear as typed; if they were parsed, the caret places would no
        // longer match the characters.
        textComponent->richText = false;
        if (hidden_ == 0) {
            textComponent->SetText(text_);
        } else {
            std::u32string vista = U"\u2026";
            vista.append(chars_, hidden_, shown);
            textComponent->SetText(U32ToUtf8(vista));
        }
    }
    if (placeholder) placeholder->SetEnabled(text_.empty() && !focused_);
    if (caret) {
        caret->SetEnabled(focused_ && blink_ < 0.5f);
        if (auto* rt = caret->rect(); rt && textComponent) {
            rt->anchorMin = rt->anchorMax = {0.0f, 0.0f};
            rt->pivot = {0.0f, 0.0f};
            // The ellipsis takes index 0 of the shown text, so with 10 hidden a caret at 12 is
            // found at index 3.
            const glm::vec2 at = textComponent->CaretPosition(hidden_ > 0 ? caretPos_ - hidden_ + 1 : caretPos_);
            // Starts a quarter of the font size below the baseline, so that the bar also spans
            // letters that hang under it.
            rt->anchoredPosition = {at.x, at.y - textComponent->fontSize * 0.25f};
            rt->sizeDelta = {std::max(2.0f, textComponent->fontSize * 0.08f), textComponent->fontSize * 1.1f};
        }
    }
}

}  // namespace rieles
