#pragma once
// The my-levels screen of the menu: one row (BotonDeNivelDeUsuario) per level file of the player's folder, in
// the listing's order, a page at a time; a damaged file gets a row of its own that says so and offers only a
// confirmed delete. From a row the player plays, edits, renames (the name field; the name rules of
// NivelesDelJugador), deletes (after a confirmation) or shares the level as a link or as a file. The create
// button leads through the author, song and rail dialogs into the editor; "Paste link" opens a level link
// from the clipboard through the game's link path.
//
// The dialogs live on a canvas of their own above the menu (below the pop-ups, which carry the messages);
// while one is open the keyboard focus stays in it and the back key closes it.

#include "engine/core/Event.h"
#include "engine/scene/SingleInstance.h"
#include "engine/ui/Ui.h"
#include "services/LanguageManager.h"
#include "sharing/NivelesDelJugador.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rieles {

class ControlNivelesUsuario;
class LevelData;
enum class ModoDeJuego : int32_t;
class SongData;

class BotonDeNivelDeUsuario final : public Component, public IText {
public:
    // The song in a softer grey than the author, light enough to read on the row's panel.
    static constexpr const char* kFormatoSubData = "{0} <color=#9E9EB4>({1})</color>";

    std::shared_ptr<LevelData> metaData;  // null: the row's file is damaged
    std::string archivo;                  // the row's file
    std::string errorDeArchivo;           // why a damaged file could not be read
    InputField* tituloRenderer = nullptr;
    Text* placeholderRenderer = nullptr;
    Text* subdataRenderer = nullptr;
    Text* cantRielesRenderer = nullptr;
    Text* danadoRenderer = nullptr;  // the damaged row's file name and reason
    Button *botonJugar = nullptr, *botonEditar = nullptr, *botonCompartir = nullptr, *botonArchivo = nullptr,
           *botonBorrar = nullptr;
    Text *textoJugar = nullptr, *textoEditar = nullptr, *textoCompartir = nullptr, *textoArchivo = nullptr;
    std::string formatoSubData = kFormatoSubData;
    std::string levelToDelete;
    ControlNivelesUsuario* myController = nullptr;

    const std::shared_ptr<LevelData>& levelData() const { return metaData; }
    // Fills the row from a listed entry (a damaged one shows as such).
    void levelData(const NivelesDelJugador::Entrada& entrada);
    const std::string& FileName() const { return archivo; }
    ControlNivelesUsuario* Parent() const { return myController; }
    bool Danado() const { return metaData == nullptr; }

    void Jugar();
    void Editar();
    void Compartir();
    void CompartirArchivo();
    void ShowPopupDelete();
    void DeleteSong();
    // The end of editing the name field: an accepted name is saved to the file, a refused one is put back.
    void SaveNewName();
    void ChangeText() override;
    void UpdateRielesText();
    // The author and the song (or, when the song is not installed here, its id marked so).
    void UpdateSubDataText();

protected:
    void Start() override;

private:
    // The row's file read again (null, with a message to the player, when it cannot be read now).
    std::shared_ptr<LevelData> LeerDeNuevo();
    // Reads the file again and enters its song's scene in that mode.
    void Abrir(ModoDeJuego modo);
    Subscription idioma_, finEdicion_;
};

// The three dialogs share this: shown one at a time inside the screen's dialog container.
class DialogoDeCrear : public Component {
public:
    std::string strTrigger;
    Selectable* primerFoco = nullptr;
    ControlNivelesUsuario* control = nullptr;
    virtual void Show();
    void Hide();
};

class PopUpCrearAutor final : public DialogoDeCrear {
public:
    InputField* campo = nullptr;
    Text* placeholder = nullptr;
    Text* errorText = nullptr;
    Button* aceptar = nullptr;

    void Show() override;
    void ElegirAutor();
    void OnSelectTextBox();
    void OnDeselectTextBox();

protected:
    void Awake() override;

private:
    Subscription sel_, desel_, fin_;
};

class PopUpCrearCancion final : public DialogoDeCrear {
public:
    static constexpr int kPorPagina = 6;
    std::vector<Button*> botones;  // one per song slot of a page
    std::vector<Text*> textos;
    Button *anterior = nullptr, *siguiente = nullptr;
    Text* textoPagina = nullptr;

    void Show() override;
    void ElegirCancion(const std::string& songName);
    void Pagina(int p);
    int pagina() const { return pagina_; }
    // The songs offered (those with a scene to play in).
    std::vector<std::shared_ptr<const SongData>> Canciones() const;

private:
    int pagina_ = 0;
};

class PopUpCrearRieles final : public DialogoDeCrear {
public:
    std::vector<Button*> botones;  // kRielesMinimo .. kRielesMaximo
    void ElegirCancion(int rieles);
};

class ControlNivelesUsuario final : public SingleInstance<ControlNivelesUsuario, Lifetime::Scene>, public IText {
public:
    static constexpr int kPorPagina = 4;

    // Scene data.
    std::function<BotonDeNivelDeUsuario*(Transform* padre)> crearFila;  // a new row under the list
    Transform* lista = nullptr;                                          // where rows go
    std::vector<BotonDeNivelDeUsuario*> botones;                         // in listing order
    Button* crearNivel = nullptr;
    Button* pegarEnlace = nullptr;
    Text *textoCrear = nullptr, *textoPegar = nullptr, *textoVacio = nullptr;
    Button *anterior = nullptr, *siguiente = nullptr;
    Text* textoPagina = nullptr;
    GameObject* contenedorPopUps = nullptr;
    PopUpCrearAutor* popUpAutor = nullptr;
    PopUpCrearCancion* popUpCancion = nullptr;
    PopUpCrearRieles* popUpRieles = nullptr;
    float altoFila = 190.0f;
    float separacion = 14.0f;

    // The window's clipboard text (none headless), installed by the start-up code.
    static inline std::function<std::optional<std::string>()> leerPortapapeles;

    void LoadLevels();
    void AbrirPopUpCrear();
    void CerrarPopUps();
    void DesactivarPopUps();
    // Shows one dialog (the others hidden) with the focus in it.
    void Mostrar(DialogoDeCrear* d);
    // "Paste link": the clipboard's level link is opened as a received link would be.
    void PegarEnlace();
    // Removes a row (its level was deleted).
    void Quitar(BotonDeNivelDeUsuario* fila);
    void Pagina(int p);
    int pagina() const { return pagina_; }
    int Paginas() const;
    bool DialogoAbierto() const;
    // Whether the screen's dialogs are open (the menu's back key and drags leave them alone).
    static bool HayDialogoAbierto();
    // The listed levels (for the name rules).
    std::vector<NivelesDelJugador::Entrada> Entradas() const;
    void ChangeText() override;

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

private:
    void Colocar();
    GameObject* Contenedor() const { return contenedor_.Get(); }
    int pagina_ = 0;
    Ref<GameObject> contenedor_;  // the dialogs' container (it may go first when the scene ends)
    bool mensajeAlFinal_ = false;  // a message pop-up was open at the end of the last frame
    Subscription idioma_;
    Ref<GameObject> ambitoAnterior_;
    Ref<Component> focoAnterior_;
};

// Sound of the menu's buttons.
void SonidoDeBoton();
// A message pop-up with a localised text (nothing without the pop-ups).
void MensajeDeMisNiveles(const std::string& texto);

}  // namespace rieles
