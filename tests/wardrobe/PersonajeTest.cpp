// The menu character: the character tool's models read and fit together; the dressed character draws one mesh
// per visible part and follows the worn garments; its animation flow answers the driver's triggers.
#include "wardrobe/PersonajeVosk.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "engine/render/Graphics.h"
#include "progress/GlobalData.h"
#include "progress/SaveManager.h"
#include "wardrobe/AnimVoskMenu.h"
#include "wardrobe/SkinUpdater.h"

#include <gtest/gtest.h>

#include <set>

namespace rieles {
namespace {

std::shared_ptr<const RopaList> Catalogo() {
    std::string why;
    auto text = Files::ReadFile(Paths::AssetsDir() / "clothes.json", &why);
    EXPECT_TRUE(text) << why;
    auto list = RopaList::FromJson(text.value_or(""), &why);
    EXPECT_TRUE(list) << why;
    return list ? std::make_shared<const RopaList>(std::move(*list)) : nullptr;
}

TEST(PersonajeModelos, BodyClipsAndEveryGarmentFitOneSkeleton) {
    RecursosPersonaje& rec = RecursosPersonaje::Get();
    rec.Reset();
    const Model* body = rec.Cuerpo();
    ASSERT_NE(body, nullptr) << "the character tool's body model";
    std::set<std::string> parts;
    for (const auto& p : body->parts) parts.insert(p.name);
    EXPECT_EQ(parts, (std::set<std::string>{"body", "hair", "hands", "hands_arlequin"}));
    // Every state the animation driver can ask for has its clip.
    for (const char* clip : {"idle_basic", "idle_cruza", "idle_cintura", "ola", "ninja", "grulla", "hora", "mano",
                             "vuelta", "festejo", "aplauso", "disparo", "vestuario"}) {
        const AnimationClip* c = body->FindClip(clip);
        ASSERT_NE(c, nullptr) << clip;
        EXPECT_GT(c->length, 0.5f) << clip;
    }
    auto list = Catalogo();
    ASSERT_TRUE(list);
    int garments = 0;
    for (Categoria cat : kCategorias)
        for (const auto& g : (*list)[cat]) {
            EXPECT_TRUE(std::filesystem::is_regular_file(Paths::GeneratedAssetsDir() / g->vistaPrevia)) << g->vistaPrevia;
            EXPECT_GT(rec.Textura(g->texture)->width(), 1) << g->texture;
            if (g->mesh.empty()) continue;
            const Model* m = rec.Prenda(g->mesh);
            ASSERT_NE(m, nullptr) << g->mesh;
            ASSERT_EQ(m->parts.size(), 1u) << g->mesh;
            ASSERT_GE(m->parts[0].skin, 0) << g->mesh;
            for (int j : m->skins[static_cast<std::size_t>(m->parts[0].skin)].joints)
                EXPECT_GE(body->FindNode(m->nodes[static_cast<std::size_t>(j)].name), 0) << g->mesh;
            ++garments;
        }
    EXPECT_EQ(garments, 23) << "six per category, the empty face garment without a mesh";
}

// The save's default worn ids name garments of the catalogue.
TEST(PersonajeModelos, DefaultWornGarmentsAreInTheCatalogue) {
    auto list = Catalogo();
    ASSERT_TRUE(list);
    const SaveData fresh;
    for (Categoria cat : kCategorias) {
        const std::string& id = fresh.ropaData.ropaEquipadaPorCategoria[static_cast<std::size_t>(cat)];
        ASSERT_NE(list->Item(id, cat), nullptr);
        EXPECT_EQ(list->Item(id, cat)->ID(), id);
        EXPECT_EQ((*list)[cat].front()->ID(), id) << "the default is also the category's first garment";
    }
}

struct Escenario : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    PersonajeVosk* vosk = nullptr;

