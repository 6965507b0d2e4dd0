#include "app/EscenaDeCancion.h"

#include "app/MiradorDeRepeticion.h"
#include "presentation/endscreens/UIPopLose.h"
#include "sharing/MngFiles.h"

#include "gameplay/replay/CarpetaDeRepeticiones.h"
#include "gameplay/replay/GrabadorDeRepeticion.h"

#include "app/GlobalManager.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiAtlas.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/EscenaGameplay.h"
#include "gameplay/feedback/Feedback.h"
#include "level/LevelData.h"
#include "level/SongData.h"
#include "engine/ui/Focus.h"
#include "menus/EfectoDeMonedas.h"
#include "menus/UISuperiorManager.h"
#include "menus/popups/ConstruirPopups.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/EscenaPlayfield.h"
#include "presentation/RielesDeGameplay.h"
#include "presentation/effects/ConstruirEfectos.h"
#include "presentation/hud/ConstruirHud.h"
#include "presentation/hud/PanelDePractica.h"
#include "services/ads/AdManager.h"
#include "progress/CampaniaData.h"
#include "progress/GlobalData.h"
#include "progress/TransicionManager.h"
#include "services/LanguageManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rieles::app {

namespace {
// The replay the next song scene watches.
std::shared_ptr<const Repeticion>& PorMirar() {
    static std::shared_ptr<const Repeticion> r;
    return r;
}
}  // namespace

void EscenaDeCancion::MirarAlConstruir(std::shared_ptr<const Repeticion> rep) { PorMirar() = std::move(rep); }

void EscenaDeCancion::Registrar(const std::string& nombreDeEscena) {
    SceneManager::Register(nombreDeEscena, [](Scene&) {
        auto* go = GameObject::Create("EscenaDeCancion");
        Opciones o;
        o.autoplay = GlobalManager::Opciones().autoplay;
        o.segundosBotEnFinal = GlobalManager::Opciones().segundosBotEnFinal;
        // The builder runs in a frame of its own while the transition holds the covered screen: reading the
        // level's notes here keeps that work out of the frame the scene wakes in.
        if (const NivelDeCampania* nivel = GlobalData::NivelDeCampaniaActual(); nivel && !GlobalData::nivelDeUsuario) {
            if (auto texto = nivel->NivelJson()) {
                o.nivelPreparado = LevelData::CrearFromJSON(*texto, nullptr, nullptr);
                o.nivelDe = o.nivelPreparado ? nivel : nullptr;
            }
        }
        go->AddComponent<EscenaDeCancion>(std::move(o));
    });
}

EscenaDeCancion::EscenaDeCancion() = default;
EscenaDeCancion::EscenaDeCancion(Opciones o) : opciones(std::move(o)) {}
EscenaDeCancion::~EscenaDeCancion() = default;

EscenaGameplay* EscenaDeCancion::Escena() const { return juego_ ? juego_->Escena() : nullptr; }

