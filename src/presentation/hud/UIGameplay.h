#pragma once
// The heads-up display of the gameplay scene: level name and objective, score, combo, combo bonus, life,
// stars, the play / pause / resume controls and the pause pop-up, the end-of-level pop-ups, the bonus
// effects, the editor's control strip, and the way back to the menu, into a replay or on to the next
// campaign level (through an interstitial and a scene transition).
//
// Every reference is optional: a missing control simply has no effect. The gameplay manager reaches the
// display through the IUIGameplay door.

#include "engine/core/Event.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "gameplay/Puertos.h"
#include "presentation/hud/ComponentesHud.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace rieles {

class MngGameplay;
class MngVidaYPuntos;
class UIPuntajeFinal;
struct ComboBonus;

class UIGameplay : public Component, public IUIGameplay {
public:
    // --- Settings and scene references.
    MngGameplay* gameplay = nullptr;          // MngGameplay::Singleton() when not set
    MngVidaYPuntos* vidaYPuntos = nullptr;
    UIPuntajeFinal* popupWin = nullptr;  // the win screen (its `duplicated` skips the interstitial)
    std::vector<Material*> voskMaterials;
    std::string escenaMenu = "MenuPrincipal";
    GameObject *uiJugando = nullptr, *uiEditando = nullptr;
    GameObject *uiPausaJugando = nullptr, *uiPausaEditando = nullptr;
    Button *botonPausa = nullptr, *botonResumeFromPause = nullptr, *botonContinue = nullptr;
    std::vector<Button*> botonPlay, botonVolver, botonReplay;
    GameObject *popUpPausa = nullptr, *popUpGano = nullptr, *popUpPerdio = nullptr;
    Slider* sliderVida = nullptr;
    Image *sliderVidaFill = nullptr, *logoVosk = nullptr, *bgBonus = nullptr, *bgCombo = nullptr, *bgObjetivo = nullptr;
    Text *textLevelName = nullptr, *textPuntos = nullptr, *textCombos = nullptr, *textBonus = nullptr;
    std::string formatPuntos = "000000";
    std::string formatoBonus = "x{0}";
    std::vector<Color> coloresBonus;
    Transform* padreDeAnimatorsEstrellas = nullptr;
    std::string floatEstadoEstrella = "porcentaje";
    std::vector<Animator*> animatorsEstrellas;
    ActivadorDeParticulas *efectoBonus2 = nullptr, *efectoBonus3 = nullptr, *efectoBonus4 = nullptr;
    GameObject* efectoKaiokenCartel = nullptr;
    Color colorKaiokenVosk{0.0f, 0.0f, 0.0f, 0.0f};
    std::array<GameObject*, 2> smokeScreen{};
    // What is drawn over the playfield: the layers of the display's own pieces (the bonus sign, the start
    // card, the count, the key labels, the smoke screens) and, added with OcultarBajoPopups, other components
    // (the precision texts' canvas, the note particles). While a pop-up (pause, win, lose) covers the
    // playfield they are all hidden; they come back as they were when it goes.
    std::vector<CanvasGroup*> capasSobrePlayfield;
    void OcultarBajoPopups(Component* c);
    // The editor's control strip along the screen's foot, and the share of a window's height it takes there
    // (0 when the level is not being edited): the framing keeps the rails' near end above it.
    RectTransform* tiraEditor = nullptr;
    // At its start a wide screen (height / width below 1.7) gets a narrower view (off: the camera is framed
    // by the scene).
    bool ajustarVista = true;
    float ReservaDelEditor(int pixelWidth, int pixelHeight) const;
    bool PlayfieldCubierto() const { return cubierto_; }
    GameObject *contObjetivo = nullptr, *contObjExtra = nullptr, *contScore = nullptr;
    Text *textObjetivoTitle = nullptr, *textObjetivo = nullptr, *textObjExtra = nullptr;
    Text* textMotivoPerdio = nullptr;  // why the level was lost, on the lose pop-up
    Image *objetivoTilde = nullptr, *objetivoCruz = nullptr;
    Image* adBlockingQuad = nullptr;
    std::string trigAnimAumenta = "aumenta";
    std::vector<Image*> imgsToFade;
    std::vector<Text*> textsToFade;
    Text *textCantNotasSombra = nullptr, *textCantNotasFill = nullptr;
    std::string formatoNotasCount = "{0} / {1}";
    Slider* sliderCancion = nullptr;
    Button *botonLimpiarCancion = nullptr, *botonCompartirCancion = nullptr, *botonDescartarCambios = nullptr,
           *botonBorrarNotas = nullptr, *botonSaltoAdelante = nullptr, *botonSaltoAtras = nullptr;
    Text *textLimpiarCancion = nullptr, *textDescartarCambios = nullptr;
    // The editor's pause actions (name field, song line, note count; save and play, save and exit, exit
    // without saving) and, while a user level is played, its edit button.
    InputField* campoNombreNivel = nullptr;
    Text *textCancionPausa = nullptr, *textNotasPausa = nullptr;
    Button *botonGuardarYJugar = nullptr, *botonGuardarYSalir = nullptr, *botonSalirSinGuardar = nullptr,
           *botonEditarNivel = nullptr;
    // The pause pop-up's way into practice, the practice pop-up itself (presentation/hud/PanelDePractica.h).
    Button* botonPractica = nullptr;
    class PanelDePractica* panelPractica = nullptr;
    // The editor's history, grid, metronome and test-play controls, and its message line.
    Button *botonDeshacerPaso = nullptr, *botonRehacerPaso = nullptr, *botonDivision = nullptr,
           *botonMetronomo = nullptr, *botonProbarDesdeAqui = nullptr;
    Text *textDivision = nullptr, *textMensajeEditor = nullptr;
    float segundosMensaje = 3.5f;
    std::string boolAnimatorToggle = "activo";
    double tiempoSaltadoAtras = 1.0;
    double tiempoSaltadoAdelante = 0.8;

