#pragma once
// The whole game's start-up, once per run, in this order: the account service and the save system, analytics
// (GameServices), then the persistent objects every scene relies on — the global state with the shipped
// data, the audio manager (effects and the menu theme), the input dispatcher, the transition object, the
// currency bar and the main camera — and the scenes registered by name: "LoadScene" (the two logos, waiting
// for the save system), "MenuScene" and one gameplay scene for every scene name the songs give. Then the
// loading scene is loaded. Needs a running Engine.

#include "app/GameServices.h"
#include "engine/render/Camera.h"
#include "engine/scene/SingleInstance.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rieles {
class MainMenuManager;
class ControlSliderNiveles;
}

namespace rieles::app {

struct OpcionesDelJuego {
    glm::ivec2 pantalla{1280, 720};  // the screen size headless (a window reports its own)
    bool autoplay = false;           // the bot plays every level that starts, then goes back to the menu
    float segundosBotEnFinal = 2.0f; // how long the bot looks at the end-of-level screen
};

// The persistent main camera; scenes that draw with a camera of their own give it back when they go.
class CamaraDelJuego final : public SingleInstance<CamaraDelJuego> {
public:
    Camera camara;
    // Makes the persistent camera the main one again (when one exists).
    static void Restaurar();

protected:
    void Awake() override;
    void OnDestroy() override;
};

class GlobalManager {
public:
    explicit GlobalManager(OpcionesDelJuego opciones);
    ~GlobalManager();
    GlobalManager(const GlobalManager&) = delete;
    GlobalManager& operator=(const GlobalManager&) = delete;

    // Starts everything and loads the loading scene. False, with the reason, when the game's data cannot be
    // read.
    [[nodiscard]] bool StartManager(std::string* error);

    static const OpcionesDelJuego& Opciones();
    // The scene names the gameplay scenes are registered under.
    static std::vector<std::string> EscenasDeCanciones();
    // A message for the menu to show when it opens (a level that could not be played).
    static inline std::string mensajeParaElMenu;

    // The menu's parts once the menu scene is built (null otherwise; for tests and scripts).
    static MainMenuManager* Menu();
    static ControlSliderNiveles* Carrusel();

private:
    static void RegistrarEscenas();
    OpcionesDelJuego opciones_;
    std::unique_ptr<GameServices> services_;
};

}  // namespace rieles::app
