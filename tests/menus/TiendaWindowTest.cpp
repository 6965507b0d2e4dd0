// The shop's gift row and the desktop break card drawn in a real window (Xvfb, Mesa's software OpenGL) at a
// desktop and a phone-shaped size: the frames are saved, the smallest text stays at 14 pixels or more, and the
// pieces of the row and of the card do not overlap.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/Engine.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Files.h"
#include "engine/core/Time.h"
#include "menus/HojaDeMenus.h"
#include "menus/TarjetaDeAnuncio.h"
#include "menus/UICosasGratis.h"
#include "platform/ads/AdNetwork.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "support/TestSupport.h"
#include "support/Ventana.h"
#include "wardrobe/CosasGratisManager.h"

namespace rieles {
namespace {

class TiendaWindow : public ::testing::TestWithParam<glm::ivec2> {};

bool Solapan(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST_P(TiendaWindow, GiftRowAndBreakCard) {
    const glm::ivec2 size = GetParam();
    RIELES_PANTALLA_VIRTUAL();
    Engine engine;
    test::VentanaDePrueba ventana(engine, size);
    ASSERT_TRUE(ventana.ok()) << ventana.error();
    sdl::SdlBackend& backend = ventana.backend;
    auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
    ASSERT_TRUE(tabla);
    std::optional<int> idioma = 1;
    LanguageManager::StartManager({[&] { return idioma; }, [&](int v) { idioma = v; }}, "es", *tabla);

    GlobalData::ResetState();
    SaveManager::save = std::make_unique<SaveData>();
    GameObject::Create("GlobalData")->AddComponent<GlobalData>();
    auto* g = GameObject::Create("Gifts");
    g->SetActive(false);
    auto* chain = g->AddComponent<CosasGratisManager>();
    g->SetActive(true);
    auto* raiz = GameObject::Create("Shop");
    auto* canvas = menus::CanvasDeMenu(raiz, 0);
    menus::Imagen(menus::Lleno(&raiz->transform(), "Fondo"), UiShape::None, {0.045f, 0.035f, 0.09f, 1.0f});
    UICosasGratis* row = ConstruirCosasGratis(&raiz->transform(), CargarCadenaDeRegalos().regalos);
    ASSERT_TRUE(backend.Step());
    chain->SetActiveNext();  // the first gift was taken: the second is offered and the countdown runs
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(backend.Step());

    auto shot = [&](const std::string& nombre) {
        std::printf("%s: %s\n", nombre.c_str(), ventana.Captura(nombre + "-" + test::Medida(size) + ".png").c_str());
    };
    shot("shop-gifts");
    EXPECT_GE(canvas->ScaleFactor() * menus::kTextoMinimo, 14.0f);
    EXPECT_FALSE(row->restartText->text().empty()) << "the countdown shows";
    EXPECT_TRUE(row->rewards[1]->active);
    std::vector<UiRect> piezas{row->restartText->rect()->WorldRect()};
    for (const char* nombre : {"Titulo", "Cofre"}) {  // the title and its chest, in Spanish
        Transform* t = row->transform().Find(nombre);
        ASSERT_TRUE(t) << nombre;
        piezas.push_back(t->gameObject()->GetComponent<RectTransform>()->WorldRect());
    }
    for (BotonDeReward* b : row->rewards) piezas.push_back(b->gameObject()->GetComponent<RectTransform>()->WorldRect());
    for (std::size_t i = 0; i < piezas.size(); ++i)
        for (std::size_t j = i + 1; j < piezas.size(); ++j) EXPECT_FALSE(Solapan(piezas[i], piezas[j])) << i << " " << j;

    // A rewarded break card of its own, long enough to be drawn mid-way.
    platform::BreakCards cards(30.0, TextosDeTarjeta());
    TarjetaDeAnuncio* t = ConstruirTarjetaDeAnuncio();
    t->cards = &cards;
    auto unit = cards.Create(platform::AdKind::Rewarded, "reward-card", {});
    unit->Load();
    unit->Show();
    const double hasta = Time::RealtimeSinceStartup() + 1.2;
    while (Time::RealtimeSinceStartup() < hasta) ASSERT_TRUE(backend.Step());
    ASSERT_TRUE(cards.Current());
    shot("break-card");
    EXPECT_TRUE(t->contenido->ActiveSelf());
    EXPECT_FALSE(t->texto->text().empty());
    const UiRect tarjeta[] = {t->titulo->rect()->WorldRect(), t->texto->rect()->WorldRect(),
                              t->segundos->rect()->WorldRect(), t->textoCerrar->rect()->WorldRect()};
    for (std::size_t i = 0; i < std::size(tarjeta); ++i)
        for (std::size_t j = i + 1; j < std::size(tarjeta); ++j) EXPECT_FALSE(Solapan(tarjeta[i], tarjeta[j])) << i << " " << j;
    cards.Close();
    t->cards = nullptr;
    Destroy(t->gameObject());
    SaveManager::save.reset();
    GlobalData::ResetState();
}

INSTANTIATE_TEST_SUITE_P(Ventanas, TiendaWindow, ::testing::Values(glm::ivec2{1280, 720}, glm::ivec2{450, 800}));

}  // namespace
}  // namespace rieles
