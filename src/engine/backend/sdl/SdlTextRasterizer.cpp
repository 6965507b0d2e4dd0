/*
 * Measures and draws single glyphs as coverage bitmaps, using one SDL_ttf font that changes size
 * on demand. Create finds a font file, reads its bytes and opens the font once as a trial; Install
 * makes the result the current rasteriser. Ascent, LineHeight and Glyph each start with FontFor,
 * which sets the shared font to the size asked for, so the pointer it returns is at that size only
 * until the next call. Nothing here locks that state, so calls on one object must not overlap.
 */
#include "engine/backend/sdl/SdlTextRasterizer.h"

#include "engine/backend/sdl/SdlMedia.h"
#include "engine/core/Files.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rieles::sdl {
namespace {

// Interface fonts are a few MiB at most; a larger file is opened from disk instead.
constexpr Files::SizeCap kFontFileCap{64u << 20, "a font file"};

}  // namespace

std::shared_ptr<SdlTextRasterizer> SdlTextRasterizer::Create(std::string* error, std::string_view pattern) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        if (error) *error = std::string("SDL_ttf: ") + TTF_GetError();
        return nullptr;
    }
    auto file = FindFont(pattern);
    // The default pattern is a second chance, tried only when the caller's pattern gave no file.
    if (!file) file = FindFont();
    if (!file) {
        if (error) *error = "no font found through fontconfig";
        return nullptr;
    }
    std::shared_ptr<SdlTextRasterizer> r(new SdlTextRasterizer());
    r->file_ = *file;
    // A failed or oversized read is not an error: bytes_ stays empty and FontFor opens the font by
    // its path.
    if (auto bytes = Files::ReadFile(*file, nullptr, kFontFileCap)) r->bytes_ = std::move(*bytes);
    // Opening at 32 pixels is a trial that reports a bad font now instead of at the first glyph;
    // later calls change the size.
    if (!r->FontFor(32)) {
        if (error) *error = "cannot open font " + file->string() + ": " + TTF_GetError();
        return nullptr;
    }
    return r;
}

bool SdlTextRasterizer::Install(std::string* error) {
    auto r = Create(error);
    if (!r) return false;
    TextRasterizer::SetCurrent(r);
    return true;
}

SdlTextRasterizer::~SdlTextRasterizer() {
    if (!TTF_WasInit()) return;  // closed along with the library
    if (font_) TTF_CloseFont(font_);
}

// Sizes are held to 1..512, so 600 is drawn at 512. When a new size is refused the result is null,
// while font_ and size_ keep the old one for later calls.
TTF_Font* SdlTextRasterizer::FontFor(int px) {
    px = std::clamp(px, 1, 512);
    if (font_) {
        if (px != size_ && TTF_SetFontSize(font_, px) == 0) size_ = px;
        return px == size_ ? font_ : nullptr;
    }
    // The memory stream reads bytes_ in place without copying, so bytes_ must stay unchanged while
    // the font is open. The argument 1 hands the stream to SDL_ttf, which closes it.
    font_ = bytes_.empty() ? TTF_OpenFont(file_.string().c_str(), px)
                           : TTF_OpenFontRW(SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size())), 1, px);
    if (!font_) return nullptr;
    TTF_SetFontHinting(font_, TTF_HINTING_LIGHT);
    size_ = px;
    return font_;
}

// Without a usable font the ascent is estimated at 0.8 of the size, and LineHeight uses 1.2: 16
// and 24 for 20 pixels.
float SdlTextRasterizer::Ascent(int px) {
    TTF_Font* f = FontFor(px);
    return f ? static_cast<float>(TTF_FontAscent(f)) : static_cast<float>(px) * 0.8f;
}

float SdlTextRasterizer::LineHeight(int px) {
    TTF_Font* f = FontFor(px);
    return f ? static_cast<float>(TTF_FontLineSkip(f)) : static_cast<float>(px) * 1.2f;
}

// False means no glyph: a control character, one the font lacks, or no metrics. True with zero
// width means that only the advance counts, as for a space or when drawing fails; the bearings are
// then left as they were.
bool SdlTextRasterizer::Glyph(char32_t c, int px, GlyphBitmap& out) {
    TTF_Font* f = FontFor(px);
    if (!f || c < 0x20) return false;
    const auto ch = static_cast<Uint32>(c);
    if (!TTF_GlyphIsProvided32(f, ch)) return false;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(f, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) return false;
    out.advance = static_cast<float>(advance);
    out.alpha.clear();
    out.width = out.height = 0;
    if (c == U' ' || maxx <= minx) return true;
    SDL_Surface* s = TTF_RenderGlyph32_Blended(f, ch, SDL_Color{255, 255, 255, 255});
    if (!s) return true;
    // The coverage is the alpha of SDL_ttf's 32-bit surface, read in place (any other format is converted).
    if (s->format->BytesPerPixel != 4 || s->format->Amask == 0) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        if (!rgba) return true;
        s = rgba;
    }
    // The rendered glyph is a box of the font's height with the pen at x = 0 and the ascent at the top:
    // crop it to its inked pixels.
    SDL_LockSurface(s);
    const int w = s->w, h = s->h;
    const Uint32 amask = s->format->Amask;
    const int ashift = s->format->Ashift;
    // Mask and shift find the alpha in whatever order the four channels lie; with mask 0xFF000000
    // and shift 24 it is the top byte. Copying with memcpy avoids reading through a misaligned
    // pointer.
    const auto alpha = [&](int x, int y) {
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch + x * 4, sizeof pixel);
        return static_cast<std::uint8_t>((pixel & amask) >> ashift);
    };
    // The box starts inside out, so a glyph with no inked pixel keeps x1 below x0 and the bitmap
    // stays empty.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha(x, y) > 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= x0 && y1 >= y0) {
        // Both edges are inclusive, hence the 1: inked columns 3 to 9 make a width of 7.
        out.width = x1 - x0 + 1;
        out.height = y1 - y0 + 1;
        out.bearingX = x0;
        // Rows from the baseline up to the top of the ink: with an ascent of 30 and the first
        // inked row at 8, this is 22.
        out.bearingY = TTF_FontAscent(f) - y0;
        out.alpha.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.alpha[static_cast<std::size_t>(y * out.width + x)] = alpha(x0 + x, y0 + y);
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

}  // namespace rieles::sdl
