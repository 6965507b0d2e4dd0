// "Add your music" on the headless backend: what the typed path may name, an import through the pop-up's
// button into the game's song list with its four levels ready to play, and an import cancelled by closing.

#include "menus/popups/ConstruirPopups.h"
#include "menus/popups/PopupMusica.h"

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/scene/GameObject.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "services/LanguageManager.h"
#include "support/TestSupport.h"
#include "Musica.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace rieles {

// A mono 16-bit WAV file of clicks on a steady beat (a short decaying noise burst on each beat).
void test::EscribirClicks(const fs::path& path, double bpm, double seconds) {
    constexpr int kRate = 22050;
    const auto n = static_cast<std::uint32_t>(seconds * kRate);
    std::vector<std::int16_t> s(n, 0);
    std::uint32_t ruido = 7;
    for (double t = 0.5; t < seconds; t += 60.0 / bpm) {
        const auto inicio = static_cast<std::uint32_t>(t * kRate);
        for (std::uint32_t i = 0; i < 800 && inicio + i < n; ++i) {
            ruido = ruido * 1664525u + 1013904223u;
            const double v = std::exp(-i / 120.0) * (0.6 * std::sin(i * 0.28) + 0.4 * ((ruido >> 9) / 4194304.0 - 1.0));
            s[inicio + i] = static_cast<std::int16_t>(v * 20000);
        }
    }
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(n * 2);
    f.write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(n * 2));
}

namespace {

class Musica : public ::testing::Test {
protected:
    Musica() {
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en", R"({
            "music_done": {"en": "Added {}. Play it:", "es": "Añadida {}."},
            "music_cancelled": {"en": "Import cancelled.", "es": "Cancelada."},
            "music_no_path": {"en": "No path.", "es": "Sin ruta."},
            "music_not_found": {"en": "Nothing there.", "es": "Nada."},
            "music_no_audio": {"en": "No audio.", "es": "Sin audio."},
            "music_failed": {"en": "Not imported: {}", "es": "No: {}"},
            "music_drop_busy": {"en": "Busy.", "es": "Ocupado."}})");
        global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->songList = std::make_shared<const SongList>();
        OpcionesPopups o;
        o.pantalla = {720, 1280};
        m = ConstruirPopups(o);
        headless.RunFrame();
        p = m->Get<PopupMusica>(PopupName::MUSIC);
        p->carpeta = dir.path() / "imported";
    }
    ~Musica() override {
        LanguageManager::dicTranslation.clear();
        GlobalData::nivelDeUsuario = nullptr;
    }

