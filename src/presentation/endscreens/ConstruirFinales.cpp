/*
 * Builds the win and lose screens entirely in code: it creates the interface objects, adds the
 * components that run them and stores pointers to the pieces those components and UIGameplay need.
 * Armado supplies the building blocks (boxes, graphics, texts, buttons and the dimmed full
 * screen), and ConstruirWin and ConstruirLose stack them at fixed offsets.
 * ConstruirPantallasFinales runs both and returns the two components. The screens are built
 * inactive. `ui.audio` is copied during the build, so it has to be set beforehand.
 */
#include "presentation/endscreens/ConstruirFinales.h"

#include "gameplay/MngGameplay.h"
#include "gameplay/MngVidaYPuntos.h"
#include "presentation/endscreens/EstrellaFinal.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "presentation/endscreens/UIPopLose.h"
#include "presentation/endscreens/UIPuntajeFinal.h"
#include "presentation/hud/UIGameplay.h"
#include "presentation/layout/Layout.h"

#include <string>

namespace rieles {
namespace {

// Red, green, blue and alpha from 0 to 1. Button labels take their ink from the fill through
// TintaSobre, so changing a button colour here also decides its text colour.
constexpr Color kFondoPanel{0.16f, 0.14f, 0.28f, 0.96f};
constexpr Color kBloque{0.08f, 0.07f, 0.16f, 0.85f};
constexpr Color kBoton{0.26f, 0.23f, 0.42f, 1.0f};
constexpr Color kVerde{0.30f, 0.74f, 0.40f, 1.0f};
constexpr Color kOro{1.0f, 0.80f, 0.25f, 1.0f};
constexpr Color kGema{0.45f, 0.85f, 1.0f, 1.0f};
constexpr Color kSuave{0.80f, 0.80f, 0.88f, 1.0f};

using finales::Etiqueta;

// Places pieces from the top-centre of a parent: `y` down from its top edge, `x` across from its middle.
class Armado {
public:
    // Holds only the parent's pointer, without owning it, so a temporary Armado per container
    // costs nothing and can go out of scope once the pieces exist.
    explicit Armado(Transform* padre) : padre_(padre) {}
    Transform* padre() const { return padre_; }

