/*
 * Shows the worn garment of one category on the character. Awake collects the slot's renderers and
 * remembers its initial mesh, Start applies the current garment and subscribes to MngSkin's event,
 * and from then on each change arrives through CambiarRopa. That method switches the mesh by mode,
 * then adjusts hair or hands, then sets the texture.
 */
#include "wardrobe/SkinUpdater.h"

namespace rieles {
namespace {

// Every renderer on the object and below it, inactive ones included.
void GatherRenderers(GameObject& obj, std::vector<SkinnedMeshRenderer*>& out) {
    for (auto* r : obj.GetComponents<SkinnedMeshRenderer>()) out.push_back(r);
    for (Transform* child : obj.transform().Children()) GatherRenderers(*child->gameObject(), out);
}

}  // namespace

VoskMeshReferences* VoskMeshReferences::Singleton() {
    if (!cached_ || cached_->IsDestroyed() || cached_->IsDestroyPending()) cached_ = FindObjectOfType<VoskMeshReferences>();
    return cached_;
}

void VoskMeshReferences::OnDestroy() {
    // Only the cached instance clears the cache, so destroying another one leaves it intact.
    if (cached_ == this) cached_ = nullptr;
}

void SkinUpdater::Awake() {
    meshRenderer = GetComponent<SkinnedMeshRenderer>();
    meshRenderersChilds.clear();
    GatherRenderers(*gameObject(), meshRenderersChilds);
    for (auto* r : meshRenderersChilds) r->SetEnabled(false);
    if (meshRenderer) {
        initMesh = meshRenderer->mesh;
        initMat = meshRenderer->sharedMaterial;
    }
}

void SkinUpdater::Start() {
    CambiarRopa(MngSkin::PrendaActual(categoria));
    // The lambda captures this, so OnDestroy must remove the listener before the object goes away.
    listener_ = MngSkin::AlCambiarRopa.AddListener([this](std::shared_ptr<RopaData> r) { CambiarRopa(r); });
}

void SkinUpdater::OnDestroy() { MngSkin::AlCambiarRopa.RemoveListener(listener_); }

void SkinUpdater::CambiarRopa(const std::shared_ptr<RopaData>& data) {
    // The event reaches the updaters of all categories, so each one drops garments that are not
    // its own.
    if (!data || data->categoria != categoria) return;
    if (modo == Modo::ReemplazaMesh)
        CambiarRopaModoReemplazaMesh(*data);
    else
        CambiarRopaModoPrendeApaga(*data);

    if (auto* refs = VoskMeshReferences::Singleton()) {
        if (categoria == Categoria::Face && refs->meshHair) refs->meshHair->SetEnabled(data->showHair);
        // Both hands renderers are required, so one is never hidden without the other to replace
        // it.
        if (categoria == Categoria::Top && refs->meshHands && refs->meshHandsArlequin) {
            const bool arlequin = data->handsToShow == "arlequin";
            refs->meshHandsArlequin->SetEnabled(arlequin);
            refs->meshHands->SetEnabled(!arlequin);
        }
    }
    if (meshRenderer && meshRenderer->sharedMaterial) {
        auto tex = texturas ? texturas(data->texture) : nullptr;
        // With no loader, or none found, a single white pixel carrying the texture's name replaces
        // the previous garment's texture.
        if (!tex) tex = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}, data->texture);
        meshRenderer->sharedMaterial->SetTexture("_TextureSample0", std::move(tex));
    }
}

void SkinUpdater::CambiarRopaModoReemplazaMesh(const RopaData& data) {
    // Going back to initMesh keeps the previous garment's mesh from staying on when the new one
    // names none.
    if (meshRenderer) meshRenderer->mesh = data.mesh.empty() ? initMesh : data.mesh;
}

void SkinUpdater::CambiarRopaModoPrendeApaga(const RopaData& data) {
    // The previous renderer goes off first; if no child has the new mesh, the pointer stays null
    // and nothing is switched on.
    if (ultimoMeshActualizado) ultimoMeshActualizado->SetEnabled(false);
    ultimoMeshActualizado = nullptr;
    for (auto* r : meshRenderersChilds) {
        if (r->mesh == data.mesh) {
            ultimoMeshActualizado = r;
            r->SetEnabled(true);
            // Only one renderer is remembered for switching off later, so only the first match is
            // enabled.
            break;
        }
    }
}

}  // namespace rieles
