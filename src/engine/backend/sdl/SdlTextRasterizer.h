#pragma once
// The user interface's glyphs from a real font through SDL2_ttf (fontconfig picks the file). One open font,
// from the file's bytes read once, set to each pixel size as it is asked for (opening the font again for
// each size, from the file, cost the first frame a few milliseconds a size: hundreds of seeks and reads,
// and a new FreeType face and text shaper each time).

#include <filesystem>
#include <memory>
#include <string>

#include "engine/ui/TextRasterizer.h"

typedef struct _TTF_Font TTF_Font;

namespace rieles::sdl {

class SdlTextRasterizer final : public TextRasterizer {
public:
    // None, with `error`, when no font is found or it cannot be opened.
    static std::shared_ptr<SdlTextRasterizer> Create(std::string* error, std::string_view pattern = "DejaVu Sans:bold");
    ~SdlTextRasterizer() override;

    float Ascent(int pixelSize) override;
    float LineHeight(int pixelSize) override;
    bool Glyph(char32_t c, int pixelSize, GlyphBitmap& out) override;

    // Installs a font rasteriser for the UI (kept until replaced); false (and the headless one stays) when
    // no font can be opened.
    static bool Install(std::string* error);

private:
    SdlTextRasterizer() = default;
    TTF_Font* FontFor(int pixelSize);
    std::filesystem::path file_;
    std::string bytes_;  // the font file; empty when it could not be read (the font then opens from the file)
    TTF_Font* font_ = nullptr;  // closed before bytes_ goes
    int size_ = 0;              // the pixel size font_ is set to
};

}  // namespace rieles::sdl
