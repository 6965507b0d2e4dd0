#pragma once
// Dressing the 3D character: every garment slot carries a SkinUpdater that shows the worn garment, either by
// switching on the child renderer whose mesh is the garment's (`PrendeApaga`) or by replacing the slot's own
// mesh (`ReemplazaMesh`); the face slot shows the hair only with garments that allow it, the top slot picks
// the hands mesh, and the slot's material gets the garment's texture.

#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "wardrobe/Ropa.h"

#include <functional>
#include <memory>
#include <vector>

namespace rieles {

// The character's skinned renderers as the wardrobe sees them: a mesh (asset name), on/off, a shared material.
class SkinnedMeshRenderer : public Component {
public:
    std::string mesh;
    std::shared_ptr<Material> sharedMaterial;
};

// The character's hair and hands renderers.
class VoskMeshReferences : public Component {
public:
    SkinnedMeshRenderer* meshHair = nullptr;
    SkinnedMeshRenderer* meshHands = nullptr;
    SkinnedMeshRenderer* meshHandsArlequin = nullptr;
    // The cached instance; searched for in the scene when the cache is empty or its object is gone.
    static VoskMeshReferences* Singleton();

protected:
    void OnDestroy() override;

private:
    static inline VoskMeshReferences* cached_ = nullptr;
};

class SkinUpdater : public Component {
public:
    enum class Modo { PrendeApaga = 0, ReemplazaMesh = 1 };

    Categoria categoria = Categoria::Top;
    Modo modo = Modo::PrendeApaga;
    SkinnedMeshRenderer* meshRenderer = nullptr;
    SkinnedMeshRenderer* ultimoMeshActualizado = nullptr;
    std::vector<SkinnedMeshRenderer*> meshRenderersChilds;
    std::string initMesh;
    std::shared_ptr<Material> initMat;

    // Turns a garment's texture name into a texture (the game's asset loader); by default a named placeholder.
    static inline std::function<std::shared_ptr<Texture>(const std::string&)> texturas;

    void CambiarRopa(const std::shared_ptr<RopaData>& data);
    void CambiarRopaModoPrendeApaga(const RopaData& data);
    void CambiarRopaModoReemplazaMesh(const RopaData& data);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    ListenerHandle listener_ = kNoListener;
};

}  // namespace rieles
