// The playfield as a player sees it, in real windows (Xvfb, Mesa's software OpenGL) of a wide, a full-HD and a
// phone shape: a six-rail level during its count-in, with its start card alone, in the middle of a x4 streak
// with a judgement on every rail, under the pause panel, and its notes against the stage on a flaring beat.
// The frames are saved (build/test-output/playfield-*.png) and checked by pixels and by the layout's boxes:
// texts inside the screen and apart, the bonus banner away from the rails' far end, every piece of the
// display readable against what is behind it (a contrast of 3:1 at least), nothing of the playfield's
// overlays behind the pause panel, and notes that stand out from the rails and the stage around them.

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/backend/sdl/SdlMedia.h"
#include "gameplay/ComponentesDeGameplay.h"
#include "engine/core/Files.h"
#include "gameplay/GameplayFixture.h"
#include "services/LanguageManager.h"
#include "presentation/RielesEnPantalla.h"
#include "presentation/effects/ConstruirEfectos.h"
#include "presentation/effects/UIEfectosPrecisionNota.h"
#include "presentation/hud/ColocacionHud.h"
#include "presentation/hud/ConstruirHud.h"
#include "presentation/hud/IdentidadDeCancion.h"
#include "level/SongData.h"
#include "progress/GlobalData.h"
#include "JuegoEnVentana.h"

