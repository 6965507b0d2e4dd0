// Scene changes through the transition object: the lock, the delay, the animations and their sounds, the load
// held at 0.9 while the screen is covered, the menu theme's fades, and the requests that are dropped or refused.

#include "engine/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "progress/TransicionManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace rieles {
namespace {

// Runs scene changes through one TransicionManager in a headless engine and watches them from
// outside. SetUp registers four small scenes, builds the manager with its blocking image and
// replaces sound and music by callbacks that write down each call. A test then makes a request
// with IniciarTransicion and runs frames until Bloqueado turns false, which marks the end of the
// transition. The lock and the current load are static, so they are reset before and after each
// test.
class Transicion : public ::testing::Test {
protected:
    Engine engine;
    HeadlessBackend headless{engine};
    TransicionManager* t = nullptr;
    Image* bloqueo = nullptr;
    std::vector<AudioId> sonidos;
    std::vector<bool> fundidos;
    int finales = 0;
    // Static because the scene builders given to SceneManager capture only the scene's name, not
    // the fixture.
    static inline std::map<std::string, int> construidas;

    void SetUp() override {
        TransicionManager::ResetState();
        construidas.clear();
        for (const char* n : {"MenuScene", "LoadScene", "GameplayA", "GameplayB"})
            SceneManager::Register(n, [n](Scene&) {
                ++construidas[n];
                GameObject::Create(std::string("contenido de ") + n);
            });
        auto* go = GameObject::Create("TransicionManager");
        // Stays inactive while its fields and callbacks are filled in; it is switched on further
        // down, when everything is in place.
        go->SetActive(false);
        t = go->AddComponent<TransicionManager>();
        // Half a second to cover and half a second to uncover. With the 0.7 s hold between them a
        // transition takes at least about 1.7 s.
        t->animator.SetStateLength(t->animInicia, 0.5f);
        t->animator.SetStateLength(t->animTermina, 0.5f);
        t->contAnimation = GameObject::Create("Animacion", &go->transform());
        bloqueo = NewUiObject("Bloqueo", &go->transform())->gameObject()->AddComponent<Image>();
        t->blockingImg = bloqueo;
        t->sonido = [this](AudioId id) { sonidos.push_back(id); };
        t->musicaDelMenu = [this](bool fade) { fundidos.push_back(fade); };
        go->SetActive(true);
        fin_ = t->alTerminarTransicion.Subscribe([this] { ++finales; });
        // Lets the new objects go through one frame before a test makes its first request.
        headless.RunFrames(1);
    }
    void TearDown() override { TransicionManager::ResetState(); }
    // False as well when no scene is active.
    bool Activa(const std::string& nombre) {
        const Scene* s = SceneManager::GetActiveScene();
        return s && s->name() == nombre;
    }

