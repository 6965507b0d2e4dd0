#pragma once
// The menu character, dressed and animated. `PersonajeVosk::Crear` builds the character's objects: the body
// renderers (body, hair, both hands meshes), one garment slot per category with its `SkinUpdater` and one child
// renderer per garment of the catalogue, the animator with its `AnimVoskReference`, the state hooks and, when
// asked, the menu's animation driver `AnimVoskMenu`.
//
// The component plays the animator's current state from the model's clips (cross-fading between states),
// follows the triggers the driver sets (an idle plays to its end, then the queued playful animation; an extra
// — celebration, clapping, the level-start "disparo", the wardrobe turn — cuts in at once; "interrupt" cuts
// an idle short), skins the enabled renderers on the CPU and shades them per vertex (key, fill and rim light
// in the world), and submits one draw per visible mesh part.

#include "engine/anim/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/scene/GameObject.h"
#include "wardrobe/Ropa.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rieles {

class SkinnedMeshRenderer;

// The character's models, loaded once per run: the body (with the skeleton and the clips) and each garment's
// model and texture on first use. Paths are relative to the folder of the built assets.
class RecursosPersonaje {
public:
    static RecursosPersonaje& Get();

    // The body model; none (with the reason logged once) when it cannot be read.
    const Model* Cuerpo();
    // A garment's model by its catalogue path; none when it has none or cannot be read (logged once per path).
    const Model* Prenda(const std::string& ruta);
    // A texture by its catalogue path (a white texture named after the path when it cannot be read).
    std::shared_ptr<Texture> Textura(const std::string& ruta);

    // Forget everything (tests point the assets folder elsewhere).
    void Reset();
    std::filesystem::path carpeta;  // empty: the built assets folder

private:
    std::filesystem::path Ruta(const std::string& relativa) const;
    bool cuerpoIntentado_ = false;
    std::optional<Model> cuerpo_;
    std::map<std::string, std::optional<Model>, std::less<>> prendas_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> texturas_;
};

class PersonajeVosk : public Component {
public:
    // Builds the character under `parent`. With `conDriverDeMenu` the menu's animation driver comes along.
    static PersonajeVosk* Crear(Transform* parent, bool conDriverDeMenu);

    Animator animator;
    float crossfade = 0.22f;  // seconds of blending from one state to the next
    // Where its draws go (an overlay stands in front of an interface) and whether it is drawn at all.
    RenderQueue cola = RenderQueue::Opaque;
    bool visible = true;

    // Idle, playful and extra state names (the animator's states and triggers).
    static bool EsIdle(std::string_view estado);
    static bool EsExtra(std::string_view estado);

    // What the last frame drew: visible parts and their vertex count.
    std::size_t PartesDibujadas() const { return dibujadas_; }
    std::size_t VerticesDibujados() const { return vertices_; }
    // Plays a state at once (tests, the wardrobe's preview).
    void Reproducir(const std::string& estado);
    const std::string& Estado() const { return estado_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    struct Dibujo {
        const Model* modelo = nullptr;
        const ModelPart* parte = nullptr;
        std::vector<int> mapaDeHuesos;  // the part's skin joints → body nodes
        Mesh malla{std::string("vosk")};
        Material material{"personaje", ShaderKind::Unlit};
        std::string mallaFuente;  // the renderer's mesh name this was built for
    };
    void Entrar(const std::string& estado);
    void ElegirTransicion();
    bool Dibujar(SkinnedMeshRenderer& r, Dibujo& d, const glm::mat4& raiz);
    void Iluminar(Mesh& m, const std::vector<glm::vec4>& base, const glm::mat3& rotacion) const;

    std::string estado_;
    float tiempo_ = 0.0f;
    std::string anterior_;
    float tiempoAnterior_ = 0.0f;
    float mezcla_ = 1.0f;  // 0..1 from the previous state to the current one
    Pose pose_, poseAnterior_;
    std::vector<glm::mat4> mundo_;
    std::vector<SkinnedMeshRenderer*> renderers_;
    std::map<SkinnedMeshRenderer*, std::unique_ptr<Dibujo>> dibujos_;
    std::size_t dibujadas_ = 0;
    std::size_t vertices_ = 0;
};

}  // namespace rieles