    void SetUp() override {
        GlobalData::ResetState();
        MngSkin::Reset();
        AnimVoskMenu::ResetRun();
        AnimVoskMenu::randomInclusive = [](int lo, int) { return lo; };
        auto* global = GameObject::Create("GlobalData")->AddComponent<GlobalData>();
        global->ropaList = Catalogo();
        SaveManager::save = std::make_unique<SaveData>();
    }
    void TearDown() override {
        SaveManager::save.reset();
        GlobalData::ResetState();
        MngSkin::Reset();
    }
    void Frames(int n) { headless.RunFrames(n); }
    std::size_t Draws() const { return Graphics::Recorder().LastFrame().size(); }
};

TEST_F(Escenario, DressedCharacterDrawsOnePartEachAndFollowsTheWornGarments) {
    vosk = PersonajeVosk::Crear(nullptr, true);
    Frames(2);
    // body, hair (the empty face garment shows it), hands, and one garment per category but the face.
    EXPECT_EQ(vosk->PartesDibujadas(), 6u);
    EXPECT_LE(Draws(), 8u);
    EXPECT_GT(vosk->VerticesDibujados(), 2000u);

    MngSkin::CambiarRopa("face_mask", Categoria::Face, true, true);  // no hair with the mask
    MngSkin::CambiarRopa("top_arlequin", Categoria::Top, true, true);  // the gloves replace the hands
    Frames(2);
    EXPECT_EQ(vosk->PartesDibujadas(), 6u) << "hair off, mask on; hands swapped";
    EXPECT_EQ(SaveManager::save->ropaData.ropaEquipadaPorCategoria[0], "top_arlequin");
    const auto& frame = Graphics::Recorder().LastFrame();
    bool mask = false, gloves = false, hair = false;
    for (const auto& c : frame.commands()) {
        mask |= c.mesh->name == "face_mask";
        gloves |= c.mesh->name == "hands_arlequin";
        hair |= c.mesh->name == "hair";
    }
    EXPECT_TRUE(mask);
    EXPECT_TRUE(gloves);
    EXPECT_FALSE(hair);
}

TEST_F(Escenario, UnknownStoredGarmentDressesTheDefaultAndKeepsTheId) {
    SaveManager::save->ropaData.ropaEquipadaPorCategoria[1] = "bot_from_a_later_version";
    vosk = PersonajeVosk::Crear(nullptr, false);
    Frames(2);
    ASSERT_NE(MngSkin::PrendaActual(Categoria::Bot), nullptr);
    EXPECT_EQ(MngSkin::PrendaActual(Categoria::Bot)->ID(), "bot_basic");
    EXPECT_EQ(SaveManager::save->ropaData.ropaEquipadaPorCategoria[1], "bot_from_a_later_version");
}

TEST_F(Escenario, AnimationFlowGreetsFirstAndLetsExtrasCutIn) {
    vosk = PersonajeVosk::Crear(nullptr, true);
    Frames(1);
    EXPECT_EQ(vosk->Estado(), "idle_basic");
    // The idle plays to its end, then the first playful animation of the run: the greeting.
    Frames(60 * 3 + 10);
    EXPECT_EQ(vosk->Estado(), "ola");
    // A celebration cuts in at once.
    AnimVoskMenu::Instance()->Festejar();
    Frames(1);
    EXPECT_TRUE(PersonajeVosk::EsExtra(vosk->Estado())) << vosk->Estado();
    // After it, back to an idle; a touch cuts the idle short with the next playful animation.
    Frames(60 * 3);
    EXPECT_TRUE(PersonajeVosk::EsIdle(vosk->Estado())) << vosk->Estado();
    AnimVoskMenu::Instance()->VoskTocado();
    Frames(1);
    EXPECT_FALSE(PersonajeVosk::EsIdle(vosk->Estado())) << vosk->Estado();
    EXPECT_FALSE(PersonajeVosk::EsExtra(vosk->Estado())) << vosk->Estado();
}

}  // namespace
}  // namespace rieles
