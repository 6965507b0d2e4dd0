/*
 * Runs the player's levels screen: rows that play, edit, rename, share or delete a level file, the
 * dialogs that lead to a new level, and the controller that pages the list and looks after the
 * focus. LoadLevels makes a row for each listed entry; a row shows the level it was given but
 * reads the file again before opening, renaming or sharing it as a link. Creation goes from author
 * to song to rail count, and the draft travels in GlobalData::nivelDeUsuario. Rows call back to
 * the controller for the names in use and for their own removal.
 */
#include "menus/misniveles/ControlNivelesUsuario.h"

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Focus.h"
#include "gameplay/MngGameplay.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "menus/HojaDeMenus.h"
#include "menus/popups/PopupsManager.h"
#include "progress/GlobalData.h"
#include "progress/TransicionManager.h"
#include "services/audio/AudioManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "sharing/MngFiles.h"
#include "sharing/Validators.h"

#include <fmt/format.h>

#include <algorithm>

namespace rieles {
namespace {

using menus::Etiqueta;

// Characters of the author line (author, then the song's name in brackets) that fit the row at its text size.
constexpr std::size_t kLargoLinea = 34;
// An author at this limit leaves 14 of the line's 34 characters to the song.
constexpr std::size_t kLargoAutor = 20;

// The longest text taken from the clipboard as a link (the link socket's limit).
constexpr std::size_t kEnlaceMaximo = 64 * 1024;

// Falls back to the id the level carries when its song is not installed.
std::string NombreDeCancion(const LevelData& n) {
    if (const auto& s = n.Song()) return s->strSongName;
    return n.songId;
}

// A count of zero or less means the level sets none, so the game's default applies.
int RielesDe(const LevelData& n) {
    return n.cantRielesBase > 0 ? n.cantRielesBase : LevelData::CantidadDeRielesPorDefecto();
}

void Reportar(const char* evento, const LevelData& n) {
    LinkAnalyticsManager::AddEventWithParameters(evento, {{"LevelID", n.songId}});
}

// A player's text (author, song, song id) for a tagged line: a "<" in it is shown, not read as a tag, and a long
// one is cut to `largo` characters with an ellipsis so the line keeps its size.
std::string Plano(const std::string& s, std::size_t largo) {
    // Works on code points, not bytes, so the cut cannot split a character and the limit counts
    // what the player sees.
    std::u32string t = Utf8ToU32(s);
    for (char32_t& c : t)
        if (c == U'<') c = U'(';
    // The ellipsis counts towards the limit: 25 characters cut to 20 become 19 and the ellipsis.
    // The limit must be at least 1, or the subtraction would wrap; callers here pass 6 or more.
    if (t.size() > largo) t = t.substr(0, largo - 1) + U"\u2026";
    return U32ToUtf8(t);
}

// "ID — not installed", naming the song a level asks for; the id is cut so that the whole text keeps to `largo`
// characters (at least a few of the id show).
std::string CancionQueFalta(const LevelData& n, std::size_t largo) {
    std::string texto = Etiqueta("mylevels_song_missing", "{0} \u2014 not installed");
    // The length of the text without its three-character marker. The English text has 16, so a
    // limit of 34 leaves 18 for the id, while a limit of 20 falls back to 6.
    const std::size_t resto = Utf8ToU32(texto).size() - 3;
    if (auto p = texto.find("{0}"); p != std::string::npos)
        texto.replace(p, 3, Plano(n.songId, largo > resto + 6 ? largo - resto : 6));
    return texto;
}

// The scene a level plays in; empty (with a message naming the song) when its song is not installed.
std::string EscenaDe(const LevelData& n) {
    // A song without a scene is treated like one that is not installed. The player has been told
    // by the time the empty result comes back, so callers only need to stop.
    if (const auto& s = n.Song(); s && !s->strSceneForSong.empty()) return s->strSceneForSong;
    MensajeDeMisNiveles(Etiqueta("link_unknown_song", "This level is for a song that is not installed here.") + "\n" +
                        CancionQueFalta(n, 60));
    return {};
}

std::string SinEspaciosAlRededor(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    // Text made up of blanks alone gives an empty result, which PegarEnlace handles like an empty
    // clipboard.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

void SonidoDeBoton() {
    if (AudioManager* a = AudioManager::Instance()) a->PlaySound(AudioId::SettingsButton);
}

void MensajeDeMisNiveles(const std::string& texto) {
    if (PopupsManager* p = PopupsManager::Instance())
        p->OpenPopUpMessage(texto);
    else
        Log::Debug("my levels: {}", texto);
}

// --- A row ----------------------------------------------------------------------------------------------

void BotonDeNivelDeUsuario::levelData(const NivelesDelJugador::Entrada& e) {
    archivo = e.archivo;
    metaData = e.nivel;
    errorDeArchivo = e.error;
    const bool danado = Danado();
    // The delete button is left out of this list on purpose: a damaged file can still be removed
    // from its row.
    for (Button* b : {botonJugar, botonEditar, botonCompartir, botonArchivo})
        if (b) b->gameObject()->SetActive(!danado);
    if (tituloRenderer) tituloRenderer->gameObject()->SetActive(!danado);
    if (subdataRenderer) subdataRenderer->gameObject()->SetActive(!danado);
    if (cantRielesRenderer) cantRielesRenderer->gameObject()->SetActive(!danado);
    if (danadoRenderer) danadoRenderer->gameObject()->SetActive(danado);
    if (danado) {
        if (danadoRenderer)
            danadoRenderer->SetText(fmt::format("{}\n<color=#FF6B7A>{}</color>", archivo,
                                                Etiqueta("mylevels_damaged", "Damaged file: it cannot be read")));
        // Below this point metaData is dereferenced, so an entry that does not count as damaged
        // must bring a level.
        return;
    }
    // The name of the listed file replaces whatever the level held. The level is shared with the
    // entry, so the entry's copy changes as well.
    metaData->strFileName = archivo;
    if (tituloRenderer) tituloRenderer->SetText(metaData->strName);
    UpdateSubDataText();
    UpdateRielesText();
}

void BotonDeNivelDeUsuario::Start() {
    if (botonJugar) botonJugar->onClick.AddListener([this] { Jugar(); });
    if (botonEditar) botonEditar->onClick.AddListener([this] { Editar(); });
    if (botonCompartir) botonCompartir->onClick.AddListener([this] { Compartir(); });
    if (botonArchivo) botonArchivo->onClick.AddListener([this] { CompartirArchivo(); });
    if (botonBorrar) botonBorrar->onClick.AddListener([this] { ShowPopupDelete(); });
    if (tituloRenderer) {
        tituloRenderer->onValidateInput = [](std::string_view t, int pos, char32_t c) {
            return LevelNameValidator::ValidateInput(t, pos, c);
        };
        // The end of an edit does not mean the text changed; SaveNewName compares before it writes
        // anything.
        finEdicion_ = tituloRenderer->onEndEdit.Subscribe([this](const std::string&) { SaveNewName(); });
    }
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    // Works whether or not levelData has run, since the two update functions return when there is
    // no level yet.
    ChangeText();
}

void BotonDeNivelDeUsuario::ChangeText() {
    UpdateRielesText();
    if (placeholderRenderer) placeholderRenderer->SetText(Etiqueta("editor_name", "Level name"));
    if (textoJugar) textoJugar->SetText(Etiqueta("editor_play", "Play"));
    if (textoEditar) textoEditar->SetText(Etiqueta("editor_edit", "Edit"));
    if (textoCompartir) textoCompartir->SetText(Etiqueta("editor_share", "Share"));
    if (textoArchivo) textoArchivo->SetText(Etiqueta("mylevels_file", "File"));
    UpdateSubDataText();
    // The damaged text holds a translated part, so it has to be put together again when the
    // language changes.
    if (Danado() && danadoRenderer)
        danadoRenderer->SetText(fmt::format("{}\n<color=#FF6B7A>{}</color>", archivo,
                                            Etiqueta("mylevels_damaged", "Damaged file: it cannot be read")));
}

void BotonDeNivelDeUsuario::UpdateRielesText() {
    if (!cantRielesRenderer || !metaData) return;
    cantRielesRenderer->SetText(
        fmt::format("{} <color=#A4A4A4>{}</color>", Etiqueta("editor_rails", "Rails"), RielesDe(*metaData)));
}

void BotonDeNivelDeUsuario::UpdateSubDataText() {
    if (!subdataRenderer || !metaData) return;
    std::string linea = formatoSubData;
    const auto reemplazar = [&linea](std::string_view marca, const std::string& valor) {
        // Replaces the first occurrence of a marker and skips one that the format does not
        // contain.
        if (auto p = linea.find(marca); p != std::string::npos) linea.replace(p, marca.size(), valor);
    };
    const std::string autor = Plano(metaData->strAuthor, kLargoAutor);
    // An author of 12 characters leaves 22 for the song. The author has already been cut to 20, so
    // the unsigned subtraction cannot go below zero.
    const std::size_t resto = std::max<std::size_t>(kLargoLinea - Utf8ToU32(autor).size(), 8);
    if (metaData->Song()) {
        reemplazar("{0}", autor);
        reemplazar("{1}", Plano(NombreDeCancion(*metaData), resto));
    } else {
        // A level for a song that is not installed here says so in its row, in the warning colour.
        linea = fmt::format("{} <color=#FF6B7A>({})</color>", autor, CancionQueFalta(*metaData, resto));
    }
    subdataRenderer->SetText(linea);
}

// Gives the level as it is on disk now, or null after showing the damaged-file message; callers
// return without a message of their own.
std::shared_ptr<LevelData> BotonDeNivelDeUsuario::LeerDeNuevo() {
    NivelesDelJugador::Entrada e = NivelesDelJugador::Leer(archivo);
    if (e.Danado()) {
        MensajeDeMisNiveles(Etiqueta("mylevels_damaged", "Damaged file: it cannot be read") + "\n" + archivo);
        return nullptr;
    }
    return e.nivel;
}

void BotonDeNivelDeUsuario::Jugar() {
    // A press during a scene transition is dropped, before it makes a sound or reads the file.
    if (TransicionManager::Bloqueado()) return;
    SonidoDeBoton();
    Abrir(ModoDeJuego::Jugando);
}

void BotonDeNivelDeUsuario::Editar() {
    if (TransicionManager::Bloqueado()) return;
    SonidoDeBoton();
    if (GlobalData::AuthorName().empty()) {
        // Without an author the editor cannot sign the level.
        MensajeDeMisNiveles(Etiqueta("editor_create_author", "Choose your author name first."));
        return;
    }
    Abrir(ModoDeJuego::Editando);
}

// The file and the scene are checked before the globals are written, so a level that cannot open
// leaves the current mode and level as they were. Both globals are in place before the transition
// starts.
void BotonDeNivelDeUsuario::Abrir(ModoDeJuego modo) {
    auto nivel = LeerDeNuevo();
    if (!nivel) return;
    const std::string escena = EscenaDe(*nivel);
    if (escena.empty()) return;
    MngGameplay::elegirModoDeJuego = modo;
    GlobalData::nivelDeUsuario = nivel;
    Reportar(LinkAnalyticsManager::JUGAR_NIVELCUSTOM, *nivel);
    TransicionManager::IniciarTransicion(escena, 0.0f);
}

void BotonDeNivelDeUsuario::Compartir() {
    SonidoDeBoton();
    // The notes are rearranged on this newly read level, which is not saved here, so neither the
    // file nor the row's level takes on the change.
    auto nivel = LeerDeNuevo();
    if (!nivel) return;
    // The link carries each note's rail: the notes go onto the level's own rails first.
    nivel->RepartirNotasEnRielesYEliminarColisiones(-1);
    LinkAnalyticsManager::CompartirDynamicLinkDeNivel(*nivel);
    Reportar(LinkAnalyticsManager::COMPARTIR_NIVELCUSTOM, *nivel);
}

// Hands over the file as it is, without reading the level, so what is checked is that it has a
// path and exists on disk.
void BotonDeNivelDeUsuario::CompartirArchivo() {
    SonidoDeBoton();
    const std::string ruta = MngFiles::FullPathNivel(archivo);
    if (ruta.empty() || !MngFiles::ExisteNivelEnDisco(archivo)) {
        MensajeDeMisNiveles(Etiqueta("share_failed", "Sharing did not work."));
        return;
    }
    LinkAnalyticsManager::CompartirArchivo(ruta);
    if (metaData) Reportar(LinkAnalyticsManager::COMPARTIR_NIVELCUSTOM, *metaData);
}

void BotonDeNivelDeUsuario::ShowPopupDelete() {
    SonidoDeBoton();
    levelToDelete = archivo;
    // An unnamed or damaged level is asked about by its file name.
    const std::string nombre = metaData && !metaData->strName.empty() ? metaData->strName : archivo;
    const std::string texto = Etiqueta("editor_delete_song", "Delete the level") + " " + nombre + "?";
    PopupsManager* p = PopupsManager::Instance();
    if (!p) return;
    // The question can outlast the row, for example when LoadLevels rebuilds the list. The
    // callbacks therefore hold a Ref and do nothing once the row is gone.
    Ref<Component> yo = ref();
    p->OpenPopUpConfirm(
        texto,
        [yo] {
            if (auto* fila = static_cast<BotonDeNivelDeUsuario*>(yo.Get())) fila->DeleteSong();
        },
        [yo] {
            if (auto* fila = static_cast<BotonDeNivelDeUsuario*>(yo.Get())) fila->levelToDelete.clear();
        });
}

void BotonDeNivelDeUsuario::DeleteSong() {
    if (levelToDelete.empty()) return;
    // The pending name is taken and cleared in one step, so a second confirmation finds it empty
    // and deletes nothing.
    const std::string archivoBorrado = std::exchange(levelToDelete, {});
    // The file goes before the row: if the deletion fails, the level stays in the list.
    if (!MngFiles::EliminarNivelDeDisco(archivoBorrado)) {
        MensajeDeMisNiveles(Etiqueta("mylevels_delete_failed", "The level could not be deleted."));
        return;
    }
    if (myController)
        myController->Quitar(this);
    else
        Destroy(gameObject());
}

// Cleans the typed name, checks it against the other levels and saves it. Where the name is
// refused or the file cannot be read or saved, the field goes back to the old name.
void BotonDeNivelDeUsuario::SaveNewName() {
    if (!tituloRenderer || !metaData) return;
    const std::string escrito = NivelesDelJugador::NombreLimpio(tituloRenderer->text());
    if (escrito == metaData->strName) {
        // Written back even though the name is the same, because the typed text may differ from
        // its cleaned form.
        tituloRenderer->SetText(metaData->strName);
        return;
    }
    const auto entradas = myController ? myController->Entradas() : std::vector<NivelesDelJugador::Entrada>{};
    // The entries include this row's own, so its file name goes along to tell it from the others.
    if (auto p = NivelesDelJugador::ProblemaConNombre(escrito, entradas, archivo)) {
        tituloRenderer->SetText(metaData->strName);
        MensajeDeMisNiveles(Etiqueta(p->clave, p->porQue));
        return;
    }
    // The file is read again so the rename keeps what is in it now; a file that went bad is not written over.
    auto nivel = LeerDeNuevo();
    if (!nivel) {
        tituloRenderer->SetText(metaData->strName);
        return;
    }
    // Only the newly read level gets the new name. metaData keeps the old one until the save
    // succeeds, which is what the failure path puts back in the field.
    nivel->strName = escrito;
    std::string error;
    if (!MngFiles::GuardarEnDisco(*nivel, &error)) {
        tituloRenderer->SetText(metaData->strName);
        MensajeDeMisNiveles(Etiqueta("mylevels_save_failed", "The level could not be saved.") + "\n" + error);
        return;
    }
    metaData = nivel;
    tituloRenderer->SetText(escrito);
}

// --- The dialogs ------------------------------------------------------------------------------------------

void DialogoDeCrear::Show() {
    // Switched on before the focus is set, so that the first control is active by the time it
    // receives it.
    gameObject()->SetActive(true);
    if (primerFoco) UiFocus::Set(primerFoco);
}

void DialogoDeCrear::Hide() { gameObject()->SetActive(false); }

void PopUpCrearAutor::Awake() {
    if (campo) {
        if (!GlobalData::AuthorName().empty()) campo->SetText(GlobalData::AuthorName());
        sel_ = campo->onSelect.Subscribe([this] { OnSelectTextBox(); });
        desel_ = campo->onDeselect.Subscribe([this] { OnDeselectTextBox(); });
        // Return in the field accepts the name.
        fin_ = campo->onEndEdit.Subscribe([this](const std::string&) {
            // An edit also ends when the field merely loses the focus; without this test, clicking
            // elsewhere would accept the name and move on to the songs.
            if (Input::GetKeyDown(KeyCode::Return)) ElegirAutor();
        });
    }
    if (aceptar) aceptar->onClick.AddListener([this] { ElegirAutor(); });
    if (placeholder) placeholder->SetText(Etiqueta("settings_name", "Your name"));
}

void PopUpCrearAutor::Show() {
    DialogoDeCrear::Show();
    // Clears away the error of an earlier attempt, which would otherwise show when the dialog
    // opens again.
    if (errorText) errorText->gameObject()->SetActive(false);
}

void PopUpCrearAutor::OnSelectTextBox() {
    if (placeholder) placeholder->SetText("");
    if (errorText) errorText->gameObject()->SetActive(false);
}

void PopUpCrearAutor::OnDeselectTextBox() {
    if (placeholder) placeholder->SetText(Etiqueta("settings_name", "Your name"));
}

void PopUpCrearAutor::ElegirAutor() {
    if (!campo) return;
    if (auto p = NivelesDelJugador::ProblemaConAutor(campo->text())) {
        if (errorText) {
            // This one problem gets a wording that fits the dialog; the others use their own key
            // and reason.
            errorText->SetText(p->clave == "editor_create_author"
                                   ? Etiqueta("mylevels_author_error", "Write your author name first")
                                   : Etiqueta(p->clave, p->porQue));
            errorText->gameObject()->SetActive(true);
        }
        return;
    }
    // The cleaned form is what gets stored, and the song dialog comes next.
    GlobalData::AuthorName(NivelesDelJugador::NombreLimpio(campo->text()));
    SonidoDeBoton();
    if (control) control->Mostrar(control->popUpCancion);
}

// Leaves out songs without a scene, since a level made for one could not be opened.
std::vector<std::shared_ptr<const SongData>> PopUpCrearCancion::Canciones() const {
    std::vector<std::shared_ptr<const SongData>> out;
    for (int i = 0, n = GlobalData::SongListCount(); i < n; ++i)
        if (auto s = GlobalData::GetSong(i); s && !s->strSceneForSong.empty()) out.push_back(s);
    return out;
}

void PopUpCrearCancion::Show() {
    DialogoDeCrear::Show();
    Pagina(pagina_);
}

void PopUpCrearCancion::Pagina(int p) {
    const auto canciones = Canciones();
    // Rounds up: 13 songs at 6 a page would give (13 + 5) / 6 = 3 pages. An empty list still
    // counts as one page, which keeps the clamp below valid.
    const int paginas = std::max(1, (static_cast<int>(canciones.size()) + kPorPagina - 1) / kPorPagina);
    pagina_ = std::clamp(p, 0, paginas - 1);
    for (std::size_t k = 0; k < botones.size(); ++k) {
        // The song's place in the whole list: at 6 a page, the first button of page index 2 shows
        // song 12.
        const std::size_t i = static_cast<std::size_t>(pagina_ * kPorPagina) + k;
        const bool hay = i < canciones.size();
        botones[k]->gameObject()->SetActive(hay);
        if (!hay) continue;
        textos[k]->SetText(canciones[i]->strSongName);
        const std::string id = canciones[i]->name;
        // The buttons are reused between pages. Without this, a press would also choose the songs
        // the button stood for before.
        botones[k]->onClick.RemoveAllListeners();
        botones[k]->onClick.AddListener([this, id] { ElegirCancion(id); });
    }
    if (anterior) anterior->gameObject()->SetActive(paginas > 1);
    if (siguiente) siguiente->gameObject()->SetActive(paginas > 1);
    if (anterior) anterior->SetInteractable(pagina_ > 0);
    if (siguiente) siguiente->SetInteractable(pagina_ + 1 < paginas);
    if (textoPagina) textoPagina->SetText(paginas > 1 ? fmt::format("{} / {}", pagina_ + 1, paginas) : "");
    // A shorter page may have hidden the button that had the focus; it then moves to the first
    // song. A focus that is still visible is left alone.
    if (IsActiveAndEnabled() && !botones.empty() && botones[0]->gameObject()->ActiveSelf()) {
        Selectable* f = UiFocus::Current();
        if (!f || !f->gameObject()->ActiveInHierarchy()) UiFocus::Set(botones[0]);
    }
}

void PopUpCrearCancion::ElegirCancion(const std::string& songName) {
    const auto lista = GlobalData::SongListPtr();
    // The button kept only the song's name, so it is looked up again; if it is no longer in the
    // list the press does nothing.
    auto cancion = lista ? lista->Find(songName) : nullptr;
    if (!cancion) return;
    // In memory only, with a file name kept for it: the gameplay screen writes it when it loads it.
    auto nivel = NivelesDelJugador::NuevoNivel(cancion, GlobalData::AuthorName(), LevelData::CantidadDeRielesPorDefecto());
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    // The rail dialog picks the draft up from here and sets its rail count.
    GlobalData::nivelDeUsuario = nivel;
    SonidoDeBoton();
    if (control) control->Mostrar(control->popUpRieles);
}

// Takes a rail count, despite its name, and finishes the creation: it completes the draft, closes
// the dialogs and starts the transition to the song's scene.
void PopUpCrearRieles::ElegirCancion(int rieles) {
    if (TransicionManager::Bloqueado() || !NivelesDelJugador::RielesValidos(rieles)) return;
    SonidoDeBoton();
    auto nivel = GlobalData::nivelDeUsuario;
    if (!nivel) return;
    // Replaces the default count the draft was given when the song was chosen.
    nivel->cantRielesBase = rieles;
    Reportar(LinkAnalyticsManager::CREAR_NIVELCUSTOM, *nivel);
    const auto cancion = GlobalData::CurrentSong();
    if (!cancion || cancion->strSceneForSong.empty()) return;
    MngGameplay::elegirModoDeJuego = ModoDeJuego::Editando;
    if (control) control->DesactivarPopUps();
    TransicionManager::IniciarTransicion(cancion->strSceneForSong, 0.0f);
}

// --- The screen -------------------------------------------------------------------------------------------

void ControlNivelesUsuario::Awake() {
    // The dialogs' canvas is a separate object that may be destroyed before this screen, hence the
    // Ref. It must be set before DesactivarPopUps, which reaches the canvas through it.
    contenedor_ = contenedorPopUps ? contenedorPopUps->ref() : Ref<GameObject>{};
    DesactivarPopUps();
    if (crearNivel) crearNivel->onClick.AddListener([this] { AbrirPopUpCrear(); });
    if (pegarEnlace) pegarEnlace->onClick.AddListener([this] { PegarEnlace(); });
    // The listeners read pagina_ at the moment of the press and leave it to Pagina to keep the
    // result in range.
    if (anterior) anterior->onClick.AddListener([this] { Pagina(pagina_ - 1); });
    if (siguiente) siguiente->onClick.AddListener([this] { Pagina(pagina_ + 1); });
    for (DialogoDeCrear* d : std::initializer_list<DialogoDeCrear*>{popUpAutor, popUpCancion, popUpRieles})
        if (d) d->control = this;
    if (popUpCancion) {
        if (popUpCancion->anterior)
            popUpCancion->anterior->onClick.AddListener([this] { popUpCancion->Pagina(popUpCancion->pagina() - 1); });
        if (popUpCancion->siguiente)
            popUpCancion->siguiente->onClick.AddListener([this] { popUpCancion->Pagina(popUpCancion->pagina() + 1); });
    }
    if (popUpRieles)
        for (std::size_t k = 0; k < popUpRieles->botones.size(); ++k) {
            // Follows the order in which the buttons were built: the first stands for the minimum,
            // the next for one rail more.
            const int rieles = NivelesDelJugador::kRielesMinimo + static_cast<int>(k);
            popUpRieles->botones[k]->onClick.AddListener([this, rieles] { popUpRieles->ElegirCancion(rieles); });
        }
    // The rows need crearFila and lista, which is why the builder sets them before it switches the
    // screen on.
    LoadLevels();
}

void ControlNivelesUsuario::Start() {
    idioma_ = LanguageManager::onChangeLanguage.Subscribe([this] { ChangeText(); });
    ChangeText();
}

void ControlNivelesUsuario::ChangeText() {
    if (textoCrear) textoCrear->SetText(Etiqueta("mylevels_create", "New level"));
    if (textoPegar) textoPegar->SetText(Etiqueta("mylevels_paste", "Paste link"));
    if (textoVacio)
        textoVacio->SetText(Etiqueta("mylevels_empty", "No levels of your own yet. Make one with New level."));
}

// Builds the rows anew from disk. The current page is kept, or the last one is shown if there are
// now fewer.
void ControlNivelesUsuario::LoadLevels() {
    for (BotonDeNivelDeUsuario* b : botones) Destroy(b->gameObject());
    botones.clear();
    if (!crearFila || !lista) return;
    for (const NivelesDelJugador::Entrada& e : NivelesDelJugador::Listar()) {
        BotonDeNivelDeUsuario* fila = crearFila(lista);
        fila->myController = this;
        fila->levelData(e);
        botones.push_back(fila);
    }
    Pagina(pagina_);
}

// Taken from the rows, not from disk; a rename replaces the row's level, so the names here are up
// to date.
std::vector<NivelesDelJugador::Entrada> ControlNivelesUsuario::Entradas() const {
    std::vector<NivelesDelJugador::Entrada> out;
    for (const BotonDeNivelDeUsuario* b : botones) out.push_back({b->archivo, b->metaData, b->errorDeArchivo});
    return out;
}

int ControlNivelesUsuario::Paginas() const {
    return std::max(1, (static_cast<int>(botones.size()) + kPorPagina - 1) / kPorPagina);
}

void ControlNivelesUsuario::Pagina(int p) {
    // Callers may pass a page just outside the range. When the last row of the last page is
    // deleted, this also brings the list back one page.
    pagina_ = std::clamp(p, 0, Paginas() - 1);
    Colocar();
}

void ControlNivelesUsuario::Colocar() {
    for (std::size_t i = 0; i < botones.size(); ++i) {
        // The row's slot on the current page, negative for earlier pages. At 5 a page, row 7 on
        // page index 1 has slot 2; with rows of 200 and gaps of 14 it sits at -428.
        const int enPagina = static_cast<int>(i) - pagina_ * kPorPagina;
        const bool visible = enPagina >= 0 && enPagina < kPorPagina;
        GameObject* go = botones[i]->gameObject();
        go->SetActive(visible);
        if (visible)
            go->GetComponent<RectTransform>()->anchoredPosition = {
                0.0f, -static_cast<float>(enPagina) * (altoFila + separacion)};
    }
    const int paginas = Paginas();
    if (anterior) anterior->gameObject()->SetActive(paginas > 1);
    if (siguiente) siguiente->gameObject()->SetActive(paginas > 1);
    if (anterior) anterior->SetInteractable(pagina_ > 0);
    if (siguiente) siguiente->SetInteractable(pagina_ + 1 < paginas);
    if (textoPagina) textoPagina->SetText(paginas > 1 ? fmt::format("{} / {}", pagina_ + 1, paginas) : "");
    // Depends on the whole list, not on the page shown.
    if (textoVacio) textoVacio->gameObject()->SetActive(botones.empty());
}

void ControlNivelesUsuario::Quitar(BotonDeNivelDeUsuario* fila) {
    const auto it = std::find(botones.begin(), botones.end(), fila);
    if (it == botones.end()) return;
    const std::size_t indice = static_cast<std::size_t>(it - botones.begin());
    // Dropped from the list before it is destroyed, so that Pagina below does not place a row that
    // is going away.
    botones.erase(it);
    Destroy(fila->gameObject());
    Pagina(pagina_);
    // The focus goes on to the row that took its place (or the one before, or the create button).
    Selectable* foco = crearNivel;
    if (!botones.empty()) {
        // The following row has moved into the freed index. After deleting index 3 of 4, the
        // smaller of 3 and 2 picks the row before instead.
        BotonDeNivelDeUsuario* vecino = botones[std::min(indice, botones.size() - 1)];
        if (vecino->gameObject()->ActiveSelf() && vecino->botonBorrar) foco = vecino->botonBorrar;
    }
    UiFocus::Set(foco);
}

void ControlNivelesUsuario::AbrirPopUpCrear() {
    if (TransicionManager::Bloqueado()) return;
    SonidoDeBoton();
    // Scope and focus are saved only when the dialogs open from closed; saving them again while
    // open would record the dialogs' own scope as the one to return to.
    if (GameObject* cont = Contenedor(); cont && !cont->ActiveSelf()) {
        Transform* ambito = UiFocus::Scope();
        ambitoAnterior_ = ambito ? ambito->gameObject()->ref() : Ref<GameObject>{};
        Selectable* foco = UiFocus::Current();
        focoAnterior_ = foco ? foco->ref() : Ref<Component>{};
        cont->SetActive(true);
        UiFocus::SetScope(&cont->transform());
    }
    Mostrar(GlobalData::AuthorName().empty() ? static_cast<DialogoDeCrear*>(popUpAutor) : popUpCancion);
}

// Keeps at most one dialog showing; null hides all three.
void ControlNivelesUsuario::Mostrar(DialogoDeCrear* d) {
    for (DialogoDeCrear* o : std::initializer_list<DialogoDeCrear*>{popUpAutor, popUpCancion, popUpRieles})
        if (o && o != d) o->Hide();
    if (d) d->Show();
}

void ControlNivelesUsuario::CerrarPopUps() {
    SonidoDeBoton();
    DesactivarPopUps();
}

void ControlNivelesUsuario::DesactivarPopUps() {
    GameObject* cont = Contenedor();
    if (!cont) return;
    // Read before the canvas is switched off. Awake calls this with the dialogs closed, and
    // without the test it would overwrite the menu's scope and focus with empty ones.
    const bool abierto = DialogoAbierto();
    for (DialogoDeCrear* d : std::initializer_list<DialogoDeCrear*>{popUpAutor, popUpCancion, popUpRieles})
        if (d) d->Hide();
    cont->SetActive(false);
    if (abierto) {
        GameObject* ambito = ambitoAnterior_.Get();
        // The scope returns before the focus, so the old control is inside the scope again when it
        // is selected. If the earlier scope object is gone, the scope is cleared.
        UiFocus::SetScope(ambito ? &ambito->transform() : nullptr);
        UiFocus::Set(static_cast<Selectable*>(focoAnterior_.Get()));
    }
}

bool ControlNivelesUsuario::DialogoAbierto() const {
    const GameObject* cont = Contenedor();
    return cont && cont->ActiveSelf();
}

bool ControlNivelesUsuario::HayDialogoAbierto() {
    // Can be asked when this screen does not exist; the answer is then false.
    const ControlNivelesUsuario* c = Instance();
    return c && c->DialogoAbierto();
}

void ControlNivelesUsuario::LateUpdate() {
    // The back key closes the dialogs, after the menu saw them open (so it does not also go home), and not when
    // the press closed a message pop-up above them.
    PopupsManager* p = PopupsManager::Instance();
    const bool mensaje = p && p->PopUpOpened();
    if (DialogoAbierto() && !mensaje && !mensajeAlFinal_ && UiFocus::BackPressed()) CerrarPopUps();
    // Remembers whether a message was open at the end of this frame. When Back closes one, the
    // next check finds it gone but this flag still set, and the dialogs stay open. It has to be
    // stored before the returns below.
    mensajeAlFinal_ = mensaje;
    // Page Up / Page Down (a controller's shoulders) turn the pages; the focus stays on a row that shows.
    if (DialogoAbierto() || mensaje || UiFocus::EditingField()) return;
    const bool atras = Input::GetKeyDown(KeyCode::PageUp) || Input::GetKeyDown(KeyCode::GamepadLeftShoulder);
    const bool adelante = Input::GetKeyDown(KeyCode::PageDown) || Input::GetKeyDown(KeyCode::GamepadRightShoulder);
    // Neither direction, or both at once, turns no page.
    if (atras == adelante) return;
    const int antes = pagina_;
    Pagina(pagina_ + (adelante ? 1 : -1));
    // At the first or last page the clamp leaves the number as it was, and the focus stays put.
    if (pagina_ == antes) return;
    Selectable* foco = UiFocus::Current();
    if (foco && foco->gameObject()->ActiveInHierarchy()) return;
    const std::size_t primera = static_cast<std::size_t>(pagina_ * kPorPagina);
    if (primera < botones.size()) {
        BotonDeNivelDeUsuario* fila = botones[primera];
        // A damaged row hides its play button, so the focus goes to delete there.
        UiFocus::Set(fila->Danado() ? fila->botonBorrar : fila->botonJugar);
    }
}

void ControlNivelesUsuario::PegarEnlace() {
    if (TransicionManager::Bloqueado()) return;
    SonidoDeBoton();
    // The clipboard reader is a function that may be unset; that counts as having no text.
    const std::optional<std::string> texto = leerPortapapeles ? leerPortapapeles() : std::nullopt;
    // The limit of 65,536 bytes applies to the text before trimming. Anything longer is treated as
    // no link and gets the same message as an empty clipboard.
    const std::string enlace = texto && texto->size() <= kEnlaceMaximo ? SinEspaciosAlRededor(*texto) : std::string();
    if (enlace.empty()) {
        MensajeDeMisNiveles(Etiqueta("mylevels_clipboard_empty", "Copy a level link first, then paste it here."));
        return;
    }
    // The link goes the way of a received one: the strict decoder, then the level or one message with the reason.
    if (!LinkAnalyticsManager::AbrirUriPegada(enlace))
        MensajeDeMisNiveles(Etiqueta("link_refused", "This level link cannot be opened.") + "\n" +
                            Etiqueta("mylevels_not_a_link", "The clipboard does not hold a level link."));
}

}  // namespace rieles