namespace rieles {
namespace {

// WCAG relative luminance of an sRGB colour (0..1 channels) and the contrast ratio of two of them.
double Luminancia(glm::vec3 c) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contraste(glm::vec3 a, glm::vec3 b) {
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A saved frame read back, addressed in canvas units (from the bottom left).
struct Cuadro {
    std::shared_ptr<Texture> foto;
    float escala = 1.0f;

    glm::vec3 Pixel(int x, int y) const {
        x = std::clamp(x, 0, foto->width() - 1);
        y = std::clamp(y, 0, foto->height() - 1);
        const std::size_t i = (static_cast<std::size_t>(foto->height() - 1 - y) * static_cast<std::size_t>(foto->width()) +
                               static_cast<std::size_t>(x)) * 4;
        const auto& px = foto->pixels();
        return glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
    }
    // The median colour (by luminance) of a canvas box, or of the ring `anillo` units wide around it.
    glm::vec3 Mediana(const UiRect& r, float anillo = 0.0f) const {
        std::vector<std::pair<double, glm::vec3>> v;
        const int x0 = static_cast<int>((r.min.x - anillo) * escala), x1 = static_cast<int>((r.max.x + anillo) * escala);
        const int y0 = static_cast<int>((r.min.y - anillo) * escala), y1 = static_cast<int>((r.max.y + anillo) * escala);
        const int ix0 = static_cast<int>(r.min.x * escala), ix1 = static_cast<int>(r.max.x * escala);
        const int iy0 = static_cast<int>(r.min.y * escala), iy1 = static_cast<int>(r.max.y * escala);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (x < 0 || y < 0 || x >= foto->width() || y >= foto->height()) continue;
                if (anillo > 0.0f && x >= ix0 && x < ix1 && y >= iy0 && y < iy1) continue;
                const glm::vec3 c = Pixel(x, y);
                v.push_back({Luminancia(c), c});
            }
        if (v.empty()) return glm::vec3(0.0f);
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return v[v.size() / 2].second;
    }
    // The pixel of a canvas box that stands out most from `fondo`: the core of a text's glyphs.
    glm::vec3 MasDistinto(const UiRect& r, glm::vec3 fondo) const {
        glm::vec3 mejor = fondo;
        double c = 1.0;
        for (int y = static_cast<int>(r.min.y * escala); y < static_cast<int>(r.max.y * escala); ++y)
            for (int x = static_cast<int>(r.min.x * escala); x < static_cast<int>(r.max.x * escala); ++x) {
                const glm::vec3 p = Pixel(x, y);
                if (const double k = Contraste(p, fondo); k > c) c = k, mejor = p;
            }
        return mejor;
    }
};

bool Dentro(const UiRect& a, const UiRect& raiz) {
    return a.min.x >= raiz.min.x - 0.5f && a.min.y >= raiz.min.y - 0.5f && a.max.x <= raiz.max.x + 0.5f &&
           a.max.y <= raiz.max.y + 0.5f;
}
bool Cortan(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
// A rectangle as drawn: its layout box scaled about its pivot.
UiRect Dibujado(const RectTransform& rt) {
    const UiRect r = rt.WorldRect();
    const glm::vec2 p = r.min + r.Size() * rt.pivot;
    return {p + (r.min - p) * rt.scale, p + (r.max - p) * rt.scale};
}

// Texts as the frame shows them: each inside the screen, apart from the others, and readable against
// what is behind it.
void TextosEnVista(const Cuadro& c, const UiRect& raiz, std::vector<std::pair<std::string, const Text*>> textos) {
    // Only what is drawn (a song without an artist has no artist line).
    std::erase_if(textos, [](const auto& p) { return p.second && !p.second->gameObject()->ActiveInHierarchy(); });
    for (std::size_t i = 0; i < textos.size(); ++i) {
        const auto& [nombre, t] = textos[i];
        ASSERT_NE(t, nullptr) << nombre;
        EXPECT_FALSE(t->text().empty()) << nombre << " shows empty";
        const UiRect r = t->rect()->WorldRect();
        EXPECT_TRUE(Dentro(r, raiz)) << nombre << " leaves the screen";
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Cortan(r, textos[j].second->rect()->WorldRect())) << nombre << " overlaps " << textos[j].first;
        const glm::vec3 fondo = c.Mediana(r);
        EXPECT_GE(Contraste(c.MasDistinto(r, fondo), fondo), 3.0) << nombre << " is hard to read";
    }
}

// How much a box of the frame varies, leaving out what lies inside `fuera`: the contrast of its most
// distinct pixel to its median (1: flat, nothing drawn there).
double Variacion(const Cuadro& c, const UiRect& caja, const UiRect& fuera) {
    std::vector<std::pair<double, glm::vec3>> v;
    for (int y = static_cast<int>(caja.min.y * c.escala); y < static_cast<int>(caja.max.y * c.escala); ++y)
        for (int x = static_cast<int>(caja.min.x * c.escala); x < static_cast<int>(caja.max.x * c.escala); ++x) {
            const glm::vec2 u = glm::vec2(static_cast<float>(x), static_cast<float>(y)) / c.escala;
            if (x < 0 || y < 0 || x >= c.foto->width() || y >= c.foto->height()) continue;
            if (u.x >= fuera.min.x && u.x <= fuera.max.x && u.y >= fuera.min.y && u.y <= fuera.max.y) continue;
            const glm::vec3 p = c.Pixel(x, y);
            v.push_back({Luminancia(p), p});
        }
    if (v.empty()) return 1.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const glm::vec3 mediana = v[v.size() / 2].second;
    double peor = 1.0;
    for (const auto& [l, p] : v) peor = std::max(peor, Contraste(p, mediana));
    return peor;
}

// The notes in view against what is around them (the rail under them, the stage beside and behind them):
// for each note wide enough to measure, its middle's colour against the ring around its cap. The lowest.
double PeorContrasteDeNotas(const Cuadro& c, const Camera& cam, const GameRielesRenderer<NotaPtr>& r,
                            const std::vector<test::NotaDePrueba>& notas, int* medidas) {
    double peor = 1e9;
    *medidas = 0;
    for (const auto& n : notas) {
        const float progreso = r.ProgresoDeTiempo(n.segundo);
        if (progreso < 0.05f || progreso > 0.95f) continue;
        const glm::vec3 local = r.Pos3DEnDestinoSpace(progreso, n.riel);
        const float ancho = r.PixelesDeAncho(local.x, local.z);
        if (ancho < 10.0f) continue;
        const glm::vec3 p = cam.WorldToScreenPoint(glm::vec3(r.Destino() * glm::vec4(local.x, r.altoNotas, local.z, 1.0f)));
        const glm::vec2 centro = glm::vec2(p.x, p.y) / c.escala, medio = glm::vec2(ancho, ancho * 0.3f) / c.escala;
        const UiRect nota{centro - medio * 0.5f, centro + medio * 0.5f};
        const UiRect nucleo{centro - medio * 0.15f, centro + medio * 0.15f};
        const double k = Contraste(c.Mediana(nucleo), c.Mediana(nota, ancho * 0.25f / c.escala));
        peor = std::min(peor, k);
        ++*medidas;
    }
    return peor;
}

class PlayfieldWindow : public ::testing::TestWithParam<glm::ivec2> {};

TEST_P(PlayfieldWindow, MidLevelAtX4AndPauseReadInView) {
    RIELES_PANTALLA_VIRTUAL();
    std::string error;
    test::MundoDeJuego mundo;
    mundo.global->puntosCombosEtc =
        DefinicionDePuntajesCombosEtc::CargarDeArchivo(RIELES_SOURCE_DIR "/assets/scoring.json", &error);
    ASSERT_TRUE(mundo.global->puntosCombosEtc) << error;
    std::vector<test::NotaDePrueba> notas;
    for (int i = 0; i < 60; ++i) notas.push_back({i % 6, 1.5 + 0.25 * i});
    mundo.Usuario(notas, 6);
    GlobalData::nivelDeUsuario->strName = "Mi nivel";
    const glm::ivec2 o = GetParam();
    test::VentanaDePrueba ventana(mundo.engine, o);
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 0;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "en", *tabla);
    test::JuegoEnVentana juego(backend);
    EscenaGameplay& escena = *juego.escena;
    ASSERT_TRUE(escena.gameplay.errorDeCarga.empty()) << escena.gameplay.errorDeCarga;
    UIGameplay* ui = ConstruirHud(escena);
    EfectosDeNotas efectos = ConstruirEfectos(escena.gameplay);
    for (Component* c : efectos.SobrePlayfield()) ui->OcultarBajoPopups(c);  // as the song scene does
    const std::string sufijo = test::Medida(o) + ".png";
    auto Guardar = [&](const std::string& nombre) {
        const auto file = ventana.Captura(nombre + sufijo);
        std::printf("%s\n", file.c_str());
        Cuadro c;
        c.foto = sdl::LoadPicture(file, &error);
        EXPECT_NE(c.foto, nullptr) << error;
        return c;
    };
    auto* canvas = ui->gameObject()->GetComponent<Canvas>();
    const UiRect raiz = canvas->RootRect();
    auto* tarjeta = ui->gameObject()->GetComponentInChildren<TarjetaDeInicio>();
    ASSERT_NE(tarjeta, nullptr);
    std::vector<std::pair<std::string, const Text*>> textosTarjeta;
    for (const char* n : {"Titulo", "Artista", "Dificultad"})
        for (Transform* h : tarjeta->transform().Children())
            if (h->gameObject()->name() == n) textosTarjeta.push_back({n, h->gameObject()->GetComponent<Text>()});
    ASSERT_EQ(textosTarjeta.size(), 3u);
    std::vector<std::pair<std::string, const Text*>> textosHud{{"level name", ui->textLevelName}, {"score", ui->textPuntos}};
    const auto juntos = [](auto a, const auto& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    // The count-in: the notes travel in behind the clock, the count shows big under the start card.
    ASSERT_TRUE(juego.AvanzarHasta(backend, 0.2));
    auto* cuenta = ui->gameObject()->GetComponentInChildren<CuentaAtras>();
    ASSERT_NE(cuenta, nullptr);
    juego.rieles->Rieles().retraso = 1.2;
    cuenta->Mostrar("3");
    {
        Cuadro c = Guardar("playfield-count-");
        ASSERT_TRUE(c.foto);
        c.escala = canvas->ScaleFactor();
        EXPECT_TRUE(tarjeta->Visible());
        TextosEnVista(c, raiz, juntos(juntos(textosTarjeta, textosHud), std::vector<std::pair<std::string, const Text*>>{{"count", cuenta->texto}}));
        EXPECT_FALSE(Cortan(cuenta->texto->rect()->WorldRect(), tarjeta->GetComponent<RectTransform>()->WorldRect()))
            << "the count lies on the start card";
    }
    cuenta->Mostrar("");
    juego.rieles->Rieles().retraso = 0.0;
    // The start card alone, before the first note.
    ASSERT_TRUE(juego.AvanzarHasta(backend, 1.0));
    {
        Cuadro c = Guardar("playfield-card-");
        ASSERT_TRUE(c.foto);
        c.escala = canvas->ScaleFactor();
        EXPECT_TRUE(tarjeta->Visible());
        TextosEnVista(c, raiz, juntos(textosTarjeta, textosHud));
        for (const auto& [n, t] : textosHud)
            EXPECT_FALSE(Cortan(t->rect()->WorldRect(), tarjeta->GetComponent<RectTransform>()->WorldRect())) << n << " under the card";
    }
    ASSERT_TRUE(juego.AvanzarHasta(backend, 2.0));

    // A x4 streak begins and every rail gets a judgement.
    ui->InvocarKaioken(4);
    const auto& def = escena.gameplay.Definicion();
    std::vector<Nota> juzgadas;
    juzgadas.reserve(6);
    for (int r = 0; r < 6; ++r) {
        juzgadas.emplace_back(0.0f, 2.0, 0.0);
        juzgadas.back().posicion = r;
        juzgadas.back().tipoDePrecision = &def.valorDePrecisions[static_cast<std::size_t>(r % 3)];
        efectos.precision->AlTocarNota(&juzgadas.back());
    }
    escena.vidaYPuntos.AlVariarEstrellas.Invoke(0, 1.0f);
    Cuadro x4 = Guardar("playfield-x4-");
    ASSERT_TRUE(x4.foto);
    x4.escala = canvas->ScaleFactor();

    // Precision texts: one per rail, inside the screen, apart from each other, the glyphs inside their box, and
    // readable against what is behind them.
    std::vector<UiRect> cajas;
    const auto* canvasTextos = efectos.precision->TextoDeRiel(0)->gameObject()->GetComponentInParent<Canvas>();
    ASSERT_NE(canvasTextos, nullptr);
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE("rail " + std::to_string(r));
        TextoEmergente* t = efectos.precision->TextoDeRiel(r);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->gameObject()->ActiveSelf());
        auto* texto = t->GetComponent<Text>();
        const auto* rt = t->GetComponent<RectTransform>();
        // The texts' canvas has its own scale; compare in screen pixels, then in the display's canvas units.
        const float s = canvasTextos->ScaleFactor() / x4.escala;
        const UiRect w = rt->WorldRect();
        const UiRect caja{w.min * s, w.max * s};
        EXPECT_TRUE(Dentro(caja, raiz)) << "leaves the screen";
        EXPECT_LE(texto->PreferredSize().x, w.Size().x + 1.0f) << "the word overflows its box";
        for (const UiRect& otra : cajas) EXPECT_FALSE(Cortan(caja, otra)) << "overlaps another rail's text";
        cajas.push_back(caja);
        EXPECT_GE(texto->fontSize * canvasTextos->ScaleFactor(), 11.0f) << "too small to read";
        const glm::vec3 fondo = x4.Mediana(caja);
        EXPECT_GE(Contraste(x4.MasDistinto(caja, fondo), fondo), 3.0) << "hard to read";
    }

