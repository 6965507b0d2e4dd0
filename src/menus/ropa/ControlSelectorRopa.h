#pragma once
// The wardrobe's category tabs (top, bottom, feet, face) and the camera that frames the matching part of the
// character. The chosen category survives restarts in the setting "indiceCategoriaActual" (the face by
// default). Showing the wardrobe frames the chosen part; hiding it puts the worn garments back on (undoing any
// preview) and frames the whole character again. A change of category puts the worn garments back on first,
// then moves the camera, plays the tab sound, moves the touch effect to the tab and gives the carousel the new
// category; without a touch effect a tab only changes the stored category and the highlight.
//
// Keys: Page Up / Page Down and a controller's shoulder buttons choose the previous / next category.

#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "presentation/layout/Layout.h"

#include <functional>
#include <string>
#include <vector>

namespace rieles {

class ControlSliderRopa;

class ControlSelectorRopa final : public Component {
public:
    static constexpr const char* kSetting = "indiceCategoriaActual";
    static constexpr int kCategoriaPorDefecto = 3;

    // --- Scene data.
    std::vector<UIEstadoGenerico*> _screenSelectors;  // tab i is category i
    RectTransform* fxToqueDeBoton = nullptr;  // the touch effect placed on the chosen tab
    ControlSliderRopa* sliderRopa = nullptr;
    bool resetRopaAlCambiarCategoria = true;
    Animator* animatorCamara = nullptr;
    std::string intPosicionCamara = "posicion";
    int indiceCategoriaActual = -1;
    // The menu character's wardrobe turn when the screen opens (optional).
    std::function<void()> animarVestuario;

    int IndiceCategoriaActual();
    void IndiceCategoriaActual(int v);
    void ActivarCategoria(int indice);
    static void ResetRopa();

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Seleccionar(int indice, bool on);
    void Camara(int valor);
    void MoverToque(int indice);
    void AnimarToque(float escala);
    static constexpr float kDuracionToque = 0.18f;
    float toqueT_ = kDuracionToque;
    float toqueMedio_ = 0.5f, toqueAncho_ = 0.25f;
    bool recienMostrado_ = false;
};

}  // namespace rieles
