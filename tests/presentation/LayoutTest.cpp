// Interface layout and animation utilities: children lined up along an axis, fractions of the parent,
// multi-state icons, group switches, transform following and the sprite-sheet walk.
#include "presentation/layout/Layout.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// Each expected list is worked out by hand: the free space is the parent's length minus the
// children and gaps, and the alignment says how much of it goes before the first child.
TEST(Layout, InsetsAlongTheAxisForEachGapRule) {
    struct Caso {
        const char* nombre;
        std::vector<float> tamanios;
        // The parent's length along the axis and its extent across it. The proportional gap is a
        // fraction of the latter: 0.1 of 60 gives 6.
        float P, cruz;
        ParametrosDistribucion p;
        std::vector<float> insets;
    };
    // First case: 500 - 300 - 2 * 20 leaves 160, half of it goes in front, so the children start
    // at 80, 200 and 320. Spreading ignores both gap values and shares the free space between
    // neighbours: 200 / 2 = 100, hence 0, 200 and 400.
    const Caso casos[] = {
        {"absolute gap, centred", {100, 100, 100}, 500, 60, {Relacion::ValorAbsoluto, 0.5f, 20, 0}, {80, 200, 320}},
        {"proportional gap", {100, 100, 100}, 500, 60, {Relacion::Proporcional, 0.5f, 0, 0.1f}, {94, 200, 306}},
        {"spread to both edges", {100, 100, 100}, 500, 60, {Relacion::DistribucionAutomatica, 1.0f, 0, 0}, {0, 200, 400}},
        {"absolute gap at the start", {50, 100}, 500, 60, {Relacion::ValorAbsoluto, 0.0f, 10, 0}, {0, 60}},
        {"absolute gap at the end", {50, 100}, 500, 60, {Relacion::ValorAbsoluto, 1.0f, 10, 0}, {340, 400}},
        {"unknown rule: no gap", {100, 100}, 500, 60, {static_cast<Relacion>(7), 0.5f, 20, 0.1f}, {150, 250}},
        {"one child spread: aligned in the free space", {100}, 500, 60, {Relacion::DistribucionAutomatica, 0.5f, 0, 0}, {200}},
        {"no children", {}, 500, 60, {Relacion::ValorAbsoluto, 0.5f, 20, 0}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto insets = InsetsDistribuidos(c.tamanios, c.P, c.cruz, c.p);
        // A size mismatch stops the test here, before the loop indexes both lists. The childless
        // case is settled by this check, since its loop has nothing to compare.
        ASSERT_EQ(insets.size(), c.insets.size());
        for (std::size_t i = 0; i < insets.size(); ++i) EXPECT_NEAR(insets[i], c.insets[i], 1e-3f) << i;
    }
}

// The engine is declared before the backend because members are built in that order and the
// backend is constructed from the engine.
struct LayoutUi : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine, 1.0 / 60.0};
    GameObject* canvasObj = nullptr;

    void SetUp() override {
        canvasObj = GameObject::Create("Canvas");
        auto* c = canvasObj->AddComponent<Canvas>();
        c->screenSize = {720, 1280};
    }
    RectTransform* Ui(const char* nombre, Transform* padre, glm::vec2 tam) {
        // A null parent means directly under the canvas.
        RectTransform* r = NewUiObject(nombre, padre ? padre : &canvasObj->transform());
        r->Place({0.5f, 0.5f}, tam);
        return r;
    }
};

TEST_F(LayoutUi, RowPlacesItsValidChildrenAndSkipsHiddenOrIgnoredOnes) {
    RectTransform* fila = Ui("Fila", nullptr, {500, 60});
    std::vector<RectTransform*> hijos;
    for (const char* n : {"A", "Oculto", "B", "Ignorado", "C"}) hijos.push_back(Ui(n, &fila->transform(), {100, 40}));
    hijos[1]->gameObject()->SetActive(false);
    hijos[3]->gameObject()->AddComponent<LayoutIgnorar>();
    auto* layout = fila->gameObject()->AddComponent<LayoutDistribuyeAlineados>();
    layout->tipoDeSeparacion = Relacion::ValorAbsoluto;
    layout->separacionValorAbsoluto = 20.0f;
    // Five children were created; the inactive one and the one carrying LayoutIgnorar drop out.
    EXPECT_EQ(layout->JuntarHijosValidos().size(), 3u);
    headless.RunFrame();
    const UiRect padre = fila->WorldRect();
    // The same numbers as the centred absolute-gap case above: skipped children leave no hole and
    // add no gap.
    const float esperados[] = {80, 200, 320};
    const RectTransform* validos[] = {hijos[0], hijos[2], hijos[4]};
    for (int i = 0; i < 3; ++i) {
        const UiRect r = validos[i]->RectIn(padre);
        EXPECT_NEAR(r.min.x - padre.min.x, esperados[i], 1e-3f) << i;
        EXPECT_NEAR(r.Size().x, 100.0f, 1e-3f);
        EXPECT_NEAR(r.Size().y, 40.0f, 1e-3f);  // the extent across the axis is left alone
    }
    // The same on the vertical axis, aligned to the start (bottom).
    layout->ejeDeDistribucion = 1;
    // With alignment 0 the first child starts at the bottom edge, so the second is at 40 + 20 =
    // 60. The three children need 160 units and the row is 60 high, so they run past its top, and
    // the start still holds.
    layout->alineacionVertical = 0.0f;
    // The settings are plain fields, so the rebuild is requested explicitly before the next frame.
    layout->MarcarParaReconstruir();
    headless.RunFrame();
    EXPECT_NEAR(validos[1]->RectIn(padre).min.y - padre.min.y, 60.0f, 1e-3f);
}