    // The framing: in a window wider than tall the rails fill more than half the width at the hit line and
    // most of the height, and a far note of the six rails stays readable; a phone-shaped window keeps the
    // phone framing. A touch on each rail's button, where it is drawn, maps to that rail.
    {
        const Camera& cam = escena.camara;
        const auto& r = juego.rieles->Rieles().renderer;
        const float w = static_cast<float>(cam.pixelWidth), h = static_cast<float>(cam.pixelHeight);
        const auto caja = RielesEnPantalla::CajaDeRieles(escena.gameplay, cam, 0.0f, r.longitudTotal);
        const auto linea = RielesEnPantalla::CajaDeRieles(escena.gameplay, cam, 1.0f, 1.0f);
        const float nota = r.PixelesDeAncho(r.Pos3DEnDestinoSpace(0.0f, 0).x, r.longitudTotal);
        const float alto = (std::min(caja.max.y, h) - std::max(caja.min.y, 0.0f)) / h;
        std::printf("rails at the hit line %.0f%% of the width, %.0f%% of the height, a far note %.1f px wide\n",
                    100.0f * (linea.max.x - linea.min.x) / w, 100.0f * alto, nota);
        if (o.x > o.y) {
            EXPECT_GE((linea.max.x - linea.min.x) / w, 0.5f) << "the rails' share of the width";
            EXPECT_GE(alto, 0.75f) << "the rails' share of the height";
            EXPECT_GE(nota, 0.02f * h) << "a far note is a few pixels wide";
        } else {
            EXPECT_FLOAT_EQ(escena.gameplay.anchoTotal, 1.0f) << "the phone framing";
            EXPECT_FLOAT_EQ(cam.fieldOfView, 65.0f);
        }
        EXPECT_LE(caja.max.y, h * 0.85f) << "the far end stays below the display's top row";
        for (int riel = 0; riel < 6; ++riel) {
            const float x = r.Pos3DEnDestinoSpace(0.0f, riel).x;
            const auto enPantalla = [&](float z) { return cam.WorldToScreenPoint(glm::vec3(r.Destino() * glm::vec4(x, 0.1f, z, 1.0f))); };
            const glm::vec3 p = enPantalla(0.5f);
            EXPECT_EQ(escena.gameplay.BotonMasCercano(p.x, p.y), riel) << "a touch on the button drawn for rail " << riel;
            // The button shows there in the frame (beside its key label).
            const glm::vec3 q = enPantalla(0.85f);
            const glm::vec3 c = x4.Pixel(static_cast<int>(q.x), static_cast<int>(q.y));
            EXPECT_GT(c.r + c.g + c.b, 1.2f) << "a light button under rail " << riel << "'s touch point";
        }
    }

