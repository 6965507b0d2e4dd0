#pragma once
// The practice pop-up of the gameplay display: the rate (− / +, 0.5× to 1.5× in steps of 0.05, shown as
// "0.75×") and the section loop (a slider over the song: Set A and Set B take its point, No loop clears them;
// the A–B stretch shows on the slider), then Start practice, which plays the level again in practice, or Cancel.
// The display's "Practice 0.75×" chip shows while a practice run plays.

#include "engine/ui/Ui.h"
#include "gameplay/practica/Practica.h"

#include <functional>
#include <string>

namespace rieles {

class MngGameplay;

class PanelDePractica : public Component {
public:
    MngGameplay* gameplay = nullptr;
    GameObject* raiz = nullptr;  // the pop-up (dimmed screen and panel), shown by Abrir
    Text *textRitmo = nullptr, *textBucle = nullptr;
    Slider* slider = nullptr;
    RectTransform *marcaA = nullptr, *marcaB = nullptr, *tramo = nullptr;  // on the slider
    Button *botonMenos = nullptr, *botonMas = nullptr, *botonA = nullptr, *botonB = nullptr, *botonQuitar = nullptr,
           *botonEmpezar = nullptr, *botonCancelar = nullptr;
    // What Start practice and Cancel do (the display sets them): start plays the level with `eleccion`.
    std::function<void(const Practica&)> alEmpezar;
    std::function<void()> alCancelar;

    // The choice being made.
    Practica eleccion;

    // Opens the pop-up with the practice in force (or 1× and no loop), the slider at the clock.
    void Abrir();
    void Cerrar();
    bool Abierto() const;
    void CambiarRitmo(int pasos);
    void FijarA();
    void FijarB();
    void QuitarBucle();
    void Empezar();
    void Cancelar();
    // Seconds of the song the slider covers.
    double Duracion() const;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    void Refrescar();
    bool conectado_ = false;
    Transform* alcanceAnterior_ = nullptr;
};

// The chip that says a practice run is playing, at which rate (and that it loops): "Practice 0.75×".
class EtiquetaDePractica : public Component {
public:
    MngGameplay* gameplay = nullptr;
    GameObject* chip = nullptr;  // shown while practising
    Text* texto = nullptr;

protected:
    void LateUpdate() override;

private:
    std::string mostrado_;
};

// "1:07"-style time of a song second (to the nearest second), for the loop's ends.
std::string TiempoDeCancion(double segundos);

}  // namespace rieles
