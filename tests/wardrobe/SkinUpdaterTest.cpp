/*
 * Checks how a wardrobe slot turns a garment into visible meshes. The fixture builds a bare body
 * with hair and two pairs of hands, and each test adds a slot in one of two modes: switching child
 * meshes on and off, or replacing the mesh of its own renderer. Garments are handed to the slot
 * directly, or sent through the global skin manager to which the slot listens once it has started.
 */
#include "wardrobe/SkinUpdater.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

namespace rieles {
namespace {

// The texture name is derived from the id, so "top_coat" expects "top_coat.png". By default a
// garment names no special hands and hides the hair.
std::shared_ptr<RopaData> Garment(const char* id, Categoria cat, const char* mesh, const char* hands = "",
                                  bool hair = false) {
    auto r = std::make_shared<RopaData>();
    r->identificadorUnico = id;
    r->nombreVisible = id;
    r->categoria = cat;
    r->mesh = mesh;
    r->texture = std::string(id) + ".png";
    r->handsToShow = hands;
    r->showHair = hair;
    return r;
}

struct SkinFixture : ::testing::Test {
    Engine engine;
    HeadlessBackend headless{engine};
    VoskMeshReferences* refs = nullptr;

    SkinnedMeshRenderer* Renderer(GameObject* obj, const char* mesh) {
        auto* r = obj->AddComponent<SkinnedMeshRenderer>();
        r->mesh = mesh;
        r->sharedMaterial = std::make_shared<Material>("slot");
        return r;
    }
    // The object stays inactive while it is put together, so that the updater wakes with its
    // renderers, category and mode already in place.
    SkinUpdater* Slot(Categoria cat, SkinUpdater::Modo modo, std::vector<const char*> childMeshes) {
        auto* obj = GameObject::Create("slot");
        obj->SetActive(false);
        Renderer(obj, "init_mesh");
        for (auto* m : childMeshes) Renderer(GameObject::Create(m, &obj->transform()), m);
        auto* s = obj->AddComponent<SkinUpdater>();
        s->categoria = cat;
        s->modo = modo;
        obj->SetActive(true);
        return s;
    }
    void SetUp() override {
        auto* body = GameObject::Create("Vosk");
        // The slots are never given these references; they have to find the body's hair and hands
        // themselves.
        refs = body->AddComponent<VoskMeshReferences>();
        refs->meshHair = Renderer(GameObject::Create("hair", &body->transform()), "hair");
        refs->meshHands = Renderer(GameObject::Create("hands", &body->transform()), "hands");
        refs->meshHandsArlequin = Renderer(GameObject::Create("handsA", &body->transform()), "handsA");
        MngSkin::Reset();
    }
};

TEST_F(SkinFixture, SwitchesChildMeshesHandsAndTexture) {
    auto* top = Slot(Categoria::Top, SkinUpdater::Modo::PrendeApaga, {"tee", "coat"});
    for (auto* r : top->meshRenderersChilds) EXPECT_FALSE(r->enabled());  // all off when made
    // The garment's mesh name picks the child: "coat" goes on and "tee" stays off. Its hands value
    // swaps the plain hands for the other pair.
    top->CambiarRopa(Garment("top_coat", Categoria::Top, "coat", "arlequin"));
    ASSERT_NE(top->ultimoMeshActualizado, nullptr);
    EXPECT_EQ(top->ultimoMeshActualizado->mesh, "coat");
    EXPECT_TRUE(top->ultimoMeshActualizado->enabled());
    EXPECT_TRUE(refs->meshHandsArlequin->enabled());
    EXPECT_FALSE(refs->meshHands->enabled());
    EXPECT_EQ(top->meshRenderer->sharedMaterial->FindTexture("_TextureSample0")->name(), "top_coat.png");

    // Kept aside because the slot's pointer moves on to the next mesh, and the old one must be
    // seen to go off.
    auto* coat = top->ultimoMeshActualizado;
    top->CambiarRopa(Garment("top_tee", Categoria::Top, "tee"));
    EXPECT_FALSE(coat->enabled());
    EXPECT_EQ(top->ultimoMeshActualizado->mesh, "tee");
    EXPECT_TRUE(refs->meshHands->enabled());
    EXPECT_FALSE(refs->meshHandsArlequin->enabled());

    // With no child of that name the pointer becomes null, so code reading it has to expect that.
    top->CambiarRopa(Garment("top_none", Categoria::Top, "no such mesh"));
    EXPECT_EQ(top->ultimoMeshActualizado, nullptr);
}

TEST_F(SkinFixture, ReplacesTheMeshIgnoresOtherCategoriesAndTogglesHair) {
    auto* face = Slot(Categoria::Face, SkinUpdater::Modo::ReemplazaMesh, {});
    face->CambiarRopa(Garment("face_glasses", Categoria::Face, "glasses", "", true));
    EXPECT_EQ(face->meshRenderer->mesh, "glasses");
    EXPECT_TRUE(refs->meshHair->enabled());
    face->CambiarRopa(Garment("top_coat", Categoria::Top, "coat"));  // another category: ignored
    EXPECT_EQ(face->meshRenderer->mesh, "glasses");
    face->CambiarRopa(Garment("face_mask", Categoria::Face, ""));  // no mesh: back to the slot's own
    EXPECT_EQ(face->meshRenderer->mesh, "init_mesh");
    EXPECT_FALSE(refs->meshHair->enabled());
}

TEST_F(SkinFixture, FollowsEveryGarmentPutOn) {
    auto* top = Slot(Categoria::Top, SkinUpdater::Modo::ReemplazaMesh, {});
    headless.RunFrame();  // Start: listens
    // Both flags are off, so the garment is neither worn nor saved, yet listeners still hear of
    // it.
    MngSkin::CambiarRopa(Garment("top_coat", Categoria::Top, "coat"), false, false);
    EXPECT_EQ(top->meshRenderer->mesh, "coat");
    Destroy(top->gameObject());
    // Lets the destruction finish; a listener left behind would now be called on a slot that is
    // gone.
    headless.RunFrame();
    MngSkin::CambiarRopa(Garment("top_tee", Categoria::Top, "tee"), false, false);  // no listener left
}

}  // namespace
}  // namespace rieles
