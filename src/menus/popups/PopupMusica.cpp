/*
 * Turns typed or dropped paths into a list of audio files, runs an import job on them and makes
 * the result playable. OnBoton and Soltar both resolve paths through Archivos and hand the files
 * to Empezar; Update then polls the job each frame until Terminar takes its results, refreshes the
 * song list and shows the play buttons that lead to Jugar. The shared state is job_, non-null
 * exactly while an import is held, and niveles_, which Empezar empties and only a successful
 * Terminar fills, so levels are never playable while a job exists.
 */
#include "menus/popups/PopupMusica.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "gameplay/MngGameplay.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "progress/TransicionManager.h"
#include "services/audio/AudioManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace rieles {
namespace {

namespace fs = std::filesystem;

const std::string& T(std::string_view key) { return LanguageManager::Trad(key); }

void Poner(Text* t, const std::string& s) {
    if (t) t->SetText(s);
}

void Sonar(AudioId id) {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(id);
}

// "{}" in a translated text replaced by `valor` (a text without one gets it appended).
std::string Con(std::string_view key, const std::string& valor) {
    std::string s = T(key);
    if (auto p = s.find("{}"); p != std::string::npos) return s.replace(p, 2, valor);
    return s + " " + valor;
}

}  // namespace

std::vector<fs::path> PopupMusica::Archivos(const std::string& typed, std::string* error) {
    auto fail = [&](std::string_view key) {
        if (error) *error = T(key);
        return std::vector<fs::path>{};
    };
    // the typed text without surrounding spaces or the quotes a file manager's copy may add
    std::string s = typed;
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return fail("music_no_path");
    s = s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // one.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    if (s.rfind("file://", 0) == 0) s = s.substr(7);
    fs::path p(s);
    if (s == "~" || s.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return fail("music_not_found");
        // The slash after "~" is dropped too, because joining an absolute path would replace the
        // home folder instead of extending it. "~/Music" joins "Music"; "~" and "~/" join nothing
        // and mean the home folder itself.
        p = fs::path(home) / (s.size() > 2 ? s.substr(2) : std::string());
    }
    std::error_code ec;
    // With an error code, a path that can't be examined reads as not found instead of throwing.
    if (!fs::exists(p, ec)) return fail("music_not_found");
    auto files = content::FindAudioFiles({p});
    if (files.empty()) return fail("music_no_audio");
    return files;
}

int PopupMusica::RefrescarCanciones(const fs::path& dir) {
    GlobalData* global = GlobalData::Singleton();
    if (!global || !global->songList) return 0;
    // The shared list is const, so songs are added to a copy that then replaces it; whoever holds
    // the old pointer keeps an unchanged list. When nothing is added the pointer stays the same.
    SongList copia = *global->songList;
    const int n = content::AgregarCancionesDeAudio(copia, dir);
    if (n > 0) global->songList = std::make_shared<const SongList>(std::move(copia));
    return n;
}

void PopupMusica::Awake() {
    // Leaving the path field clears the last word on it; Return there imports, as the button does (not
    // while an import runs: there the button cancels).
    if (rutaField) rutaField->onEndEdit.AddListener([this](const std::string&) {
        if (Importando()) return;
        if (Input::GetKeyDown(KeyCode::Return))
            OnBoton();
        else
            Poner(estadoText, "");
    });
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    ChangeText();
    MostrarJugar(false);
    if (barraFondo) barraFondo->SetActive(false);
}

// The button's label depends on job_, so this must be called again after job_ is set or reset. The
// status line is left as it was written.
void PopupMusica::ChangeText() {
    Poner(titleText, T("music_title"));
    Poner(ayudaText, T("music_help"));
    Poner(botonText, T(Importando() ? "music_cancel" : "music_import"));
    if (rutaField && rutaField->placeholder) rutaField->placeholder->SetText(T("music_path"));
    for (int d = 0; d < kDificultades; ++d) Poner(jugarText[static_cast<size_t>(d)], T("menu_dif_" + std::to_string(d)));
}