void EscenaDeCancion::Awake() {
    MngInputBasicoComponente::Inicializar();
    Camera* principal = Camera::Main();
    const glm::ivec2 size = principal ? glm::ivec2(principal->pixelWidth, principal->pixelHeight)
                                      : GlobalManager::Opciones().pantalla;

    EscenaGameplayComponente::Config config;
    config.opciones.anchoPantalla = size.x;
    config.opciones.altoPantalla = size.y;
    // Under a transition the clock starts when it ends; a scene made directly starts it after a moment.
    const bool bajoTransicion = TransicionManager::Bloqueado() && TransicionManager::Singleton();
    if (bajoTransicion) config.opciones.segundosTransicion = std::numeric_limits<float>::infinity();
    config.anticipoPermitido = config.retrasoPermitido = 0.15;
    config.guardarNivelDeUsuario = opciones.guardarNivelDeUsuario;
    if (opciones.autoplay) config.bot = BotAutoplay::Opciones{.perfecto = true};
    // A practice chosen for this start (the pause pop-up's, the level card's) is this run's; the next start
    // is a normal one unless it is chosen again.
    practica_ = std::exchange(Practica::Elegida(), Practica{});
    if (practica_.activa) {
        config.practica = practica_;
        config.ritmo = practica_.ritmo;
    }
    // The scene first (its manager, keeper and clock exist, not yet built), then the parts built beside it,
    // then the scene is built with their doors.
    juego_ = GameObject::Create("Gameplay", &transform())->AddComponent<EscenaGameplayComponente>(config);
    EscenaGameplay& escena = *juego_->Escena();
    // Before anything asks the manager for its level (the renderer and the display do).
    escena.gameplay.nivelPreparado = std::exchange(opciones.nivelPreparado, nullptr);
    escena.gameplay.nivelPreparadoDe = opciones.nivelDe;
    playfield_ = std::make_unique<EscenaPlayfield>();
    rieles_ = GameObject::Create("GameRielesRenderer", &transform())
                  ->AddComponent<GameRielesRendererComponente>(*juego_, *playfield_);
    longitud_ = rieles_->Rieles().renderer.longitudTotal;
    Camera::SetMain(&escena.camara);
    const FeedbackDeJuego feedback = ConstruirFeedback(escena);
    sacudida_ = feedback.shake->ref();
    OpcionesHud hudOpciones;
    hudOpciones.audio = &sonidos_;
    hudOpciones.longitudRieles = longitud_;
    hudOpciones.ajustarVista = false;  // the window's framing sets the lens
    hud_ = ConstruirHud(escena, hudOpciones);
    hud_->escenaMenu = TransicionManager::MENU_SCENE_NAME;
    hud_->iniciarTransicion = [this, ir = opciones.transicion](const std::string& destino) {
        // Replaying a practice run practises again (unless a new practice was just chosen); going home drops
        // whatever was chosen for a next start.
        EscenaGameplay* e = Escena();
        const bool aCancion = destino != TransicionManager::MENU_SCENE_NAME;
        if (e && e->gameplay.practica.activa && aCancion && !Practica::Elegida().activa) {
            Practica::Elegida() = e->gameplay.practica;
            Practica::Elegida().preguntar = false;
        }
        if (!aCancion) Practica::OlvidarElegida();
        entregaEleccion_ = aCancion;
        if (ir) ir(destino);
        else TransicionManager::IniciarTransicion(destino);
    };
    hud_->mostrarBarraSuperior = [] {
        if (auto* u = UISuperiorManager::Instance()) u->Show();
    };
    hud_->ocultarBarraSuperior = [] {
        if (auto* u = UISuperiorManager::Instance()) u->Hide();
    };
    hud_->mostrarInterstitial = [](std::function<void()> alTerminar, std::function<void()> alAbrir) {
        if (AdManager* a = AdManager::Instance()) return a->ShowInterstitial(std::move(alTerminar), std::move(alAbrir));
        if (alTerminar) alTerminar();
    };
    if (auto* u = UISuperiorManager::Instance()) u->Hide();
    // Over the display: the messages of the end screens, then the flight of the coins they pay.
    ConstruirPopups();
    ConstruirEfectoDeMonedas();
    PuertasDeGameplay puertas;
    puertas.UIgameplay = hud_;
    puertas.gameRielesRenderer = &rieles_->Rieles();
    puertas.audio = &sonidos_;
    puertas.cameraShake = feedback.shake;
    // The editor's grid starts at quarter beats (its division button and keys change it).
    if (escena.gameplay.Editando()) escena.gameplay.establecerDivisorDeBeats = true;
    juego_->Construir(puertas);
    Encuadrar(size);
    if (!escena.gameplay.errorDeCarga.empty()) return Fallar(escena.gameplay.errorDeCarga);

    auto song = GlobalData::CurrentSong();
    std::shared_ptr<const Repeticion> porMirar = std::exchange(PorMirar(), nullptr);
    if (song && !song->AudioPaths().empty() && !porMirar) {
        cancion_ = std::make_unique<SongAudio>(escena, song.get());
        if (!cancion_->Bound()) return Fallar("the song \"" + song->strSongName + "\" cannot be played");
        // Practice plays the song at its rate with the pitch kept (the clock's speed already includes it).
        if (practica_.activa) cancion_->SetRate(practica_.ritmo);
    }
    efectos_ = ConstruirEfectos(escena.gameplay);
    if (hud_)
        for (Component* c : efectos_.SobrePlayfield()) hud_->OcultarBajoPopups(c);  // hidden under the pause panel
    UIPopLose* lose = hud_ && hud_->popUpPerdio ? hud_->popUpPerdio->GetComponent<UIPopLose>() : nullptr;
    if (porMirar) {
        // Watching a finished run: its replay drives the scene; the end screens only show.
        if (hud_ && hud_->popupWin) hud_->popupWin->soloMirar = true;
        if (lose) lose->soloMirar = true;
        mirador_ = GameObject::Create("MiradorDeRepeticion", &transform())->AddComponent<MiradorDeRepeticion>(escena, porMirar);
        ReproductorDeRepeticion& r = mirador_->Reproductor();
        r.pausar = [this] { hud_ ? hud_->Pausa() : Escena()->gameplay.Pause(); };
        r.reanudar = [this] { hud_ ? hud_->ResumeFromPause() : Escena()->gameplay.ResumeFromPause(); };
        r.revivir = [this, lose] {
            if (lose) lose->gameObject()->SetActive(false);
            Escena()->gameplay.Revivir();
        };
        terminada_ = porMirar;
        std::string why;
        if (!mirador_->Empezar(song.get(), &why)) return Fallar("the replay cannot be watched: " + why);
    } else if (!opciones.autoplay && !escena.gameplay.Editando() && !practica_.activa) {
        // A practice run keeps no replay (it is neither a record nor a run of the level as it is played).
        Repeticion cabecera;
        cabecera.campania = GlobalData::NivelDeCampaniaActualIndex();
        if (GlobalData::nivelDeUsuario) {
            // A player's level: its file names it, the fingerprint of its notes tells a changed one.
            cabecera.campania = -1;
            const std::string& nombre = escena.gameplay.levelData ? escena.gameplay.levelData->strFileName : std::string();
            cabecera.archivo = MngFiles::NombreValido(nombre) ? MngFiles::FullPathNivel(nombre) : "(unsaved level)";
        }
        grabador_ = std::make_unique<GrabadorDeRepeticion>();
        // Each frame's real time and clock are kept (the song's or the frame clock's); a transition or the
        // count starts the clock.
        grabador_->Empezar(escena, std::move(cabecera), true, true);
        // A win that beats the level's best kept result (the end screen stores it afterwards) is a record.
        ganoRepeticion_ = escena.gameplay.AlGanar.Subscribe([this] {
            const NivelDeCampania* nivel = GlobalData::NivelDeCampaniaActual();
            EscenaGameplay* e = Escena();
            GuardarRepeticion(!GlobalData::nivelDeUsuario && nivel && e &&
                              (!nivel->Completado() || e->vidaYPuntos.puntos >= nivel->Resultados().puntajeFinal));
        });
        // A loss is over once no revive is left.
        if (lose) lose->alMostrarFinales = [this] { GuardarRepeticion(false); };
    }
    for (Button* b : BotonesDeRepeticion()) b->onClick.AddListener([this] { MirarRepeticion(); });
    MostrarBotonesDeRepeticion();

    // The lead-in, when the first note comes early: the notes are drawn behind the clock from the start.
    if (escena.gameplay.levelData && !escena.gameplay.Editando() && !escena.gameplay.levelData->notasLevel.empty()) {
        double primera = std::numeric_limits<double>::infinity();
        for (const auto& n : escena.gameplay.levelData->notasLevel)
            if (n) primera = std::min(primera, n->segundo);
        static const std::vector<double> sinBeats;
        cuenta_ = CuentaDeEntrada::Para(primera, song ? song->SongBeats() : sinBeats);
    }
    if (mirador_) cuenta_ = {};  // the replay ends the entrance at the run's own frame
    // A loop starts at A, not at the song's start: no count-in.
    if (practica_.HayBucle()) cuenta_ = CuentaDeEntrada{};
    if (!cuenta_.Vacia()) {
        rieles_->Rieles().retraso = cuenta_.Duracion();
        if (hud_) textoCuenta_ = hud_->gameObject()->GetComponentInChildren<CuentaAtras>();
        if (!bajoTransicion) {
            // The scene's own stand-in transition would start the clock: the count does it instead.
            esperaCuenta_ = Time::UnscaledTime() + escena.opciones.segundosTransicion;
            escena.opciones.segundosTransicion = std::numeric_limits<float>::infinity();
        }
    }
    if (practica_.preguntar && !mirador_) PrepararEleccion(bajoTransicion);
    if (bajoTransicion && !mirador_) {
        finTransicion_ = TransicionManager::Singleton()->alTerminarTransicion.Subscribe([this] {
            finTransicion_.Reset();
            if (preguntar_) return AbrirEleccion();
            if (!cuenta_.Vacia()) return EmpezarCuenta();
            if (EscenaGameplay* e = Escena()) e->transicion.alTerminarTransicion.Invoke();
        });
    }
}

