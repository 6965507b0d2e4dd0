#pragma once
// "Add your music": the player types the path of an audio file or of a folder of them; the import runs on
// its own thread (decoding, beat tracking, four levels per song) while the pop-up shows a progress bar and
// a cancel button; when it ends, the new songs join the game's song list and the last one can be played at
// once at any of its four difficulties. Closing the pop-up cancels an import that is still running (nothing
// partial is kept). Files or folders dropped on the window in the menu open the pop-up with the path filled in
// and start their import at once.

#include "content/AudioImport.h"
#include "menus/popups/PopupsManager.h"

#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rieles {

class PopupMusica : public PopupBase, public IText {
public:
    static constexpr int kDificultades = 4;  // easy, medium, hard, expert

    Text *titleText = nullptr, *ayudaText = nullptr, *estadoText = nullptr, *botonText = nullptr;
    InputField* rutaField = nullptr;
    Image* barra = nullptr;            // filled horizontally with the job's progress
    GameObject* barraFondo = nullptr;  // shown while an import runs
    Button* botonImportar = nullptr;   // "Import", or "Cancel" while an import runs
    std::array<Button*, kDificultades> jugar{};  // play the imported song at each difficulty
    std::array<Text*, kDificultades> jugarText{};
    // The panel's height with the play buttons, with the status line and with neither (0: it keeps its
    // size): the panel ends under what it shows.
    float altoConJugar = 0.0f, altoConEstado = 0.0f, altoSinEstado = 0.0f;
    // Where imports go (default: the game's folder for the player's music).
    std::filesystem::path carpeta;

    void OpenPopup() override;
    void ClosePopup() override;
    void ChangeText() override;

    // Import (or cancel the running import).
    void OnBoton();
    // Files or folders dropped on the window: the pop-up opens (when it is closed) with the first path in
    // its field and imports the audio of all of them. While an import runs, a drop only says so.
    void Soltar(std::span<const std::string> rutas);
    // Plays the last imported song at difficulty `d` (0 easy .. 3 expert).
    void Jugar(int d);

    bool Importando() const { return job_ != nullptr; }
    // The files the typed text names ("~/" is the home folder): one file, or the audio files of a folder.
    static std::vector<std::filesystem::path> Archivos(const std::string& typed, std::string* error);
    // Adds the songs made so far in `dir` (empty: the game's folder for them) to the game's song list; how
    // many were added.
    static int RefrescarCanciones(const std::filesystem::path& dir = {});

protected:
    void Awake() override;
    void Update() override;
    void AjustarAlto();

private:
    void Empezar(std::vector<std::filesystem::path> files);
    void Terminar();
    void MostrarProgreso();
    void Rellenar();
    void MostrarJugar(bool visible);

    std::unique_ptr<content::AudioImportJob> job_;
    std::vector<std::filesystem::path> niveles_;  // the last imported song's levels, easy .. expert
    std::string songId_;
    std::string estado_;  // the status line kept across language changes (already translated)
    static constexpr double kAvisoSegundos = 4.0;
    double avisoHasta_ = -1.0;  // until then the status says a drop came while an import ran
    Subscription idioma_;
};

}  // namespace rieles