void PopupMusica::OpenPopup() {
    Sonar(AudioId::SettingsButton);
    Sonar(AudioId::PopOptionsOpen);
    PopupBase::OpenPopup();
    ChangeText();
    // The last outcome comes back only if it left levels to play; after a failure or a cancel the
    // line starts blank.
    if (!Importando()) Poner(estadoText, niveles_.empty() ? std::string() : estado_);
    AjustarAlto();
}

void PopupMusica::ClosePopup() {
    // an import still running is cancelled: its thread stops and nothing partial is listed
    if (job_) {
        job_->Cancel();
        job_.reset();
        if (barraFondo) barraFondo->SetActive(false);
        estado_.clear();
        ChangeText();
    }
    PopupBase::ClosePopup();
}

void PopupMusica::OnBoton() {
    Sonar(AudioId::SettingsButton);
    if (job_) {
        job_->Cancel();
        job_->Wait();
        job_.reset();
        if (barraFondo) barraFondo->SetActive(false);
        // The results are dropped unread on this path: no song list refresh and no play buttons.
        Poner(estadoText, T("music_cancelled"));
        ChangeText();
        return;
    }
    std::string why;
    auto files = Archivos(rutaField ? rutaField->text() : std::string(), &why);
    if (files.empty()) {
        Poner(estadoText, why);
        return;
    }
    Empezar(std::move(files));
}

void PopupMusica::Soltar(std::span<const std::string> rutas) {
    if (rutas.empty()) return;
    // OpenPopup rewrites the status line, so opening comes before anything below writes to it.
    if (!isOpened)
        if (PopupsManager* m = PopupsManager::Instance()) m->OpenPopUpMusic();
    if (job_) {
        // Each new drop restarts the notice: drops at 10 s and 12 s keep it up until 16 s.
        avisoHasta_ = Time::RealtimeSinceStartup() + kAvisoSegundos;
        MostrarProgreso();
        return;
    }
    if (rutaField) rutaField->SetText(rutas.front());
    std::vector<fs::path> files;
    std::string why;
    for (const std::string& r : rutas) {
        std::string error;
        auto found = Archivos(r, &error);
        // Only the first failure is kept, and it is shown only if no path gave a file. With
        // several paths it is prefixed with the file name to tell which one failed.
        if (found.empty() && why.empty()) why = rutas.size() > 1 ? fs::path(r).filename().string() + ": " + error : error;
        for (auto& f : found)
            if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(std::move(f));
    }
    if (files.empty()) {
        Poner(estadoText, why);
        return;
    }
    Sonar(AudioId::SettingsButton);
    Empezar(std::move(files));
}

// Callers make sure that `files` is not empty and that no job is running. The notice time is reset
// so that one left from an earlier import doesn't show on this one.
void PopupMusica::Empezar(std::vector<fs::path> files) {
    avisoHasta_ = -1.0;
    MostrarJugar(false);
    niveles_.clear();
    job_ = std::make_unique<content::AudioImportJob>(std::move(files),
                                                     carpeta.empty() ? content::AudioSongsDir() : carpeta);
    job_->Start();
    if (barraFondo) barraFondo->SetActive(true);
    if (barra) barra->fillAmount = 0.0f;
    ChangeText();
    MostrarProgreso();
}

void PopupMusica::Update() {
    AjustarAlto();
    if (!job_) return;
    MostrarProgreso();
    // This comes last because Terminar resets job_, which MostrarProgreso dereferences.
    if (job_->Done()) Terminar();
}

// The status line and bar of the running import. The result is taken in a frame's update only, so an import
// that ends at once still reads as running until then.
void PopupMusica::MostrarProgreso() {
    const auto p = job_->CurrentProgress();
    if (barra) barra->fillAmount = static_cast<float>(p.overall);
    // The index counts from 0: index 1 of 3 files at 0.5 overall reads "2/3  50%" and the file's
    // name.
    std::string linea = fmt::format("{}/{}  {:.0f}%  {}", p.fileIndex + 1, p.fileCount, 100.0 * p.overall,
                                    p.file.filename().string());
    if (Time::RealtimeSinceStartup() < avisoHasta_) linea += "\n" + T("music_drop_busy");
    Poner(estadoText, linea);
}