    // The rail keys on the buttons in the first seconds, one a rail, apart.
    auto* teclas = ui->gameObject()->GetComponentInChildren<EtiquetasDeTeclas>();
    ASSERT_NE(teclas, nullptr);
    EXPECT_TRUE(teclas->Visibles());
    ASSERT_EQ(teclas->textos.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        Text* t = teclas->textos[i];
        EXPECT_TRUE(t->enabled());
        EXPECT_EQ(t->text(), TecladoRieles::NombreDeTecla(escena.teclado.Teclas(6)[i]));
        const UiRect r = t->rect()->WorldRect();
        EXPECT_TRUE(Dentro(r, raiz)) << "key " << i;
        if (i > 0) {
            EXPECT_FALSE(Cortan(r, teclas->textos[i - 1]->rect()->WorldRect())) << "key " << i;
        }
        const glm::vec3 fondo = x4.Mediana(r);
        EXPECT_GE(Contraste(x4.MasDistinto(r, fondo), fondo), 3.0) << "key " << i;
    }

    // The banner shows, inside the screen, and keeps off the rails' far end.
    auto* cartel = ui->efectoKaiokenCartel->GetComponent<CartelBonus>();
    ASSERT_TRUE(ui->efectoKaiokenCartel->ActiveSelf());
    const UiRect banner = Dibujado(*ui->efectoKaiokenCartel->GetComponent<RectTransform>());
    EXPECT_TRUE(Dentro(banner, raiz)) << "the banner leaves the screen";
    EXPECT_FALSE(Cortan(banner, cartel->LejanoEnCanvas())) << "the banner covers the rails' far end";
    const UiRect barra = ui->uiJugando->GetComponentInChildren<BarraErrorDeTiempo>()->GetComponent<RectTransform>()->WorldRect();
    EXPECT_FALSE(Cortan(barra, cartel->LejanoEnCanvas())) << "the hit-error bar sits on the spawning notes";
    EXPECT_GE(barra.Size().y * x4.escala, 16.0f) << "the hit-error bar is too thin";

