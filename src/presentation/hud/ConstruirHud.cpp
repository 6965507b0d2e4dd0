/*
 * Builds a level's whole display in code, as one tree of interface objects under a root that
 * carries UIGameplay, and stores in that component pointers to the pieces it drives. Small helpers
 * make rectangles, images, texts, buttons and pop-ups, and the builder calls them from back to
 * front, because pieces made later lie over earlier ones. The buttons' and pop-ups' actions reach
 * the manager through the display. The overload that takes a scene fills the options left unset
 * and then calls the one that builds. The canvas is added last, after the pieces it has to draw.
 */
#include "presentation/hud/ConstruirHud.h"

#include "gameplay/EscenaGameplay.h"
#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "presentation/endscreens/ConstruirFinales.h"
#include "presentation/hud/ColocacionHud.h"
#include "presentation/hud/IdentidadDeCancion.h"
#include "presentation/hud/PanelDePractica.h"
#include "presentation/layout/Layout.h"
#include "services/LanguageManager.h"
#include "sharing/Validators.h"

namespace rieles {
namespace {

// The fourth number is opacity: this fill lets the stage show through, the next one nearly covers
// it.
constexpr Color kPanel{0.06f, 0.05f, 0.12f, 0.72f};
constexpr Color kPanelClaro{0.16f, 0.14f, 0.28f, 0.92f};
constexpr Color kBotonEnPanel{0.31f, 0.27f, 0.54f, 0.96f};  // a button on a pop-up's panel stands out from it
constexpr Color kTexto{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kTextoSuave{0.80f, 0.80f, 0.88f, 1.0f};
// Pieces that must read against the dark stage (a contrast of 3:1 at least): the pause button's fill, an
// empty star, the rim of the score box.
constexpr Color kBotonHud{0.44f, 0.44f, 0.78f, 1.0f};
constexpr Color kEstrellaVacia{0.58f, 0.56f, 0.72f, 1.0f};
constexpr Color kBordeHud{0.50f, 0.47f, 0.72f, 1.0f};
// Dark ink for texts on bright fills, such as the combo chip, the key labels and the practice
// chip.
constexpr Color kTextoSobreColor{0.05f, 0.04f, 0.10f, 1.0f};

// A localised text, or the fallback while the table has no entry for the key.
std::string Etiqueta(std::string_view clave, std::string_view respaldo) {
    // An empty entry counts as missing, like the table's own marker for an unknown word. The label
    // is looked up once, while the display is being built.
    const std::string& s = LanguageManager::Trad(clave);
    return s.empty() || s == LanguageManager::kNoWord ? std::string(respaldo) : s;
}

// Stateless makers of pieces. Each creates its object under the given parent or adds a component
// to a given rectangle; the returned pointers do not own anything.
struct Hoja {
    // A rectangle placed at an anchor of its parent: `offset` moves its anchored corner (pivot = anchor).
    static RectTransform* Rect(Transform* padre, const char* nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset = {0, 0}) {
        // For example, anchor {1, 1} with offset {-24, -24} puts the upper right corner 24 units
        // in from both edges. A caller that changes the pivot afterwards changes which point of
        // the rectangle the offset places.
        auto* rt = NewUiObject(nombre, padre);
        rt->Place(anchor, size, offset);
        return rt;
    }
    // Fills the parent, less `inset` on each side; a negative inset reaches beyond it, as the
    // stars' glow does.
    static RectTransform* Lleno(Transform* padre, const char* nombre, float inset = 0.0f) {
        auto* rt = NewUiObject(nombre, padre);
        rt->Stretch(inset);
        return rt;
    }
    // Pointers pass through unless asked for, so decoration laid over a button does not swallow
    // its presses.
    static Image* Imagen(RectTransform* rt, UiShape forma, Color c, bool recibePunteros = false) {
        auto* img = rt->gameObject()->AddComponent<Image>();
        img->shape = forma;
        img->color = c;
        img->raycastTarget = recibePunteros;
        return img;
    }
    static Text* Texto(RectTransform* rt, std::string_view s, float size, TextAnchor a, Color c = kTexto, bool sombra = true) {
        auto* t = rt->gameObject()->AddComponent<Text>();
        t->SetText(s);
        t->fontSize = size;
        t->alignment = a;
        t->color = c;
        t->shadow = sombra;
        // On for the texts made here; the level name's field switches it off again.
        t->bestFit = true;
        return t;
    }
    // A rounded button with an icon (or none) and a label (or none).
    static Button* Boton(Transform* padre, const char* nombre, glm::vec2 anchor, glm::vec2 size, glm::vec2 offset,
                         UiShape icono, std::string_view etiqueta, Color fondo = kPanelClaro, Text** texto = nullptr) {
        auto* rt = Rect(padre, nombre, anchor, size, offset);
        auto* bg = Imagen(rt, UiShape::RoundedPanel, fondo, true);
        // The rounding follows the shorter side, so small buttons do not get oversized corners:
        // 104 by 84 gives 84 / 96 = 0.875.
        bg->borderScale = std::min(size.x, size.y) / 96.0f;
        auto* b = rt->gameObject()->AddComponent<Button>();
        b->targetGraphic = bg;
        const bool conTexto = !etiqueta.empty();
        if (icono != UiShape::None) {
            // With a label the icon's side is 42% of the height (about 35 units on a button 84
            // high); alone it is 55% of the shorter side (about 51 on the 92-unit pause button).
            const float lado = std::min(size.y * 0.55f, conTexto ? size.y * 0.42f : size.x * 0.55f);
            // The label takes the lower 42% of the button, so the icon's middle moves up to 68% of
            // the height.
            auto* irt = Rect(&rt->transform(), "Icono", {0.5f, conTexto ? 0.68f : 0.5f}, {lado, lado});
            irt->pivot = {0.5f, 0.5f};
            Imagen(irt, icono, TintaSobre(fondo));
        }
        if (conTexto) {
            auto* trt = Lleno(&rt->transform(), "Texto", 6.0f);
            if (icono != UiShape::None) {
                // Ends the label's box at 42% of the height. The vertical inset from Lleno is
                // dropped, since it would eat into a box this low, and the box is lifted a little
                // off the edge.
                trt->anchorMax.y = 0.42f;
                trt->sizeDelta.y = 0.0f;
                trt->anchoredPosition.y = 4.0f;
            }
            // Ink and shadow are chosen here from the fill: dark ink gets no shadow. They are not
            // chosen again if the fill's colour changes later, so a toggle's two colours both have
            // to suit this ink.
            Text* t = Texto(trt, etiqueta, icono != UiShape::None ? 24.0f : 28.0f, TextAnchor::MiddleCenter,
                            TintaSobre(fondo), !TintaOscura(fondo));
            // Written only when there is a label. A caller that fills the text in later passes a
            // single space, not an empty string, to have the text made at all.
            if (texto) *texto = t;
        }
        return b;
    }
    // A pop-up: a dimmed screen that takes every press, with a panel in its middle.
    static RectTransform* Popup(Transform* padre, const char* nombre, glm::vec2 panel, std::string_view titulo, Text** textoTitulo = nullptr) {
        // The dimmed root fills the parent and takes pointers, so a press beside the panel does
        // not reach what lies below.
        auto* root = Lleno(padre, nombre);
        Imagen(root, UiShape::None, {0.0f, 0.0f, 0.0f, 0.62f}, true);
        auto* p = Rect(&root->transform(), "Panel", {0.5f, 0.5f}, panel);
        p->pivot = {0.5f, 0.5f};
        Imagen(p, UiShape::RoundedPanel, kPanelClaro, true)->borderScale = 1.4f;
        auto* trt = Rect(&p->transform(), "Titulo", {0.5f, 1.0f}, {panel.x - 40.0f, 90.0f}, {0.0f, -24.0f});
        trt->pivot = {0.5f, 1.0f};
        Text* t = Texto(trt, titulo, 52.0f, TextAnchor::MiddleCenter);
        if (textoTitulo) *textoTitulo = t;
        // Pop-ups start closed. The panel is returned, not this root: to open or close the whole
        // pop-up, dimming included, callers switch the panel's parent.
        root->gameObject()->SetActive(false);
        return p;
    }
};

// Makes a particle group as a world object of its own, not under the display's root, since its
// sparks rise from a point in the scene and not on the canvas.
ActivadorDeParticulas* Efecto(const char* nombre, Color color, glm::vec3 origen, float porSegundo) {
    auto* go = GameObject::Create(nombre);
    auto* e = go->AddComponent<ActivadorDeParticulas>();
    ParticleSettings s;
    s.startColor = color;
    // The same colour at zero opacity, so the sparks fade out without changing hue.
    s.endColor = {color.r, color.g, color.b, 0.0f};
    s.gravity = {0.0f, 1.6f, 0.0f};  // sparks rise
    s.maxParticles = 600;
    e->sistemas.push_back(std::make_unique<ParticleSystem>(s, 7u));
    // The group's working list points at the system owned by `sistemas`. The system lives on the
    // heap, so this pointer stays good even if that vector grows.
    e->particulas.push_back(e->sistemas.back().get());
    e->origen = origen;
    e->dispersion = {1.6f, 0.1f, 1.2f};
    e->porSegundo = porSegundo;
    e->material.depthTest = true;
    // Off until ActivarParticulas switches both the object and the emission on.
    go->SetActive(false);
    return e;
}

}  // namespace

// One colour per bonus step, from x1 to x4. The builder reads indices 0 to 3, so the list must
// keep at least four entries.
std::vector<Color> ColoresBonusPorDefecto() {
    return {{0.22f, 0.72f, 0.96f, 1.0f}, {0.36f, 0.88f, 0.42f, 1.0f}, {1.0f, 0.62f, 0.16f, 1.0f}, {1.0f, 0.26f, 0.50f, 1.0f}};
}

// The song's identity, the timing window and the key names are read once during the build, so they
// must be set before this is called. The manager and the life and points object are linked by
// address, not copied.
UIGameplay* ConstruirHud(MngGameplay& gameplay, MngVidaYPuntos& vidaYPuntos, const OpcionesHud& o) {
    using H = Hoja;
    auto* raiz = GameObject::Create("UIGameplay");
    Transform* T = &raiz->transform();

    auto* ui = raiz->AddComponent<UIGameplay>();
    ui->gameplay = &gameplay;
    ui->vidaYPuntos = &vidaYPuntos;
    ui->camara = o.camara;
    ui->audio = o.audio;
    ui->voskMaterials = o.voskMaterials;
    ui->ajustarVista = o.ajustarVista;
    // Set before any piece is made: the smoke, the start card, the particle groups and several
    // buttons take their colours from this list.
    ui->coloresBonus = ColoresBonusPorDefecto();

    // Layers over the playfield, hidden while a pop-up covers it.
    const auto capa = [ui](Transform* padre, const char* nombre) {
        auto* rt = H::Lleno(padre, nombre);
        // The layer's group is registered with the display, so one switch covers whatever is built
        // under it. Pieces placed directly under the root are not part of it.
        ui->capasSobrePlayfield.push_back(rt->gameObject()->AddComponent<CanvasGroup>());
        return &rt->transform();
    };
    // Behind everything: the bonus smoke screens at the foot of the screen.
    Transform* humo = capa(T, "HumoBonus");
    for (int i = 0; i < 2; ++i) {
        // The circle's lowest point lies 420 units below the screen's edge, so only its upper 340
        // units show, as a wide low dome.
        auto* rt = H::Rect(humo, i == 0 ? "SmokeScreen3" : "SmokeScreen4", {0.5f, 0.0f}, {1500.0f, 760.0f}, {0.0f, -420.0f});
        rt->pivot = {0.5f, 0.0f};
        // Steps 3 and 4 take colours 2 and 3, the same ones as their particle groups further down.
        const Color c = ui->coloresBonus[static_cast<std::size_t>(2 + i)];
        H::Imagen(rt, UiShape::Circle, {c.r, c.g, c.b, 0.22f});
        ui->smokeScreen[static_cast<std::size_t>(i)] = rt->gameObject();
    }

    // --- Top left: pause, level name, life, stars.
    ui->botonPausa = H::Boton(T, "BotonPausa", {0.0f, 1.0f}, {92.0f, 92.0f}, {24.0f, -24.0f}, UiShape::Pause, "", kBotonHud);
    {
        // Starts at 132: the pause button ends at 24 + 92 = 116, and 16 units stay free between
        // them.
        auto* rt = H::Rect(T, "LevelName", {0.0f, 1.0f}, {300.0f, 36.0f}, {132.0f, -18.0f});
        ui->textLevelName = H::Texto(rt, "", 30.0f, TextAnchor::MiddleLeft);
        // The song under the level's name: title, artist, difficulty.
        auto* srt = H::Rect(T, "Cancion", {0.0f, 1.0f}, {300.0f, 24.0f}, {132.0f, -54.0f});
        H::Texto(srt, IdentidadCancion::Actual(gameplay).Linea(30), 22.0f, TextAnchor::MiddleLeft, kTextoSuave);
    }
    // The song's progress along the top edge.
    {
        auto* prt = H::Rect(T, "ProgresoCancion", {0.0f, 1.0f}, {0.0f, 8.0f});
        // The anchors now span the whole width, so the rectangle's own width of 0 means "nothing
        // added", not an empty bar.
        prt->anchorMax = {1.0f, 1.0f};
        prt->pivot = {0.5f, 1.0f};
        H::Imagen(prt, UiShape::None, {0.22f, 0.20f, 0.36f, 1.0f});
        auto* frt = H::Lleno(&prt->transform(), "Relleno");
        // Anchored from 0 to 0 in width, the fill begins empty; its rectangle goes to the progress
        // component below.
        frt->anchorMax.x = 0.0f;
        H::Imagen(frt, UiShape::None, {0.55f, 0.85f, 1.0f, 1.0f});
        auto* barra = prt->gameObject()->AddComponent<BarraDeProgreso>();
        barra->gameplay = &gameplay;
        barra->relleno = frt;
    }
    {
        auto* lrt = H::Rect(T, "LogoVosk", {0.0f, 1.0f}, {34.0f, 34.0f}, {132.0f, -78.0f});
        ui->logoVosk = H::Imagen(lrt, UiShape::Circle, kTexto);
        auto* srt = H::Rect(T, "SliderVida", {0.0f, 1.0f}, {250.0f, 22.0f}, {176.0f, -84.0f});
        auto* bg = H::Imagen(srt, UiShape::RoundedPanel, kPanel);
        bg->borderScale = 0.45f;
        auto* fill = H::Lleno(&srt->transform(), "Fill", 0.0f);
        ui->sliderVidaFill = H::Imagen(fill, UiShape::RoundedPanel, kTexto);
        ui->sliderVidaFill->borderScale = 0.45f;
        ui->sliderVida = srt->gameObject()->AddComponent<Slider>();
        // A disabled control is normally tinted. The white disabled colour below keeps the life
        // bar at its full colours.
        ui->sliderVida->SetInteractable(false);  // shows only
        ui->sliderVida->disabledColor = Colors::White;
        ui->sliderVida->fillRect = fill;
        // Starts full, without telling listeners about a change that is not one.
        ui->sliderVida->SetValueWithoutNotify(1.0f);
    }
    {
        auto* fila = H::Rect(T, "Estrellas", {0.0f, 1.0f}, {240.0f, 42.0f}, {132.0f, -118.0f});
        // The display gets the row, not the single stars. Five stars at steps of 48 end at 4 * 48
        // + 42 = 234 of the row's 240 units.
        ui->padreDeAnimatorsEstrellas = &fila->transform();
        for (int i = 0; i < 5; ++i) {
            auto* srt = H::Rect(&fila->transform(), "Estrella", {0.0f, 0.5f}, {42.0f, 42.0f}, {static_cast<float>(i) * 48.0f, 0.0f});
            srt->pivot = {0.0f, 0.5f};
            H::Imagen(srt, UiShape::Star, kEstrellaVacia);
            auto* est = srt->gameObject()->AddComponent<EstrellaHud>();
            // Creates the parameter with the value that EstrellaHud shows as an empty star.
            est->animator.SetFloat(est->parametro, 0.15f);
            auto* frt = H::Lleno(&srt->transform(), "Relleno");
            est->relleno = H::Imagen(frt, UiShape::Star, {1.0f, 0.84f, 0.22f, 1.0f});
            // The gold star fills by height over the pale one beneath it, which stays visible as
            // the part still to be won.
            est->relleno->fill = ImageFill::Vertical;
            est->relleno->fillAmount = 0.0f;
            // Six units larger than the star on each side; EstrellaHud enables it once the star is
            // full.
            auto* brt = H::Lleno(&srt->transform(), "Brillo", -6.0f);
            est->brillo = H::Imagen(brt, UiShape::Star, {1.0f, 0.95f, 0.6f, 0.35f});
            est->brillo->SetEnabled(false);
        }
    }

    // --- Top right: score, combo, bonus.
    {
        // The rim is this panel showing round the darker one laid 5 units inside it.
        auto* box = H::Rect(T, "ContScore", {1.0f, 1.0f}, {250.0f, 96.0f}, {-24.0f, -24.0f});
        H::Imagen(box, UiShape::RoundedPanel, kBordeHud)->borderScale = 0.8f;
        H::Imagen(H::Lleno(&box->transform(), "Fondo", 5.0f), UiShape::RoundedPanel, {0.06f, 0.05f, 0.12f, 0.94f})->borderScale = 0.75f;
        ui->contScore = box->gameObject();
        auto* trt = H::Lleno(&box->transform(), "Puntos", 10.0f);
        ui->textPuntos = H::Texto(trt, "000000", 50.0f, TextAnchor::MiddleCenter);

        // The offset of 124 is the bonus chip's 24 + 92 and a gap of 8, so the two chips stand
        // side by side.
        auto* crt = H::Rect(T, "BgCombo", {1.0f, 1.0f}, {150.0f, 64.0f}, {-124.0f, -132.0f});
        ui->bgCombo = H::Imagen(crt, UiShape::RoundedPanel, kTexto);
        ui->bgCombo->borderScale = 0.6f;
        auto* ctr = H::Lleno(&crt->transform(), "Combo", 6.0f);
        // Dark digits on the bright chips of the multiplier's colour (white on them reads at barely 2:1).
        ui->textCombos = H::Texto(ctr, "0", 38.0f, TextAnchor::MiddleCenter, kTextoSobreColor, false);
        // Sits on the text's own object, because it scales the rectangle of the object it belongs
        // to: the digits pop while the chip stays still.
        ctr->gameObject()->AddComponent<PulsoAumenta>();

        auto* brt = H::Rect(T, "BgBonus", {1.0f, 1.0f}, {92.0f, 64.0f}, {-24.0f, -132.0f});
        ui->bgBonus = H::Imagen(brt, UiShape::RoundedPanel, kTexto);
        ui->bgBonus->borderScale = 0.6f;
        auto* btr = H::Lleno(&brt->transform(), "Bonus", 6.0f);
        ui->textBonus = H::Texto(btr, "x1", 34.0f, TextAnchor::MiddleCenter, kTextoSobreColor, false);
        btr->gameObject()->AddComponent<PulsoAumenta>();
    }

    // --- Play mode: the objective box and the hit-error bar.
    auto* jugando = H::Lleno(T, "UIJugando");
    jugando->gameObject()->GetComponent<RectTransform>();
    ui->uiJugando = jugando->gameObject();
    {
        auto* box = H::Rect(&jugando->transform(), "ContObjetivo", {0.0f, 1.0f}, {380.0f, 124.0f}, {24.0f, -176.0f});
        ui->contObjetivo = box->gameObject();
        // The dark panel laid 3 units inside leaves this one as a coloured rim, and tints the box
        // faintly through its own transparency.
        ui->bgObjetivo = H::Imagen(box, UiShape::RoundedPanel, kTexto);
        ui->bgObjetivo->borderScale = 0.8f;
        auto* dim = H::Lleno(&box->transform(), "Fondo", 3.0f);
        H::Imagen(dim, UiShape::RoundedPanel, {0.05f, 0.04f, 0.10f, 0.82f})->borderScale = 0.75f;
        auto* t1 = H::Rect(&box->transform(), "Titulo", {0.0f, 1.0f}, {290.0f, 34.0f}, {16.0f, -8.0f});
        ui->textObjetivoTitle = H::Texto(t1, "", 26.0f, TextAnchor::MiddleLeft, kTextoSuave);
        auto* t2 = H::Rect(&box->transform(), "Objetivo", {0.0f, 1.0f}, {290.0f, 40.0f}, {16.0f, -42.0f});
        ui->textObjetivo = H::Texto(t2, "", 26.0f, TextAnchor::MiddleLeft);
        // Tick and cross occupy the same corner and both start enabled, so the display has to
        // choose which of them shows.
        auto* tick = H::Rect(&box->transform(), "Tilde", {1.0f, 1.0f}, {52.0f, 52.0f}, {-14.0f, -14.0f});
        ui->objetivoTilde = H::Imagen(tick, UiShape::Tick, {0.45f, 1.0f, 0.45f, 1.0f});
        auto* cruz = H::Rect(&box->transform(), "Cruz", {1.0f, 1.0f}, {52.0f, 52.0f}, {-14.0f, -14.0f});
        ui->objetivoCruz = H::Imagen(cruz, UiShape::Cross, {1.0f, 0.35f, 0.35f, 1.0f});
        auto* extra = H::Rect(&box->transform(), "ContObjExtra", {0.0f, 0.0f}, {290.0f, 32.0f}, {16.0f, 8.0f});
        ui->contObjExtra = extra->gameObject();
        // Shows a count of 0 from the start. A translation must contain {0}, or the number has no
        // place to go.
        ui->textObjExtra = H::Texto(extra, FormatearTexto(Etiqueta("ui_missed", "Missed: {0}"), "0"), 26.0f, TextAnchor::MiddleLeft, kTextoSuave);
    }
    {
        // Under the combo at the top right, away from where the notes appear; thick enough to read at a glance.
        auto* barra = H::Rect(&jugando->transform(), "BarraErrorDeTiempo", {1.0f, 1.0f}, {280.0f, 44.0f}, {-24.0f, -214.0f});
        barra->pivot = {1.0f, 1.0f};
        auto* comp = barra->gameObject()->AddComponent<BarraErrorDeTiempo>();
        comp->gameplay = &gameplay;
        // The narrower of the two tolerances sets the scale: 0.12 early and 0.15 late give 0.12,
        // and a later hit sits at the bar's end. The floor of 0.05 s also keeps the bar from
        // dividing by zero.
        comp->ventana = std::max(0.05, std::min(gameplay.anticipoPermitido, gameplay.retrasoPermitido));
        // Must match the width of the line drawn below, so that a hit at the window's limit lands
        // on the line's end, 128 units from zero.
        comp->anchoBarra = 256.0f;
        auto* fondo = H::Lleno(&barra->transform(), "Fondo");
        H::Imagen(fondo, UiShape::RoundedPanel, {0.06f, 0.05f, 0.12f, 0.8f})->borderScale = 0.5f;
        auto* linea = H::Rect(&barra->transform(), "Linea", {0.5f, 0.5f}, {256.0f, 8.0f});
        linea->pivot = {0.5f, 0.5f};
        H::Imagen(linea, UiShape::None, {0.62f, 0.60f, 0.78f, 1.0f});
        auto* cero = H::Rect(&barra->transform(), "Cero", {0.5f, 0.5f}, {5.0f, 36.0f});
        cero->pivot = {0.5f, 0.5f};
        H::Imagen(cero, UiShape::None, kTexto);
        // One image for each of the component's slots, in the same order; the index ties a tick to
        // its error and age.
        for (int i = 0; i < BarraErrorDeTiempo::kMarcas; ++i) {
            auto* m = H::Rect(&barra->transform(), "Marca", {0.5f, 0.5f}, {6.0f, 30.0f});
            m->pivot = {0.5f, 0.5f};
            comp->marcas[static_cast<std::size_t>(i)] = H::Imagen(m, UiShape::None, kTexto);
            comp->marcas[static_cast<std::size_t>(i)]->SetEnabled(false);
        }
        // Stands on the bar's lower edge. The component moves it sideways only, so the height
        // given here stays.
        auto* media = H::Rect(&barra->transform(), "Media", {0.5f, 0.0f}, {18.0f, 12.0f}, {0.0f, 2.0f});
        media->pivot = {0.5f, 0.0f};
        comp->indicadorMedia = H::Imagen(media, UiShape::Gem, kTexto);
        comp->indicadorMedia->SetEnabled(false);
    }

    // --- Editing mode: the control strip at the foot of the screen.
    auto* editando = H::Lleno(T, "UIEditando");
    ui->uiEditando = editando->gameObject();
    {
        auto* tira = H::Rect(&editando->transform(), "Tira", {0.0f, 0.0f}, {0.0f, 196.0f});
        // Stretches the strip over the full width; its height stays 196.
        tira->anchorMax = {1.0f, 0.0f};
        ui->tiraEditor = tira;
        // Takes pointers, so a press between two buttons stays in the strip and does not reach the
        // rails behind it.
        H::Imagen(tira, UiShape::None, kPanel, true);
        auto* srt = H::Rect(&tira->transform(), "SliderCancion", {0.0f, 1.0f}, {0.0f, 30.0f}, {0.0f, -22.0f});
        srt->anchorMax = {1.0f, 1.0f};
        // With stretched anchors the width is relative to the strip: -48 leaves 24 units free at
        // either side.
        srt->sizeDelta = {-48.0f, 30.0f};
        srt->pivot = {0.5f, 1.0f};
        // The track takes the presses; fill and handle let them through to it.
        auto* bg = H::Imagen(srt, UiShape::RoundedPanel, {1.0f, 1.0f, 1.0f, 0.18f}, true);
        bg->borderScale = 0.6f;
        auto* fill = H::Lleno(&srt->transform(), "Fill");
        H::Imagen(fill, UiShape::RoundedPanel, {0.4f, 0.8f, 1.0f, 0.9f})->borderScale = 0.6f;
        auto* handle = H::Rect(&srt->transform(), "Handle", {0.0f, 0.5f}, {40.0f, 40.0f});
        handle->pivot = {0.5f, 0.5f};
        H::Imagen(handle, UiShape::Circle, kTexto);
        ui->sliderCancion = srt->gameObject()->AddComponent<Slider>();
        ui->sliderCancion->targetGraphic = bg;
        ui->sliderCancion->fillRect = fill;
        ui->sliderCancion->handleRect = handle;
        // Keeps the track from changing size under the finger while it is dragged.
        ui->sliderCancion->pressedScale = 1.0f;

        const glm::vec2 b{104.0f, 84.0f};
        // Centres six buttons: their middles run from -280 to 280 in steps of 112. At 104 wide
        // they leave gaps of 8 and end at 332, inside the 360 units of half a canvas.
        const float paso = 112.0f, x0 = -paso * 2.5f;
        auto boton = [&](int i, const char* n, UiShape s, std::string_view et, Text** t = nullptr) {
            auto* btn = H::Boton(&tira->transform(), n, {0.5f, 0.0f}, b, {x0 + paso * static_cast<float>(i), 22.0f}, s, et, kPanelClaro, t);
            btn->GetComponent<RectTransform>()->pivot = {0.5f, 0.0f};
            return btn;
        };
        ui->botonSaltoAtras = boton(0, "SaltoAtras", UiShape::PlayBack, "-1s");
        ui->botonSaltoAdelante = boton(1, "SaltoAdelante", UiShape::Play, "+0.8s");
        ui->botonBorrarNotas = boton(2, "BorrarNotas", UiShape::Cross, Etiqueta("editor_erase", "Erase"));
        auto* toggle = ui->botonBorrarNotas->gameObject()->AddComponent<ToggleVisual>();
        toggle->objetivo = ui->botonBorrarNotas->targetGraphic;
        // The button's own fill. The toggle's default of white would repaint the button as soon as
        // it ran.
        toggle->colorInactivo = kPanelClaro;
        // Labels of clear and undo come from the language table when the display starts.
        ui->botonDescartarCambios = boton(3, "Deshacer", UiShape::Restart, " ", &ui->textDescartarCambios);
        // The single space makes Boton create the text, so that the display has something to write
        // its label into.
        ui->botonLimpiarCancion = boton(4, "Limpiar", UiShape::NoneSign, " ", &ui->textLimpiarCancion);
        ui->botonCompartirCancion = boton(5, "Compartir", UiShape::Gem, Etiqueta("editor_share", "Share"));
        // Under the score, clear of the rails' buttons: the history's steps, the grid's division, the
        // metronome and test-play.
        const glm::vec2 b2{84.0f, 64.0f};
        auto fila = [&](int i, const char* n, UiShape s, std::string_view et, Text** t = nullptr) {
            auto* btn = H::Boton(&editando->transform(), n, {0.0f, 1.0f}, b2,
                                 {22.0f + 92.0f * static_cast<float>(i), -216.0f}, s, et, kPanelClaro, t);
            // Five buttons at steps of 92 from the left edge, 8 units apart; the last one ends at
            // 22 + 4 * 92 + 84 = 474.
            btn->GetComponent<RectTransform>()->pivot = {0.0f, 1.0f};
            return btn;
        };
        ui->botonDeshacerPaso = fila(0, "DeshacerPaso", UiShape::None, Etiqueta("editor_undo_step", "Undo"));
        ui->botonRehacerPaso = fila(1, "RehacerPaso", UiShape::None, Etiqueta("editor_redo_step", "Redo"));
        ui->botonDivision = fila(2, "Division", UiShape::None, "1/4", &ui->textDivision);
        // Has no label, so its state is told by colour: green while on, the plain fill while off.
        ui->botonMetronomo = fila(3, "Metronomo", UiShape::Speaker, "");
        auto* toggleMetronomo = ui->botonMetronomo->gameObject()->AddComponent<ToggleVisual>();
        toggleMetronomo->objetivo = ui->botonMetronomo->targetGraphic;
        toggleMetronomo->colorActivo = {0.35f, 0.8f, 0.45f, 1.0f};
        toggleMetronomo->colorInactivo = kPanelClaro;
        ui->botonProbarDesdeAqui = fila(4, "ProbarDesdeAqui", UiShape::Play, Etiqueta("editor_test", "Test"));
        // The editor's messages, over the rails' far end, for a few seconds.
        auto* mrt = H::Rect(&editando->transform(), "Mensaje", {0.5f, 1.0f}, {640.0f, 120.0f}, {0.0f, -300.0f});
        mrt->pivot = {0.5f, 1.0f};
        H::Imagen(mrt, UiShape::RoundedPanel, {0.05f, 0.04f, 0.1f, 0.9f})->borderScale = 0.8f;
        auto* mtx = H::Lleno(&mrt->transform(), "Texto", 14.0f);
        ui->textMensajeEditor = H::Texto(mtx, "", 30.0f, TextAnchor::MiddleCenter);
        // Hidden until there is a message to show.
        mrt->gameObject()->SetActive(false);

        // The note count is written twice. This dark copy is made first, so it lies behind, 2
        // units right of and below the light one, and the texts' built-in shadow is off. The
        // positive offset puts both just above the strip.
        auto* sombra = H::Rect(&tira->transform(), "NotasSombra", {1.0f, 1.0f}, {220.0f, 40.0f}, {-22.0f, 44.0f});
        ui->textCantNotasSombra = H::Texto(sombra, "", 32.0f, TextAnchor::MiddleRight, {0.0f, 0.0f, 0.0f, 0.7f}, false);
        auto* llena = H::Rect(&tira->transform(), "NotasFill", {1.0f, 1.0f}, {220.0f, 40.0f}, {-24.0f, 46.0f});
        ui->textCantNotasFill = H::Texto(llena, "", 32.0f, TextAnchor::MiddleRight, kTexto, false);
    }

    // --- Over the playfield: the ×4 sign, the start card, the count and the key labels.
    Transform* sobre = capa(T, "SobrePlayfield");
    {
        // Placed beside the rails (or below their far end) each frame it shows, and shown briefly.
        auto* rt = H::Rect(sobre, "KaiokenCartel", {0.0f, 0.0f}, {300.0f, 96.0f});
        // Anchored at the canvas's lower left corner and placed by its middle, so the banner's
        // position is simply its centre in canvas units.
        rt->pivot = {0.5f, 0.5f};
        H::Imagen(rt, UiShape::RoundedPanel, {1.0f, 0.26f, 0.5f, 0.92f});
        auto* cartel = rt->gameObject()->AddComponent<CartelBonus>();
        cartel->gameplay = &gameplay;
        cartel->camara = o.camara;
        cartel->longitudRieles = o.longitudRieles;
        // Lets plate and text fade as one.
        rt->gameObject()->AddComponent<CanvasGroup>();
        auto* t = H::Lleno(&rt->transform(), "Texto", 8.0f);
        H::Texto(t, "x4!", 60.0f, TextAnchor::MiddleCenter);
        ui->efectoKaiokenCartel = rt->gameObject();
        // Starts off. Switching it on resets the banner's clock in OnEnable, so each showing runs
        // its full time.
        rt->gameObject()->SetActive(false);
    }
    // The start card: the song, who made it, how hard, which level; for the level's first seconds.
    {
        const IdentidadCancion id = IdentidadCancion::Actual(gameplay);
        auto* card = H::Rect(sobre, "TarjetaDeInicio", {0.5f, 0.5f}, {560.0f, 210.0f}, {0.0f, 60.0f});
        card->pivot = {0.5f, 0.5f};
        H::Imagen(card, UiShape::RoundedPanel, kBordeHud)->borderScale = 1.0f;
        H::Imagen(H::Lleno(&card->transform(), "Fondo", 4.0f), UiShape::RoundedPanel, {0.06f, 0.05f, 0.12f, 0.94f})->borderScale = 0.95f;
        // A line of the card, `y` below its top edge. A line without text is switched off.
        auto linea = [&](const char* n, float y, float alto, std::string_view s, float size, Color c) {
            auto* r = H::Rect(&card->transform(), n, {0.5f, 1.0f}, {520.0f, alto}, {0.0f, y});
            r->pivot = {0.5f, 1.0f};
            H::Texto(r, s, size, TextAnchor::MiddleCenter, c);
            r->gameObject()->SetActive(!s.empty());
        };
        // Without an artist the two other lines close up round the card's middle.
        const float hueco = id.artista.empty() ? 20.0f : 0.0f;
        // With an artist the lines begin 16, 88 and 140 units down. Without one the title begins
        // at 36 and the last line at 120, which leaves 36 units free above and 42 below.
        linea("Titulo", -16.0f - hueco, 70.0f, id.titulo, 54.0f, kTexto);
        linea("Artista", -88.0f, 44.0f, id.artista, 32.0f, kTextoSuave);
        // The dot separates level and difficulty, so it is left out when the level has no name.
        linea("Dificultad", -140.0f + hueco, 48.0f, id.nivel.empty() ? id.dificultad : id.nivel + " \u00b7 " + id.dificultad, 32.0f,
              ui->coloresBonus[0]);
        card->gameObject()->AddComponent<CanvasGroup>();
        card->gameObject()->AddComponent<TarjetaDeInicio>()->gameplay = &gameplay;
    }
    // The lead-in's count, big over the rails' middle, under the start card.
    {
        // Its top is at -175 + 90 = -85 and the card's bottom at 60 - 105 = -45, so the two stay
        // 40 units apart.
        auto* crt = H::Rect(sobre, "CuentaAtras", {0.5f, 0.5f}, {400.0f, 180.0f}, {0.0f, -175.0f});
        crt->pivot = {0.5f, 0.5f};
        auto* cuenta = crt->gameObject()->AddComponent<CuentaAtras>();
        cuenta->texto = H::Texto(crt, "", 140.0f, TextAnchor::MiddleCenter);
        // Only the text is hidden. The object stays active, because an inactive one would get no
        // updates and could not start the count.
        cuenta->texto->SetEnabled(false);
    }
    // The rail keys on the buttons for the first seconds.
    {
        auto* teclas = H::Lleno(sobre, "EtiquetasDeTeclas");
        auto* et = teclas->gameObject()->AddComponent<EtiquetasDeTeclas>();
        et->gameplay = &gameplay;
        et->camara = o.camara;
        et->nombres = o.nombresDeTeclas;
        // One label per key name, in the same order as `nombres`, so an index means the same key
        // in both lists.
        for (std::size_t i = 0; i < o.nombresDeTeclas.size(); ++i) {
            auto* trt = H::Rect(&teclas->transform(), "Tecla", {0.0f, 0.0f}, {100.0f, 48.0f});
            Text* t = H::Texto(trt, o.nombresDeTeclas[i], 30.0f, TextAnchor::MiddleCenter, kTextoSobreColor, false);
            // Hidden at first; until it is placed it would show in the screen's lower left corner.
            t->SetEnabled(false);
            et->textos.push_back(t);
        }
    }
    // The bonus particle groups.
    ui->efectoBonus2 = Efecto("EfectoBonus2", ui->coloresBonus[1], o.origenEfectos, 30.0f);
    ui->efectoBonus3 = Efecto("EfectoBonus3", ui->coloresBonus[2], o.origenEfectos, 55.0f);
    ui->efectoBonus4 = Efecto("EfectoBonus4", ui->coloresBonus[3], o.origenEfectos, 90.0f);
    // The groups are world objects outside the layers registered above, so they have to be
    // announced separately to disappear under a pop-up.
    for (ActivadorDeParticulas* e : {ui->efectoBonus2, ui->efectoBonus3, ui->efectoBonus4}) ui->OcultarBajoPopups(e);

    // --- Pop-ups. Their buttons are placed by their middles, from the panel's middle.
    const auto boton = [](Transform* padre, const char* nombre, glm::vec2 size, glm::vec2 centro, UiShape icono,
                          std::string_view etiqueta, Color fondo = kBotonEnPanel) {
        // Offsets count upwards from the middle: {0, -190} is 190 units below it. The default fill
        // is lighter than the panel's own, on which a plain button would vanish.
        Button* b = H::Boton(padre, nombre, {0.5f, 0.5f}, size, centro, icono, etiqueta, fondo);
        b->gameObject()->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
        return b;
    };
    {
        auto* panel = H::Popup(T, "PopUpPausa", {520.0f, 540.0f}, Etiqueta("ui_pause", "Pause"));
        // The panel's parent is the pop-up's root, so switching it also covers the dimming.
        ui->popUpPausa = panel->transform().Parent()->gameObject();
        // Playing and editing each have their own set of buttons in this one panel, filling the
        // same area; the display shows the set that fits.
        auto* pj = H::Lleno(&panel->transform(), "UIPausaJugando");
        ui->uiPausaJugando = pj->gameObject();
        ui->botonResumeFromPause = boton(&pj->transform(), "Resume", {360.0f, 96.0f}, {0.0f, 50.0f}, UiShape::Play, "",
                                         ui->coloresBonus[1]);
        // Two buttons of 172 at -94 and 94 with 16 between them add up to the 360 of the one
        // above.
        ui->botonReplay.push_back(boton(&pj->transform(), "Replay", {172.0f, 96.0f}, {-94.0f, -70.0f}, UiShape::Restart,
                                        Etiqueta("ui_replay", "Replay")));
        ui->botonVolver.push_back(boton(&pj->transform(), "Volver", {172.0f, 96.0f}, {94.0f, -70.0f}, UiShape::Cross,
                                        Etiqueta("ui_back", "Back")));
        // A user level being played can be edited from here.
        ui->botonEditarNivel = boton(&pj->transform(), "Editar", {360.0f, 96.0f}, {0.0f, -190.0f}, UiShape::Pencil,
                                     Etiqueta("editor_edit", "Edit"));
        // Shares its place with the practice button below, so it starts off; showing it calls for
        // hiding the other.
        ui->botonEditarNivel->gameObject()->SetActive(false);
        ui->botonPractica = boton(&pj->transform(), "Practica", {360.0f, 96.0f}, {0.0f, -190.0f}, UiShape::Metronome,
                                  Etiqueta("practice", "Practice"));
        // Editing: the level's name and song, its note count, and the ways on: go on editing, save and play,
        // save and exit, exit without saving.
        auto* pe = H::Lleno(&panel->transform(), "UIPausaEditando");
        ui->uiPausaEditando = pe->gameObject();
        {
            auto* crt = H::Rect(&pe->transform(), "Nombre", {0.5f, 0.5f}, {440.0f, 64.0f}, {0.0f, 136.0f});
            crt->pivot = {0.5f, 0.5f};
            auto* fondo = H::Imagen(crt, UiShape::RoundedPanel, kPanel, true);
            fondo->borderScale = 0.55f;
            // The frame is the field's target, and takes the press that starts the typing. The
            // name is limited to 40 characters.
            auto* campo = crt->gameObject()->AddComponent<InputField>();
            campo->targetGraphic = fondo;
            campo->pressedScale = 1.0f;
            campo->characterLimit = 40;
            // Passes typed characters through the level name rules as they come in, so a name is
            // checked while it is written.
            campo->onValidateInput = [](std::string_view t, int pos, char32_t c) {
                return LevelNameValidator::ValidateInput(t, pos, c);
            };
            auto* trt = H::Lleno(&crt->transform(), "Texto");
            // Leaves 18 units free at the sides and 7 above and below. The placeholder uses the
            // same numbers, so the first typed letter appears where the hint stood.
            trt->sizeDelta = {-36.0f, -14.0f};
            campo->textComponent = H::Texto(trt, "", 30.0f, TextAnchor::MiddleLeft, kTexto, false);
            // Keeps the letters at one size however long the name gets.
            campo->textComponent->bestFit = false;
            auto* prt = H::Lleno(&crt->transform(), "Placeholder");
            prt->sizeDelta = {-36.0f, -14.0f};
            campo->placeholder = H::Texto(prt, Etiqueta("editor_name", "Level name"), 30.0f, TextAnchor::MiddleLeft,
                                          {0.62f, 0.60f, 0.74f, 1.0f}, false);
            // A child of the text's rectangle, so the caret is placed in the same space as the
            // letters.
            auto* caret = NewUiObject("Caret", &trt->transform());
            campo->caret = H::Imagen(caret, UiShape::None, kTexto);
            ui->campoNombreNivel = campo;
            auto* lrt = H::Rect(&pe->transform(), "Cancion", {0.5f, 0.5f}, {300.0f, 40.0f}, {-70.0f, 84.0f});
            lrt->pivot = {0.5f, 0.5f};
            ui->textCancionPausa = H::Texto(lrt, "", 26.0f, TextAnchor::MiddleLeft, kTextoSuave, false);
            // The song's line runs from -220 to 80 and the note count from 80 to 220, together as
            // wide as the name's field.
            auto* nrt = H::Rect(&pe->transform(), "Notas", {0.5f, 0.5f}, {140.0f, 40.0f}, {150.0f, 84.0f});
            nrt->pivot = {0.5f, 0.5f};
            ui->textNotasPausa = H::Texto(nrt, "", 26.0f, TextAnchor::MiddleRight, kTextoSuave, false);
        }
        ui->botonPlay.push_back(boton(&pe->transform(), "Play", {440.0f, 80.0f}, {0.0f, 18.0f}, UiShape::Play, "",
                                      ui->coloresBonus[1]));
        ui->botonGuardarYJugar = boton(&pe->transform(), "GuardarYJugar", {440.0f, 72.0f}, {0.0f, -70.0f}, UiShape::None,
                                       Etiqueta("editor_save_play", "Save and play"));
        // Two buttons of 214 at -113 and 113 leave 12 between them and line up with the 440 of the
        // ones above.
        ui->botonGuardarYSalir = boton(&pe->transform(), "GuardarYSalir", {214.0f, 72.0f}, {-113.0f, -154.0f},
                                       UiShape::None, Etiqueta("editor_save_exit", "Save and exit"));
        ui->botonSalirSinGuardar = boton(&pe->transform(), "SalirSinGuardar", {214.0f, 72.0f}, {113.0f, -154.0f},
                                         UiShape::None, Etiqueta("editor_exit", "Exit"));
    }
    // Practice: the chip that shows the rate being practised, and the pop-up that chooses rate and loop.
    {
        auto* chip = H::Rect(T, "ChipPractica", {1.0f, 1.0f}, {330.0f, 44.0f}, {-24.0f, -270.0f});
        chip->pivot = {1.0f, 1.0f};
        H::Imagen(chip, UiShape::RoundedPanel, {0.95f, 0.72f, 0.20f, 0.95f})->borderScale = 0.5f;
        // Sits on the root, not on the chip: the chip is switched off below, and a component on an
        // inactive object would get no update in which to switch it on.
        auto* etiqueta = raiz->AddComponent<EtiquetaDePractica>();
        etiqueta->gameplay = &gameplay;
        etiqueta->chip = chip->gameObject();
        etiqueta->texto = H::Texto(H::Lleno(&chip->transform(), "Texto", 6.0f), "", 26.0f, TextAnchor::MiddleCenter,
                                   kTextoSobreColor, false);
        chip->gameObject()->SetActive(false);

        auto* panel = H::Popup(T, "PopUpPractica", {560.0f, 720.0f}, Etiqueta("practice", "Practice"));
        auto* pp = panel->gameObject()->AddComponent<PanelDePractica>();
        pp->gameplay = &gameplay;
        // The whole pop-up, dimming included, so the practice panel can open and close itself.
        pp->raiz = panel->transform().Parent()->gameObject();
        ui->panelPractica = pp;
        Transform* P = &panel->transform();
        const auto linea = [&](const char* n, glm::vec2 size, glm::vec2 centro, std::string_view s, float px, Color c) {
            auto* r = H::Rect(P, n, {0.5f, 0.5f}, size, centro);
            r->pivot = {0.5f, 0.5f};
            return H::Texto(r, s, px, TextAnchor::MiddleCenter, c);
        };
        linea("Ritmo", {200.0f, 40.0f}, {0.0f, 222.0f}, Etiqueta("practice_rate", "Rate"), 28.0f, kTextoSuave);
        // Steps the rate down; its partner on the other side of the value steps it up.
        pp->botonMenos = boton(P, "Menos", {110.0f, 84.0f}, {-170.0f, 160.0f}, UiShape::None, "−");
        pp->textRitmo = linea("Valor", {200.0f, 84.0f}, {0.0f, 160.0f}, "1.00×", 52.0f, kTexto);
        pp->botonMas = boton(P, "Mas", {110.0f, 84.0f}, {170.0f, 160.0f}, UiShape::None, "+");
        linea("Bucle", {460.0f, 40.0f}, {0.0f, 76.0f}, Etiqueta("practice_loop", "Section loop"), 28.0f, kTextoSuave);
        {
            auto* srt = H::Rect(P, "SliderTramo", {0.5f, 0.5f}, {460.0f, 30.0f}, {0.0f, 20.0f});
            srt->pivot = {0.5f, 0.5f};
            auto* bg = H::Imagen(srt, UiShape::RoundedPanel, kPanel, true);
            bg->borderScale = 0.6f;
            const auto marca = [&](const char* n, float ancho, float alto, Color c) {
                auto* m = H::Lleno(&srt->transform(), n);
                // The track is 30 high and the anchors span it, so the difference is stored: 48
                // becomes 18. The width is likewise added to the anchors' span, which gives a mark
                // 6 units once its two side anchors meet, and the section exactly its span.
                m->sizeDelta = {ancho, alto - 30.0f};
                m->pivot = {0.5f, 0.5f};
                H::Imagen(m, UiShape::None, c);
                return m;
            };
            pp->tramo = marca("Tramo", 0.0f, 30.0f, {0.95f, 0.72f, 0.20f, 0.75f});
            pp->marcaA = marca("A", 6.0f, 48.0f, kTexto);
            pp->marcaB = marca("B", 6.0f, 48.0f, kTexto);
            // Made after the section and its marks, so the handle stays visible where they
            // overlap.
            auto* handle = H::Rect(&srt->transform(), "Handle", {0.0f, 0.5f}, {40.0f, 40.0f});
            handle->pivot = {0.5f, 0.5f};
            H::Imagen(handle, UiShape::Circle, {0.55f, 0.85f, 1.0f, 1.0f});
            // Has no fill of its own; the section between A and B is drawn by `tramo`.
            pp->slider = srt->gameObject()->AddComponent<Slider>();
            pp->slider->targetGraphic = bg;
            pp->slider->handleRect = handle;
            pp->slider->pressedScale = 1.0f;
        }
        pp->textBucle = linea("Tramo", {460.0f, 40.0f}, {0.0f, -36.0f}, "", 28.0f, kTexto);
        // Three buttons of 144 at steps of 156, which leaves 12 units between neighbours.
        pp->botonA = boton(P, "FijarA", {144.0f, 72.0f}, {-156.0f, -118.0f}, UiShape::None, Etiqueta("practice_set_a", "Set A"));
        pp->botonB = boton(P, "FijarB", {144.0f, 72.0f}, {0.0f, -118.0f}, UiShape::None, Etiqueta("practice_set_b", "Set B"));
        pp->botonQuitar = boton(P, "SinBucle", {144.0f, 72.0f}, {156.0f, -118.0f}, UiShape::None,
                                Etiqueta("practice_clear", "No loop"));
        pp->botonEmpezar = boton(P, "Empezar", {300.0f, 88.0f}, {-76.0f, -240.0f}, UiShape::Play,
                                 Etiqueta("practice_start", "Start practice"), ui->coloresBonus[1]);
        pp->botonCancelar = boton(P, "Cancelar", {150.0f, 88.0f}, {158.0f, -240.0f}, UiShape::Cross,
                                  Etiqueta("popup_cancel", "Cancel"));
        // From the pause pop-up: the choice replaces it; Cancel brings it back, Start plays the level again.
        ui->botonPractica->onClick.AddListener([ui] {
            // The pause pop-up goes first, so the two dimmed screens do not add up.
            if (ui->popUpPausa) ui->popUpPausa->SetActive(false);
            ui->panelPractica->Abrir();
        });
        pp->alCancelar = [ui] {
            if (ui->popUpPausa) ui->popUpPausa->SetActive(true);
        };
        pp->alEmpezar = [ui](const Practica& p) {
            // The choice is shared state, stored before the replay so that the level starting
            // again finds it.
            Practica::Elegida() = p;
            ui->Replay();
        };
    }

    // The win screen (with its prize chest) and the lose screen.
    ConstruirPantallasFinales(*ui, T, gameplay, vidaYPuntos, o.tiempos);

    // Topmost: the blocker that marks a navigation under way.
    {
        // Fully transparent, so it changes nothing on the screen, but once enabled it takes the
        // presses meant for the pieces below it.
        auto* rt = H::Lleno(T, "AdBlockingQuad");
        ui->adBlockingQuad = H::Imagen(rt, UiShape::None, {0.0f, 0.0f, 0.0f, 0.0f}, true);
        ui->adBlockingQuad->SetEnabled(false);
    }

    // The canvas comes last, so that it draws after every piece of the display has had its late update.
    auto* canvas = raiz->AddComponent<Canvas>();
    // The sizes and offsets above are in units of this upright 720 by 1280 canvas, not in pixels.
    canvas->referenceResolution = {720.0f, 1280.0f};
    canvas->expand = true;
    canvas->screenSize = o.pantalla;
    // Canvases with a lower order are drawn beneath this one.
    canvas->sortingOrder = 10;

    // Gathered here, when the pieces exist; earlier in the build these pointers would still be
    // null.
    ui->imgsToFade = {ui->bgCombo, ui->bgBonus, ui->bgObjetivo, ui->logoVosk};
    ui->textsToFade = {ui->textLevelName, ui->textPuntos, ui->textCombos, ui->textBonus};

    // The editor strip's doors go to the manager (through the display, which knows whether it still lives).
    ui->limpiarNivel = [ui] {
        // Asks the display for the manager at the moment of use and does nothing when there is
        // none, which is why the builder's own reference is not captured.
        if (MngGameplay* g = ui->Gameplay()) g->LimpiarNivel();
    };
    ui->deshacerCambiosNivel = [ui] {
        if (MngGameplay* g = ui->Gameplay()) g->DeshacerCambiosNivel();
    };
    ui->compartirNivel = [ui] {
        if (MngGameplay* g = ui->Gameplay()) g->CompartirNivel();
    };
    ui->leerBorrandoNotas = [ui] {
        MngGameplay* g = ui->Gameplay();
        // Reads as "not erasing" when there is no manager.
        return g && g->BorrandoNotas();
    };
    ui->escribirBorrandoNotas = [ui](bool v) {
        if (MngGameplay* g = ui->Gameplay()) g->BorrandoNotas(v);
    };

    // A test supplied beforehand is kept. This one captures nothing, so it does not depend on the
    // display's lifetime.
    if (!gameplay.punteroSobreUI) gameplay.punteroSobreUI = [](int finger) { return Input::IsPointerOverUi(finger); };
    return ui;
}

// Takes the options by value, so filling the gaps does not alter the caller's copy. The camera and
// the scene are kept by address, so the scene must live as long as the display uses them.
UIGameplay* ConstruirHud(EscenaGameplay& escena, OpcionesHud o) {
    if (!o.camara) o.camara = &escena.camara;
    if (!o.audio) o.audio = escena.gameplay.puertas.audio;
    // Evaluated when it is called, not now, because the hit times exist only after playing.
    if (!o.tiempos) o.tiempos = [&escena] { return escena.Resultado().tiempos; };
    // Names given by the caller win; otherwise they come from the scene's keyboard, asked for one
    // rail at least even when the manager reports none.
    if (o.nombresDeTeclas.empty())
        for (KeyCode k : escena.teclado.Teclas(std::max(1, escena.gameplay.CantidadSeccionesRiel())))
            o.nombresDeTeclas.push_back(TecladoRieles::NombreDeTecla(k));
    return ConstruirHud(escena.gameplay, escena.vidaYPuntos, o);
}

}  // namespace rieles
