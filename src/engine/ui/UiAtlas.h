#pragma once
// The one picture the user interface draws from: a white block for plain fills, the shapes drawn in code
// (rounded panels, circles, star, lock, chest, coin, gem, play, pause, tick, cross, metronome, pencil, restart arrow, clock…) and the glyphs of the
// texts at the sizes they are shown. Everything the canvas draws from it goes into one mesh, one draw.
//
// One texture for the program, one byte of coverage a pixel, changed in place: a glyph added on first use
// marks only its own rectangle, so a drawing backend uploads that and nothing more. The first glyph of a
// pixel size brings that size's digits with it (scores and counters change while playing); Preload
// rasterises the other words a screen will show, before it is shown.

#include "engine/render/Material.h"
#include "engine/ui/TextRasterizer.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rieles {

enum class UiShape : std::uint8_t {
    None,  // a plain fill
    RoundedPanel,  // nine-sliced: corners keep their size
    Circle,
    Ring,
    Star,
    Lock,
    Chest,
    Coin,
    Gem,
    Play,
    Pause,
    Tick,
    Cross,
    RoundedOutline,  // nine-sliced: the rim of a rounded panel (the focus ring)
    Gear,
    Speaker,
    Globe,
    Metronome,  // practice: a metronome with its arm swung aside
    Pencil,     // making levels of one's own
    Restart,    // play again: a circular arrow turning back
    Clock,      // a span of time: a dial with two hands
    NoneSign,   // nothing: a ring crossed by a slash
    PlayBack,   // the play triangle pointing left: a step back in the song
    Count
};

struct UiRegion {
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
    glm::vec2 size{0.0f};     // pixels in the atlas
    float border = 0.0f;      // nine-slice border in atlas pixels (0: stretched)
};

struct UiGlyph {
    UiRegion region;
    float advance = 0.0f;
    float bearingX = 0.0f;
    float bearingY = 0.0f;
    bool visible = false;
};

class UiAtlas {
public:
    static constexpr int kSize = 2048;
    UiAtlas();

    const UiRegion& White() const { return white_; }
    const UiRegion& Shape(UiShape s);
    // Null when the character cannot be drawn.
    const UiGlyph* Glyph(char32_t c, int pixelSize);
    float Ascent(int pixelSize) { return TextRasterizer::Current().Ascent(pixelSize); }
    float LineHeight(int pixelSize) { return TextRasterizer::Current().LineHeight(pixelSize); }

    // The texture with everything added so far (the same one for the atlas's life).
    const std::shared_ptr<Texture>& texture() { return texture_; }
    // Rasterises `utf8`'s characters at `pixelSize` now.
    void Preload(std::string_view utf8, int pixelSize);
    // Glyphs added since the atlas was made (or its glyphs last started again).
    std::uint64_t glyphsAdded() const { return glyphsAdded_; }
    // Increases whenever the glyphs were dropped to make room: laid-out texts must be laid out again.
    std::uint32_t generation();
    std::size_t glyphCount() const { return glyphs_.size(); }

    static UiAtlas& Shared();

private:
    bool Place(int w, int h, glm::ivec2& at);
    UiRegion Add(int w, int h, const std::vector<std::uint8_t>& alpha, float border);
    void ResetGlyphs();
    void FollowRasterizer();

    std::shared_ptr<Texture> texture_;
    std::uint64_t glyphsAdded_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    int glyphAreaY_ = 0;  // where the glyphs start (shapes stay when glyphs are dropped)
    UiRegion white_;
    UiRegion shapes_[static_cast<int>(UiShape::Count)];
    bool shapeMade_[static_cast<int>(UiShape::Count)] = {};
    std::unordered_map<std::uint64_t, UiGlyph> glyphs_;
    std::vector<int> sizes_;  // pixel sizes with glyphs
    std::uint32_t generation_ = 0;
    std::uint32_t rasterizer_ = 0;  // the rasteriser generation the glyphs come from
    GlyphBitmap scratch_;
};

}  // namespace rieles
