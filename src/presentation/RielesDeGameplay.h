#pragma once
// The rails renderer wired to a gameplay scene: reads the gameplay manager's state, follows the keeper's
// combo bonus step for the notes' material, hands the level clock in every frame and draws while shown.

#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "gameplay/Puertos.h"
#include "presentation/EscenaPlayfield.h"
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
    bool BorrandoNotas() const override { return false; }  // the editor's erase mode is not part of this build
    glm::vec3 OffsetCeroEditando() const override { return g_.offsetCeroEditando; }
    glm::mat4 DestinoLocalToWorld() const override { return g_.posicionTiempoCero.value_or(glm::mat4(1.0f)); }
    double TiempoFuturoMostrado() const override;
    const void* LevelData() const override { return g_.levelData.get(); }
    std::vector<NotaPtr>* Notas() override { return g_.levelData ? &g_.Notas() : nullptr; }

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
    bool visible() const { return visible_; }

    // The level's clip starts (loads the notes and the range in view).
    void ClipStart() { renderer.ClipStart(); }
    // Late in the frame: hand in the clock, then draw when shown.
    void LateUpdate();

    GameRielesRenderer<NotaPtr> renderer;

private:
    MngGameplay& gameplay_;
    MngVidaYPuntos* keeper_;
    EscenaPlayfield& escena_;
    FuenteMngGameplay fuente_;
    ListenerHandle bonus_ = kNoListener;
    bool visible_ = true;
};

// The renderer as a scene component: hands in the clock and draws late in every frame, after the gameplay
// components' own late work (create it after them).
class GameRielesRendererComponente final : public Component {
public:
    GameRielesRendererComponente(MngGameplay& gameplay, MngVidaYPuntos* keeper, EscenaPlayfield& escena)
        : rieles_(gameplay, keeper, escena) {}
    RielesDeGameplay& Rieles() { return rieles_; }

protected:
    void Start() override { rieles_.ClipStart(); }
    void LateUpdate() override { rieles_.LateUpdate(); }

private:
    RielesDeGameplay rieles_;
};

}  // namespace rieles
