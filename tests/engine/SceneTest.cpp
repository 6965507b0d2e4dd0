/*
 * Loads small named scenes and checks which objects live, wake and can be found afterwards. Scenes
 * are registered as builder functions that run when a load asks for them, and their Recorder
 * components write callback lines into the log shared with the fixture. A load asked for between
 * frames takes effect at once, one asked for during a frame waits for its end, and a background
 * load can be held back until it is allowed to finish. Objects kept across loads and
 * single-instance components are checked against those same scenes.
 */
#include <gtest/gtest.h>

#include "HeadlessFixture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SingleInstance.h"

namespace rieles::test {
namespace {

using Lines = std::vector<std::string>;

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        // Runs at load time, not here. It reaches the log through this, so the builder must not be
        // used after the fixture is gone.
        SceneManager::Register("Uno", [this](Scene& s) {
            GameObject* a = s.CreateObject("a");
            a->AddComponent<Recorder>(log, "a");
            GameObject* b = GameObject::Create("b", &a->transform());  // child of a, same scene
            b->AddComponent<Recorder>(log, "b");
        });
        SceneManager::Register("Dos", [this](Scene& s) { s.CreateObject("z")->AddComponent<Recorder>(log, "z"); });
    }
};

TEST_F(SceneTest, SceneObjectsWakeTogetherOnceBuilt) {
    ASSERT_TRUE(SceneManager::LoadScene("Uno"));
    // Nothing was logged before the load returned, and no frame was needed. Start is missing
    // because it waits for the first frame.
    EXPECT_EQ(log.Take(), (Lines{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Uno");
}

TEST_F(SceneTest, LoadReplacesTheSceneAndKeepsKeptObjects) {
    SceneManager::LoadScene("Uno");
    GameObject* kept = Make("kept");
    DontDestroyOnLoad(kept);
    headless.RunFrame();
    log.Take();
    std::vector<std::string> scenes;
    SceneManager::SceneUnloaded().AddListener([&](const std::string& name) { scenes.push_back("-" + name); });
    SceneManager::SceneLoaded().AddListener([&](Scene* s) { scenes.push_back("+" + s->name()); });
    SceneManager::LoadScene("Dos");
    // OnDisable goes from parent to child but OnDestroy from child to parent, so a child can still
    // reach its parent while it is being destroyed. The old scene is gone before the new one
    // wakes, and "kept" adds no lines.
    EXPECT_EQ(log.Take(), (Lines{"a:OnDisable", "b:OnDisable", "b:OnDestroy", "a:OnDestroy", "z:Awake", "z:OnEnable"}));
    EXPECT_EQ(scenes, (std::vector<std::string>{"-Uno", "+Dos"}));
    EXPECT_EQ(GameObject::Find("kept"), kept);
    EXPECT_EQ(GameObject::Find("a"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Dos");
}

TEST_F(SceneTest, LoadAskedDuringAFrameHappensAtItsEnd) {
    struct Loader : Component {
        // Has no value until the test sets it right after AddComponent. That is early enough,
        // since Update is what uses it and needs a frame to run.
        CallLog* log;
        void Update() override {
            SceneManager::LoadScene("Dos");
            log->Add("loader", "asked");
        }
    };
    SceneManager::LoadScene("Uno");
    headless.RunFrame();
    GameObject::Find("a")->AddComponent<Loader>()->log = &log;
    log.Take();
    headless.RunFrame();
    const Lines lines = log.Take();
    ASSERT_FALSE(lines.empty());
    // Being first shows that LoadScene returned without touching the old scene, since
    // "a:OnDisable" would otherwise stand before it. Being last shows that the new scene woke
    // after everything else in the frame.
    EXPECT_EQ(lines.front(), "loader:asked");
    EXPECT_EQ(lines.back(), "z:OnEnable");
}

TEST_F(SceneTest, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
    SceneManager::LoadScene("Uno");
    headless.RunFrame();
    log.Take();
    auto op = SceneManager::LoadSceneAsync("Dos");
    ASSERT_NE(op, nullptr);
    op->SetAllowSceneActivation(false);
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        headless.RunFrame();
        progress.push_back(op->Progress());
    }
    // Building takes two frames, 0.45 and then 0.9, and progress stays there for as long as
    // activation is not allowed.
    EXPECT_EQ(progress, (std::vector<float>{0.45f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}));
    EXPECT_FALSE(op->IsDone());
    EXPECT_TRUE(log.Take().empty()) << "the new scene sleeps and the old one lives on";
    EXPECT_NE(GameObject::Find("a"), nullptr);
    // Objects of the held scene already exist but cannot be found by name until it is activated.
    EXPECT_EQ(GameObject::Find("z"), nullptr);

    bool completed = false;
    op->completed.AddListener([&] { completed = true; });
    // Permission alone changes nothing yet. The swap and the completed event come with the next
    // frame.
    op->SetAllowSceneActivation(true);
    headless.RunFrame();
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(GameObject::Find("z"), nullptr);
    EXPECT_EQ(GameObject::Find("a"), nullptr);
}

// An object kept by the builder itself still wakes together with its scene, so its Awake sees the rest.
TEST_F(SceneTest, ObjectKeptByTheBuilderWakesWithItsScene) {
    struct Looker : Component {
        bool sawOthers = false;
        // "resto" is made after this component is added and after its object is marked as kept, so
        // finding it proves that Awake waited for the whole builder to finish.
        void Awake() override { sawOthers = GameObject::Find("resto") != nullptr; }
    };
    Looker* looker = nullptr;
    SceneManager::Register("Tres", [&looker](Scene& s) {
        GameObject* keeper = s.CreateObject("keeper");
        looker = keeper->AddComponent<Looker>();
        DontDestroyOnLoad(keeper);
        s.CreateObject("resto");
    });
    SceneManager::LoadScene("Tres");
    ASSERT_NE(looker, nullptr);
    EXPECT_TRUE(looker->sawOthers);
    SceneManager::LoadScene("Dos");
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("resto"), nullptr);
}

TEST_F(SceneTest, UnknownSceneIsRefused) {
    EXPECT_FALSE(SceneManager::LoadScene("Nada"));
    // An unknown name gives a null operation, so callers have to check it before setting anything
    // on it.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nada"), nullptr);
}

struct Tipo1 : Component {};
struct Tipo2 : Component {};

TEST_F(SceneTest, FindsByTypeNameAndTagAcrossLoadedScenes) {
    SceneManager::LoadScene("Uno");
    GameObject* kept = GameObject::Create("kept");
    kept->AddComponent<Tipo1>();
    kept->SetTag("Player");
    DontDestroyOnLoad(kept);
    GameObject* hidden = GameObject::Create("hidden");
    hidden->AddComponent<Tipo2>();
    hidden->SetTag("Player");
    hidden->SetActive(false);
    // Additive leaves "Uno" in place, so the searches below have two scenes to cover besides the
    // kept object.
    SceneManager::LoadScene("Dos", LoadSceneMode::Additive);

    EXPECT_EQ(FindObjectOfType<Tipo1>(), kept->GetComponent<Tipo1>());
    EXPECT_EQ(FindObjectOfType<Tipo2>(), nullptr) << "inactive objects are not found";
    EXPECT_EQ(FindObjectOfType<Tipo2>(true), hidden->GetComponent<Tipo2>());
    EXPECT_EQ(FindObjectsOfType<Recorder>().size(), 3u);  // a, b and z from two scenes
    EXPECT_EQ(GameObject::Find("z")->name(), "z");
    // A slash walks from parent to child, so "a/b" and plain "b" lead to the same object.
    EXPECT_EQ(GameObject::Find("a/b"), GameObject::Find("b"));
    EXPECT_EQ(GameObject::Find("hidden"), nullptr);
    // "hidden" carries the same tag but is inactive, so it is neither returned here nor counted in
    // the next line.
    EXPECT_EQ(GameObject::FindWithTag("Player"), kept);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Player").size(), 1u);
}

class Unico : public SingleInstance<Unico> {
public:
    // Shared by all instances, so a copy that woke would be counted as well.
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};

class DeEscena : public SingleInstance<DeEscena, Lifetime::Scene> {};

TEST_F(SceneTest, FirstSingleInstanceStaysAndLaterCopiesGo) {
    // A static keeps its value from one test to the next in the same process.
    Unico::awakes = 0;
    SceneManager::LoadScene("Uno");
    Unico* first = GameObject::Create("first")->AddComponent<Unico>();
    GameObject* copy = GameObject::Create("copy");
    copy->AddComponent<Unico>();
    GameObject::Create("scene single")->AddComponent<DeEscena>();
    EXPECT_EQ(Unico::Instance(), first);
    // The copy's own Awake never ran, although it was added to an active object. Its whole object
    // is gone once the next frame has ended.
    EXPECT_EQ(Unico::awakes, 1);
    headless.RunFrame();
    EXPECT_EQ(GameObject::Find("copy"), nullptr);

    SceneManager::LoadScene("Dos");
    EXPECT_EQ(Unico::Instance(), first) << "a persistent single instance survives the load";
    EXPECT_EQ(DeEscena::Instance(), nullptr) << "a scene single instance goes with its scene";
    GameObject::Create("again")->AddComponent<DeEscena>();
    // The place left by the old instance is free again, so a new one is accepted in the new scene.
    EXPECT_NE(DeEscena::Instance(), nullptr);
    engine.Quit();
    // Quitting clears the shared instance, so that it does not point to a destroyed object
    // afterwards.
    EXPECT_EQ(Unico::Instance(), nullptr);
}

}  // namespace
}  // namespace rieles::test