    RectTransform* Caja(const char* nombre, glm::vec2 size, float y, float x = 0.0f) const {
        auto* rt = NewUiObject(nombre, padre_);
        // The sign flips because interface positions grow upward while `y` here counts down. A
        // title at 22 that is 56 high ends at 78, so the next line can start at 80.
        rt->Place({0.5f, 1.0f}, size, {x, -y});
        return rt;
    }
    static Image* Pintar(RectTransform* rt, UiShape forma, Color c, bool punteros = false) {
        auto* img = rt->gameObject()->AddComponent<Image>();
        img->shape = forma;
        img->color = c;
        // Off unless asked for, so decorations and texts do not catch presses meant for the button
        // or layer behind them.
        img->raycastTarget = punteros;
        // Corners shrink with the shorter side: about 0.91 for a button 100 high and 0.35 for a
        // ribbon 38 high. The size is read from the rectangle, so it must be placed before it is
        // painted.
        if (forma == UiShape::RoundedPanel) img->borderScale = std::min(rt->sizeDelta.x, rt->sizeDelta.y) / 110.0f;
        return img;
    }
    static Text* Escribir(RectTransform* rt, std::string_view s, float size, TextAnchor a = TextAnchor::MiddleCenter,
                          Color c = Colors::White) {
        auto* t = rt->gameObject()->AddComponent<Text>();
        t->SetText(s);
        t->fontSize = size;
        t->alignment = a;
        t->color = c;
        t->shadow = true;
        // Translations differ in length, so `size` is the wanted size and best fit shrinks a text
        // that would not fit its box.
        t->bestFit = true;
        return t;
    }
    Text* Linea(const char* nombre, glm::vec2 size, float y, std::string_view s, float fuente,
                TextAnchor a = TextAnchor::MiddleCenter, Color c = Colors::White, float x = 0.0f) const {
        return Escribir(Caja(nombre, size, y, x), s, fuente, a, c);
    }
    // A rounded button, an icon on its left when given, and its label.
    Button* Boton(const char* nombre, glm::vec2 size, float y, float x, UiShape icono, std::string_view etiqueta,
                  Color fondo = kBoton, Text** texto = nullptr) const {
        auto* rt = Caja(nombre, size, y, x);
        auto* b = rt->gameObject()->AddComponent<Button>();
        // The background is the part that takes the pointer and shows the button's state; the icon
        // and label on top let presses through.
        b->targetGraphic = Pintar(rt, UiShape::RoundedPanel, fondo, true);
        const Armado dentro(&rt->transform());
        float margen = 16.0f;
        if (icono != UiShape::None) {
            // The icon is half the button's height: on a button 100 high it is 50 wide, starts at
            // 20 and ends at 70, which becomes the label's left margin.
            const float lado = size.y * 0.5f;
            auto* irt = NewUiObject("Icono", &rt->transform());
            irt->Place({0.0f, 0.5f}, {lado, lado}, {20.0f, 0.0f});
            Pintar(irt, icono, TintaSobre(fondo));
            margen = 20.0f + lado;
        }
        // The label takes the width right of the icon.
        auto* trt = NewUiObject("Texto", &rt->transform());
        trt->Stretch(6.0f);
        // With that margin of 70 the label loses 74 in width and its centre moves 27 to the right,
        // so 64 comes off the left and 10 off the right. Without an icon the margin is 16: 10
        // comes off both sides and the centre stays put.
        trt->sizeDelta.x -= margen + 4.0f;
        trt->anchoredPosition.x += (margen - 16.0f) * 0.5f;
        Text* t = Escribir(trt, etiqueta, 30.0f, TextAnchor::MiddleCenter, TintaSobre(fondo));
        // Escribir turns the shadow on; it is taken off again where TintaOscura holds for the
        // fill.
        t->shadow = !TintaOscura(fondo);
        // Handed out only on request, for captions that are filled in after the build.
        if (texto) *texto = t;
        return b;
    }
    // A dimmed full screen that takes every press, with a panel at its middle; the panel is its first child.
    static RectTransform* Pantalla(Transform* padre, const char* nombre, glm::vec2 panel, GameObject** raiz) {
        auto* root = NewUiObject(nombre, padre);
        root->gameObject()->SetActive(false);  // built asleep: it wakes when the level ends
        root->Stretch();
        Pintar(root, UiShape::None, {0.0f, 0.0f, 0.0f, 0.66f}, true);
        auto* p = NewUiObject("Panel", &root->transform());
        p->Place({0.5f, 0.5f}, panel);
        // A fixed border scale replaces the one Pintar derives, which would be 660 / 110 = 6 for
        // the win panel and give it huge corners.
        Pintar(p, UiShape::RoundedPanel, kFondoPanel, true)->borderScale = 1.4f;
        *raiz = root->gameObject();
        return p;
    }

private:
    Transform* padre_;
};

// A label on the left and its value on the right, in one row.
Text* FilaDeDato(const Armado& a, const char* nombre, float y, float ancho, float x, std::string_view etiqueta, Text** valor) {
    auto* fila = a.Caja(nombre, {ancho, 44.0f}, y, x);
    auto* lrt = NewUiObject("Etiqueta", &fila->transform());
    // The value keeps 112 units on the right and the label gets the rest: 220 in a row 332 wide.
    lrt->Place({0.0f, 0.5f}, {ancho - 112.0f, 40.0f});
    Text* l = Armado::Escribir(lrt, etiqueta, 26.0f, TextAnchor::MiddleLeft, kSuave);
    auto* vrt = NewUiObject("Valor", &fila->transform());
    vrt->Place({1.0f, 0.5f}, {112.0f, 40.0f});
    *valor = Armado::Escribir(vrt, "", 27.0f, TextAnchor::MiddleRight);
    return l;
}

UICantidadNotasPrecision* FilaDePrecision(Transform* padre, int i) {
    auto* rt = NewUiObject("FilaPrecision", padre);
    // Rows are 40 apart and 38 high, starting 10 below the top. Row 4 ends at 208, so five rows
    // fit in the 224-high block and a sixth would stick out.
    rt->Place({0.5f, 1.0f}, {236.0f, 38.0f}, {0.0f, -10.0f - 40.0f * static_cast<float>(i)});
    auto* f = rt->gameObject()->AddComponent<UICantidadNotasPrecision>();
    f->formatoTextoNombreNotas = "{0}";
    auto* n = NewUiObject("Nombre", &rt->transform());
    n->Place({0.0f, 0.5f}, {160.0f, 34.0f}, {8.0f, 0.0f});
    f->textoNombreNotas = Armado::Escribir(n, "", 26.0f, TextAnchor::MiddleLeft);
    auto* c = NewUiObject("Cantidad", &rt->transform());
    c->Place({1.0f, 0.5f}, {60.0f, 34.0f}, {-8.0f, 0.0f});
    f->textoCantNotas = Armado::Escribir(c, "0", 26.0f, TextAnchor::MiddleRight);
    return f;
}

// The blocks are stacked by hand in a panel 1040 high: the reward runs from 674 to 750 and the
// button groups from 766 to 996. Making one block taller means moving those below it.
UIPuntajeFinal* ConstruirWin(UIGameplay& ui, Transform* T, MngGameplay& g, MngVidaYPuntos& k,
                             std::function<TiemposDeCorrida()> tiempos) {
    GameObject* raiz = nullptr;
    const glm::vec2 tam{660.0f, 1040.0f};
    RectTransform* panel = Armado::Pantalla(T, "PopUpGano", tam, &raiz);
    const Armado a(&panel->transform());
    auto* w = raiz->AddComponent<UIPuntajeFinal>();
    w->gameplay = &g;
    w->vidaYPuntos = &k;
    w->audio = ui.audio;
    // The group sits on the panel, not on the root, so changing its alpha leaves the dimmed
    // background and the prize layer as they are.
    w->grupoPanel = panel->gameObject()->AddComponent<CanvasGroup>();
    w->tiemposDeCorrida = std::move(tiempos);
    w->formatoPorcentajePrecision = "{0:0.00}%";
    // Rows added later go through the same builder as the first one and line up with it. The
    // lambda captures nothing, so it stays valid after this function returns.
    w->nuevaFila = [](Transform* padre, int i) { return FilaDePrecision(padre, i); };

    w->textTitulo = a.Linea("Titulo", {600.0f, 56.0f}, 22.0f, "", 42.0f);
    w->textCompletado = a.Linea("Completado", {600.0f, 36.0f}, 80.0f, "", 28.0f, TextAnchor::MiddleCenter, kVerde);

    {  // The stars.
        auto* fila = a.Caja("Estrellas", {5 * 84.0f, 80.0f}, 122.0f);
        w->padreDeEstrellas = &fila->transform();
        for (int i = 0; i < 5; ++i) {
            auto* srt = NewUiObject("Estrella", &fila->transform());
            // Five slots of 84 fill the 420-wide row, with a star of 72 and 6 free on both sides:
            // star 1 starts at 90 and has its centre at 126.
            srt->Place({0.0f, 0.5f}, {72.0f, 72.0f}, {6.0f + 84.0f * static_cast<float>(i), 0.0f});
            // With the pivot in the middle a star scales about its own centre; adding half its
            // width, 36, keeps it in its slot.
            srt->pivot = {0.5f, 0.5f};
            srt->anchoredPosition.x += 36.0f;
            Armado::Pintar(srt, UiShape::Star, {0.0f, 0.0f, 0.0f, 0.5f});
            auto* e = srt->gameObject()->AddComponent<EstrellaFinal>();
            auto* rr = NewUiObject("Relleno", &srt->transform());
            rr->Stretch();
            e->relleno = Armado::Pintar(rr, UiShape::Star, kOro);
            // The gold star lies exactly over the dark one and starts at zero fill, so only the
            // dark shape shows until the fill is raised.
            e->relleno->fill = ImageFill::Vertical;
            e->relleno->fillAmount = 0.0f;
        }
    }

    {  // The numbers on the left, one row per precision level on the right.
        // Centred at -130 and 360 wide, this block spans -310 to 50; the precision block spans 70
        // to 320, which leaves 20 between them inside the panel's 330 to either side.
        auto* datos = a.Caja("Datos", {360.0f, 224.0f}, 252.0f, -130.0f);
        Armado::Pintar(datos, UiShape::RoundedPanel, kBloque);
        const Armado d(&datos->transform());
        FilaDeDato(d, "Precision", 8.0f, 332.0f, 0.0f, Etiqueta("score_precision", "Precision"), &w->textPrecision);
        FilaDeDato(d, "Puntaje", 60.0f, 332.0f, 0.0f, Etiqueta("score_score", "Score"), &w->textPuntaje);
        FilaDeDato(d, "Record", 112.0f, 332.0f, 0.0f, Etiqueta("score_record", "Best"), &w->textRecord);
        // The parent of the value text is the whole row, so label and value can be shown or hidden
        // together.
        w->filaRecord = w->textRecord->transform().Parent()->gameObject();
        FilaDeDato(d, "MaxCombo", 164.0f, 332.0f, 0.0f, Etiqueta("score_combo", "Longest combo"), &w->textMaxCombo);
        auto* filas = a.Caja("Precisiones", {250.0f, 224.0f}, 252.0f, 195.0f);
        Armado::Pintar(filas, UiShape::RoundedPanel, kBloque);
        // Only the first row is built here; `nuevaFila` makes the others with their own index.
        w->uiCantidadNotas.push_back(FilaDePrecision(&filas->transform(), 0));
        // The new-record ribbon, over the numbers.
        auto* marca = a.Caja("NuevoRecord", {220.0f, 38.0f}, 208.0f, -130.0f);
        // The ribbon occupies 208 to 246, the gap between the stars, which end at 202, and the
        // blocks, which start at 252.
        Armado::Pintar(marca, UiShape::RoundedPanel, {1.0f, 0.36f, 0.45f, 1.0f});
        auto* mt = NewUiObject("Texto", &marca->transform());
        mt->Stretch(4.0f);
        Armado::Escribir(mt, Etiqueta("score_new_record", "New record!"), 26.0f);
        w->marcaNuevoRecord = marca->gameObject();
        marca->gameObject()->SetActive(false);
    }

    {  // The timing of the run: a caption and the histogram of the hit errors.
        auto* bloque = a.Caja("Tiempos", {620.0f, 170.0f}, 490.0f);
        Armado::Pintar(bloque, UiShape::RoundedPanel, kBloque);
        const Armado t(&bloque->transform());
        w->textTiempos = t.Linea("Resumen", {600.0f, 36.0f}, 6.0f, "", 26.0f);
        w->textTempranos = t.Linea("Tempranos", {200.0f, 32.0f}, 134.0f, "", 26.0f, TextAnchor::MiddleLeft, kSuave, -190.0f);
        w->textTardios = t.Linea("Tardios", {200.0f, 32.0f}, 134.0f, "", 26.0f, TextAnchor::MiddleRight, kSuave, 190.0f);
        auto* hrt = t.Caja("Histograma", {540.0f, 90.0f}, 42.0f);
        auto* h = hrt->gameObject()->AddComponent<HistogramaDeTiempos>();
        // The two captions take the histogram's own colours in place of the one they were built
        // with, so words and bars match. The histogram must therefore exist first.
        w->textTempranos->color = h->colorTemprano;
        w->textTardios->color = h->colorTarde;
        // Slightly less than the 90 of its box, so the tallest bar stays inside.
        h->altoMaximo = 86.0f;
        const int n = TiemposDeCorrida::kCubetas;
        // The bins share 540 units and a bar is 6 narrower than its slot: 18 bins would give slots
        // of 30 and bars of 24. From 90 bins on, nothing would be left for the bar.
        const float paso = 540.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            auto* b = NewUiObject("Barra", &hrt->transform());
            b->Place({0.0f, 0.0f}, {paso - 6.0f, 3.0f}, {3.0f + paso * static_cast<float>(i), 0.0f});
            // Added from left to right, so `barras[i]` belongs to the i-th slot.
            h->barras.push_back(Armado::Pintar(b, UiShape::None, Colors::White));
        }
        auto* cero = NewUiObject("Cero", &hrt->transform());
        // The zero mark stands at the middle of the box and, at 92, rises a little above the
        // tallest bar.
        cero->Place({0.5f, 0.0f}, {2.0f, 92.0f});
        cero->pivot = {0.5f, 0.0f};
        Armado::Pintar(cero, UiShape::None, {1.0f, 1.0f, 1.0f, 0.5f});
        t.Linea("Cero", {100.0f, 32.0f}, 134.0f, "0 ms", 26.0f, TextAnchor::MiddleCenter, kSuave);
        w->histograma = h;
    }

