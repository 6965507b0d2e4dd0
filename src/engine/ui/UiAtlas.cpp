/*
 * Packs coverage rectangles into one square texture, left to right on shelves that follow one
 * another downwards. The constructor fills the top with the white block and the shapes, which
 * Inside tests point by point, then closes that area; Glyph adds characters below it on demand
 * through Place and Add, which share the shelf cursors. When a glyph finds no room, or the
 * rasteriser's generation changes while glyphs are cached, ResetGlyphs empties only the lower area
 * and raises the generation. Glyph pointers and texture coordinates that callers keep hold just
 * until then.
 */
#include "engine/ui/UiAtlas.h"

#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {

constexpr int kShapeSize = 64;
// Serves both as the corner radius Inside draws and as the nine-slice border the constructor
// stores, so that the slices cut exactly where the corners end.
constexpr int kPanelRadius = 24;

// Clamping t to the segment's ends gives strokes built on this distance round caps. a and b must
// differ, as their squared distance is the divisor.
float SegDist(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

// Even-odd rule: each edge that a ray from p towards +x crosses flips the answer. Edges with both
// ends on the same side of p.y are skipped before the division, so a horizontal edge cannot divide
// by zero.
bool InPolygon(glm::vec2 p, const glm::vec2* v, int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++)
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            in = !in;
    return in;
}

bool InBox(glm::vec2 p, glm::vec2 lo, glm::vec2 hi) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; }