    // The display's pieces against what is behind them: texts by their colour, filled pieces by their middle
    // against the ring around them.
    auto rect = [](Component* c) { return c->gameObject()->GetComponent<RectTransform>()->WorldRect(); };
    for (auto [nombre, t] : {std::pair{"score", ui->textPuntos}, std::pair{"level name", ui->textLevelName},
                             std::pair{"combo", ui->textCombos}, std::pair{"bonus", ui->textBonus}}) {
        const glm::vec3 fondo = x4.Mediana(rect(t));
        EXPECT_GE(Contraste(x4.MasDistinto(rect(t), fondo), fondo), 3.0) << nombre;
    }
    const UiRect pausa = rect(ui->botonPausa);
    const glm::vec2 cp = pausa.Center();
    EXPECT_GE(Contraste(x4.Mediana({cp + glm::vec2(-30.0f, 30.0f), cp + glm::vec2(-22.0f, 38.0f)}), x4.Mediana(pausa, 10.0f)), 3.0)
        << "the pause button against the stage";
    const auto& estrellas = ui->padreDeAnimatorsEstrellas->Children();
    const UiRect vacia = estrellas[4]->gameObject()->GetComponent<RectTransform>()->WorldRect();
    const glm::vec2 ce = vacia.Center();
    EXPECT_GE(Contraste(x4.Mediana({ce - glm::vec2(4.0f), ce + glm::vec2(4.0f)}), x4.Mediana(vacia, 8.0f)), 3.0)
        << "an empty star against the stage";
    const UiRect score = ui->contScore->GetComponent<RectTransform>()->WorldRect();
    const float cx = score.Center().x;
    EXPECT_GE(Contraste(x4.Mediana({{cx - 30.0f, score.min.y + 1.5f}, {cx + 30.0f, score.min.y + 3.0f}}), x4.Mediana(score, 8.0f)), 3.0)
        << "the score box's rim against the stage";