    {  // The reward: the gold, and the tripled reward once taken.
        auto* oro = a.Caja("ContOro", {620.0f, 76.0f}, 674.0f);
        w->contOro = oro->gameObject();
        Armado::Pintar(oro, UiShape::RoundedPanel, kBloque);
        auto* et = NewUiObject("Etiqueta", &oro->transform());
        et->Place({0.0f, 0.5f}, {200.0f, 40.0f}, {20.0f, 0.0f});
        Armado::Escribir(et, Etiqueta("score_reward_label", "Reward"), 26.0f, TextAnchor::MiddleLeft, kSuave);
        auto* moneda = NewUiObject("Moneda", &oro->transform());
        moneda->Place({0.0f, 0.5f}, {44.0f, 44.0f}, {220.0f, 0.0f});
        Armado::Pintar(moneda, UiShape::Coin, kOro);
        auto* cant = NewUiObject("Oro", &oro->transform());
        cant->Place({0.0f, 0.5f}, {110.0f, 44.0f}, {272.0f, 0.0f});
        w->textOro = Armado::Escribir(cant, "0", 34.0f, TextAnchor::MiddleLeft);
        auto* dup = NewUiObject("ContDuplicado", &oro->transform());
        dup->Place({1.0f, 0.5f}, {230.0f, 56.0f}, {-16.0f, 0.0f});
        w->contDuplicado = dup->gameObject();
        Armado::Pintar(dup, UiShape::RoundedPanel, {0.30f, 0.26f, 0.10f, 1.0f});
        // Icon and value form a pair placed from one `x`: the coin at 10 puts its value at 50 to
        // 120, just before the gem at 122.
        const auto pieza = [&](const char* nombre, float x, UiShape forma, Color c, Text** texto) {
            auto* i = NewUiObject(nombre, &dup->transform());
            i->Place({0.0f, 0.5f}, {36.0f, 36.0f}, {x, 0.0f});
            Armado::Pintar(i, forma, c);
            auto* tt = NewUiObject("Valor", &dup->transform());
            tt->Place({0.0f, 0.5f}, {70.0f, 40.0f}, {x + 40.0f, 0.0f});
            *texto = Armado::Escribir(tt, "", 28.0f, TextAnchor::MiddleLeft);
        };
        pieza("OroX3", 10.0f, UiShape::Coin, kOro, &w->textOroDuplicado);
        pieza("Gemas", 122.0f, UiShape::Gem, kGema, &w->textGemasDuplicado);
        // Built hidden, so the reward block at first shows only the plain amount of gold.
        dup->gameObject()->SetActive(false);
    }