// Whether point p (x right, y up, -1 .. 1) lies inside the shape.
bool Inside(UiShape s, glm::vec2 p) {
    const float r = glm::length(p);
    switch (s) {
        case UiShape::RoundedPanel: {
            // Corners of radius kPanelRadius in a kShapeSize square.
            const float k = 1.0f - 2.0f * kPanelRadius / kShapeSize;
            // Here k is 0.25, so q is how far p reaches beyond the central square. At (1, 0) q is
            // (0.75, 0) and p is inside; at (1, 1) its length is about 1.06, over 0.75, and the
            // corner is cut.
            const glm::vec2 q = glm::max(glm::abs(p) - glm::vec2(k), glm::vec2(0.0f));
            return glm::length(q) <= 1.0f - k;
        }
        case UiShape::Circle: return r <= 0.95f;
        case UiShape::Ring: return r <= 0.95f && r >= 0.7f;
        case UiShape::Star: {
            glm::vec2 v[10];
            for (int i = 0; i < 10; ++i) {
                // Starts straight up and steps 36 degrees, alternating outer and inner points; the
                // whole star then sits 0.05 lower.
                const float a = 1.5707963f + static_cast<float>(i) * 0.6283185f;
                const float rad = i % 2 == 0 ? 0.95f : 0.40f;
                v[i] = {std::cos(a) * rad, std::sin(a) * rad - 0.05f};
            }
            return InPolygon(p, v, 10);
        }
        case UiShape::Lock: {
            if (InBox(p, {-0.7f, -0.9f}, {0.7f, 0.15f})) return !(glm::length(p - glm::vec2(0, -0.3f)) < 0.14f);
            const glm::vec2 c{0.0f, 0.15f};
            const float d = glm::length(p - c);
            return p.y >= 0.15f && d <= 0.55f && d >= 0.35f;
        }
        case UiShape::Chest: {
            if (!InBox(p, {-0.9f, -0.75f}, {0.9f, 0.55f})) return false;
            if (std::abs(p.y - 0.05f) < 0.06f) return false;                  // the lid's edge
            if (InBox(p, {-0.12f, -0.25f}, {0.12f, 0.12f})) return false;     // the clasp
            return true;
        }
        case UiShape::Coin: return r <= 0.95f && !(r >= 0.62f && r <= 0.74f);
        case UiShape::Gem: {
            const glm::vec2 v[] = {{-0.55f, 0.6f}, {0.55f, 0.6f}, {0.95f, 0.2f}, {0.0f, -0.9f}, {-0.95f, 0.2f}};
            return InPolygon(p, v, 5);
        }
        case UiShape::Play: {
            const glm::vec2 v[] = {{-0.6f, -0.85f}, {0.85f, 0.0f}, {-0.6f, 0.85f}};
            return InPolygon(p, v, 3);
        }
        case UiShape::Pause: return InBox(p, {-0.7f, -0.8f}, {-0.2f, 0.8f}) || InBox(p, {0.2f, -0.8f}, {0.7f, 0.8f});
        case UiShape::Tick:
            return SegDist(p, {-0.75f, 0.0f}, {-0.25f, -0.55f}) < 0.16f || SegDist(p, {-0.25f, -0.55f}, {0.8f, 0.65f}) < 0.16f;
        case UiShape::Cross:
            return SegDist(p, {-0.7f, -0.7f}, {0.7f, 0.7f}) < 0.17f || SegDist(p, {-0.7f, 0.7f}, {0.7f, -0.7f}) < 0.17f;
        case UiShape::RoundedOutline:
            // A point is on the rim when it is in the panel but leaves it once scaled up by 1 /
            // 0.82. On the horizontal axis 0.9 becomes about 1.10 and is rim, while 0.8 becomes
            // about 0.98 and stays hollow.
            return Inside(UiShape::RoundedPanel, p) && !Inside(UiShape::RoundedPanel, p * (1.0f / 0.82f));
        case UiShape::Gear: {
            if (r < 0.27f) return false;
            if (r <= 0.66f) return true;
            // The cosine peaks eight times a turn, which makes eight teeth; a higher threshold
            // would narrow them.
            return r <= 0.93f && std::cos(8.0f * std::atan2(p.y, p.x)) > 0.25f;
        }
        case UiShape::Speaker: {
            const glm::vec2 cone[] = {{-0.45f, -0.3f}, {0.05f, -0.72f}, {0.05f, 0.72f}, {-0.45f, 0.3f}};
            if (InBox(p, {-0.85f, -0.3f}, {-0.4f, 0.3f}) || InPolygon(p, cone, 4)) return true;
            const glm::vec2 q = p - glm::vec2(0.05f, 0.0f);
            const float d = glm::length(q);
            const bool wave = (d >= 0.36f && d <= 0.5f) || (d >= 0.66f && d <= 0.8f);
            return wave && q.x > 0.12f && std::abs(q.y) < q.x * 1.1f;
        }
        case UiShape::Globe: {
            if (r > 0.95f) return false;
            if (r >= 0.8f) return true;
            // e is 1 on an ellipse 0.42 wide and 0.8 high from the centre, so the band just below
            // 1 draws the curved meridian.
            const float e = (p.x / 0.42f) * (p.x / 0.42f) + (p.y / 0.8f) * (p.y / 0.8f);
            return (e >= 0.68f && e <= 1.0f) || std::abs(p.x) < 0.07f || std::abs(p.y) < 0.07f ||
                   std::abs(std::abs(p.y) - 0.45f) < 0.06f;
        }
        case UiShape::Metronome: {
            // A trapezoid case with a solid foot, and the arm with its weight swung to the right.
            const glm::vec2 caja[] = {{-0.72f, -0.92f}, {0.72f, -0.92f}, {0.3f, 0.9f}, {-0.3f, 0.9f}};
            const glm::vec2 hueco[] = {{-0.5f, -0.52f}, {0.5f, -0.52f}, {0.17f, 0.68f}, {-0.17f, 0.68f}};
            if (InPolygon(p, caja, 4) && !InPolygon(p, hueco, 4)) return true;
            return SegDist(p, {0.0f, -0.55f}, {0.52f, 0.66f}) < 0.085f || glm::length(p - glm::vec2(0.3f, 0.15f)) < 0.17f;
        }
        case UiShape::Pencil: {
            // Along the diagonal from the lower left (the point) to the upper right (the eraser).
            const float u = (p.x + p.y) * 0.70710678f;
            // v is the distance from the diagonal. In the point it may reach 0.25 × (u + 0.95) /
            // 0.5, so the half-width grows from 0 at u = -0.95 to 0.125 at u = -0.7.
            const float v = std::abs(p.x - p.y) * 0.70710678f;
            if (u < -0.95f || u > 0.95f || v > 0.25f) return false;
            if (u < -0.45f) return v < 0.25f * (u + 0.95f) / 0.5f && !(u > -0.52f);  // the sharpened point
            return !(u > 0.52f && u < 0.6f);                                           // the eraser's band
        }
        case UiShape::Restart: {
            // Three quarters of a thick ring, open at the upper right, whose end there carries the arrowhead
            // (turning anticlockwise, back to the start).
            const float a = std::atan2(p.y, p.x);
            constexpr float kFin = 0.35f, kHueco = 1.35f;  // the arrow's end and the gap's far side (radians)
            if (r >= 0.5f && r <= 0.78f && !(a > kFin && a < kHueco)) return true;
            const glm::vec2 radial{std::cos(kFin), std::sin(kFin)};
            // The radial direction turned a quarter anticlockwise, which pushes the arrowhead's
            // tip into the gap.
            const glm::vec2 avance{-radial.y, radial.x};
            const glm::vec2 punta[] = {radial * 0.28f, radial * 1.0f, radial * 0.64f + avance * 0.42f};
            return InPolygon(p, punta, 3);
        }
        case UiShape::Clock: {
            if (r > 0.95f) return false;
            if (r >= 0.76f) return true;
            return SegDist(p, {0.0f, 0.0f}, {0.0f, 0.55f}) < 0.1f || SegDist(p, {0.0f, 0.0f}, {0.38f, -0.12f}) < 0.1f;
        }
        case UiShape::PlayBack: return Inside(UiShape::Play, {-p.x, p.y});
        case UiShape::NoneSign:
            return (r <= 0.92f && r >= 0.72f) || (r < 0.8f && SegDist(p, {-0.6f, 0.6f}, {0.6f, -0.6f}) < 0.1f);
        default: return true;
    }
}

}  // namespace

