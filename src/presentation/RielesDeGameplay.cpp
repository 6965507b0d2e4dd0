/*
 * Connects the rails renderer to a running gameplay scene. The adapter at the top answers the
 * renderer's questions from the gameplay manager, while a subscription to the keeper passes combo
 * changes on as a note material and a stage colour. In each late update the notes are loaded if
 * still absent, the clock is handed in, and the stage is drawn before the rails so that it lies
 * behind them. The scene component at the end owns all this and checks that the game still exists
 * before every call into it.
 */
#include "presentation/RielesDeGameplay.h"

#include "level/SongData.h"
#include "presentation/hud/ConstruirHud.h"
#include "progress/GlobalData.h"
#include "services/QualityManager.h"

#include "level/BeatGrid.h"

#include <algorithm>

namespace rieles {

bool FuenteMngGameplay::RielTocado(int riel) const {
    const auto& tocados = g_.RielesTocados();
    return riel >= 0 && static_cast<std::size_t>(riel) < tocados.size() && tocados[static_cast<std::size_t>(riel)];
}

int FuenteMngGameplay::PartesPorBeat() const {
    const int d = g_.DivisionDeBeats();
    return d > 0 ? d : INTERNAL_BEAT_MODE;
}

// The difficulty sets the look-ahead only in play. While editing, or with no difficulty chosen,
// the definition's base value is used.
double FuenteMngGameplay::TiempoFuturoMostrado() const {
    const auto& def = g_.Definicion();
    if (g_.dificultad && !g_.Editando()) return g_.dificultad->TiempoVistoFuturo(&def);
    return def.tiempoFuturoMostradoBase;
}

RielesDeGameplay::RielesDeGameplay(MngGameplay& gameplay, MngVidaYPuntos* keeper, EscenaPlayfield& escena)
    : gameplay_(gameplay), keeper_(keeper), escena_(escena), fuente_(gameplay) {
    escena_.Configurar(renderer);
    // The renderer keeps a plain pointer to a member of this same object, which holds because the
    // class can't be copied.
    renderer.gameplay = &fuente_;
    coloresBonus_ = ColoresBonusPorDefecto();
    cancion_ = GlobalData::CurrentSong();
    if (cancion_) escenario.paleta = PaletaDeEscenario::DeNombre(cancion_->strSongId);
    if (keeper_) {
        // A null `nuevo` means that the bonus is gone: the renderer gets a null material and the
        // multiplier counts as 1, which turns the stage white again.
        bonus_ = keeper_->AlVariarBonus.Subscribe([this](const ComboBonus*, const ComboBonus* nuevo) {
            renderer.CambioDeBonus(nuevo ? escena_.MaterialDeBonus(nuevo->materialDeNotas.nombre, nuevo->materialDeNotas.color)
                                         : nullptr);
            // The stage takes the multiplier's colour from x2 on.
            const int m = nuevo ? nuevo->multiplicador : 1;
            // The index is the multiplier less one, held at the last colour. With four colours, x2
            // takes entry 1, x4 takes entry 3 and x9 stays on entry 3; x1 is white and doesn't
            // read the list.
            colorCombo_ = m > 1 && !coloresBonus_.empty()
                              ? coloresBonus_[static_cast<std::size_t>(std::min<int>(m - 1, static_cast<int>(coloresBonus_.size()) - 1))]
                              : Colors::White;
        });
    }
}

RielesDeGameplay::~RielesDeGameplay() = default;

// Cuts the renderer's range to indices that exist in the list. After InvalidarVisibles with 10
// notes both ends are 11, so this gives 11 and 9 and returns false until the range is found again.
// The outputs mean something only when it returns true.
bool RielesDeGameplay::IndicesVisibles(int32_t& menor, int32_t& mayor) const {
    if (!renderer.notas || renderer.notas->empty()) return false;
    const auto n = static_cast<int32_t>(renderer.notas->size());
    menor = std::max(renderer.indiceMenorVisible, 0);
    mayor = std::min(renderer.indiceMayorVisible, n - 1);
    return menor <= mayor;
}

void RielesDeGameplay::InvalidarVisibles() {
    // The editor may have put a new level in place (undo all changes): the renderer takes its notes first.
    if (renderer.levelData != fuente_.LevelData()) {
        renderer.levelData = fuente_.LevelData();
        renderer.notas = fuente_.Notas();
    }
    // An empty range past the end: the next hand-in of the clock finds the range again from the start.
    const auto n = renderer.notas ? static_cast<int32_t>(renderer.notas->size()) : 0;
    renderer.indiceMenorVisible = renderer.indiceMayorVisible = n + 1;
}

void RielesDeGameplay::LateUpdate() {
    // Tried again in each frame for as long as the renderer has no notes, so a level that arrives
    // late is still picked up.
    if (!renderer.notas) renderer.ClipStart();
    // What is drawn follows the visible clock (the display's offset applied), the stage too.
    renderer.TiempoEntregado(gameplay_.TiempoVisible() - retraso);
    if (conEscenario) DibujarEscenario();
    if (visible_) renderer.Dibujar();
}

void RielesDeGameplay::DibujarEscenario() {
    Camera* cam = gameplay_.puertas.camara ? gameplay_.puertas.camara : Camera::Main();
    if (!cam) return;
    // The camera given through the doors goes before the main one; with neither, the stage is
    // skipped and the rails are still drawn.
    cam->backgroundColor = escenario.paleta.cielo;  // the sky beyond the horizon's band
    escenario.calmo = QualityManager::currentSettings == GraphicsQuality::Low;
    escenario.longitud = renderer.longitudTotal;
    Escenario::Cuadro c;
    // This must be the same clock that LateUpdate hands to the renderer, `retraso` included, or
    // stage and notes would drift apart.
    c.tiempo = gameplay_.TiempoVisible() - retraso;
    c.beats = cancion_ ? &cancion_->SongBeats() : nullptr;
    c.tiempoFuturo = fuente_.TiempoFuturoMostrado();
    c.zDestino = gameplay_.Editando() ? gameplay_.offsetCeroEditando.z : renderer.offsetPuntoCero;
    c.combo = colorCombo_;
    escenario.Dibujar(*cam, fuente_.DestinoLocalToWorld(), c);
}

// The gameplay component must already have its scene here, since the manager and the keeper are
// both taken from it.
GameRielesRendererComponente::GameRielesRendererComponente(EscenaGameplayComponente& juego, EscenaPlayfield& escena)
    : juego_(juego.ref()),
      rieles_(std::make_unique<RielesDeGameplay>(juego.Escena()->gameplay, &juego.Escena()->vidaYPuntos, escena)) {}

GameRielesRendererComponente::~GameRielesRendererComponente() = default;

// The cast holds because the constructor fills `juego_` from an EscenaGameplayComponente. All
// three checks are needed: the component may be gone, marked as destroyed, or left without its
// scene.
bool GameRielesRendererComponente::JuegoVivo() const {
    auto* juego = static_cast<EscenaGameplayComponente*>(juego_.Get());
    return juego && !juego->IsDestroyed() && juego->Escena();
}

void GameRielesRendererComponente::OnDestroy() {
    // Gone before its scene: the manager stops reaching it through its door.
    if (!JuegoVivo()) return;
    auto& puertas = static_cast<EscenaGameplayComponente*>(juego_.Get())->Escena()->gameplay.puertas;
    // Cleared only if the door still leads to this renderer, so that another one put there since
    // is left in place.
    if (puertas.gameRielesRenderer == rieles_.get()) puertas.gameRielesRenderer = nullptr;
}

void GameRielesRendererComponente::Start() {
    if (JuegoVivo()) rieles_->ClipStart();
}

void GameRielesRendererComponente::LateUpdate() {
    if (JuegoVivo()) rieles_->LateUpdate();
}

}  // namespace rieles