TEST_F(LayoutUi, FractionOfTheParentAtStartCentreOrEnd) {
    struct Caso {
        VerticalAlignment align;
        float min, max;
    };
    const Caso casos[] = {{VerticalAlignment::Bottom, 0.0f, 0.5f}, {VerticalAlignment::Center, 0.25f, 0.75f},
                          {VerticalAlignment::Top, 0.5f, 1.0f}};
    RectTransform* padre = Ui("Padre", nullptr, {400, 200});
    RectTransform* r = Ui("Hijo", &padre->transform(), {30, 30});
    for (const auto& c : casos) {
        // Axis 0 is horizontal, yet the alignment type is the vertical one: Bottom stands for the
        // start (left) and Top for the end (right).
        LayoutTamPorcentualRapida::ProporcionAnchor(*r, 0, 0.5f, c.align);
        EXPECT_FLOAT_EQ(r->anchorMin.x, c.min);
        EXPECT_FLOAT_EQ(r->anchorMax.x, c.max);
        // Half of the parent's 400. The child's earlier width of 30 must not be added on top of
        // the anchors' span.
        EXPECT_NEAR(r->RectIn(padre->WorldRect()).Size().x, 200.0f, 1e-3f);
    }
    auto* l = r->gameObject()->AddComponent<LayoutTamPorcentualRapida>();
    l->controlaVertical = true;
    l->proporcionVertical = 0.25f;
    l->alineacionVertical = VerticalAlignment::Top;
    headless.RunFrame();
    // A quarter of the height held against the top spans the anchors from 0.75 to 1.
    EXPECT_FLOAT_EQ(r->anchorMin.y, 0.75f);
    EXPECT_FLOAT_EQ(r->anchorMax.y, 1.0f);
    // The value 0.5 is what the last case of the loop, Top, left on this axis.
    EXPECT_FLOAT_EQ(r->anchorMin.x, 0.5f);  // the horizontal axis is not controlled
}

TEST_F(LayoutUi, StateIconClampsItsSpriteAndColourAndWritesTheAnimator) {
    auto* go = GameObject::Create("Tab");
    auto* anim = go->AddComponent<ComponenteAnimator>();
    auto* icono = go->AddComponent<Image>();
    auto* e = go->AddComponent<UIEstadoGenerico>();
    e->icono = icono;
    e->cambioDeSprite = e->cambioDeColor = true;
    e->spritesEstados = {Texture::Solid(Colors::Red), Texture::Solid(Colors::White)};
    struct Caso {
        int estado;
        std::size_t indice;
    };
    // The expected index alternates 1, 0, 1, 0, so a call that changed nothing would be caught at
    // the next check.
    for (const Caso c : {Caso{5, 1}, Caso{-3, 0}, Caso{1, 1}, Caso{0, 0}}) {
        e->EstadoInt(c.estado);
        EXPECT_EQ(icono->sprite, e->spritesEstados[c.indice]) << c.estado;
        EXPECT_EQ(icono->color, e->colorEstados[c.indice]) << c.estado;
        // Clamping applies to the sprite and colour lookups; the animator receives the raw state,
        // 5 or -3 included.
        EXPECT_EQ(anim->animator.GetInteger("estado"), c.estado);
    }
    auto* b = GameObject::Create("Switch")->AddComponent<ComponenteAnimator>();
    auto* eb = b->gameObject()->AddComponent<UIEstadoGenerico>();
    // In this mode the animator's parameter is written as a bool, while the state still reads back
    // as the integer 1.
    eb->modoBoolean = true;
    eb->EstadoBool(true);
    EXPECT_TRUE(b->animator.GetBool("estado"));
    EXPECT_EQ(eb->EstadoInt(), 1);
}

