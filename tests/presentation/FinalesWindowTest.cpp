// The end-of-level screens over a played level in a real window (Xvfb, Mesa's software OpenGL), at a desktop
// and a phone-shaped size: the opened prize chest, the win screen once its stars have filled (with the timing
// histogram), and the lose screen's revive offer are saved as pictures. Every text shown stays at 14 pixels
// or more, inside its panel, and apart from the other texts and buttons of its screen.

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "support/Ventana.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "gameplay/GameplayFixture.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "presentation/endscreens/UIPopLose.h"
#include "presentation/hud/ConstruirHud.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "JuegoEnVentana.h"

namespace rieles {
namespace {

class FinalesWindow : public ::testing::TestWithParam<glm::ivec2> {};

bool Solapan(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x - 0.5f && b.min.x < a.max.x - 0.5f && a.min.y < b.max.y - 0.5f && b.min.y < a.max.y - 0.5f;
}

// The texts and buttons shown under `raiz`, without looking inside buttons.
std::vector<std::pair<std::string, UiRect>> Piezas(Transform& raiz) {
    std::vector<std::pair<std::string, UiRect>> out;
    const auto reunir = [&](auto&& self, Transform& t) -> void {
        if (!t.gameObject()->ActiveInHierarchy()) return;
        const bool boton = t.gameObject()->GetComponent<Button>() != nullptr;
        const auto* texto = t.gameObject()->GetComponent<Text>();
        if (boton || (texto && !texto->text().empty()))
            out.emplace_back(t.gameObject()->name(), t.gameObject()->GetComponent<RectTransform>()->WorldRect());
        if (!boton)
            for (Transform* h : t.Children()) self(self, *h);
    };
    for (Transform* h : raiz.Children()) reunir(reunir, *h);
    return out;
}

void Revisar(Transform& panel, float escala) {
    const UiRect rp = panel.gameObject()->GetComponent<RectTransform>()->WorldRect();
    const auto piezas = Piezas(panel);
    EXPECT_GE(piezas.size(), 3u);
    for (std::size_t i = 0; i < piezas.size(); ++i) {
        const UiRect& a = piezas[i].second;
        EXPECT_TRUE(a.min.x >= rp.min.x - 0.5f && a.max.x <= rp.max.x + 0.5f && a.min.y >= rp.min.y - 0.5f &&
                    a.max.y <= rp.max.y + 0.5f)
            << piezas[i].first << " leaves the panel";
        for (std::size_t j = i + 1; j < piezas.size(); ++j)
            EXPECT_FALSE(Solapan(a, piezas[j].second)) << piezas[i].first << " overlaps " << piezas[j].first;
    }
    const auto textos = [&](auto&& self, Transform& t) -> void {
        if (!t.gameObject()->ActiveInHierarchy()) return;
        if (const auto* x = t.gameObject()->GetComponent<Text>(); x && !x->text().empty()) {
            EXPECT_GE(x->fontSize * escala, 14.0f) << t.gameObject()->name() << " \"" << x->text() << "\" too small";
        }
        for (Transform* h : t.Children()) self(self, *h);
    };
    textos(textos, panel);
}

TEST_P(FinalesWindow, ChestWinAndLoseScreens) {
    RIELES_PANTALLA_VIRTUAL();
    test::TempDir dir;
    test::MundoDeJuego mundo;
    SaveManager::ResetState();
    SaveManager::SetFolder(dir.path());
    SaveManager::save = std::make_unique<SaveData>();
    SaveManager::initialized = true;
    mundo.Campania({{1, 2.0}, {3, 2.5, 1.0}, {0, 3.0}}, 4, TypeOfObjective::NotasPerdidas, 12);
    auto& nivel = mundo.global->campania->nivelesDeCampania[0];
    nivel.hasPremio = true;
    nivel.premio = {TypeOfPremio::Gema, 5, ""};
    test::VentanaDePrueba ventana(mundo.engine, GetParam());
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 0;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "en", *tabla);

    test::JuegoEnVentana juego(backend);
    EscenaGameplay& escena = *juego.escena;
    UIGameplay* ui = ConstruirHud(escena);
    ASSERT_TRUE(juego.AvanzarHasta(backend, 1.0));
    backend.SetStepLimit({});  // from here on, real-time frames: the screens animate
    // A run's worth of hit errors: a little late on average, as a player with a slow audio path would be.
    UIPuntajeFinal& win = *ui->popupWin;
    win.tiemposDeCorrida = [] {
        TiemposDeCorrida t;
        std::mt19937 rng(7);
        std::normal_distribution<double> errores(12.0, 28.0);
        for (int i = 0; i < 240; ++i) t.Agregar(errores(rng));
        return t;
    };
    escena.vidaYPuntos.puntos = 8300.0f;
    escena.vidaYPuntos.puntajeMaximo = 10000.0f;
    escena.gameplay.Ganar();

    auto* canvas = ui->gameObject()->GetComponent<Canvas>();
    const float escala = canvas->ScaleFactor();
    const std::string tam = test::Medida(GetParam());
    auto esperar = [&](double segundos) {
        const double hasta = Time::RealtimeSinceStartup() + segundos;
        while (Time::RealtimeSinceStartup() < hasta) ASSERT_TRUE(backend.Step());
    };
    auto foto = [&](const std::string& nombre) {
        const auto file = ventana.Captura(nombre + "-" + tam + ".png");
        ASSERT_FALSE(file.empty());
        std::printf("%s: %s\n", nombre.c_str(), file.c_str());
    };

    PopPremioExtra& cofre = *win.popPremioExtra;
    ASSERT_TRUE(ui->popUpGano->ActiveSelf());
    ASSERT_TRUE(win.OfertaAbierta()) << "a campaign win";
    ASSERT_TRUE(cofre.gameObject()->ActiveSelf());
    cofre.Tocar();
    esperar(0.2);
    foto("end-chest");
    Revisar(*cofre.transform().Children()[0], escala);
    EXPECT_EQ(win.grupoPanel->alpha, 0.0f) << "the win panel shows through behind the chest";

    cofre.Tocar();
    esperar(0.7 + 0.25 + 5 * 0.3 + 0.2);
    ASSERT_FALSE(cofre.gameObject()->ActiveSelf());
    foto("end-win");
    EXPECT_EQ(win.EstrellasAnimadas(), static_cast<int>(win.resultado.cantEstrellasFloat));
    EXPECT_TRUE(win.histograma->gameObject()->ActiveInHierarchy());
    Revisar(*ui->popUpGano->transform().Children()[0], escala);

    // The lose screen of the same scene, offering its revive.
    ui->popUpGano->SetActive(false);
    escena.vidaYPuntos.perdioPorObjetivos = false;
    ui->AlPerder();
    esperar(0.2);
    foto("end-lose");
    auto* lose = ui->popUpPerdio->GetComponent<UIPopLose>();
    EXPECT_TRUE(lose->OfreceRevivir());
    Revisar(*ui->popUpPerdio->transform().Children()[0], escala);

    LanguageManager::StartManager({[] { return std::optional<int>(0); }, [](int) {}}, "en", "{}");
    SaveManager::ResetState();
}

INSTANTIATE_TEST_SUITE_P(Ventanas, FinalesWindow, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{450, 800}),
                         [](const auto& caso) { return std::to_string(caso.param.x) + "x" + std::to_string(caso.param.y); });

}  // namespace
}  // namespace rieles