    {  // Multiply or continue; then the campaign's or the user level's buttons.
        // This group and the two after it occupy the same rectangle, so only one may be visible at
        // a time; the multiply group is the one left on.
        auto* grupo = a.Caja("BotonesDuplicar", {620.0f, 230.0f}, 766.0f);
        w->contBotonesDuplicar = grupo->gameObject();
        const Armado b(&grupo->transform());
        // The caption stays empty here and is reached through `textBotonDuplicar`.
        w->botonDuplicar = b.Boton("Duplicar", {520.0f, 100.0f}, 6.0f, 0.0f, UiShape::Play, "", kVerde, &w->textBotonDuplicar);
        b.Linea("Oferta", {520.0f, 30.0f}, 108.0f, Etiqueta("score_reward", "Triple your coins with a video"), 26.0f,
                TextAnchor::MiddleCenter, kSuave);
        w->botonContinuar = b.Boton("Continuar", {360.0f, 80.0f}, 144.0f, 0.0f, UiShape::None, Etiqueta("score_continue", "Continue"));

        auto* camp = a.Caja("BotonesCampania", {620.0f, 230.0f}, 766.0f);
        w->contBotonesCampania = camp->gameObject();
        const Armado c(&camp->transform());
        // One button is stored in both places, so the win component and UIGameplay act on the same
        // object.
        w->botonSiguiente = ui.botonContinue = c.Boton("Continue", {420.0f, 100.0f}, 6.0f, 0.0f, UiShape::Play, Etiqueta("ui_next_level", "Next level"), kVerde);
        // UIGameplay keeps lists because replay and back buttons occur in several groups; a new
        // group has to add its own here as well. The three buttons are 196 wide and 206 apart,
        // which leaves gaps of 10.
        ui.botonReplay.push_back(c.Boton("Replay", {196.0f, 90.0f}, 124.0f, -206.0f, UiShape::Restart, Etiqueta("ui_replay", "Replay")));
        w->botonesVerRepeticion.push_back(c.Boton("VerRepeticion", {196.0f, 90.0f}, 124.0f, 0.0f, UiShape::Play,
                                                  Etiqueta("ui_watch_replay", "Watch replay")));
        ui.botonVolver.push_back(c.Boton("Volver", {196.0f, 90.0f}, 124.0f, 206.0f, UiShape::Cross, Etiqueta("ui_back", "Back")));
        camp->gameObject()->SetActive(false);

        auto* usr = a.Caja("BotonesUsuario", {620.0f, 230.0f}, 766.0f);
        w->contBotonesUsuario = usr->gameObject();
        const Armado u(&usr->transform());
        w->botonRepetirUsuario = u.Boton("Replay", {420.0f, 100.0f}, 6.0f, 0.0f, UiShape::Restart, Etiqueta("ui_replay", "Replay"), kVerde);
        // The same button again, so that UIGameplay's list also covers the user level's group.
        ui.botonReplay.push_back(w->botonRepetirUsuario);
        w->botonesVerRepeticion.push_back(u.Boton("VerRepeticion", {270.0f, 90.0f}, 124.0f, -140.0f, UiShape::Play,
                                                  Etiqueta("ui_watch_replay", "Watch replay")));
        ui.botonVolver.push_back(u.Boton("Volver", {270.0f, 90.0f}, 124.0f, 140.0f, UiShape::Cross, Etiqueta("ui_back", "Back")));
        usr->gameObject()->SetActive(false);
    }

