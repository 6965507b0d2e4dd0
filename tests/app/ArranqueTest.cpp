// The program's start (the `rieles` program; skipped when it has not been built): a headless command maps
// none of the window's, drawing's or sound's libraries, and a command that needs the sound card gets them by
// loading the window part, whose entries then run. The audio analysis library (and the codec libraries it
// brings) is loaded only by a command that analyses music.
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace rieles::test {
namespace {

TEST(Arranque, HeadlessCommandsLoadNoDisplayOrSoundLibrariesAndSoundLoadsItsPartWhenAsked) {
    const fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    TempDir data;
    const std::string env = "RIELES_DATA_DIR='" + data.path().string() + "' RIELES_CONFIG_DIR='" + data.path().string() + "' ";
    int codigo = -1;
    // The libraries the loader maps for the program (the paths are ours: the build folder, a temporary one).
    const std::string libs = Salida(env + "LD_TRACE_LOADED_OBJECTS=1 '" + rieles.string() + "' --help", &codigo);
    ASSERT_EQ(codigo, 0);
    ASSERT_NE(libs.find("libc.so"), std::string::npos) << libs;
    for (const char* lib : {"libSDL2", "libepoxy", "libGL", "libasound", "libpulse"})
        EXPECT_EQ(libs.find(lib), std::string::npos) << lib << " is loaded by a headless command";

    // `sound` runs in the window part: it loads, registers its entry and plays on a device (the dummy one).
    const std::string out = Salida(env + "SDL_AUDIODRIVER=dummy '" + rieles.string() + "' sound PopWinAnim --seconds 0.1 2>&1", &codigo);
    EXPECT_EQ(codigo, 0) << out;
    EXPECT_NE(out.find("PopWinAnim"), std::string::npos) << out;
    EXPECT_NE(out.find("256-frame buffer"), std::string::npos) << out;
}

// The names of the shared objects the command's processes load while they run, those opened on the way
// included (the loader's own account of them, one file per process).
std::string Cargadas(const std::string& env, const std::string& cmd, const fs::path& carpeta, int* codigo) {
    const fs::path prefijo = carpeta / "ld";
    Salida(env + "LD_DEBUG=files LD_DEBUG_OUTPUT='" + prefijo.string() + "' " + cmd + " >/dev/null 2>&1", codigo);
    std::string todo;
    for (const auto& e : fs::directory_iterator(carpeta)) {
        if (e.path().filename().string().rfind("ld.", 0) != 0) continue;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        todo += ss.str();
        fs::remove(e.path());
    }
    return todo;
}

TEST(Arranque, OnlyAnAnalysisOfMusicLoadsTheAnalysisAndCodecLibraries) {
    const fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    TempDir data;
    const fs::path trazas = data.path() / "trazas";
    fs::create_directories(trazas);
    const std::string env = "RIELES_DATA_DIR='" + data.path().string() + "' RIELES_CONFIG_DIR='" + data.path().string() +
                            "' SDL_AUDIODRIVER=dummy ";
    const std::string programa = "'" + rieles.string() + "' ";
    const char* deAnalisis[] = {"file=libaubio", "file=libavcodec", "file=libavformat"};
    struct Caso {
        const char* nombre;
        std::string args;
    };
    std::vector<Caso> casos = {{"--help", "--help"}, {"autoplay", "autoplay --campaign 0 --fps 30"}};
    if (fs::exists("/usr/bin/Xvfb"))
        casos.push_back({"a window", "play --campaign 0 --autoplay --virtual-display --quit-at 0.5"});
    for (const auto& c : casos) {
        int codigo = -1;
        const std::string cargadas = Cargadas(env, programa + c.args, trazas, &codigo);
        EXPECT_EQ(codigo, 0) << c.nombre;
        ASSERT_NE(cargadas.find("file=libc.so"), std::string::npos) << c.nombre << ": the loader wrote no account";
        for (const char* lib : deAnalisis) EXPECT_EQ(cargadas.find(lib), std::string::npos) << c.nombre << " loads " << lib;
    }

    // A click track at 120 beats a minute: importing it loads the library on the way and makes a song.
    const fs::path wav = data.path() / "clicks.wav";
    {
        constexpr int kRate = 44100;
        std::vector<float> s(static_cast<size_t>(16 * kRate), 0.0f);
        for (size_t beat = 0; beat < 32; ++beat)
            for (size_t i = 0; i < 2000; ++i)
                s[beat * kRate / 2 + i] = static_cast<float>(0.8 * std::exp(-static_cast<double>(i) / 300.0) *
                                                             std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
        sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
        sf_close(f);
    }
    int codigo = -1;
    const std::string json = Salida(env + programa + "import-audio --json --out '" + (data.path() / "songs").string() + "' '" +
                                        wav.string() + "' 2>&1",
                                    &codigo);
    ASSERT_EQ(codigo, 0) << json;
    const auto resultado = nlohmann::json::parse(json.substr(json.find('{')), nullptr, false);
    ASSERT_FALSE(resultado.is_discarded()) << json;
    EXPECT_TRUE(resultado.value("ok", false)) << json;
    EXPECT_NEAR(resultado.value("tempo", 0.0), 120.0, 0.5) << json;
    const std::string cargadas = Cargadas(env, programa + "import-audio --out '" + (data.path() / "otra").string() + "' '" + wav.string() + "'",
                                          trazas, &codigo);
    EXPECT_NE(cargadas.find("file=libaubio"), std::string::npos) << "the analysis ran without its library?";
}

}  // namespace
}  // namespace rieles::test

namespace rieles::test {
namespace {

// A window opens without the picture library (and the image-format libraries it brings): a screenshot loads
// it on the way and is written. With RIELES_TRAZA_ARRANQUE set the start-up marks its phases on stderr, in
// order, up to the first frame.
TEST(Arranque, AWindowLoadsThePictureLibraryOnlyForAPictureAndMarksItsPhasesWhenAsked) {
    const fs::path rieles = fs::path(RIELES_BUILD_DIR) / "src/app/rieles";
    if (!fs::is_regular_file(rieles)) GTEST_SKIP() << "the rieles program is not built";
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    TempDir data;
    const fs::path trazas = data.path() / "trazas";
    fs::create_directories(trazas);
    const std::string env = "RIELES_DATA_DIR='" + data.path().string() + "' RIELES_CONFIG_DIR='" + data.path().string() +
                            "' SDL_AUDIODRIVER=dummy ";
    const std::string play = "'" + rieles.string() + "' play --campaign 0 --autoplay --virtual-display ";
    const fs::path foto = data.path() / "frame.png";
    struct Caso {
        const char* nombre;
        std::string args;
        bool conImagenes;
    };
    const Caso casos[] = {{"a level in a window", "--quit-at 0.3", false},
                          {"a screenshot", "--screenshot-at 0 '" + foto.string() + "'", true}};
    for (const Caso& c : casos) {
        int codigo = -1;
        const std::string cargadas = Cargadas(env, play + c.args, trazas, &codigo);
        EXPECT_EQ(codigo, 0) << c.nombre;
        ASSERT_NE(cargadas.find("file=libSDL2-2.0"), std::string::npos) << c.nombre << ": no window was opened";
        EXPECT_EQ(cargadas.find("file=libSDL2_image") != std::string::npos, c.conImagenes) << c.nombre;
        EXPECT_EQ(cargadas.find("file=libtiff") != std::string::npos, c.conImagenes) << c.nombre;
    }
    EXPECT_GT(fs::exists(foto) ? fs::file_size(foto) : 0u, 0u) << "the screenshot is written";

    int codigo = -1;
    const std::string marcas = Salida(env + "RIELES_TRAZA_ARRANQUE=1 " + play + "--quit-at 0 2>&1 >/dev/null", &codigo);
    EXPECT_EQ(codigo, 0) << marcas;
    std::size_t desde = 0;
    for (const char* fase : {"] ", " main\n", " window module loaded\n", " SDL video\n", " window\n", " GL context\n",
                             " shaders\n", " scene built\n", " first frame presented\n"}) {
        const std::size_t en = marcas.find(fase, desde);
        EXPECT_NE(en, std::string::npos) << "no mark \"" << fase << "\" after the ones before:\n" << marcas;
        if (en != std::string::npos) desde = en;
    }
}

}  // namespace
}  // namespace rieles::test
