#include "app/GlobalManager.h"
#include "content/SongImporter.h"

#include "app/AjustesGuardados.h"
#include "app/EscenaDeCancion.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "gameplay/practica/Practica.h"
#include "app/PreparacionDeNivel.h"
#include "level/SongData.h"
#include "menus/ConstruirMenu.h"
#include "menus/HojaDeMenus.h"
#include "menus/EfectoDeMonedas.h"
#include "menus/TarjetaDeAnuncio.h"
#include "menus/UICosasGratis.h"
#include "menus/misniveles/ControlNivelesUsuario.h"
#include "menus/popups/ConstruirPopups.h"
#include "progress/GlobalData.h"
#include "progress/LoadScreen.h"
#include "progress/TransicionManager.h"
#include "services/Popups.h"
#include "services/audio/AudioManager.h"
#include "services/ads/AdManager.h"
#include "wardrobe/CosasGratisManager.h"

#include <algorithm>
#include <set>

namespace rieles::app {
namespace {

OpcionesDelJuego& OpcionesActuales() {
    static OpcionesDelJuego o;
    return o;
}

Ref<Component>& MenuRef() {
    static Ref<Component> r;
    return r;
}
Ref<Component>& CarruselRef() {
    static Ref<Component> r;
    return r;
}

// A logo fades as one piece: its group follows the alpha the loading screen gives its carrier image.
class AlfaDeLogo final : public Component {
public:
    Image* portador = nullptr;
    CanvasGroup* grupo = nullptr;

protected:
    void LateUpdate() override {
        if (portador && grupo) grupo->alpha = portador->Alpha();
    }
};

// The menu shows a message left for it (a level that could not be played) once it is open.
class MensajeDelMenu final : public Component {
protected:
    void Start() override {
        if (GlobalManager::mensajeParaElMenu.empty()) return;
        const std::string texto = std::exchange(GlobalManager::mensajeParaElMenu, {});
        Popups::Instance().OpenPopUpMessage(texto, {}, true, Popups::kTriggerGeneral);
    }
};

void CrearTransicion() {
    using namespace menus;
    if (TransicionManager::Singleton()) return;
    auto* go = GameObject::Create("TransicionManager");
    go->SetActive(false);
    CanvasDeMenu(go, 1000);
    auto* vista = NewUiObject("Vista", &go->transform());
    vista->Stretch();
    auto* t = go->AddComponent<TransicionManager>();
    t->animator.SetStateLength(t->animInicia, 0.45f);
    t->animator.SetStateLength(t->animTermina, 0.45f);

    auto* cont = Lleno(&vista->transform(), "Animacion");
    t->contAnimation = cont->gameObject();
    auto* cortina = cont->gameObject()->AddComponent<CortinaDeTransicion>();
    constexpr Color kCortina{0.07f, 0.05f, 0.15f, 1.0f};
    auto panel = [&](const char* nombre, float borde) {
        auto* rt = Lleno(&cont->transform(), nombre);
        Imagen(rt, UiShape::None, kCortina, true);
        auto* filo = NewUiObject("Filo", &rt->transform());
        filo->anchorMin = {borde, 0.0f};
        filo->anchorMax = {borde, 1.0f};
        filo->pivot = {borde, 0.5f};
        filo->sizeDelta = {10.0f, 0.0f};
        Imagen(filo, UiShape::None, kAcento);
        return rt;
    };
    cortina->izquierda = panel("Izquierda", 1.0f);
    cortina->izquierda->anchorMax.x = 0.0f;
    cortina->derecha = panel("Derecha", 0.0f);
    cortina->derecha->anchorMin.x = 1.0f;
    auto* caption = Rect(&cont->transform(), "Cargando", {0.5f, 0.5f}, {520.0f, 96.0f});
    caption->pivot = {0.5f, 0.5f};
    cortina->caption = caption->gameObject()->AddComponent<CanvasGroup>();
    Imagen(caption, UiShape::RoundedPanel, kPanelClaro)->borderScale = 1.0f;
    t->loadingText = Texto(Lleno(&caption->transform(), "Texto", 12.0f), "", 40.0f);

    auto* bloqueo = Lleno(&vista->transform(), "Bloqueo");
    t->blockingImg = Imagen(bloqueo, UiShape::None, {0.0f, 0.0f, 0.0f, 0.0f}, true);
    go->SetActive(true);
}

// The advertising wrapper, the free-gift chain and the break card's canvas, kept for the whole run.
void CrearPublicidadYRegalos(bool sinPublicidad) {
    if (!AdManager::Instance()) {
        AdManager::Cards()->SetTexts(TextosDeTarjeta());
        auto* go = GameObject::Create("AdManager");
        go->SetActive(false);
        auto* ads = go->AddComponent<AdManager>();
        if (sinPublicidad) {
            static platform::FakeAdNetwork sinRed;  // its units never load
            sinRed.failLoads = true;
            ads->network = &sinRed;
        }
        go->SetActive(true);
    }
    if (!CosasGratisManager::Instance()) {
        const CadenaDeRegalos cadena = CargarCadenaDeRegalos();
        auto* go = GameObject::Create("CosasGratisManager");
        go->SetActive(false);
        auto* m = go->AddComponent<CosasGratisManager>();
        m->rewards.assign(cadena.regalos.size(), false);
        m->timeToRestart = cadena.horas;
        go->SetActive(true);
    }
    ConstruirTarjetaDeAnuncio();
}

void ConstruirEscenaDeCarga() {
    using namespace menus;
    auto* raiz = GameObject::Create("LoadScreen");
    raiz->SetActive(false);
    CanvasDeMenu(raiz, 0);
    auto* vista = NewUiObject("Vista", &raiz->transform());
    vista->Stretch();
    Imagen(Lleno(&vista->transform(), "Fondo"), UiShape::None, {0.02f, 0.015f, 0.04f, 1.0f});
    auto* pantalla = raiz->AddComponent<LoadScreen>();

    auto logo = [&](const char* nombre) {
        auto* rt = Rect(&vista->transform(), nombre, {0.5f, 0.5f}, {640.0f, 640.0f});
        rt->pivot = {0.5f, 0.5f};
        // The image the fades write to draws nothing itself (no size): the logo's group follows its alpha.
        auto* prt = Rect(&rt->transform(), "Alfa", {0.5f, 0.5f}, {0.0f, 0.0f});
        auto* portador = Imagen(prt, UiShape::None, {0.0f, 0.0f, 0.0f, 0.0f});
        auto* a = rt->gameObject()->AddComponent<AlfaDeLogo>();
        a->portador = portador;
        a->grupo = rt->gameObject()->AddComponent<CanvasGroup>();
        a->grupo->alpha = 0.0f;
        pantalla->_logos.push_back(portador);
        return rt;
    };
    // The artist's mark: a ring with the name.
    auto* artista = logo("LogoArtista");
    auto* anillo = Rect(&artista->transform(), "Anillo", {0.5f, 0.62f}, {300.0f, 300.0f});
    anillo->pivot = {0.5f, 0.5f};
    Imagen(anillo, UiShape::Ring, kAcento);
    auto* nota = Rect(&artista->transform(), "Nota", {0.5f, 0.62f}, {130.0f, 130.0f});
    nota->pivot = {0.5f, 0.5f};
    Imagen(nota, UiShape::Play, kTexto);
    auto* nombre = Rect(&artista->transform(), "Nombre", {0.5f, 0.24f}, {600.0f, 90.0f});
    nombre->pivot = {0.5f, 0.5f};
    Texto(nombre, "VOSK TARVO", 64.0f);
    // The game's mark: rails under the name.
    auto* juego = logo("LogoJuego");
    for (int i = 0; i < 4; ++i) {
        auto* riel = Rect(&juego->transform(), "Riel", {0.2f + 0.2f * static_cast<float>(i), 0.40f}, {12.0f, 220.0f});
        riel->pivot = {0.5f, 0.5f};
        Imagen(riel, UiShape::RoundedPanel, ColoresDeDificultad()[static_cast<std::size_t>(i)])->borderScale = 0.1f;
    }
    auto* titulo = Rect(&juego->transform(), "Titulo", {0.5f, 0.66f}, {620.0f, 140.0f});
    titulo->pivot = {0.5f, 0.5f};
    Text* t = Texto(titulo, "RIELES", 120.0f);
    t->shadowOffset = {5.0f, -5.0f};
    t->shadowColor = {0.45f, 0.25f, 0.95f, 0.9f};
    raiz->SetActive(true);
}

void ConstruirEscenaDeMenu() {
    // Home: a level started from here is a normal run unless practice is chosen on the way in.
    Practica::OlvidarElegida();
    MenuConstruido m = ConstruirMenu();
    // The pop-ups after the menu, so they draw over it.
    if (PopupsManager* p = ConstruirPopups(); p && m.menu) {
        MainMenuManager* menu = m.menu;  // both live and die with this scene
        p->alIrAlShop = [menu] { menu->ChangeActiveScreen(MainMenuManager::kPantallaShop); };
        p->musicaAlSoltar = true;
        menu->popupAbierto = [] {
            PopupsManager* pm = PopupsManager::Instance();
            return (pm && pm->PopUpOpened()) || ControlNivelesUsuario::HayDialogoAbierto();
        };
        menu->abrirConfirmacion = [](const std::string& texto, std::function<void()> si, std::function<void()> no) {
            if (PopupsManager* pm = PopupsManager::Instance()) pm->OpenPopUpConfirm(texto, std::move(si), std::move(no));
        };
    }
    ConstruirEfectoDeMonedas();  // the shop's gifts and exchanges pay with the flight of coins
    MenuRef() = m.menu ? m.menu->ref() : Ref<Component>{};
    CarruselRef() = m.carrusel ? m.carrusel->ref() : Ref<Component>{};
    if (auto* u = UISuperiorManager::Instance()) u->Show();
    GameObject::Create("MensajeDelMenu")->AddComponent<MensajeDelMenu>();
}

}  // namespace

void CamaraDelJuego::Awake() { Camera::SetMain(&camara); }

void CamaraDelJuego::OnDestroy() {
    if (Camera::Main() == &camara) Camera::SetMain(nullptr);
}

// Called by a scene whose own camera is main as the scene goes: with no game camera (a level played on its
// own, tests) main is cleared, so nothing reads the gone scene's camera.
void CamaraDelJuego::Restaurar() {
    CamaraDelJuego* c = Instance();
    Camera::SetMain(c ? &c->camara : nullptr);
}

GlobalManager::GlobalManager(OpcionesDelJuego opciones) : opciones_(opciones) {
    OpcionesActuales() = opciones;
    LoadScreen::logosShowed = false;  // a new run shows the logos again
    Practica::OlvidarElegida();  // and its first level is a normal run
}

GlobalManager::~GlobalManager() {
    MenuRef() = {};
    CarruselRef() = {};
}

const OpcionesDelJuego& GlobalManager::Opciones() { return OpcionesActuales(); }

MainMenuManager* GlobalManager::Menu() { return static_cast<MainMenuManager*>(MenuRef().Get()); }
ControlSliderNiveles* GlobalManager::Carrusel() { return static_cast<ControlSliderNiveles*>(CarruselRef().Get()); }

std::vector<std::string> GlobalManager::EscenasDeCanciones() {
    std::set<std::string> nombres;
    if (auto songs = GlobalData::SongListPtr())
        for (int i = 0; i < songs->Count(); ++i)
            if (auto s = (*songs)[i]; s && !s->strSceneForSong.empty()) nombres.insert(s->strSceneForSong);
    // the scene of songs made while the game runs (the player's own music), even before the first one exists
    nombres.insert(content::kImportedSongScene);
    return {nombres.begin(), nombres.end()};
}

void GlobalManager::RegistrarEscenas() {
    SceneManager::Register(TransicionManager::LOAD_SCENE_NAME, [](Scene&) { ConstruirEscenaDeCarga(); });
    SceneManager::Register(TransicionManager::MENU_SCENE_NAME, [](Scene&) { ConstruirEscenaDeMenu(); });
    for (const std::string& nombre : EscenasDeCanciones()) EscenaDeCancion::Registrar(nombre);
}

bool GlobalManager::StartManager(std::string* error) {
    // Stored settings out of their ranges go back to their defaults before anything reads them.
    ComprobarAjustesGuardados(AjustesDelJuego());
    // The account service, the save system and analytics, in that order, then the other services.
    services_ = std::make_unique<GameServices>();

    // The persistent objects.
    if (!CamaraDelJuego::Instance()) {
        auto* cam = GameObject::Create("Main Camera")->AddComponent<CamaraDelJuego>();
        cam->camara.pixelWidth = opciones_.pantalla.x;
        cam->camara.pixelHeight = opciones_.pantalla.y;
    }
    if (!CargarDatosDelJuego(error)) return false;
    if (!AudioManager::Instance()) {
        auto* a = GameObject::Create("AudioManager");
        a->SetActive(false);
        a->AddComponent<AudioManager>(AudioDatabase::LoadDefault());
        a->SetActive(true);
    }
    MngInputBasicoComponente::Inicializar();
    CrearPublicidadYRegalos(opciones_.sinPublicidad);
    CrearTransicion();
    ConstruirBarraSuperior();

    RegistrarEscenas();
    return SceneManager::LoadScene(TransicionManager::LOAD_SCENE_NAME);
}

}  // namespace rieles::app
