#pragma once
// Pieces of the display placed from where the rails lie on the screen.
//
// CartelBonus: the bonus banner ("x4!"). Switched on when the streak reaches its step, it shows for a short
// while and fades out, standing beside the rails where the window leaves room for it, otherwise over the
// rails' middle, below their far end: never over the far end, where notes appear.

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

namespace rieles {

class MngGameplay;

class CartelBonus final : public Component {
public:
    MngGameplay* gameplay = nullptr;  // MngGameplay::Singleton() when not set
    Camera* camara = nullptr;         // the main camera when not set
    float longitudRieles = 12.0f;     // local depth of the rails' far end
    float fraccionLejana = 0.55f;     // the far end: this fraction of the rails' length and beyond
    float duracion = 1.6f;            // seconds shown (unscaled time), the last `fundido` of them fading
    float fundido = 0.4f;
    float margen = 24.0f;             // canvas units from the rails and the screen's edges

    // Places the banner for the current frame (done every late update while it shows).
    void Colocar();
    // The screen box of the rails' far end, in canvas units (after Colocar).
    const UiRect& LejanoEnCanvas() const { return lejano_; }
    float Transcurrido() const { return t_; }

protected:
    void OnEnable() override { t_ = 0.0f; }
    void LateUpdate() override;

private:
    float t_ = 0.0f;
    UiRect lejano_{};
};

}  // namespace rieles
