#pragma once
// Turns characters into glyph metrics and coverage pixels for the user interface's text. The window backend
// installs one that reads a real font; without one, a headless rasteriser makes deterministic box glyphs so
// that texts can be laid out, measured and drawn in tests with no font at all.

#include <cstdint>
#include <memory>
#include <vector>

namespace rieles {

struct GlyphBitmap {
    int width = 0;   // pixels of coverage (0 for blanks)
    int height = 0;
    int bearingX = 0;  // from the pen to the left edge of the pixels
    int bearingY = 0;  // from the baseline up to the top edge of the pixels
    float advance = 0.0f;  // pen move after the glyph
    std::vector<std::uint8_t> alpha;  // width × height, rows from the top
};

class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    // Distance from the baseline to the top of the tallest glyphs, and from one baseline to the next, at a
    // pixel size.
    virtual float Ascent(int pixelSize) = 0;
    virtual float LineHeight(int pixelSize) = 0;
    // False when the character cannot be drawn (it is then skipped).
    virtual bool Glyph(char32_t c, int pixelSize, GlyphBitmap& out) = 0;

    // The rasteriser texts use (the headless one until a backend installs its own).
    static TextRasterizer& Current();
    static void SetCurrent(std::shared_ptr<TextRasterizer> r);  // null: back to the headless one
    // Changes with every SetCurrent (glyphs made by another rasteriser are then stale).
    static std::uint32_t Generation();
};

// Box glyphs: every visible character is a filled box 0.5 × 0.7 of the size, advancing 0.6 of it; a space
// advances the same and draws nothing.
class HeadlessTextRasterizer final : public TextRasterizer {
public:
    float Ascent(int pixelSize) override;
    float LineHeight(int pixelSize) override;
    bool Glyph(char32_t c, int pixelSize, GlyphBitmap& out) override;
};

}  // namespace rieles
