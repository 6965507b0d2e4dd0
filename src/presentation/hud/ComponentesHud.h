#pragma once
// The heads-up display's small pieces: particle groups switched on and off, the animated holders of the
// animator parameters the display writes (the "aumenta" pop of a text, a star gauge's "porcentaje", a
// toggle's "activo"), a rising message, the objective holder, a precision row of the win screen and the
// hit-error bar.

#include "engine/anim/Animator.h"
#include "engine/render/Particles.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rieles {

class MngGameplay;
struct ValorDePrecision;

// "000000" style number formats: as many digits as the format has zeros at least, rounded, no decimals
// (12.6 shows 000013; 1234567 keeps every digit).
std::string FormatearPuntos(double valor, std::string_view formato);
// "{0}" and "{1}" of a format replaced by the arguments.
std::string FormatearTexto(std::string_view formato, std::string_view arg0, std::string_view arg1 = {});

// A group of particle systems in the world, emitting while switched on.
class ActivadorDeParticulas : public Component {
public:
    std::vector<ParticleSystem*> particulas;
    // What the group owns and draws (the builder fills it; `particulas` points into it).
    std::vector<std::unique_ptr<ParticleSystem>> sistemas;
    Material material{"Bonus", ShaderKind::Unlit, RenderQueue::Transparent};
    glm::vec3 origen{0.0f};
    glm::vec3 dispersion{1.0f, 0.0f, 1.0f};
    float porSegundo = 40.0f;

    void ActivarParticulas();
    void DesactivarParticulas();
    bool Emitiendo() const { return emitiendo_; }

protected:
    void Update() override;

private:
    bool emitiendo_ = false;
    float acumulado_ = 0.0f;
    std::uint32_t paso_ = 0;
};

// An object with animator parameters that the display writes and this reads to draw.
class AnimatorUI : public Component {
public:
    Animator animator;
};

// Fires on "aumenta": a short pop of its rectangle.
class PulsoAumenta : public AnimatorUI {
public:
    std::string trigger = "aumenta";
    float escala = 1.3f;
    float duracion = 0.18f;

protected:
    void LateUpdate() override;

private:
    float t_ = -1.0f;
};

// A star gauge: the fill rises with "porcentaje" (0.15 empty, 0.8 full).
class EstrellaHud : public AnimatorUI {
public:
    std::string parametro = "porcentaje";
    Image* relleno = nullptr;
    Image* brillo = nullptr;  // shown when full

protected:
    void LateUpdate() override;
};

// A toggle's look from its bool "activo": the target takes `colorActivo` while on.
class ToggleVisual : public AnimatorUI {
public:
    std::string parametro = "activo";
    Graphic* objetivo = nullptr;
    Color colorActivo{1.0f, 0.35f, 0.3f, 1.0f};
    Color colorInactivo = Colors::White;

protected:
    void LateUpdate() override;
};

// A floating message that rises 30 units and fades over a second, then switches its object off.
class TextCongrats : public Component {
public:
    Text* textMsg = nullptr;
    void SetText(std::string_view t);

protected:
    void Start() override;
    void Update() override;

private:
    float t_ = 0.0f;
    glm::vec2 inicio_{0.0f};
};

class PopObjetivo : public Component {
public:
    Text* textObjetivo = nullptr;
};

// One row of the win screen: a precision level's name and the number of notes hit with it.
class UICantidadNotasPrecision : public Component {
public:
    Text* textoNombreNotas = nullptr;
    Text* textoCantNotas = nullptr;
    Image* spriteNota = nullptr;
    std::string formatoTextoNombreNotas = "Notas {0}";
    std::string formatoTextoCantNotas = "{0}";

    void Precision(const ValorDePrecision* p);
    const ValorDePrecision* Precision() const { return precision_; }
    void NombrePrecision(const std::string& s);
    const std::string& NombrePrecision() const { return nombrePrecision_; }
    void CantNotas(int32_t n);
    int32_t CantNotas() const { return cantNotas_; }
    void SetColor(Color c);
    Color GetColor() const;
    void Sprite(std::shared_ptr<Texture> s);
    std::shared_ptr<Texture> Sprite() const;

private:
    const ValorDePrecision* precision_ = nullptr;
    int32_t cantNotas_ = 0;
    std::string nombrePrecision_;
};

// Recent timing errors as ticks around the zero line: early to the left, late to the right, fading away.
class BarraErrorDeTiempo : public Component {
public:
    static constexpr const char* kSettingKey = "HudBarraErrorDeTiempo";
    static constexpr int kMarcas = 16;
    // Whether the bar is shown (the stored setting, on unless switched off).
    static bool Habilitada();
    static void Habilitar(bool on);

    MngGameplay* gameplay = nullptr;
    double ventana = 0.15;     // seconds at either end of the bar
    float vidaMarca = 3.0f;    // seconds a tick stays
    float anchoBarra = 320.0f; // canvas units
    Color colorTemprano{0.35f, 0.75f, 1.0f, 1.0f};
    Color colorTarde{1.0f, 0.6f, 0.25f, 1.0f};
    Color colorCentro{0.55f, 1.0f, 0.55f, 1.0f};
    std::array<Image*, kMarcas> marcas{};  // made by the builder, reused round-robin
    Image* indicadorMedia = nullptr;       // the running mean

    // Adds an error in seconds (negative: early).
    void Registrar(double error);
    int MarcasVisibles() const;
    double Media() const { return media_; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    std::array<float, kMarcas> edades_{};
    std::array<double, kMarcas> errores_{};
    int siguiente_ = 0;
    int cuenta_ = 0;
    double media_ = 0.0;
    Subscription escucha_;
};

}  // namespace rieles
