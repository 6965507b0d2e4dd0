#include "app/MiradorDeRepeticion.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTimelineClock.h"
#include "engine/core/Log.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Ui.h"
#include "gameplay/EscenaGameplay.h"
#include "level/SongData.h"
#include "presentation/endscreens/Recompensas.h"

#include <algorithm>
#include <cmath>

namespace rieles::app {
namespace {

// The song is heard within this of the replay's clock; a larger gap (a rewind, a slow frame) is a seek.
constexpr double kDesfaseDeCancion = 0.045;

RectTransform* Caja(Transform* padre, const char* nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {}) {
    auto* rt = NewUiObject(nombre, padre);
    rt->Place(anchor, size, offset);
    return rt;
}

Image* Pintar(RectTransform* rt, UiShape forma, Color c, bool punteros = false) {
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->shape = forma;
    img->color = c;
    img->raycastTarget = punteros;
    if (forma == UiShape::RoundedPanel) img->borderScale = std::min(rt->sizeDelta.x, rt->sizeDelta.y) / 96.0f;
    return img;
}

Text* Escribir(RectTransform* rt, std::string_view s, float size) {
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetText(s);
    t->fontSize = size;
    t->alignment = TextAnchor::MiddleCenter;
    t->color = Colors::White;
    t->shadow = true;
    t->bestFit = true;
    return t;
}

}  // namespace

MiradorDeRepeticion::MiradorDeRepeticion(EscenaGameplay& escena, std::shared_ptr<const Repeticion> rep)
    : escena_(escena), rep_(std::move(rep)), reproductor_(*rep_) {}

MiradorDeRepeticion::~MiradorDeRepeticion() = default;

void MiradorDeRepeticion::Awake() {
    // A blocker for presses while the replay plays, the tag with the way back to the results and, at the
    // end, whether the replay matched.
    Transform* T = &transform();
    auto* bloqueo = NewUiObject("Bloqueo", T);
    bloqueo->Stretch();
    Pintar(bloqueo, UiShape::None, {0.0f, 0.0f, 0.0f, 0.0f}, true);
    bloqueo_ = bloqueo->gameObject();

    // Below the display's top rows (score, life, stars), over the far end of the rails.
    auto* barra = Caja(T, "Barra", {0.5f, 1.0f}, {480.0f, 72.0f}, {0.0f, -300.0f});
    barra_ = barra->gameObject();
    auto* etiqueta = Caja(&barra->transform(), "Etiqueta", {0.0f, 0.5f}, {200.0f, 60.0f});
    Pintar(etiqueta, UiShape::RoundedPanel, {0.80f, 0.12f, 0.22f, 0.95f});
    auto* punto = Caja(&etiqueta->transform(), "Punto", {0.0f, 0.5f}, {18.0f, 18.0f}, {18.0f, 0.0f});
    Pintar(punto, UiShape::Circle, Colors::White);
    auto* et = NewUiObject("Texto", &etiqueta->transform());
    et->Stretch(6.0f);
    et->sizeDelta.x -= 32.0f;
    et->anchoredPosition.x += 16.0f;
    Escribir(et, finales::Etiqueta("replay_tag", "Replay"), 30.0f);

    auto* salir = Caja(&barra->transform(), "Salir", {1.0f, 0.5f}, {260.0f, 68.0f});
    salir_ = salir->gameObject()->AddComponent<Button>();
    salir_->targetGraphic = Pintar(salir, UiShape::RoundedPanel, {0.24f, 0.21f, 0.40f, 0.96f}, true);
    auto* st = NewUiObject("Texto", &salir->transform());
    st->Stretch(8.0f);
    Escribir(st, finales::Etiqueta("replay_exit", "To results"), 28.0f);
    salir_->onClick.AddListener([this] { IrAlFinal(); });

    // Under the end screen's panel.
    auto* veredicto = Caja(T, "Veredicto", {0.5f, 0.0f}, {640.0f, 56.0f}, {0.0f, 22.0f});
    veredictoFondo_ = Pintar(veredicto, UiShape::RoundedPanel, {0.06f, 0.05f, 0.12f, 0.94f});
    auto* vt = NewUiObject("Texto", &veredicto->transform());
    vt->Stretch(8.0f);
    veredicto_ = Escribir(vt, "", 28.0f);
    veredicto->gameObject()->SetActive(false);

    // Last, so it draws after everything under it had its late update; over the display and its end
    // screens, under the messages.
    auto* canvas = gameObject()->AddComponent<Canvas>();
    canvas->referenceResolution = {720.0f, 1280.0f};
    canvas->expand = true;
    canvas->sortingOrder = 90;
}

bool MiradorDeRepeticion::Empezar(const SongData* song, std::string* why) {
    if (!reproductor_.Empezar(escena_, why)) return false;
    // The song plays beside the replay's clock (which the replay sets frame by frame), not as its source.
    if (song) {
        std::vector<ClipPtr> stems;
        for (const auto& path : song->AudioPaths()) {
            std::string error;
            if (auto clip = ClipLoader::Load(path, ClipLoadMode::Streamed, error)) stems.push_back(std::move(clip));
        }
        if (!stems.empty()) cancion_ = std::make_unique<AudioTimelineClock>(std::move(stems));
    }
    return true;
}

void MiradorDeRepeticion::Update() {
    if (terminada_) return;
    // Between two frames: the run's entrance and its pauses and revives come before the frame they preceded.
    reproductor_.AntesDelCuadro();
}

void MiradorDeRepeticion::LateUpdate() {
    if (terminada_) return;
    if (reproductor_.Terminada()) return Terminar();
    // Nothing under the overlay takes the keys while the replay plays.
    UiFocus::SetScope(&transform());
    SeguirCancion();
}

void MiradorDeRepeticion::SeguirCancion() {
    if (!cancion_) return;
    const RelojDeNivel& reloj = escena_.reloj;
    const bool suena = reloj.IsPlaying() && reloj.Time() < cancion_->SongLength();
    const double t = reloj.Time();
    const auto v = static_cast<float>(reloj.PlaybackSpeed());
    if (!suena) {
        if (cancionSuena_) cancion_->Halted();
        cancionSuena_ = false;
        return;
    }
    if (!cancionSuena_) {
        cancion_->Started(t, v);
        cancionSuena_ = true;
        velocidad_ = v;
        return;
    }
    if (v != velocidad_) cancion_->SpeedChanged(velocidad_ = v);
    const auto& stems = cancion_->Stems();
    if (!stems.empty() && std::abs(stems.front().PlayedTime() - t) > kDesfaseDeCancion) cancion_->Sought(t);
}

void MiradorDeRepeticion::IrAlFinal() {
    if (terminada_) return;
    if (cancion_ && cancionSuena_) cancion_->Halted();
    cancionSuena_ = false;
    // The rest of the frames, at once, each with the run's own step and clock.
    while (!reproductor_.Terminada()) {
        reproductor_.AntesDelCuadro();
        EntradaDeCuadro e;
        e.tiempo = escena_.TiempoReal();
        escena_.PasoDeCuadro(std::move(e));
    }
    Terminar();
}

void MiradorDeRepeticion::Terminar() {
    terminada_ = true;
    if (cancion_ && cancionSuena_) cancion_->Halted();
    cancionSuena_ = false;
    coincide_ = reproductor_.Coincide(escena_, &diferencia_);
    if (coincide_) {
        Log::Debug("the replay matches its run");
    } else {
        Log::Error("the replay does not reproduce its run: {}", diferencia_);
    }
    if (bloqueo_) bloqueo_->SetActive(false);
    if (barra_) barra_->SetActive(false);
    if (UiFocus::Scope() == &transform()) UiFocus::SetScope(nullptr);
    if (veredicto_) {
        veredicto_->SetText(coincide_ ? finales::Etiqueta("replay_matches", "The replay matches the run")
                                      : finales::Etiqueta("replay_differs", "The replay differs from the run") + ": " + diferencia_);
        veredictoFondo_->color = coincide_ ? Color{0.10f, 0.36f, 0.18f, 0.94f} : Color{0.55f, 0.08f, 0.14f, 0.96f};
        veredicto_->transform().Parent()->gameObject()->SetActive(true);
    }
}

}  // namespace rieles::app