void EscenaDeCancion::Start() { StartRoutine(PrecargarPrecision()); }

// The precision pop-up's words go into the atlas at the size they show before the song starts, not on the
// frame of the first hit; nor on the first frame, which shows none of them (the window comes up sooner):
// one word a frame from the second on, long before the clock starts.
Routine EscenaDeCancion::PrecargarPrecision() {
    EscenaGameplay* e = Escena();
    if (!e) co_return;
    std::vector<std::string> palabras;
    for (const auto& nivel : e->gameplay.Definicion().valorDePrecisions)
        palabras.push_back(LanguageManager::Trad(nivel.nombreDePrecision));
    for (const auto& palabra : palabras) {
        co_await NextFrame{};
        if (!efectos_.precision || !efectos_.precision->templateTexto) co_return;
        GameObject* plantilla = efectos_.precision->templateTexto->gameObject();
        const auto* texto = plantilla->GetComponent<Text>();
        const auto* canvas = plantilla->GetComponentInParent<Canvas>();
        if (!texto || !canvas) co_return;
        const int px = std::max(1, static_cast<int>(std::lround(texto->fontSize * canvas->ScaleFactor())));
        UiAtlas::Shared().Preload(palabra, px);
    }
}

void EscenaDeCancion::Fallar(std::string why) {
    error_ = std::move(why);
    Log::Error("the level cannot be played: {}", error_);
    GlobalManager::mensajeParaElMenu = error_;
    cancion_.reset();
    // The scene stays as it is (a level that cannot be read is an empty one) and its clock never starts.
    StartRoutine(VolverAlMenu());
}

