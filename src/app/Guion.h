#pragma once
// Scripted runs of the whole game: a text of timed actions, one a line, each run after the previous line's
// has finished. Blank lines and lines starting with '#' are skipped.
//
//     wait-scene NAME     until the scene NAME is the active one and no transition runs
//     wait SECONDS        seconds of the game's unscaled clock (real time in a window, simulated headless)
//     key NAME            a key press (SDL key names: Return, Escape, Left, Right, Up, Down, Space, Tab, A, 1, F1 ...)
//     tap X Y             a tap at a point of the screen, in 0..1 from the top-left corner
//     screenshot PATH     the next drawn frame as a PNG (needs a window)
//     quit                ends the run
//
// A line that is not one of these is an error naming the file and the line.

#include "engine/input/Input.h"
#include "engine/scene/SingleInstance.h"

#include <glm/glm.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::app {

struct AccionDeGuion {
    enum class Tipo { EsperarEscena, Esperar, Tecla, Tocar, Captura, Salir, Escribir };
    Tipo tipo = Tipo::Salir;
    std::string texto;   // the scene name, the screenshot path or the text typed
    double segundos = 0.0;
    glm::vec2 punto{0.0f};
    KeyCode tecla = KeyCode::None;
    int linea = 0;
};

// The key an SDL key name stands for (case does not matter); none for an unknown name.
std::optional<KeyCode> TeclaPorNombre(std::string_view nombre);

// Reads a script. False, with "FILE:LINE: what is wrong" in *error, at the first bad line.
[[nodiscard]] bool LeerGuion(std::string_view texto, const std::string& archivo, std::vector<AccionDeGuion>* acciones,
                             std::string* error);

// Runs a script's actions, one after the other, in the frames of the running game (kept across scenes).
class EjecutorDeGuion final : public SingleInstance<EjecutorDeGuion> {
public:
    std::vector<AccionDeGuion> acciones;
    std::string archivo;
    // Saves the next drawn frame (none: screenshots are skipped with a warning, as headless).
    std::function<void(const std::filesystem::path&, std::function<void(bool ok)> done)> capturar;
    // What happens when the last action has run (none: the game goes on).
    std::function<void()> alTerminar;
    // How long a wait-scene waits before the run fails (seconds of the unscaled clock).
    double limiteDeEspera = 1200.0;

    int codigo = 0;  // the run's exit status: 1 once an action failed
    bool Terminado() const { return indice_ >= acciones.size(); }
    std::size_t Indice() const { return indice_; }

protected:
    void Update() override;

private:
    void Fallar(const std::string& why);
    bool Paso(const AccionDeGuion& a);  // true when the action is done
    std::size_t indice_ = 0;
    double inicio_ = -1.0;            // when the current action began
    std::optional<KeyCode> soltar_;   // a key to lift in the next frame
    bool levantarDedo_ = false;       // a finger to lift in the next frame
    glm::vec2 dedoEn_{0.0f};
    int capturaPendiente_ = 0;        // 1 asked, 2 done
    bool avisado_ = false;
};

}  // namespace rieles::app
