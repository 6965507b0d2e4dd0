#pragma once
// The loading scene's logos: on the first visit of the run each logo fades in and out in turn, then the scene
// waits for the save system and moves to the menu through a transition. Any later visit (a restart after a
// log-in or log-out) moves on to the menu after 2 s directly, without waiting for the save.

#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <functional>
#include <vector>

namespace rieles {

class LoadScreen final : public Component {
public:
    static constexpr float kFade = 1.2f;    // seconds to full opacity (and back)
    static constexpr float kRetardo = 0.2f;  // before each logo
    static constexpr float kEsperaRestart = 2.0f;

    std::vector<Image*> _logos;
    // Whether the save system has read the record (default: the save manager's own flag).
    std::function<bool()> saveListo;

    static inline bool logosShowed = false;

    // Which part of the start it is in, for tests: the logo fading now (-1 none), and whether it waits for the
    // save system.
    int LogoActual() const { return logo_; }
    bool EsperandoSave() const { return esperandoSave_; }

protected:
    void Start() override;

private:
    Routine PrimeraVez();
    Routine Restart();
    bool SaveListo() const;
    int logo_ = -1;
    bool esperandoSave_ = false;
    bool fundido_ = false;
};

}  // namespace rieles
