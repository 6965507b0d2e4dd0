/*
 * Turns picture files and rendered text into engine textures, writes surfaces as PNG and asks
 * fontconfig for font files. Pictures and text both arrive as SDL surfaces and pass through
 * FromSurface, which copies their pixels into a packed RGBA buffer for the Texture. The picture
 * functions are reached through a table of pointers filled once, and SDL_ttf is started when a
 * Font is first opened; both outcomes are kept, so a failed start is not tried again. Failures
 * come back as null, false or an empty optional, with a message where the caller passed a string
 * for it.
 */
#include "engine/backend/sdl/SdlMedia.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/BibliotecaCompartida.h"

namespace rieles::sdl {
namespace {

// The caller keeps ownership of `surface`: only the converted copy is freed here. Null means that
// the conversion failed, and SDL_GetError then has the reason.
std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string name) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return nullptr;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    // Rows are copied one at a time because SDL may pad them. With a width of 3 a row holds 12
    // bytes; if the pitch were 16, row 1 would be read at offset 16 and written at offset 12.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(px.data() + row * static_cast<std::size_t>(y), src + static_cast<std::size_t>(rgba->pitch) * static_cast<std::size_t>(y), row);
    SDL_UnlockSurface(rgba);
    auto t = std::make_shared<Texture>(rgba->w, rgba->h, std::move(px), std::move(name));
    SDL_FreeSurface(rgba);
    return t;
}

// The static keeps the first answer for the life of the process. TTF_WasInit is asked first so
// that a library already started elsewhere is not started a second time.
bool TtfReady() {
    static const bool ready = TTF_WasInit() || TTF_Init() == 0;
    return ready;
}

// The two calls of SDL2_image the backend makes, from the library opened on first use (kept open).
struct Imagenes {
    SDL_Surface* (*load)(const char* file) = nullptr;
    int (*savePng)(SDL_Surface* surface, const char* file) = nullptr;
    std::string error;  // why not, when they are missing
};

// The table is filled under call_once, so threads arriving together wait for the one that loads
// the library, and it does not change afterwards.
const Imagenes& LibreriaDeImagenes() {
    static Imagenes imagenes;
    static std::once_flag una;
    std::call_once(una, [] {
        void* lib = BibliotecaCompartida::Abrir(RIELES_SDL_IMAGE_SONAME, &imagenes.error);
        if (!lib) {
            imagenes.error = std::string("the picture library " RIELES_SDL_IMAGE_SONAME " cannot be loaded (") +
                             imagenes.error + "); install SDL2_image";
            return;
        }
        imagenes.load = reinterpret_cast<SDL_Surface* (*)(const char*)>(BibliotecaCompartida::Simbolo(lib, "IMG_Load"));
        imagenes.savePng =
            reinterpret_cast<int (*)(SDL_Surface*, const char*)>(BibliotecaCompartida::Simbolo(lib, "IMG_SavePNG"));
        // Both functions or neither: clearing the pair lets a caller test just the pointer it
        // needs and find the reason in `error`.
        if (!imagenes.load || !imagenes.savePng) {
            imagenes = {};
            imagenes.error = "the picture library " RIELES_SDL_IMAGE_SONAME " lacks IMG_Load or IMG_SavePNG";
        }
    });
    return imagenes;
}

// Clamps to 0..1, then adds a half so that the cast rounds to nearest: 0.5 gives 127.5 + 0.5 =
// 128, and 1.0 gives 255.5, cut to 255.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::shared_ptr<Texture> LoadPicture(const std::filesystem::path& file, std::string* error) {
    const Imagenes& img = LibreriaDeImagenes();
    if (!img.load) {
        if (error) *error = std::string("cannot read picture ") + file.string() + ": " + img.error;
        return nullptr;
    }
    SDL_Surface* s = img.load(file.string().c_str());
    if (!s) {
        if (error) *error = std::string("cannot read picture ") + file.string() + ": " + SDL_GetError();
        return nullptr;
    }
    // The texture has its own copy of the pixels, so the loaded surface is freed whether or not
    // the conversion worked. The texture is named after the file without its directory.
    auto t = FromSurface(s, file.filename().string());
    SDL_FreeSurface(s);
    if (!t && error) *error = SDL_GetError();
    return t;
}

bool SaveSurfacePng(SDL_Surface* surface, const std::filesystem::path& file, std::string* error) {
    const Imagenes& img = LibreriaDeImagenes();
    if (!img.savePng) {
        if (error) *error = img.error;
        return false;
    }
    if (img.savePng(surface, file.string().c_str()) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

std::optional<std::filesystem::path> FindFont(std::string_view pattern) {
    if (!FcInit()) return std::nullopt;
    // A string_view need not end in a zero byte, which the C call relies on; this copy adds it.
    const std::string text(pattern);
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    if (!pat) return std::nullopt;
    // Both substitutions have to come before FcFontMatch, which expects a pattern completed with
    // the configuration's rules and the defaults. The match is the nearest font, so the file can
    // belong to another family than the one asked for.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    std::optional<std::filesystem::path> out;
    FcChar8* file = nullptr;
    // `file` points into `match`, so the path is copied out before the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        out = std::filesystem::path(reinterpret_cast<const char*>(file));
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return out;
}

std::unique_ptr<Font> Font::Open(const std::filesystem::path& file, int pixelSize, std::string* error) {
    if (!TtfReady()) {
        if (error) *error = std::string("SDL_ttf: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    // Sizes below 1 become 1, and pixelSize() reports this adjusted value.
    f->size_ = std::max(pixelSize, 1);
    f->font_ = TTF_OpenFont(file.string().c_str(), f->size_);
    if (!f->font_) {
        if (error) *error = std::string("cannot open font ") + file.string() + ": " + TTF_GetError();
        return nullptr;
    }
    return f;
}

std::unique_ptr<Font> Font::Default(int pixelSize, std::string* error) {
    const auto file = FindFont("DejaVu Sans");
    if (!file) {
        if (error) *error = "fontconfig found no font";
        return nullptr;
    }
    return Open(*file, pixelSize, error);
}

Font::~Font() {
    if (font_) TTF_CloseFont(font_);
}

// The result is a new texture for each call; nothing is cached here, so text that stays the same
// is best rendered once and kept.
std::shared_ptr<Texture> Font::Render(std::string_view utf8, Color color) const {
    if (utf8.empty() || !font_) return nullptr;
    const std::string text(utf8);
    const SDL_Color c{Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a)};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font_, text.c_str(), c);
    if (!s) return nullptr;
    auto t = FromSurface(s, "text");
    SDL_FreeSurface(s);
    return t;
}

}  // namespace rieles::sdl