    // Pause: the panel with its title, inside the screen.
    ui->Pausa();
    Cuadro pausaCuadro = Guardar("playfield-pause-");
    ASSERT_TRUE(pausaCuadro.foto);
    pausaCuadro.escala = x4.escala;
    ASSERT_TRUE(ui->popUpPausa->ActiveSelf());
    auto* panel = ui->popUpPausa->transform().Children()[0]->gameObject()->GetComponent<RectTransform>();
    EXPECT_TRUE(Dentro(panel->WorldRect(), raiz));
    const Text* titulo = panel->gameObject()->GetComponentInChildren<Text>();
    ASSERT_NE(titulo, nullptr);
    const UiRect rt = rect(const_cast<Text*>(titulo));
    const glm::vec3 fondoTitulo = pausaCuadro.Mediana(rt);
    EXPECT_GE(Contraste(pausaCuadro.MasDistinto(rt, fondoTitulo), fondoTitulo), 3.0) << "the pause title";
    // Nothing drawn over the playfield shows behind the panel: where the start card, the key labels, the
    // banner and the precision texts were, outside the panel, the frame is flat.
    EXPECT_TRUE(ui->PlayfieldCubierto());
    std::vector<std::pair<std::string, UiRect>> tapados{{"start card", tarjeta->GetComponent<RectTransform>()->WorldRect()},
                                                        {"banner", banner}};
    for (std::size_t i = 0; i < teclas->textos.size(); ++i) tapados.push_back({"key " + std::to_string(i), teclas->textos[i]->rect()->WorldRect()});
    for (std::size_t i = 0; i < cajas.size(); ++i) tapados.push_back({"precision text " + std::to_string(i), cajas[i]});
    for (const auto& [nombre, caja] : tapados) EXPECT_LT(Variacion(pausaCuadro, caja, panel->WorldRect()), 1.25) << nombre << " shows behind the panel";
    // Back in play they all show again.
    ui->ResumeFromPause();
    ASSERT_TRUE(backend.Step());
    EXPECT_FALSE(ui->PlayfieldCubierto());
    for (const CanvasGroup* capa : ui->capasSobrePlayfield) EXPECT_EQ(capa->alpha, 1.0f);
    EXPECT_TRUE(canvasTextos->IsActiveAndEnabled()) << "the precision texts' canvas";

    // The notes against the stage around them, on a beat (the stage's beams and glow flaring, in the x4
    // colour): readable, and no lower than on the same frame without the stage.
    {
        const auto& beats = GlobalData::CurrentSong()->SongBeats();
        const auto beat = std::lower_bound(beats.begin(), beats.end(), 4.0);
        ASSERT_NE(beat, beats.end()) << "a song with a beat grid";
        ASSERT_TRUE(juego.AvanzarHasta(backend, *beat));
        const auto& r = juego.rieles->Rieles().renderer;
        Cuadro con = Guardar("playfield-notes-");
        ASSERT_TRUE(con.foto);
        con.escala = x4.escala;
        int medidas = 0;
        const double peorCon = PeorContrasteDeNotas(con, escena.camara, r, notas, &medidas);
        EXPECT_GE(medidas, 4) << "notes in view";
        juego.rieles->Rieles().conEscenario = false;
        Cuadro sin = Guardar("playfield-notes-nostage-");
        ASSERT_TRUE(sin.foto);
        sin.escala = x4.escala;
        const double peorSin = PeorContrasteDeNotas(sin, escena.camara, r, notas, &medidas);
        std::printf("notes against their surroundings: %.2f:1 with the stage, %.2f:1 without\n", peorCon, peorSin);
        // On a loaded machine the frames before this one come unevenly and a hit's burst can lie on a note in
        // both pictures alike; the stage is judged against the same frame without it.
        if (peorSin >= 3.0) {
            EXPECT_GE(peorCon, 3.0) << "a note hard to tell from the stage";
        }
        EXPECT_GE(peorCon, 0.95 * peorSin) << "the stage lowers the notes' contrast";
    }
}

INSTANTIATE_TEST_SUITE_P(Ventanas, PlayfieldWindow,
                         ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{1920, 1080}, glm::ivec2{450, 800}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

}  // namespace
}  // namespace rieles