UiAtlas::UiAtlas()
    : texture_(Texture::Blank(kSize, kSize, "UiAtlas", TextureFormat::Alpha8)) {
    // White block (a few pixels so that filtering never reaches a neighbour).
    std::vector<std::uint8_t> white(8 * 8, 255);
    // Must be the first placement, because Add hands out white_ whenever it finds no room.
    white_ = Add(8, 8, white, 0.0f);
    const float inset = 2.0f / kSize;  // sample its middle only
    white_.uvMin += inset;
    white_.uvMax -= inset;
    // Shapes, supersampled 4 × 4 for smooth edges.
    std::vector<std::uint8_t> a(kShapeSize * kShapeSize);
    for (int s = 1; s < static_cast<int>(UiShape::Count); ++s) {
        for (int y = 0; y < kShapeSize; ++y)
            for (int x = 0; x < kShapeSize; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        // Samples sit at the centres of a 4 × 4 grid in the pixel: the first x is
                        // 0.125 / 64 × 2 - 1, about -0.996. y is flipped because row 0 is the top
                        // of the picture.
                        const glm::vec2 p{(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / kShapeSize * 2.0f - 1.0f,
                                          1.0f - (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / kShapeSize * 2.0f};
                        hits += Inside(static_cast<UiShape>(s), p);
                    }
                // Sixteen hits give 255 and eight give 127, the division rounding down.
                a[static_cast<std::size_t>(y * kShapeSize + x)] = static_cast<std::uint8_t>(hits * 255 / 16);
            }
        shapes_[s] = Add(kShapeSize, kShapeSize, a, 
                         static_cast<UiShape>(s) == UiShape::RoundedPanel || static_cast<UiShape>(s) == UiShape::RoundedOutline
                             ? kPanelRadius
                             : 0.0f);
    }
    shapes_[0] = white_;
    // Glyphs go on fresh shelves below.
    shelfY_ += shelfH_;
    shelfX_ = 0;
    shelfH_ = 0;
    glyphAreaY_ = shelfY_;
}

UiAtlas& UiAtlas::Shared() {
    static UiAtlas atlas;
    return atlas;
}

const UiRegion& UiAtlas::Shape(UiShape s) {
    const int i = static_cast<int>(s);
    return i > 0 && i < static_cast<int>(UiShape::Count) ? shapes_[i] : white_;
}

// Reserves a cell two pixels larger than the picture each way and returns the spot one pixel in,
// which keeps neighbours two pixels apart. A refusal for lack of height may already have moved to
// a new shelf; ResetGlyphs puts the cursors back.
bool UiAtlas::Place(int w, int h, glm::ivec2& at) {
    if (w + 2 > kSize) return false;
    if (shelfX_ + w + 2 > kSize) {
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 2 > kSize) return false;
    at = {shelfX_ + 1, shelfY_ + 1};
    shelfX_ += w + 2;
    shelfH_ = std::max(shelfH_, h + 2);
    return true;
}

// alpha must hold at least w × h bytes, top row first. Without room the result is white_, and the
// texture is left as it was.
UiRegion UiAtlas::Add(int w, int h, const std::vector<std::uint8_t>& alpha, float border) {
    glm::ivec2 at{0};
    if (!Place(w, h, at)) return white_;
    auto& px = texture_->EditPixels();
    for (int y = 0; y < h; ++y)
        std::copy_n(alpha.begin() + static_cast<std::ptrdiff_t>(y * w), w,
                    px.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(at.y + y) * kSize + static_cast<std::size_t>(at.x)));
    texture_->MarkChanged({at.x, at.y, w, h});
    UiRegion r;
    // Texture rows are stored from the top; v = 0 is the bottom of the picture.
    r.uvMin = {static_cast<float>(at.x) / kSize, 1.0f - static_cast<float>(at.y + h) / kSize};
    r.uvMax = {static_cast<float>(at.x + w) / kSize, 1.0f - static_cast<float>(at.y) / kSize};
    r.size = {static_cast<float>(w), static_cast<float>(h)};
    r.border = border;
    return r;
}

