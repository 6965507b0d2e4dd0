#pragma once
// Pictures and text for the SDL backend: image files through SDL2_image, text through SDL2_ttf with a font
// found through fontconfig. Both give engine textures.
//
// SDL2_image (and the seven image-format libraries it brings) is not linked: it is loaded by its soname the
// first time a picture is read or written (a screenshot), so that opening a window does not wait for it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/Material.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace rieles::sdl {

// Reads a picture (PNG, JPEG, ...). None, with `error`, when the file is missing or not a picture.
std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file, std::string* error);

// Writes `surface` as a PNG file through SDL2_image; false with `error` (also when the library is missing).
bool SaveSurfacePng(SDL_Surface* surface, const std::filesystem::path& file, std::string* error);

// The file of the font fontconfig picks for `pattern` (for instance "DejaVu Sans:bold").
std::optional<std::filesystem::path> FindFont(std::string_view pattern = "DejaVu Sans");

class Font {
public:
    // None, with `error`, when the font cannot be opened.
    static std::unique_ptr<Font> Open(const std::filesystem::path& file, int pixelSize, std::string* error);
    // The default font of the game (fontconfig's match for DejaVu Sans).
    static std::unique_ptr<Font> Default(int pixelSize, std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // UTF-8 text as a picture (anti-aliased, transparent background); none for empty text.
    std::shared_ptr<Texture> Render(std::string_view utf8, Color color) const;
    int pixelSize() const { return size_; }

private:
    Font() = default;
    TTF_Font* font_ = nullptr;
    int size_ = 0;
};

}  // namespace rieles::sdl
