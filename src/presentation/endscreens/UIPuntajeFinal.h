#pragma once
// The win screen of a level. Each time it is switched on it works out the run's final result from the notes
// (notes per precision level, precision, the final score), shows it with the record and the longest combo,
// the stars filling one by one (0.3 s apart) and the timing of the run (mean and spread of the hit errors,
// early and late counts, a small histogram). A campaign win also pays: the gold (half, to the even
// neighbour, on a replay of a won level) through one of two buttons — continue, or triple it and get 1 to 3
// gems for a rewarded video — stores the result when it is the best so far, moves the campaign on after a
// first win, and opens the prize chest first when the level has a prize. A user level's win shows the result
// only. Whatever is paid is saved before the screen shows it as given.

#include "engine/anim/Tween.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"
#include "gameplay/Puertos.h"
#include "gameplay/ResultadoFinal.h"
#include "presentation/endscreens/Recompensas.h"
#include "presentation/hud/ComponentesHud.h"
#include "progress/LevelResult.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rieles {

class MngGameplay;
class MngVidaYPuntos;
class PopPremioExtra;

// The timing of a run as bars over -150 .. +150 ms: early bars left of the zero line, late ones right.
class HistogramaDeTiempos : public Component {
public:
    std::vector<Image*> barras;  // one per bin, bottom-anchored in the same row
    float altoMaximo = 80.0f;    // canvas units of the tallest bar
    float altoMinimo = 3.0f;     // an empty bin keeps a sliver, so the row reads as a scale
    Color colorTemprano{0.35f, 0.75f, 1.0f, 1.0f};
    Color colorTarde{1.0f, 0.6f, 0.25f, 1.0f};
    Color colorCentro{0.55f, 1.0f, 0.55f, 1.0f};

    void Mostrar(const TiemposDeCorrida& t);
    const TiemposDeCorrida& Tiempos() const { return tiempos_; }

private:
    TiemposDeCorrida tiempos_;
};

class UIPuntajeFinal : public Component, public EnlaceDeJuego {
public:
    static constexpr int COINS_MUTIPLICATION_FACTOR = 3;

    // --- Settings.
    std::string formatoPorcentajePrecision = "%{0:0.00}";
    std::string formatoPuntaje = "{0:0}";
    std::string formatoMaxCombo = "{0}";
    std::string floatEstadoEstrella = "porcentaje";
    float segundosPorEstrella = 0.3f;
    Color colorGrey{0.55f, 0.55f, 0.6f, 1.0f};

    // --- State of this run.
    int cantGemas = 1;        // a random 1 .. 3 once the screen starts
    int cantCoinsToWin = 0;
    bool duplicated = false;  // the tripled reward was taken: the display's buttons skip their interstitial
    // The run shown is a replay being watched: its result shows with the end buttons at once; nothing is
    // stored, paid or reported.
    bool soloMirar = false;
    LevelResult resultado;
    std::vector<UICantidadNotasPrecision*> uiCantidadNotas;

    // --- Scene references (each optional).
    IAudioGameplay* audio = nullptr;
    CanvasGroup* grupoPanel = nullptr;  // fades in when the win animation starts
    Text *textTitulo = nullptr, *textTituloSombra = nullptr, *textCompletado = nullptr;
    Text *textPrecision = nullptr, *textPuntaje = nullptr, *textRecord = nullptr, *textMaxCombo = nullptr;
    GameObject* filaRecord = nullptr;
    GameObject* marcaNuevoRecord = nullptr;
    Text *textOro = nullptr, *textBotonDuplicar = nullptr;
    GameObject* contOro = nullptr;
    Button *botonDuplicar = nullptr, *botonContinuar = nullptr;
    GameObject* contBotonesDuplicar = nullptr;   // the multiply and continue buttons
    GameObject* contBotonesCampania = nullptr;   // next level, replay, menu (the display's)
    Button *botonSiguiente = nullptr, *botonRepetirUsuario = nullptr;  // where the focus goes once paid
    GameObject* contBotonesUsuario = nullptr;    // replay, menu (the display's)
    std::vector<Button*> botonesVerRepeticion;   // "watch replay", beside the end buttons (the scene wires them)
    GameObject* contDuplicado = nullptr;         // the tripled reward: gold × 3 and the gems
    Text *textOroDuplicado = nullptr, *textGemasDuplicado = nullptr;
    std::vector<Animator*> animatorsEstrellas;   // or, when empty, every star animator under the parent
    Transform* padreDeEstrellas = nullptr;
    PopPremioExtra* popPremioExtra = nullptr;
    HistogramaDeTiempos* histograma = nullptr;
    Text* textTiempos = nullptr;                 // mean and spread
    Text *textTempranos = nullptr, *textTardios = nullptr;  // the early and late counts

    // --- Doors.
    MostrarVideoReward mostrarVideoReward;         // the advertising wrapper when empty
    std::function<TiemposDeCorrida()> tiemposDeCorrida;  // the run's hit timing (none: hidden)
    // Makes row i beside the first one (the scene's layout), for precision levels that have no row yet.
    std::function<UICantidadNotasPrecision*(Transform* padre, int i)> nuevaFila;

    // --- Actions.
    void DuplicarValor();    // the multiply button
    void NoDuplicarValor();  // continue without multiplying
    void CambiarBotones();
    void AnimarEstrellasAhora();  // the win animation's moment: the full stars fill, 0.3 s apart
    void StartWinAnimation();

    // Whether a campaign win's gold still waits for one of the two buttons.
    bool OfertaAbierta() const { return ofertaAbierta_; }
    // Whether this run's result beat the stored one (shown as "new record").
    bool NuevoRecord() const { return nuevoRecord_; }
    // Stars animated so far by the win animation.
    int EstrellasAnimadas() const { return estrellasAnimadas_; }
    bool Animando() const { return animando_; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Mostrar();
    void ConstruirFilas();
    std::vector<Animator*> Estrellas();
    Routine AnimarEstrellas();
    void OnReward();
    void OnClosedPopDuplicated();
    void OnDuplicated();
    void Sonido(AudioId id);

    bool filasConstruidas_ = false;
    bool ofertaAbierta_ = false;
    bool pagado_ = false;
    bool nuevoRecord_ = false;
    bool animando_ = false;
    int estrellasAnimadas_ = 0;
    int indiceCampania_ = -1;
    float animT_ = 0.0f;
    std::vector<float> fracciones_;
};

}  // namespace rieles