void UiAtlas::ResetGlyphs() {
    glyphs_.clear();
    // With the sizes forgotten too, the next uncached glyph of a size brings its digits back.
    sizes_.clear();
    auto& px = texture_->EditPixels();
    std::fill(px.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(glyphAreaY_) * kSize), px.end(), 0);
    texture_->MarkChanged({0, glyphAreaY_, kSize, kSize - glyphAreaY_});
    shelfX_ = 0;
    shelfH_ = 0;
    shelfY_ = glyphAreaY_;
    glyphsAdded_ = 0;
    ++generation_;
}

void UiAtlas::FollowRasterizer() {
    if (rasterizer_ == TextRasterizer::Generation()) return;
    rasterizer_ = TextRasterizer::Generation();
    if (!glyphs_.empty()) ResetGlyphs();  // another font: every text lays itself out again
}

// Checks the rasteriser first, so a caller learns of a font change even before it asks for a
// glyph.
std::uint32_t UiAtlas::generation() {
    FollowRasterizer();
    return generation_;
}

// The pointer survives later insertions, since the map does not move its elements, but not a
// reset, which any later call may cause.
const UiGlyph* UiAtlas::Glyph(char32_t c, int pixelSize) {
    FollowRasterizer();
    pixelSize = std::clamp(pixelSize, 1, 512);
    // The clamp to 512 keeps the size within the low 16 bits, so keys cannot collide: 'A' (65) at
    // size 32 gives 65 × 65536 + 32 = 4259872.
    const std::uint64_t key = (static_cast<std::uint64_t>(c) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (std::find(sizes_.begin(), sizes_.end(), pixelSize) == sizes_.end()) {
        // A size seen for the first time: its digits too, now, before the numbers on screen start changing.
        // (First, so that a reset they might cause cannot take the glyph about to be returned.)
        sizes_.push_back(pixelSize);
        Preload("0123456789", pixelSize);
    }
    // Has to follow the preload, which rasterises into the same scratch_. A failure is not cached,
    // so the character is tried again at the next request.
    if (!TextRasterizer::Current().Glyph(c, pixelSize, scratch_)) return nullptr;
    UiGlyph g;
    g.advance = scratch_.advance;
    g.bearingX = static_cast<float>(scratch_.bearingX);
    g.bearingY = static_cast<float>(scratch_.bearingY);
    // A character without pixels, such as a space, takes no room but is still cached with its
    // advance and visible left false.
    if (scratch_.width > 0 && scratch_.height > 0 &&
        scratch_.alpha.size() >= static_cast<std::size_t>(scratch_.width) * static_cast<std::size_t>(scratch_.height)) {
        glm::ivec2 at;
        if (!Place(scratch_.width, scratch_.height, at)) {
            ResetGlyphs();  // full: start the glyphs again (texts lay themselves out anew)
        } else {
            // Only the x cursor needs to go back: if the trial opened a new shelf, Add lands at
            // the start of that same shelf.
            shelfX_ -= scratch_.width + 2;  // undo the trial placement; Add places it again
        }
        g.region = Add(scratch_.width, scratch_.height, scratch_.alpha, 0.0f);
        g.visible = true;
        ++glyphsAdded_;
    }
    return &glyphs_.emplace(key, g).first->second;
}

void UiAtlas::Preload(std::string_view utf8, int pixelSize) {
    for (char32_t c : Utf8ToU32(utf8)) Glyph(c, pixelSize);
}

}  // namespace rieles