    Subscription fin_;
};

TEST_F(Transicion, ATransitionCoversLoadsUncoversAndReleasesTheLock) {
    Time::SetTimeScale(0.0f);  // a paused level
    TransicionManager::IniciarTransicion("GameplayA", 0.0f, false);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_TRUE(TransicionManager::Bloqueado());
    EXPECT_TRUE(bloqueo->enabled());
    // Without a delay the covering animation and its sound begin inside the call itself, before
    // any frame has run.
    ASSERT_EQ(sonidos, std::vector<AudioId>{AudioId::TransicionIn});

    // Covered, the scene is built in the background and held at 0.9 for 0.7 s before it takes over.
    double heldSince = -1.0, activatedAt = -1.0;
    ASSERT_TRUE(headless.RunUntil([&] {
        const auto& ao = TransicionManager::Ao();
        // There is no load operation until the screen is covered, hence the null check. Only the
        // first frame at 0.9 is noted, as the start of the hold.
        if (heldSince < 0.0 && ao && ao->Progress() >= 0.9f) {
            heldSince = Time::UnscaledTime();
            EXPECT_FLOAT_EQ(t->Cobertura(), 1.0f);
            EXPECT_FALSE(Activa("GameplayA"));
        }
        if (activatedAt < 0.0 && Activa("GameplayA")) activatedAt = Time::UnscaledTime();
        return !TransicionManager::Bloqueado();
    }, 600));
    ASSERT_GE(heldSince, 0.0);
    // The margin of a millisecond absorbs rounding in the summed frame times. If the scene never
    // became active, activatedAt is still -1 and this fails.
    EXPECT_GE(activatedAt - heldSince, TransicionManager::kEsperaAntesDeActivar - 1e-3);
    EXPECT_EQ(sonidos, (std::vector<AudioId>{AudioId::TransicionIn, AudioId::TransicionOut}));
    EXPECT_EQ(finales, 1);
    EXPECT_FALSE(bloqueo->enabled());
    EXPECT_FLOAT_EQ(t->Cobertura(), 0.0f);
    EXPECT_EQ(construidas["GameplayA"], 1);
    EXPECT_NE(TransicionManager::Singleton(), nullptr);  // it outlives the scene change
}

TEST_F(Transicion, OnlyTheFirstOfTwoRequestsInOneFrameRuns) {
    TransicionManager::IniciarTransicion("GameplayA", 0.0f, false);
    TransicionManager::IniciarTransicion("GameplayB", 0.0f, false);
    EXPECT_EQ(t->Destino(), "GameplayA");
    ASSERT_TRUE(headless.RunUntil([] { return !TransicionManager::Bloqueado(); }, 600));
    EXPECT_TRUE(Activa("GameplayA"));
    // Uses count, because the index operator would insert an entry for the scene.
    EXPECT_EQ(construidas.count("GameplayB"), 0u);
    // Requests while it runs are dropped, not queued: nothing follows the first.
    headless.RunFrames(120);
    EXPECT_TRUE(Activa("GameplayA"));
    EXPECT_EQ(finales, 1);
}

// The image blocks input during the whole delay, while the screen stays uncovered and silent until
// the animation begins.
TEST_F(Transicion, ADelayBlocksInputAtOnceAndStartsTheAnimationAfterIt) {
    TransicionManager::IniciarTransicion("GameplayA", 2.0f, false);
    EXPECT_TRUE(bloqueo->enabled());
    headless.RunFrames(1);
    double entro = -1.0;
    const double pedido = Time::UnscaledTime();
    ASSERT_TRUE(headless.RunUntil([&] {
        // The first sound marks the moment the covering animation starts.
        if (entro < 0.0 && !sonidos.empty()) entro = Time::UnscaledTime();
        if (entro < 0.0) {
            EXPECT_FLOAT_EQ(t->Cobertura(), 0.0f);
        }
        return !TransicionManager::Bloqueado();
    }, 900));
    // The request was made a frame before the clock was read, so the margin has to cover that
    // frame and the length of a step.
    EXPECT_NEAR(entro - pedido, 2.0, 0.05);
}

TEST_F(Transicion, TheMenuThemeFadesOutOnlyTowardASongsScene) {
    const std::pair<const char*, bool> casos[] = {{"GameplayA", true}, {"MenuScene", false}, {"LoadScene", false}};
    for (const auto& [escena, fade] : casos) {
        SCOPED_TRACE(escena);
        fundidos.clear();
        // The three requests use the same manager, so each one has to run to its end; a request
        // made while the lock is held would be dropped.
        TransicionManager::IniciarTransicion(escena, 0.0f, false);
        ASSERT_TRUE(headless.RunUntil([] { return !TransicionManager::Bloqueado(); }, 600));
        // Comparing the whole list also checks that the callback came exactly once per transition.
        EXPECT_EQ(fundidos, std::vector<bool>{fade});
    }
}

TEST_F(Transicion, AnUnregisteredSceneIsRefusedAndTheLockStaysFree) {
    // Refused before anything visible or audible happens. If the lock were taken for a scene that
    // can't load, nothing would release it.
    TransicionManager::IniciarTransicion("NoExiste", 0.0f, false);
    EXPECT_FALSE(TransicionManager::Bloqueado());
    EXPECT_FALSE(bloqueo->enabled());
    EXPECT_TRUE(sonidos.empty());
    // The next request goes ahead.
    TransicionManager::IniciarTransicion("GameplayA", 0.0f, false);
    EXPECT_TRUE(TransicionManager::Bloqueado());
}

TEST_F(Transicion, WithoutAnimationsTheSceneStillLoadsAndTheLockGoes) {
    // Without state names both animations are skipped along with their sounds, but the load, the
    // release of the lock and the closing event still have to happen.
    t->animInicia.clear();
    t->animTermina.clear();
    TransicionManager::IniciarTransicion("GameplayA", 0.0f, false);
    ASSERT_TRUE(headless.RunUntil([] { return !TransicionManager::Bloqueado(); }, 600));
    EXPECT_TRUE(Activa("GameplayA"));
    EXPECT_TRUE(sonidos.empty());
    EXPECT_EQ(finales, 1);
}

TEST_F(Transicion, AManagerGoneMidwayLeavesNoLockBehind) {
    TransicionManager::IniciarTransicion("GameplayA", 0.0f, false);
    // Far enough to be under way but not finished; the assertion makes sure of that before the
    // manager is destroyed.
    headless.RunFrames(3);
    ASSERT_TRUE(TransicionManager::Bloqueado());
    Destroy(t->gameObject());
    // Gives the destruction time to take effect, after which the static lock has to be free
    // although the transition never reached its end.
    headless.RunFrames(2);
    EXPECT_FALSE(TransicionManager::Bloqueado());
    // Without a manager a request only resets the time scale.
    Time::SetTimeScale(0.5f);
    TransicionManager::IniciarTransicion("GameplayB", 0.0f, false);
    // With no manager to finish the transition, the request must not take the lock.
    EXPECT_FALSE(TransicionManager::Bloqueado());
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1.0f);
}

}  // namespace
}  // namespace rieles