Routine EscenaDeCancion::VolverAlMenu() {
    // The transition that brought this scene in still holds the lock until its "out" animation ends.
    co_await WaitWhile{[] { return TransicionManager::Bloqueado(); }};
    if (opciones.transicion) opciones.transicion(TransicionManager::MENU_SCENE_NAME);
    else TransicionManager::IniciarTransicion(TransicionManager::MENU_SCENE_NAME);
}

void EscenaDeCancion::GuardarRepeticion(bool record) {
    EscenaGameplay* e = Escena();
    if (!grabador_ || !grabador_->Grabando() || grabador_->Cuadros() == 0 || !e) return;
    auto rep = std::make_shared<const Repeticion>(grabador_->Terminar(*e));
    std::string why;
    if (!CarpetaDeRepeticiones().Guardar(*rep, record, &why)) Log::Warning("the run's replay cannot be kept: {}", why);
    terminada_ = std::move(rep);
    MostrarBotonesDeRepeticion();
}

std::vector<Button*> EscenaDeCancion::BotonesDeRepeticion() const {
    std::vector<Button*> v;
    if (!hud_) return v;
    if (hud_->popupWin) v = hud_->popupWin->botonesVerRepeticion;
    if (hud_->popUpPerdio)
        if (auto* lose = hud_->popUpPerdio->GetComponent<UIPopLose>(); lose && lose->botonVerRepeticion)
            v.push_back(lose->botonVerRepeticion);
    return v;
}

void EscenaDeCancion::MostrarBotonesDeRepeticion() {
    for (Button* b : BotonesDeRepeticion()) b->gameObject()->SetActive(terminada_ != nullptr);
}