void PopupMusica::Terminar() {
    job_->Wait();
    const auto results = job_->Results();
    job_.reset();
    if (barraFondo) barraFondo->SetActive(false);
    int ok = 0;
    std::string fallos;
    // Points into `results`, which must outlive its use below.
    const content::AudioImportResult* ultimo = nullptr;
    for (const auto& r : results) {
        if (r.ok) {
            ++ok;
            ultimo = &r;
        } else {
            Log::Warning("{} not imported: {}", r.file.string(), r.error);
            if (fallos.empty()) fallos = r.file.filename().string() + ": " + r.error;
        }
    }
    // Done before the play buttons appear, since Jugar looks the song up by its id.
    RefrescarCanciones(carpeta);
    if (ultimo) {
        niveles_ = ultimo->levels;
        songId_ = ultimo->songId;
        estado_ = Con("music_done", fmt::format("\"{}\" ({:.0f} BPM)", ultimo->name, ultimo->tempoBpm));
        // With three files of which one fails, the status has three lines: the last song, the
        // count 2 and the first failure.
        if (ok > 1) estado_ += "\n" + Con("music_done_many", std::to_string(ok));
        if (!fallos.empty()) estado_ += "\n" + fallos;
        Sonar(AudioId::PopOptionsOpen);
    } else {
        // No success and no failure means that the job gave no results, which reads as cancelled.
        estado_ = fallos.empty() ? T("music_cancelled") : Con("music_failed", fallos);
    }
    Poner(estadoText, estado_);
    MostrarJugar(ultimo != nullptr);
    ChangeText();
}

void PopupMusica::MostrarJugar(bool visible) {
    for (int d = 0; d < kDificultades; ++d) {
        Button* b = jugar[static_cast<size_t>(d)];
        // A song with fewer levels than buttons shows only the first ones, so a visible button has
        // a valid index for Jugar.
        if (b) b->gameObject()->SetActive(visible && static_cast<size_t>(d) < niveles_.size());
    }
}

// The panel ends under what it shows: the import button, the status line (and the bar), or the play buttons.
void PopupMusica::AjustarAlto() {
    if (!panel || altoConJugar <= 0.0f) return;
    const bool jugando = std::any_of(jugar.begin(), jugar.end(), [](Button* b) { return b && b->gameObject()->ActiveSelf(); });
    const bool estado = (estadoText && !estadoText->text().empty()) || (barraFondo && barraFondo->ActiveSelf());
    // Play buttons take precedence over the status line, and a visible bar counts as status even
    // with no text.
    panel->sizeDelta.y = jugando ? altoConJugar : estado ? altoConEstado : altoSinEstado;
}

void PopupMusica::Jugar(int d) {
    if (d < 0 || static_cast<size_t>(d) >= niveles_.size() || TransicionManager::Bloqueado()) return;
    std::string why;
    auto cancion = GlobalData::GetSong(songId_);
    auto text = Files::ReadFile(niveles_[static_cast<size_t>(d)], &why, kLevelFileCap);
    std::shared_ptr<LevelData> nivel;
    if (cancion && text) nivel = LevelData::CrearFromJSON(*text, cancion, &why);
    if (!nivel || !cancion || cancion->strSceneForSong.empty()) {
        Log::Warning("imported level {} cannot be played: {}", niveles_[static_cast<size_t>(d)].string(), why);
        // The reason can be empty, as when the song isn't found though its level file was read;
        // the song's id is shown instead.
        Poner(estadoText, Con("music_failed", why.empty() ? songId_ : why));
        return;
    }
    Sonar(AudioId::SettingsButton);
    // Set only after every check has passed, so a failed attempt leaves the previous level and
    // mode alone, and before the transition starts.
    GlobalData::nivelDeUsuario = nivel;
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Jugando;
    if (PopupsManager* m = PopupsManager::Instance()) m->CloseLastPopUp();
    TransicionManager::IniciarTransicion(cancion->strSceneForSong, 0.0f);
}

}  // namespace rieles