    {  // The prize chest, over the panel.
        // A child of the root rather than of the panel, so it covers the whole screen, and added
        // after the panel, so it lies on top. Its background takes presses and keeps them from the
        // buttons underneath.
        auto* capa = NewUiObject("PopPremioExtra", &raiz->transform());
        capa->Stretch();
        Armado::Pintar(capa, UiShape::None, {0.0f, 0.0f, 0.0f, 0.85f}, true);
        auto* c = capa->gameObject()->AddComponent<PopPremioExtra>();
        c->audio = ui.audio;
        c->botonTocar = capa->gameObject()->AddComponent<Button>();
        // The whole layer is the button, so the usual press scaling would shrink the full screen;
        // a scale of 1 prevents that.
        c->botonTocar->pressedScale = 1.0f;
        c->botonTocar->navigable = false;
        auto* p = NewUiObject("Panel", &capa->transform());
        p->Place({0.5f, 0.5f}, {560.0f, 660.0f});
        // This panel does not take the pointer, so a press on it still reaches the layer's button.
        Armado::Pintar(p, UiShape::RoundedPanel, kFondoPanel)->borderScale = 1.4f;
        const Armado cp(&p->transform());
        c->textTitulo = cp.Linea("Titulo", {500.0f, 60.0f}, 28.0f, "", 44.0f, TextAnchor::MiddleCenter, kOro);
        auto* cofre = cp.Caja("Cofre", {240.0f, 240.0f}, 110.0f);
        c->cofre = Armado::Pintar(cofre, UiShape::Chest, kOro);
        auto* premio = cp.Caja("Premio", {500.0f, 190.0f}, 360.0f);
        c->contPremio = premio->gameObject();
        Armado::Pintar(premio, UiShape::RoundedPanel, kBloque);
        const Armado pr(&premio->transform());
        c->imagenPremio = Armado::Pintar(pr.Caja("Imagen", {96.0f, 96.0f}, 14.0f), UiShape::Coin, kOro);
        c->textPremio = pr.Linea("Texto", {470.0f, 56.0f}, 120.0f, "", 34.0f);
        // The prize box starts hidden, with its picture and text already wired for the moment it
        // is shown.
        premio->gameObject()->SetActive(false);
        c->textIndicacion = cp.Linea("Indicacion", {500.0f, 44.0f}, 580.0f, "", 28.0f, TextAnchor::MiddleCenter, kSuave);
        capa->gameObject()->SetActive(false);
        w->popPremioExtra = c;
    }
    raiz->SetActive(false);
    ui.popUpGano = raiz;
    return w;
}

UIPopLose* ConstruirLose(UIGameplay& ui, Transform* T, MngGameplay& g, MngVidaYPuntos& k) {
    GameObject* raiz = nullptr;
    RectTransform* panel = Armado::Pantalla(T, "PopUpPerdio", {600.0f, 520.0f}, &raiz);
    const Armado a(&panel->transform());
    auto* l = raiz->AddComponent<UIPopLose>();
    l->gameplay = &g;
    l->vidaYPuntos = &k;
    l->audio = ui.audio;
    a.Linea("Titulo", {540.0f, 70.0f}, 26.0f, Etiqueta("ui_level_failed", "Level failed"), 50.0f);
    // Despite the field's name this is the line for the reason, not the fixed heading above it;
    // UIGameplay gets the same text below.
    l->textTitulo = a.Linea("Motivo", {540.0f, 50.0f}, 110.0f, "", 32.0f, TextAnchor::MiddleCenter, kSuave);
    l->textObjetivo = a.Linea("Objetivo", {540.0f, 44.0f}, 166.0f, "", 28.0f);
    // Shares its place with the objective line, so only one of the two should hold text at a time.
    l->textTryAgain = a.Linea("TryAgain", {540.0f, 44.0f}, 166.0f, "", 30.0f, TextAnchor::MiddleCenter, kOro);
    ui.textMotivoPerdio = l->textTitulo;

    // This group and the final buttons have the same size and place, so they have to be shown one
    // at a time.
    auto* revivir = a.Caja("GrupoRevivir", {560.0f, 250.0f}, 240.0f);
    l->grupoRevivir = revivir->gameObject();
    const Armado r(&revivir->transform());
    // Both captions start empty and are reached through `textRevivir` and `textNoRevivir`.
    l->botonRevivir = r.Boton("Revivir", {500.0f, 100.0f}, 20.0f, 0.0f, UiShape::Play, "", kVerde, &l->textRevivir);
    l->botonNoRevivir = r.Boton("NoRevivir", {340.0f, 80.0f}, 146.0f, 0.0f, UiShape::None, "", kBoton, &l->textNoRevivir);

    auto* finales = a.Caja("BotonesFinales", {560.0f, 250.0f}, 240.0f);
    l->contBotonesFinales = finales->gameObject();
    const Armado f(&finales->transform());
    l->botonReplay = f.Boton("Replay", {440.0f, 100.0f}, 20.0f, 0.0f, UiShape::Restart, Etiqueta("ui_replay", "Replay"), kVerde);
    ui.botonReplay.push_back(l->botonReplay);
    l->botonVerRepeticion = f.Boton("VerRepeticion", {262.0f, 90.0f}, 140.0f, -139.0f, UiShape::Play,
                                    Etiqueta("ui_watch_replay", "Watch replay"));
    ui.botonVolver.push_back(f.Boton("Volver", {262.0f, 90.0f}, 140.0f, 139.0f, UiShape::Cross, Etiqueta("ui_back", "Back")));
    raiz->SetActive(false);
    ui.popUpPerdio = raiz;
    return l;
}

}  // namespace

// The screens keep plain pointers to `gameplay` and `vidaYPuntos`, so both must outlive them. Call
// it once per UIGameplay: a second call would append another set of buttons to its replay and back
// lists and replace its screen pointers.
PantallasFinales ConstruirPantallasFinales(UIGameplay& ui, Transform* raiz, MngGameplay& gameplay,
                                           MngVidaYPuntos& vidaYPuntos, std::function<TiemposDeCorrida()> tiempos) {
    PantallasFinales out;
    // Only the win screen shows the run's timing, so the function object is moved into it and is
    // no longer usable here.
    out.win = ConstruirWin(ui, raiz, gameplay, vidaYPuntos, std::move(tiempos));
    out.lose = ConstruirLose(ui, raiz, gameplay, vidaYPuntos);
    ui.popupWin = out.win;
    return out;
}

}  // namespace rieles