void EscenaDeCancion::MirarRepeticion() {
    if (!terminada_ || mirandoPedido_ || !hud_ || TransicionManager::Bloqueado()) return;
    auto song = GlobalData::CurrentSong();
    if (!song) return;
    mirandoPedido_ = true;
    // A win's gold still on offer is paid before the scene goes, as leaving it any other way does.
    if (hud_->popupWin && hud_->popupWin->OfertaAbierta()) hud_->popupWin->NoDuplicarValor();
    MirarAlConstruir(terminada_);
    if (hud_->iniciarTransicion) hud_->iniciarTransicion(song->strSceneForSong);
}

void EscenaDeCancion::Encuadrar(glm::ivec2 size) {
    EscenaGameplay* e = Escena();
    if (!e || !playfield_ || size.x <= 0 || size.y <= 0) return;
    encuadrado_ = size;
    // Portrait windows keep the phone framing; wider ones get wider rails (touches follow the same width).
    // The editor's strip along the foot keeps the rails' near end above it.
    const float reserva = hud_ ? hud_->ReservaDelEditor(size.x, size.y) : 0.0f;
    e->gameplay.anchoTotal =
        playfield_->Encuadrar(e->gameplay.posicionTiempoCero.value_or(glm::mat4(1.0f)), longitud_, size.x, size.y, reserva,
                              e->gameplay.CantidadSeccionesRiel());
    e->camara = playfield_->camara;  // touches are placed with the camera that draws
    // The shake's object carries the camera (its place each frame): it rests and shakes at the framing.
    if (sacudida_ && !sacudida_->IsDestroyed()) static_cast<CameraShakeDeCamara*>(sacudida_.Get())->Reposar(e->camara.position);
}

void EscenaDeCancion::PrepararEleccion(bool bajoTransicion) {
    EscenaGameplay* e = Escena();
    if (!e || !hud_ || !hud_->panelPractica) return;
    preguntar_ = true;
    // The clock waits for the choice (the stand-in transition and the count wait with it).
    esperaCuenta_ = -1.0;
    e->opciones.segundosTransicion = std::numeric_limits<float>::infinity();
    abrirEleccionEn_ = bajoTransicion ? -1.0 : Time::UnscaledTime();
    hud_->panelPractica->alCancelar = [this] {
        if (hud_) hud_->NavegarAtras();
    };
    hud_->panelPractica->alEmpezar = [this](const Practica& p) {
        EscenaGameplay* escena = Escena();
        if (!escena) return;
        preguntar_ = false;
        practica_ = p;
        practica_.preguntar = false;
        escena->gameplay.practica = practica_;
        escena->gameplay.ritmo = practica_.ritmo;
        escena->reloj.PlaybackSpeed(practica_.ritmo);
        if (cancion_) cancion_->SetRate(practica_.ritmo);
        // A practice run keeps no replay.
        if (practica_.activa && grabador_ && grabador_->Grabando()) {
            (void)grabador_->Terminar(*escena);
            grabador_.reset();
        }
        if (!cuenta_.Vacia() && !practica_.HayBucle()) return EmpezarCuenta();
        rieles_->Rieles().retraso = 0.0;
        escena->transicion.alTerminarTransicion.Invoke();
    };
}

void EscenaDeCancion::AbrirEleccion() {
    abrirEleccionEn_ = -1.0;
    if (hud_ && hud_->panelPractica) hud_->panelPractica->Abrir();
}

void EscenaDeCancion::EmpezarCuenta() {
    contando_ = true;
    inicioCuenta_ = Time::UnscaledTime();
}

void EscenaDeCancion::AvanzarCuenta() {
    EscenaGameplay* e = Escena();
    if (!e || cuenta_.Vacia()) return;
    const double ahora = Time::UnscaledTime();
    if (esperaCuenta_ >= 0.0 && ahora >= esperaCuenta_) {
        esperaCuenta_ = -1.0;
        EmpezarCuenta();
    }
    if (contando_) {
        const double restante = cuenta_.Duracion() - (ahora - inicioCuenta_);
        if (restante > 0.0) {
            rieles_->Rieles().retraso = restante;
            if (textoCuenta_) textoCuenta_->Mostrar(cuenta_.Texto(restante));
            cuentaEnPantalla_ = true;
            return;
        }
        // The count is over: the clock (and the song with it) starts at zero.
        contando_ = false;
        rieles_->Rieles().retraso = 0.0;
        if (textoCuenta_) textoCuenta_->Mostrar(cuenta_.Texto(0.0));
        e->transicion.alTerminarTransicion.Invoke();
    }
    if (cuentaEnPantalla_ && e->reloj.Time() > 0.5) {
        cuentaEnPantalla_ = false;
        if (textoCuenta_) textoCuenta_->Mostrar({});
    }
}

