#pragma once
// The rails renderer wired to a gameplay scene: reads the gameplay manager's state, follows the keeper's
// combo bonus step for the notes' material, hands the level clock in every frame and draws while shown.

#include "engine/core/Event.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "gameplay/Puertos.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/Escenario.h"
#include "presentation/GameRielesRenderer.h"

namespace rieles {

// The gameplay manager as the renderer sees it.
class FuenteMngGameplay final : public FuenteDeRieles<NotaPtr> {
public:
    explicit FuenteMngGameplay(MngGameplay& gameplay) : g_(gameplay) {}
    int CantidadSeccionesRiel() const override { return g_.CantidadSeccionesRiel(); }
    float AnchoTotal() const override { return g_.anchoTotal; }
    bool RielTocado(int riel) const override;
    double Tiempo() const override { return g_.Tiempo(); }
    double RetrasoPermitido() const override { return g_.retrasoPermitido; }
    bool Editando() const override { return g_.Editando(); }
    bool BorrandoNotas() const override { return g_.BorrandoNotas(); }
    glm::vec3 OffsetCeroEditando() const override { return g_.offsetCeroEditando; }
    glm::mat4 DestinoLocalToWorld() const override { return g_.posicionTiempoCero.value_or(glm::mat4(1.0f)); }
    double TiempoFuturoMostrado() const override;
    const void* LevelData() const override { return g_.levelData.get(); }
    std::vector<NotaPtr>* Notas() override { return g_.levelData ? &g_.Notas() : nullptr; }
    bool EspacioApretado() const override { return Input::GetKey(KeyCode::Space); }
    const std::vector<double>* TiemposDeGrilla() const override { return g_.Editando() ? &g_.trackBeatTimes : nullptr; }
    int PartesPorBeat() const override;

private:
    MngGameplay& g_;
};

class RielesDeGameplay final : public IRielesRenderer {
public:
    // `keeper` may be null (no combo bonus materials then).
    RielesDeGameplay(MngGameplay& gameplay, MngVidaYPuntos* keeper, EscenaPlayfield& escena);
    ~RielesDeGameplay() override;
    RielesDeGameplay(const RielesDeGameplay&) = delete;
    RielesDeGameplay& operator=(const RielesDeGameplay&) = delete;

    void SetVisible(bool visible) override { visible_ = visible; }
    // The editor's erase mode: the notes in view and where they are drawn.
    bool IndicesVisibles(int32_t& menor, int32_t& mayor) const override;
    float RadioNotas() const override { return renderer.RadioNotas(); }
    glm::vec3 PosicionEnDestino(double segundo, int32_t riel) const override {
        return renderer.Pos3DEnDestinoSpace(renderer.ProgresoDeTiempo(segundo), riel);
    }
    void InvalidarVisibles() override;
    bool visible() const { return visible_; }

    // The level's clip starts (loads the notes and the range in view).
    void ClipStart() { renderer.ClipStart(); }
    // Late in the frame: hand in the clock, then draw when shown. Hidden (paused, won, lost), the rails and
    // notes go and the stage stays, so the panel over it dims one whole picture, as it dims the display.
    void LateUpdate();

    GameRielesRenderer<NotaPtr> renderer;
    // The stage behind the rails, drawn just before them (off: the camera's plain background).
    Escenario escenario;
    bool conEscenario = true;
    // Seconds the drawn clock runs behind the level clock (a lead-in's count: notes travel in while the
    // clock waits at zero).
    double retraso = 0.0;

private:
    void DibujarEscenario();
    MngGameplay& gameplay_;
    MngVidaYPuntos* keeper_;
    EscenaPlayfield& escena_;
    FuenteMngGameplay fuente_;
    Subscription bonus_;  // removes itself, whichever of the keeper and the renderer goes first
    std::vector<Color> coloresBonus_;
    std::shared_ptr<const SongData> cancion_;  // its beats pace the stage
    Color colorCombo_ = Colors::White;
    bool visible_ = true;
};

// The renderer as a scene component of a gameplay scene: hands in the clock and draws late in every frame,
// after the gameplay components' own late work (create it after them). It outlives nothing: when the
// gameplay scene goes first, it stops touching it.
class GameRielesRendererComponente final : public Component {
public:
    GameRielesRendererComponente(EscenaGameplayComponente& juego, EscenaPlayfield& escena);
    ~GameRielesRendererComponente() override;
    RielesDeGameplay& Rieles() { return *rieles_; }

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    bool JuegoVivo() const;
    Ref<Component> juego_;
    std::unique_ptr<RielesDeGameplay> rieles_;
};

}  // namespace rieles
