/*
 * Holds the rasteriser that texts share, with a box-glyph one until SetCurrent installs another,
 * and counts the changes so that cached glyphs can be recognised as stale.
 */
#include "engine/ui/TextRasterizer.h"

#include <algorithm>
#include <cmath>

namespace rieles {
namespace {
std::shared_ptr<TextRasterizer>& Slot() {
    static std::shared_ptr<TextRasterizer> s = std::make_shared<HeadlessTextRasterizer>();
    return s;
}
std::uint32_t gGeneration = 0;
}  // namespace

TextRasterizer& TextRasterizer::Current() { return *Slot(); }
void TextRasterizer::SetCurrent(std::shared_ptr<TextRasterizer> r) {
    // The previous rasteriser is destroyed here unless someone else shares it, so a reference from
    // Current must not be kept across this call.
    Slot() = r ? std::move(r) : std::make_shared<HeadlessTextRasterizer>();
    ++gGeneration;
}
std::uint32_t TextRasterizer::Generation() { return gGeneration; }

float HeadlessTextRasterizer::Ascent(int px) { return std::round(static_cast<float>(px) * 0.8f); }
float HeadlessTextRasterizer::LineHeight(int px) { return std::round(static_cast<float>(px) * 1.2f); }

bool HeadlessTextRasterizer::Glyph(char32_t c, int px, GlyphBitmap& out) {
    if (c < 0x20) return false;
    out.advance = std::round(static_cast<float>(px) * 0.6f);
    if (c == U' ' || c == 0xA0) {
        out.width = out.height = 0;
        out.alpha.clear();
        return true;
    }
    // At 20 pixels the box is 10 × 14, starts 1 pixel after the pen and advances 12. It stands on
    // the baseline because bearingY equals its height.
    out.width = std::max(1, static_cast<int>(std::lround(px * 0.5)));
    out.height = std::max(1, static_cast<int>(std::lround(px * 0.7)));
    out.bearingX = std::max(0, static_cast<int>(std::lround(px * 0.05)));
    out.bearingY = out.height;
    out.alpha.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 255);
    return true;
}

}  // namespace rieles