void EscenaDeCancion::Update() {
    if (abrirEleccionEn_ >= 0.0 && Time::UnscaledTime() >= abrirEleccionEn_) AbrirEleccion();
    AvanzarCuenta();
    EscenaGameplay* e = Escena();
    if (!e || !opciones.teclas || !error_.empty() || TransicionManager::Bloqueado()) return;
    if (mirador_ && !mirador_->Terminada()) {
        // While the replay plays, Esc (or the controller's back) skips to its results.
        if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::GamepadB)) mirador_->IrAlFinal();
        return;
    }
    if (hud_ && hud_->panelPractica && hud_->panelPractica->Abierto()) return;  // the practice pop-up takes the keys
    auto& g = e->gameplay;
    if (g.Probando()) return;  // a test-play's keys are the editor's (T or Esc go back)
    const bool termino = g.ganaste || e->eventosPerder > 0;
    if (!termino) {
        if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::P) || Input::GetKeyDown(KeyCode::GamepadStart)) {
            // Through the display, so the key shows and hides the same pause panel as its button.
            if (e->reloj.IsPlaying()) hud_ ? hud_->Pausa() : g.Pause();
            else if (!g.goingBackwards && e->reloj.Time() > 0.0) hud_ ? hud_->ResumeFromPause() : g.ResumeFromPause();
        }
        return;
    }
    if (!hud_) return;
    // An open message or a break card takes the keys itself.
    if (UiFocus::BackHeld()) return;
    if (PopupsManager* p = PopupsManager::Instance(); p && p->PopUpOpened()) return;
    UIPuntajeFinal* win = g.ganaste ? hud_->popupWin : nullptr;
    if (Input::GetKeyDown(KeyCode::Escape)) {
        hud_->NavegarAtras();
    } else if (Input::GetKeyDown(KeyCode::Return) && !UiFocus::Current()) {
        // The end screens put the focus on what Return should press; this is for a screen without one.
        if (win && win->popPremioExtra && win->popPremioExtra->gameObject()->ActiveSelf()) win->popPremioExtra->Tocar();
        else if (win && win->OfertaAbierta()) win->NoDuplicarValor();
        else if (g.ganaste && !GlobalData::nivelDeUsuario && !g.practica.activa) hud_->GoToNextLevel();
        else hud_->Replay();
    }
}

void EscenaDeCancion::LateUpdate() {
    EscenaGameplay* e = Escena();
    if (!e) return;
    if (Camera* c = Camera::Main(); c == &e->camara) {
        const glm::ivec2 size{c->pixelWidth, c->pixelHeight};
        if (size != encuadrado_) Encuadrar(size);
    }
    // The bot looks at the end-of-level screen for a moment, then goes back to the menu.
    const bool termino = e->gameplay.ganaste || e->eventosPerder > 0;
    if (!opciones.autoplay || !opciones.botVuelveAlMenu || !termino || botVolvio_ || !hud_) return;
    const double ahora = Time::UnscaledTime();
    if (finEn_ < 0.0) finEn_ = ahora + opciones.segundosBotEnFinal;
    if (ahora >= finEn_ && !TransicionManager::Bloqueado()) {
        botVolvio_ = true;
        hud_->NavegarAtras();
    }
}

// Switched off before its children (the gameplay scene) go: the song lets go of the scene's clock here.
void EscenaDeCancion::OnDisable() {
    // A practice chosen for a next start is for the song scene this one went to, and for nothing else: a
    // scene that goes any other way leaves none behind.
    if (!entregaEleccion_) Practica::OlvidarElegida();
    GuardarRepeticion(false);
    ganoRepeticion_.Reset();
    finTransicion_.Reset();
    cancion_.reset();
    if (EscenaGameplay* e = Escena(); e && Camera::Main() == &e->camara) CamaraDelJuego::Restaurar();
}

}  // namespace rieles::app