TEST_F(LayoutUi, GroupSwitchMakesEveryControlBelowItNonInteractive) {
    auto* grupo = GameObject::Create("Grupo");
    auto* b1 = GameObject::Create("B1", &grupo->transform())->AddComponent<Button>();
    // The second button sits one level deeper, under a panel, so the search has to go beyond
    // direct children.
    auto* b2 = GameObject::Create("B2", &GameObject::Create("Panel", &grupo->transform())->transform())->AddComponent<Button>();
    auto* a = grupo->AddComponent<AgrupadorDeEstadoUI>();
    // The group's list is checked after a frame has run, and the switch below acts on those two
    // buttons.
    headless.RunFrame();
    EXPECT_EQ(a->elementosUIInteractivos.size(), 2u);
    a->SetEnabled(false);
    EXPECT_FALSE(b1->interactable());
    EXPECT_FALSE(b2->interactable());
    a->SetEnabled(true);
    EXPECT_TRUE(b1->interactable() && b2->interactable());
}

TEST_F(LayoutUi, AnimatorSettersNeedAParameterNameAndDragTurnsTheCharacterByPixels) {
    auto* go = GameObject::Create("Boton");
    auto* anim = go->AddComponent<ComponenteAnimator>();
    auto* setter = go->AddComponent<AnimatorEntradaDeDatos>();
    setter->Set(3.0f);  // no parameter name: nothing is written
    EXPECT_FALSE(anim->animator.HasParameter(""));
    setter->parametro = "valor";
    setter->Set(0.75f);
    EXPECT_FLOAT_EQ(anim->animator.GetFloat("valor"), 0.75f);
    // An empty trigger name must be tolerated, and the named call after it must still work.
    setter->SetTrigger("");
    setter->SetTrigger("pulso");
    EXPECT_TRUE(anim->animator.GetTrigger("pulso"));

    auto* vosk = GameObject::Create("Vosk");
    RectTransform* zona = Ui("Zona", nullptr, {300, 300});
    auto* rot = zona->gameObject()->AddComponent<RotateOnTouch>();
    rot->voskCont = &vosk->transform();
    headless.RunFrame();
    PointerEvent e;
    e.delta = {50.0f, 10.0f};
    rot->OnDrag(e);
    const float escala = canvasObj->GetComponent<Canvas>()->ScaleFactor();
    // The drag is converted to pixels by the canvas scale and turns 0.4 degrees a pixel, against
    // the drag's direction. At scale 1, 50 units give -20 degrees, which reads back as 340. The
    // vertical 10 has no part in the expected yaw.
    EXPECT_NEAR(vosk->transform().LocalEulerAngles().y, 360.0f - 0.4f * 50.0f * escala, 1e-2f);
}

TEST(Layout, FollowerCopiesOnlyTheUnlockedAxes) {
    Engine engine;
    auto* guia = GameObject::Create("Guia");
    guia->transform().SetPosition({1, 2, 3});
    guia->transform().SetEulerAngles({0, 90, 0});
    struct Caso {
        int32_t limites;
        glm::vec3 pos;
        bool rota;
    };
    // A set bit locks an axis: 2, 4 and 8 are position x, y and z, and 16, 32 and 64 the rotation.
    // So 126 locks everything, 112 the rotation, 14 the position, and 112 | 4 the rotation plus y.
    const Caso casos[] = {{126, {0, 0, 0}, false}, {112, {1, 2, 3}, false}, {14, {0, 0, 0}, true}, {112 | 4, {1, 0, 3}, false}};
    for (const auto& c : casos) {
        // A new follower for each case starts at the origin unrotated, so a locked axis must read
        // zero and nothing carries over from the case before.
        auto* go = GameObject::Create("Seguidor");
        auto* s = go->AddComponent<CopiarTransform>();
        s->queTransform = &guia->transform();
        s->limites = c.limites;
        s->Actualizar();
        EXPECT_EQ(go->transform().Position(), c.pos) << c.limites;
        EXPECT_NEAR(go->transform().EulerAngles().y, c.rota ? 90.0f : 0.0f, 1e-3f) << c.limites;
    }
}

TEST(Layout, SpriteSheetWalksEightFramesAndReturns) {
    AnimatedMaterial m;
    // The walk starts at (0, 0), so the first step already gives the second frame. The x offset
    // keeps growing past 1 on the second row instead of restarting, and the eighth step resets
    // both. Quarters are exact in floating point, which lets the comparison be exact.
    const glm::vec2 esperados[] = {{0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1, 0.5f}, {1.25f, 0.5f}, {1.5f, 0.5f}, {1.75f, 0.5f}, {0, 0}};
    for (const auto& e : esperados) {
        m.Avanzar();
        EXPECT_EQ(glm::vec2(m.xPOS, m.yPOS), e);
    }
}

}  // namespace
}  // namespace rieles
