// Combo and life feedback components, camera shake and effect placement.
#include "GameplayFixture.h"

#include "engine/render/Camera.h"
#include "gameplay/feedback/Feedback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rieles::test {
namespace {

// Drives combo and life events by hand and checks what the listening components do with them:
// named events, an animation parameter, a camera offset. The fixture starts a real scene, but the
// tests invoke the scoring object's events directly, so the values come from the case tables and
// not from notes being hit. Components are added first and given one engine frame before the first
// event. The last two tests need no level and use a bare engine.
constexpr double kDt = 1.0 / 60.0;

// mundo is declared before partida because members are built in that order and destroyed in
// reverse: the engine and the global state exist before the scene and outlive it.
struct FeedbackMundo : ::testing::Test {
    MundoDeJuego mundo;
    Partida partida;
    std::vector<std::string> eventos;

    // The only note is at 5 s, far beyond the half second or so that these tests play, so no
    // judgement adds events of its own.
    void SetUp() override { mundo.Campania({{0, 5.0}}, 4); }
    template <class T>
    T* Crear() {
        auto* go = GameObject::Create("Feedback");
        return go->AddComponent<T>();
    }
    // Stores the name of each event that fires, so a test can check both which one came and that
    // no other did.
    void Anotar(Event<>& e, const char* nombre) {
        e.AddListener([this, nombre] { eventos.push_back(nombre); });
    }
};

// The parameter is the combo divided by 30 and is not capped at 1: 5 gives 0.1667 and 45 gives
// 1.5. The direction comes from comparing with the previous combo, so the order of the cases
// matters, and a repeated 5 fires nothing.
TEST_F(FeedbackMundo, ComboRisesAndFallsWithTheAnimationParameter) {
    partida.Empezar();
    auto* go = GameObject::Create("Personaje");
    auto* anim = go->AddComponent<ComponenteAnimator>();
    auto* c = go->AddComponent<ControlAnimPorCombo>();
    c->floatValorCombo = "combo";
    Anotar(c->AlSubir, "subir");
    Anotar(c->AlPerder, "perder");
    mundo.engine.RunFrame(kDt);
    struct Caso {
        int combo;
        const char* evento;
        float parametro;
    };
    const Caso casos[] = {{5, "subir", 5.0f / 30.0f}, {5, nullptr, 5.0f / 30.0f}, {0, "perder", 0.0f}, {45, "subir", 1.5f}};
    for (const auto& caso : casos) {
        eventos.clear();
        partida.k().AlVariarCombo.Invoke(caso.combo);
        EXPECT_EQ(eventos.size(), caso.evento ? 1u : 0u) << caso.combo;
        // EXPECT_EQ does not stop the test, so the emptiness check keeps eventos[0] from reading
        // an empty vector.
        if (caso.evento && !eventos.empty()) {
            EXPECT_EQ(eventos[0], caso.evento);
        }
        EXPECT_NEAR(anim->animator.GetFloat("combo"), caso.parametro, 1e-4f) << caso.combo;
    }
    // Disabled, the events still come but the parameter stays.
    c->SetEnabled(false);
    // Going from 45 to 3 is a fall, so the loss event fires; an updated parameter would read 0.1
    // instead of 1.5.
    partida.k().AlVariarCombo.Invoke(3);
    EXPECT_EQ(eventos.back(), "perder");
    EXPECT_NEAR(anim->animator.GetFloat("combo"), 1.5f, 1e-4f);
    // Destroyed, it no longer listens.
    Destroy(go);
    mundo.engine.RunFrame(kDt);
    eventos.clear();
    partida.k().AlVariarCombo.Invoke(10);
    EXPECT_TRUE(eventos.empty());
}

TEST_F(FeedbackMundo, LifeLossesAreHurtOrHardHurtByTheEmptyTapDamage) {
    partida.Empezar();
    auto* v = Crear<EventoPorVida>();
    Anotar(v->AlCurar, "curar");
    Anotar(v->AlLastimar, "lastimar");
    Anotar(v->AlLastimarFull, "full");
    mundo.engine.RunFrame(kDt);
    ASSERT_FLOAT_EQ(v->ultimaVida, partida.k().VidaMaxima());  // 1000; an empty tap costs 10
    struct Caso {
        float vida;
        const char* evento;
    };
    // Each case is measured from the life the previous one left. A loss of exactly 10 is a plain
    // hurt (1000 to 990), while 100 or 10.5 (940 to 929.5) is a hard one. An unchanged life counts
    // as healing.
    const Caso casos[] = {{990, "lastimar"}, {890, "full"}, {890, "curar"}, {940, "curar"}, {929.5f, "full"}};
    for (const auto& caso : casos) {
        eventos.clear();
        partida.k().AlVariarVida.Invoke(caso.vida);
        ASSERT_EQ(eventos.size(), 1u);
        EXPECT_EQ(eventos[0], caso.evento) << caso.vida;
        EXPECT_FLOAT_EQ(v->ultimaVida, caso.vida);
    }
}

TEST_F(FeedbackMundo, BuiltFeedbackShakesTheSceneCameraOnAHardHurtAndPutsItBack) {
    auto& escena = partida.escena;
    const glm::vec3 reposo = escena.camara.position;
    FeedbackDeJuego f = ConstruirFeedback(escena);
    PuertasDeGameplay puertas;
    // The shake has to be handed over as a door before Empezar, since that call builds the scene
    // with it.
    puertas.cameraShake = f.shake;
    partida.Empezar(puertas);
    EXPECT_EQ(escena.gameplay.puertas.cameraShake, f.shake);
    mundo.engine.RunFrame(kDt);
    partida.k().AlVariarCombo.Invoke(6);
    EXPECT_NEAR(f.animator->animator.GetFloat("combo"), 0.2f, 1e-5f);
    // A loss of 500 is far above the 10 of an empty tap, so it takes the hard path that shakes the
    // camera.
    partida.k().AlVariarVida.Invoke(partida.k().VidaMaxima() - 500.0f);
    mundo.engine.RunFrame(kDt);
    EXPECT_NE(escena.camara.position, reposo);
    // Half a second of frames outlasts the shake, and the exact comparison shows that no offset is
    // left behind.
    for (int i = 0; i < 30; ++i) mundo.engine.RunFrame(kDt);
    EXPECT_EQ(escena.camara.position, reposo);
}

TEST(Feedback, ShakeRunsForItsTimeOverTheDecreaseFactorThenRestsExactly) {
    Engine engine;
    auto* go = GameObject::Create("Camara");
    go->transform().SetLocalPosition({1, 2, 3});
    auto* s = go->AddComponent<CameraShakeDeCamara>();
    Random r(7);
    s->random = &r;
    s->decreaseFactor = 2.0f;
    // This first frame records the resting position that later offsets are measured from.
    engine.RunFrame(0.05);
    EXPECT_EQ(s->originalPos, glm::vec3(1, 2, 3));
    s->Shake(0.5f);
    int sacudidos = 0;
    // Each frame takes 0.0625 * 2 = 0.125 off the 0.5, so the time reaches zero after exactly four
    // frames. These values are exact in binary, which keeps the count free of rounding.
    for (int i = 0; i < 10; ++i) {
        engine.RunFrame(0.0625);
        if (go->transform().LocalPosition() != s->originalPos) ++sacudidos;
        EXPECT_LE(glm::length(go->transform().LocalPosition() - s->originalPos), 0.7f + 1e-5f);
    }
    EXPECT_EQ(sacudidos, 4);  // 0.25 s of frames
    EXPECT_EQ(go->transform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(s->shakeDuration, 0.0f);
    // With no strength the time runs out at rest.
    s->shakeAmount = 0.0f;
    s->Shake(0.2f);
    // One frame uses 0.05 * 2 = 0.1 of the 0.2, so time is still left while the camera stays put.
    engine.RunFrame(0.05);
    EXPECT_EQ(go->transform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_GT(s->shakeDuration, 0.0f);
}

TEST(Feedback, EffectObjectsArePlacedOnTheLineOfSightAndOverTheTarget) {
    Engine engine;
    Camera cam;
    cam.position = {0, 0, 0};
    Camera::SetMain(&cam);
    auto* origen = GameObject::Create("Origen");
    origen->transform().SetPosition({0, 0, 10});
    auto* proy = GameObject::Create("Proyeccion");
    proy->transform().SetPosition({0, 3, 4});  // direction (0, 0.6, 0.8)
    auto* fx = GameObject::Create("Fx")->AddComponent<ExtrapoladorDePosicion>();
    fx->origen = &origen->transform();
    fx->proyeccion = &proy->transform();
    fx->distancia = 5.0f;
    auto* k = GameObject::Create("Kaioken");
    k->transform().SetPosition({9, 1.5f, 9});
    auto* kv = k->AddComponent<Kaioken_VFX>();
    kv->target = &origen->transform();
    engine.RunFrame(kDt);
    const glm::vec3 p = fx->transform().Position();
    // The origin is 10 from the camera and distancia adds 5, hence 15 along the direction of
    // proyeccion.
    EXPECT_NEAR(p.y, 9.0f, 1e-4f);  // 15 along (0, 0.6, 0.8)
    EXPECT_NEAR(p.z, 12.0f, 1e-4f);
    // The effect takes x and z from its target but keeps its own height of 1.5.
    EXPECT_EQ(k->transform().Position(), glm::vec3(0, 1.5f, 10));
    // cam is a local, so the main camera is cleared before it goes out of scope.
    Camera::SetMain(nullptr);
}

}  // namespace
}  // namespace rieles::test