    // Runs frames until the import ends (the analysis runs on its own thread).
    void Esperar() {
        for (int i = 0; i < 6000 && p->Importando(); ++i) {
            headless.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    int Canciones() const { return global->songList->Count(); }
    // The panel's empty foot, in canvas units: from the lowest piece it shows (an empty text shows nothing)
    // down to its bottom edge, after the frames of its opening.
    float Pie() {
        headless.RunFrames(40);
        const UiRect panel = p->panel->WorldRect();
        float bajo = panel.max.y;
        for (Transform* c : p->panel->transform().Children()) {
            GameObject* go = c->gameObject();
            if (!go->ActiveSelf() || go->name() == "Fondo") continue;
            if (const Text* t = go->GetComponent<Text>(); t && t->text().empty()) continue;
            if (const auto* rt = go->GetComponent<RectTransform>()) bajo = std::min(bajo, rt->WorldRect().min.y);
        }
        return bajo - panel.min.y;
    }

    std::optional<int> idioma;
    test::TempDir dir;
    Engine engine;
    HeadlessBackend headless{engine};
    GlobalData* global = nullptr;
    PopupsManager* m = nullptr;
    PopupMusica* p = nullptr;
};

TEST_F(Musica, PathsThatNameNoMusicSayWhyAndAddNothing) {
    fs::create_directories(dir.path() / "vacia");
    std::ofstream(dir.path() / "notas.txt") << "not music";
    std::ofstream(dir.path() / "falso.wav") << "RIFF but not really a wave file at all";
    struct Caso {
        std::string ruta, mensaje;
    } casos[] = {
        {"", "No path."},
        {"   ", "No path."},
        {(dir.path() / "no-such-file.ogg").string(), "Nothing there."},
        {(dir.path() / "vacia").string(), "No audio."},
    };
    m->OpenPopUpMusic();
    // The panel ends under what it shows: the import button at first, the status line once it says why.
    EXPECT_LE(Pie(), 60.0f) << "an empty foot under the import button";
    for (const Caso& c : casos) {
        p->rutaField->SetText(c.ruta);
        p->botonImportar->onClick.Invoke();
        EXPECT_FALSE(p->Importando()) << c.ruta;
        EXPECT_EQ(p->estadoText->text(), c.mensaje) << "\"" << c.ruta << "\"";
    }
    EXPECT_LE(Pie(), 60.0f) << "an empty foot under the status line";
    // Return in the field imports as the button does; leaving the field does not.
    p->estadoText->SetText("");
    p->rutaField->SetText((dir.path() / "vacia").string());
    p->rutaField->ActivateInputField();
    headless.RunFrame();
    p->rutaField->DeactivateInputField();
    EXPECT_EQ(p->estadoText->text(), "") << "leaving the field";
    p->rutaField->ActivateInputField();
    headless.RunFrame();
    ASSERT_TRUE(p->rutaField->isFocused());
    headless.KeyPress(KeyCode::Return);
    headless.RunFrame();
    EXPECT_FALSE(p->rutaField->isFocused());
    EXPECT_EQ(p->estadoText->text(), "No audio.") << "Return in the field";
    EXPECT_GE(Pie(), 0.0f) << "the status line leaves the panel";
    // a file named on its own goes through the import, which says why it is no music
    for (const char* nombre : {"notas.txt", "falso.wav"}) {
        p->rutaField->SetText("\"" + (dir.path() / nombre).string() + "\"");  // quotes as a file manager copies
        p->botonImportar->onClick.Invoke();
        EXPECT_TRUE(p->Importando()) << nombre;
        Esperar();
        EXPECT_EQ(p->estadoText->text().rfind(std::string("Not imported: ") + nombre + ": ", 0), 0u)
            << p->estadoText->text();
    }
    EXPECT_EQ(Canciones(), 0);
    for (Button* b : p->jugar) EXPECT_FALSE(b->gameObject()->ActiveSelf());
}

TEST_F(Musica, AnImportedSongJoinsTheListAndEachDifficultyPlays) {
    test::EscribirClicks(dir.path() / "Mi cancion.wav", 120.0, 24.0);
    m->OpenPopUpMusic();
    p->rutaField->SetText(dir.path().string());  // a folder: its audio files
    p->botonImportar->onClick.Invoke();
    ASSERT_TRUE(p->Importando());
    EXPECT_TRUE(p->barraFondo->ActiveSelf());
    Esperar();
    ASSERT_FALSE(p->Importando());
    EXPECT_FALSE(p->barraFondo->ActiveSelf());
    EXPECT_EQ(p->estadoText->text().rfind("Added \"Mi cancion\" (1", 0), 0u) << p->estadoText->text();
    ASSERT_EQ(Canciones(), 1);
    auto song = (*global->songList)[0];
    EXPECT_FALSE(song->strSceneForSong.empty());
    EXPECT_LE(Pie(), 60.0f) << "an empty foot under the play buttons";
    EXPECT_GE(Pie(), 0.0f) << "the play buttons leave the panel";
    for (int d = 0; d < PopupMusica::kDificultades; ++d) {
        ASSERT_TRUE(p->jugar[static_cast<size_t>(d)]->gameObject()->ActiveSelf()) << d;
        GlobalData::nivelDeUsuario = nullptr;
        p->Jugar(d);
        ASSERT_TRUE(GlobalData::nivelDeUsuario) << d << ": " << p->estadoText->text();
        EXPECT_FALSE(GlobalData::nivelDeUsuario->notasLevel.empty()) << d;
        EXPECT_EQ(GlobalData::nivelDeUsuario->Song(), song) << d;
        m->OpenPopUpMusic();
    }
    // the same music again is found in the folder: still one song
    p->botonImportar->onClick.Invoke();
    Esperar();
    EXPECT_EQ(Canciones(), 1);
    EXPECT_EQ(PopupMusica::RefrescarCanciones(p->carpeta), 0);
}

TEST_F(Musica, FilesDroppedOnTheMenuOpenThePopUpAndImport) {
    test::EscribirClicks(dir.path() / "Soltada.wav", 120.0, 24.0);
    // during a song the pop-ups leave drops alone
    headless.DropFile((dir.path() / "Soltada.wav").string());
    headless.RunFrame();
    EXPECT_FALSE(p->isOpened);

    m->musicaAlSoltar = true;  // as the menu sets it
    headless.DropFile((dir.path() / "nada.ogg").string());
    headless.RunFrame();
    ASSERT_TRUE(p->isOpened);
    EXPECT_EQ(p->estadoText->text(), "Nothing there.");
    EXPECT_FALSE(p->Importando());

    headless.DropFile((dir.path() / "Soltada.wav").string());
    headless.RunFrame();
    EXPECT_EQ(p->rutaField->text(), (dir.path() / "Soltada.wav").string());
    ASSERT_TRUE(p->Importando());
    // a second drop while it runs neither stops nor restarts it
    headless.DropFile(dir.path().string());
    headless.RunFrame();
    EXPECT_TRUE(p->Importando());
    EXPECT_NE(p->estadoText->text().find("\nBusy."), std::string::npos) << p->estadoText->text();
    Esperar();
    EXPECT_EQ(p->estadoText->text().rfind("Added \"Soltada\"", 0), 0u) << p->estadoText->text();
    EXPECT_EQ(Canciones(), 1);
    EXPECT_TRUE(p->jugar[3]->gameObject()->ActiveSelf());
}

TEST_F(Musica, ClosingThePopUpCancelsTheImportAndKeepsNothing) {
    test::EscribirClicks(dir.path() / "larga.wav", 100.0, 180.0);
    m->OpenPopUpMusic();
    p->rutaField->SetText((dir.path() / "larga.wav").string());
    p->botonImportar->onClick.Invoke();
    ASSERT_TRUE(p->Importando());
    headless.RunFrame();
    m->CloseLastPopUp();
    EXPECT_FALSE(p->Importando());
    EXPECT_EQ(PopupMusica::RefrescarCanciones(p->carpeta), 0);
    EXPECT_EQ(Canciones(), 0);
    // what is left in the folder is no song
    auto lista = content::LoadAudioSongs(p->carpeta);
    EXPECT_TRUE(!lista || lista->Count() == 0);
}

}  // namespace
}  // namespace rieles