    // --- Doors to what lives outside the display (each may stay empty).
    Camera* camara = nullptr;              // the main camera when not set
    IAudioGameplay* audio = nullptr;       // the sounds of the buttons and the objective
    // The interstitial advertisement: call `alTerminar` when it closes (or at once when none is shown), and
    // `alAbrir` when it opens. Empty: none is shown.
    std::function<void(std::function<void()> alTerminar, std::function<void()> alAbrir)> mostrarInterstitial;
    // The scene transition (an empty door writes the request to the log only).
    std::function<void(const std::string& escena)> iniciarTransicion;
    // The menus' top bar.
    std::function<void()> mostrarBarraSuperior, ocultarBarraSuperior;
    // The editor's level operations (clear, undo, share as a link) and its erase mode.
    std::function<void()> limpiarNivel, deshacerCambiosNivel, compartirNivel;
    std::function<bool()> leerBorrandoNotas;
    std::function<void(bool)> escribirBorrandoNotas;

    // Every transition asked for, in order (also when a door is set).
    std::vector<std::string> transiciones;

    // --- Properties.
    MngGameplay* Gameplay() const;
    MngVidaYPuntos* VidaYPuntos() const;
    float VidaNormalizada() const;
    void VidaNormalizada(float v);
    int64_t Puntos() const;
    void Puntos(double v);
    int32_t Combo() const;
    void Combo(int32_t v);
    bool BorrandoNotas() const;
    void BorrandoNotas(bool on);

    // --- The gameplay manager's door.
    void SwitchUI() override;
    void DesactivarKaioken() override;
    void MarcarObjetivoCompletado() override;
    void MarcarObjetivoFallado() override;
    void ActualizarNotasPerdidas(int32_t cuentaMiss) override;
    void DesactivarBtnPausa() override;
    void ActivarBtnPausa() override;

    // --- Navigation and controls.
    void NavegarAtras() override;
    void Replay() override;
    void GoToNextLevel();
    void Play();
    void Pausa();
    void ResumeFromPause();
    void SettearAlphaZero();
    void FadearIn();

    // The localised line that says why the level was lost: life ran out, more misses than the objective
    // allows, or another objective failed.
    std::string MotivoDePerdida() const;

    // --- Handlers (public for the wiring and tests).
    void AlGanar();
    void AlPerder();
    void AlVariarVidaNormalizada(float vidaNorm);
    void AlVariarPuntos(float puntos);
    void AlVariarCombo(int32_t combo);
    void AlVariarEstrellas(int32_t estrella, float porcentaje);
    void AlVariarBonus(const ComboBonus* anterior, const ComboBonus* nuevo);
    void ColorearInterfaz(int colorN);
    void InvocarKaioken(int bonus);
    void LimpiarCancion();
    void DeshacerCambiosNivel();
    void CompartirCancion();
    void ToggleBorrar();
    void SaltoAdelante();
    void SaltoAtras();
    void SaltoTemporal(float nuevo);
    // The pause pop-up's editor actions.
    void JugarNivel();
    void GuardarNivel();
    void EditarNivel();
    void SalirSinGuardar();
    void DeshacerPaso();
    void RehacerPaso();
    void CambiarDivision();
    void AlternarMetronomo();
    void ProbarDesdeAqui();
    // A message for the player on the editor's message line (for a few seconds).
    void MostrarMensaje(const std::string& texto) override;

    // Whether a navigation is under way (the blocker is on).
    bool NavegacionEnCurso() const { return adBlockingQuad && adBlockingQuad->enabled(); }
    // The bonus effects now on (for tests and the status line).
    int EfectosActivos() const;

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    enum class Destino { Atras, Replay, Siguiente };
    void Navegar(Destino d);
    void Terminar(Destino d);
    void Sonido(AudioId id);
    void Transicion(const std::string& escena);
    static void Mostrar(GameObject* o, bool on) {
        if (o) o->SetActive(on);
    }
    void Suscribir();
    void Desuscribir();
    void BuscarAnimators();

    Animator* animCombo_ = nullptr;
    Animator* animBonus_ = nullptr;
    bool animsBuscados_ = false;
    bool borrando_ = false;
    float mensajeHasta_ = -1.0f;
    void RefrescarPausaEditor();
    // Hides or shows what is drawn over the playfield as the pop-ups now showing ask.
    void RefrescarCubierta();
    struct Oculto {
        Ref<Component> componente;
        bool estaba = true;  // enabled when the playfield was covered
    };
    std::vector<Oculto> bajoPopups_;
    bool cubierto_ = false;
    // Save and play / save and exit with the name field's text (a message when it is empty).
    void GuardarConNombre(void (MngGameplay::*guardar)(const std::string&));
    bool saltandoSlider_ = false;
    std::size_t ultimaCuenta_ = ~std::size_t{0};
    // Fades of imgsToFade / textsToFade.
    float fadeDesde_ = 1.0f, fadeHasta_ = 1.0f, fadeT_ = 1.0f, fadeDuracion_ = 0.0f;
    std::vector<Subscription> suscripciones_;
    Subscription ganar_;  // also tells whether the manager still lives
    bool suscrito_ = false;
};

}  // namespace rieles
