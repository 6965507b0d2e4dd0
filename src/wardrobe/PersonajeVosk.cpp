/*
 * Builds, animates and draws a dressed character, with skinning and shading done on the CPU. Crear
 * assembles the object tree, and RecursosPersonaje loads models and textures on demand and
 * remembers the outcome, failures included. Update advances the clocks and lets ElegirTransicion
 * turn animator triggers into state changes, which go through Entrar. LateUpdate samples the clips
 * into one shared set of node matrices, and Dibujar uses them to skin, light and submit each
 * enabled renderer. Start has to gather the renderers before anything can be drawn.
 */
#include "wardrobe/PersonajeVosk.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "progress/GlobalData.h"
#include "wardrobe/AnimVoskMenu.h"
#include "wardrobe/SkinUpdater.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace rieles {
namespace {

// The order in these lists is a priority: when several triggers of one list are set,
// ElegirTransicion takes the earliest name.
constexpr std::array<std::string_view, 3> kIdles{"idle_basic", "idle_cruza", "idle_cintura"};
constexpr std::array<std::string_view, 6> kFun{"ola", "ninja", "grulla", "hora", "mano", "vuelta"};
constexpr std::array<std::string_view, 4> kExtras{"festejo", "aplauso", "disparo", "vestuario"};

const char* NombreCategoria(Categoria c) {
    switch (c) {
        case Categoria::Top: return "Top";
        case Categoria::Bot: return "Bot";
        case Categoria::Feet: return "Feet";
        case Categoria::Face: return "Face";
    }
    return "Top";
}

// Only the mesh name is stored here; Dibujar resolves it to a model part when the renderer is
// first drawn.
SkinnedMeshRenderer* Renderer(const std::string& nombre, const std::string& malla, Transform* parent,
                              std::shared_ptr<Material> material) {
    GameObject* o = GameObject::Create(nombre, parent);
    auto* r = o->AddComponent<SkinnedMeshRenderer>();
    r->mesh = malla;
    r->sharedMaterial = std::move(material);
    return r;
}

// Walks the tree depth first without testing whether a renderer is enabled. LateUpdate tests that
// every frame, so a garment switched on later needs no new walk.
void Recoger(GameObject& o, std::vector<SkinnedMeshRenderer*>& out) {
    for (auto* r : o.GetComponents<SkinnedMeshRenderer>()) out.push_back(r);
    for (Transform* c : o.transform().Children()) Recoger(*c->gameObject(), out);
}

}  // namespace

// ---- resources ---------------------------------------------------------------------------------------------

RecursosPersonaje& RecursosPersonaje::Get() {
    static RecursosPersonaje r;
    return r;
}

std::filesystem::path RecursosPersonaje::Ruta(const std::string& relativa) const {
    return (carpeta.empty() ? Paths::GeneratedAssetsDir() : carpeta) / relativa;
}

const Model* RecursosPersonaje::Cuerpo() {
    if (!cuerpoIntentado_) {
        // Set before the attempt, so that a failed load is not repeated by the calls made every
        // frame.
        cuerpoIntentado_ = true;
        std::string why;
        cuerpo_ = LoadModel(Ruta("character/vosk.gltf"), &why);
        if (!cuerpo_) Log::Warning("the menu character cannot be shown: {}", why);
    }
    return cuerpo_ ? &*cuerpo_ : nullptr;
}

const Model* RecursosPersonaje::Prenda(const std::string& ruta) {
    if (ruta.empty()) return nullptr;
    auto it = prendas_.find(ruta);
    if (it == prendas_.end()) {
        // Catalogue paths are names under the assets folder: nothing absolute, nothing that climbs out.
        std::optional<Model> m;
        const std::filesystem::path rel(ruta);
        // Joining a folder with an absolute path drops the folder, hence the first test. The
        // second is a plain substring search, so a name like "a..b" is refused too.
        if (rel.is_absolute() || ruta.find("..") != std::string::npos) {
            Log::Warning("garment model \"{}\" refused: not a path inside the assets folder", ruta);
        } else {
            std::string why;
            m = LoadModel(Ruta(ruta), &why);
            if (!m) Log::Warning("garment model not shown: {}", why);
        }
        // A failure is stored as an empty entry and not tried again. Map entries do not move when
        // others are added, so the returned pointers, which Dibujo keeps, hold until Reset.
        it = prendas_.emplace(ruta, std::move(m)).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::shared_ptr<Texture> RecursosPersonaje::Textura(const std::string& ruta) {
    auto it = texturas_.find(ruta);
    if (it != texturas_.end()) return it->second;
    std::shared_ptr<Texture> t;
    if (!ruta.empty() && !std::filesystem::path(ruta).is_absolute() && ruta.find("..") == std::string::npos) {
        std::string why;
        t = LoadPicture(Ruta(ruta), &why);
        if (!t) Log::Warning("garment texture not shown: {}", why);
        // Named by its catalogue path, so that a slot's material tells which garment texture it holds.
        if (t) t = std::make_shared<Texture>(t->width(), t->height(), t->pixels(), ruta);
    }
    if (!t) t = std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}, ruta);
    // The white fallback is cached like a loaded picture, so a bad path costs one attempt.
    texturas_.emplace(ruta, t);
    return t;
}

// Pointers handed out by Cuerpo and Prenda end here. The folder setting stays, and the next
// request loads from it again.
void RecursosPersonaje::Reset() {
    cuerpoIntentado_ = false;
    cuerpo_.reset();
    prendas_.clear();
    texturas_.clear();
}

// ---- the character -------------------------------------------------------------------------------------

bool PersonajeVosk::EsIdle(std::string_view e) { return std::find(kIdles.begin(), kIdles.end(), e) != kIdles.end(); }
bool PersonajeVosk::EsExtra(std::string_view e) {
    return std::find(kExtras.begin(), kExtras.end(), e) != kExtras.end();
}

PersonajeVosk* PersonajeVosk::Crear(Transform* parent, bool conDriverDeMenu) {
    GameObject* raiz = GameObject::Create("Vosk", parent);
    auto* personaje = raiz->AddComponent<PersonajeVosk>();
    auto* ref = raiz->AddComponent<AnimVoskReference>();
    // Points into the component itself, so it is valid only while the component lives.
    ref->animatorRef = &personaje->animator;
    raiz->AddComponent<OnAnimIdle>();
    raiz->AddComponent<OnAnimFun>();
    raiz->AddComponent<OnAnimExtra>()->goToBasic = true;

    auto materialDeCuerpo = std::make_shared<Material>("vosk", ShaderKind::Unlit);
    Renderer("body", "body", &raiz->transform(), materialDeCuerpo);
    auto* refs = raiz->AddComponent<VoskMeshReferences>();
    refs->meshHair = Renderer("hair", "hair", &raiz->transform(), materialDeCuerpo);
    refs->meshHands = Renderer("hands", "hands", &raiz->transform(), materialDeCuerpo);
    refs->meshHandsArlequin = Renderer("hands_arlequin", "hands_arlequin", &raiz->transform(), materialDeCuerpo);
    refs->meshHandsArlequin->SetEnabled(false);

    auto lista = GlobalData::RopaListPtr();
    for (Categoria cat : kCategorias) {
        GameObject* slot = GameObject::Create(std::string("slot_") + NombreCategoria(cat), &raiz->transform());
        // One material is shared by the slot and all its garments, so a texture set on it reaches
        // whichever garment is enabled.
        auto material = std::make_shared<Material>(std::string("ropa_") + NombreCategoria(cat), ShaderKind::Unlit);
        auto* propio = slot->AddComponent<SkinnedMeshRenderer>();
        propio->sharedMaterial = material;
        // Without a catalogue the slot is still made, but has no garment children.
        if (lista)
            for (const auto& prenda : (*lista)[cat])
                if (!prenda->mesh.empty()) Renderer(prenda->ID(), prenda->mesh, &slot->transform(), material);
        auto* updater = slot->AddComponent<SkinUpdater>();
        updater->categoria = cat;
        updater->modo = SkinUpdater::Modo::PrendeApaga;
    }
    if (conDriverDeMenu) raiz->AddComponent<AnimVoskMenu>();
    return personaje;
}

void PersonajeVosk::Awake() {
    // A loader that was set earlier is kept.
    if (!SkinUpdater::texturas)
        SkinUpdater::texturas = [](const std::string& ruta) { return RecursosPersonaje::Get().Textura(ruta); };
    // Every clip is a state of the animator, as long as one play of it.
    if (const Model* m = RecursosPersonaje::Get().Cuerpo()) {
        // The floor gives even a clip of length zero a playable 0.05 s in the animator.
        for (const auto& c : m->clips) animator.SetStateLength(c.name, std::max(c.length, 0.05f));
        pose_ = poseAnterior_ = RestPose(*m);
    }
}

void PersonajeVosk::Start() {
    // The list is built once, so a renderer added under the character afterwards is not in it.
    renderers_.clear();
    Recoger(*gameObject(), renderers_);
    Entrar("idle_basic");
}

// Takes the same path as a triggered change, so the cross-fade and the state's hook apply here
// too.
void PersonajeVosk::Reproducir(const std::string& estado) { Entrar(estado); }

void PersonajeVosk::Entrar(const std::string& estado) {
    // The outgoing state keeps its own clock and goes on moving during the fade. Only one is
    // remembered: if C starts while A still fades into B, the new fade runs from B. The very first
    // state has nothing to fade from and shows in full.
    anterior_ = estado_;
    tiempoAnterior_ = tiempo_;
    mezcla_ = anterior_.empty() ? 1.0f : 0.0f;
    estado_ = estado;
    tiempo_ = 0.0f;
    animator.Play(estado);
    // The state's hook: idles queue the next playful animation, playful ones the next idle, extras reset.
    AnimatorStateHook* hook = nullptr;
    if (EsIdle(estado))
        hook = gameObject()->GetComponent<OnAnimIdle>();
    else if (EsExtra(estado))
        hook = gameObject()->GetComponent<OnAnimExtra>();
    else
        hook = gameObject()->GetComponent<OnAnimFun>();
    // The hook runs last, when the fields and the animator already hold the new state.
    if (hook) hook->OnStateEnter();
}

// Picks at most one change per frame, in the order extras, playful, idle. Each trigger is reset as
// it is taken, otherwise the same state would be entered again on the next frame.
void PersonajeVosk::ElegirTransicion() {
    const Model* m = RecursosPersonaje::Get().Cuerpo();
    const AnimationClip* clip = m ? m->FindClip(estado_) : nullptr;
    // A state without a clip counts as finished, so the character cannot get stuck in it.
    const bool terminado = !clip || tiempo_ >= clip->length;
    auto primero = [&](auto const& lista) -> std::string {
        for (std::string_view s : lista)
            if (animator.GetTrigger(s)) return std::string(s);
        return {};
    };
    // Extras cut in at once.
    if (std::string e = primero(kExtras); !e.empty()) {
        animator.ResetTrigger(e);
        Entrar(e);
        return;
    }
    const std::string fun = primero(kFun);
    // With "interrupt" set, a playful animation starts whatever state is playing; otherwise it
    // waits for an idle to end. The flag is cleared only when a playful trigger uses it up, so set
    // alone it waits for one.
    if (!fun.empty() && (animator.GetBool("interrupt") || (terminado && EsIdle(estado_)))) {
        animator.ResetTrigger(fun);
        animator.SetBool("interrupt", false);
        Entrar(fun);
        return;
    }
    if (!terminado) return;
    if (std::string idle = primero(kIdles); !idle.empty()) {
        animator.ResetTrigger(idle);
        Entrar(idle);
    } else if (!fun.empty()) {
        // Reached when a playful or extra state has ended with no idle queued; after a finished
        // idle, the branch above has already taken the trigger.
        animator.ResetTrigger(fun);
        Entrar(fun);
    } else if (EsIdle(estado_)) {
        // Looping bypasses Entrar, so there is no fade and the idle's hook does not run again.
        tiempo_ = 0.0f;  // loop the idle
        animator.Play(estado_);
    } else {
        Entrar("idle_basic");
    }
}

void PersonajeVosk::Update() {
    const float dt = Time::DeltaTime();
    tiempo_ += dt;
    tiempoAnterior_ += dt;
    // With a cross-fade of 0.22 s, a frame of 0.055 s adds a quarter, so the blend is complete
    // after four such frames.
    if (crossfade > 0.0f) mezcla_ = std::min(1.0f, mezcla_ + dt / crossfade);
    animator.Update(dt);
    ElegirTransicion();
}

void PersonajeVosk::LateUpdate() {
    // Cleared before the early return, so that a hidden character reports nothing drawn.
    dibujadas_ = vertices_ = 0;
    const Model* cuerpo = RecursosPersonaje::Get().Cuerpo();
    if (!cuerpo || !visible) return;
    // The pose: the current clip, blended from the previous one while the cross-fade runs.
    auto reposo = [&](Pose& p) {
        // The rest transforms, without copying names (no allocation per frame).
        p.local.resize(cuerpo->nodes.size());
        for (std::size_t i = 0; i < cuerpo->nodes.size(); ++i) {
            p.local[i].parent = cuerpo->nodes[i].parent;
            p.local[i].translation = cuerpo->nodes[i].translation;
            p.local[i].rotation = cuerpo->nodes[i].rotation;
            p.local[i].scale = cuerpo->nodes[i].scale;
        }
    };
    // Starting from rest each frame keeps old values out of nodes the clip does not drive, and
    // leaves the rest pose when the state has no clip.
    reposo(pose_);
    if (const AnimationClip* c = cuerpo->FindClip(estado_)) SampleClip(*c, tiempo_, pose_);
    if (mezcla_ < 1.0f) {
        reposo(poseAnterior_);
        if (const AnimationClip* c = cuerpo->FindClip(anterior_)) SampleClip(*c, tiempoAnterior_, poseAnterior_);
        // The weight is eased at both ends: 0.25 becomes 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
        // The result lands in poseAnterior_, which is rebuilt on the next frame of the fade.
        BlendPose(poseAnterior_, pose_, mezcla_ * mezcla_ * (3.0f - 2.0f * mezcla_));
        WorldMatrices(*cuerpo, poseAnterior_, mundo_);
    } else {
        WorldMatrices(*cuerpo, pose_, mundo_);
    }
    const glm::mat4 raiz = transform().LocalToWorldMatrix();
    for (SkinnedMeshRenderer* r : renderers_) {
        // Garments that are switched off drop out here, before any skinning work.
        if (!r || r->IsDestroyed() || !r->IsActiveAndEnabled() || r->mesh.empty()) continue;
        auto& d = dibujos_[r];
        if (!d) d = std::make_unique<Dibujo>();
        if (Dibujar(*r, *d, raiz)) {
            ++dibujadas_;
            vertices_ += d->malla.vertices.size();
        }
    }
}

bool PersonajeVosk::Dibujar(SkinnedMeshRenderer& r, Dibujo& d, const glm::mat4& raiz) {
    const Model* cuerpo = RecursosPersonaje::Get().Cuerpo();
    // The lookup runs only when the renderer's mesh name changes. The name is recorded before the
    // search, so one that matches nothing is not searched for every frame.
    if (d.mallaFuente != r.mesh) {
        // The renderer's mesh is a part of the body model or a garment's model (its first part).
        d = Dibujo{};
        d.mallaFuente = r.mesh;
        // Body parts are tried first, so a garment path equal to a part's name would give the body
        // part.
        for (const auto& p : cuerpo->parts)
            if (p.name == r.mesh) {
                d.modelo = cuerpo;
                d.parte = &p;
            }
        if (!d.parte) {
            if (const Model* m = RecursosPersonaje::Get().Prenda(r.mesh); m && !m->parts.empty()) {
                d.modelo = m;
                d.parte = &m->parts.front();
                // The garment has its own node numbering, so its joints are matched to the body by
                // name: if its joint 0 has the name of body node 5, entry 0 is 5. This lets the
                // body's matrices move the garment.
                if (d.parte->skin >= 0)
                    for (int j : m->skins[static_cast<std::size_t>(d.parte->skin)].joints)
                        d.mapaDeHuesos.push_back(cuerpo->FindNode(m->nodes[static_cast<std::size_t>(j)].name));
            }
        }
    }
    if (!d.parte) return false;
    if (d.modelo == cuerpo)
        SkinPart(*cuerpo, *d.parte, mundo_, d.malla);
    else
        SkinPart(*d.modelo, *d.parte, mundo_, d.malla, d.mapaDeHuesos);
    // The base colours come from the source part, not from d.malla, whose colours are overwritten
    // here; reading those back would apply the light again every frame.
    Iluminar(d.malla, d.parte->mesh.colors, glm::mat3(raiz));

    // The slot's material carries the worn garment's texture; body parts use their own.
    std::shared_ptr<Texture> tex;
    if (r.sharedMaterial) {
        const Texture* t = r.sharedMaterial->FindTexture("_TextureSample0");
        // The texture's name is its catalogue path, which is what Textura looks up.
        if (t && d.modelo != cuerpo) tex = RecursosPersonaje::Get().Textura(t->name());
    }
    if (!tex) tex = d.parte->texture;
    if (tex) d.material.SetTexture("_BaseMap", tex);
    d.material.SetColor("_BaseColor", d.parte->baseColor);
    // Set on every draw, so a change of `cola` shows on the next frame.
    d.material.queue = cola;
    // The skinned vertices are still in the character's own frame; the root matrix places them in
    // the world.
    Graphics::DrawMesh(d.malla, raiz, d.material, nullptr, gameObject()->layer());
    return true;
}

void PersonajeVosk::Iluminar(Mesh& m, const std::vector<glm::vec4>& base, const glm::mat3& rotacion) const {
    // Shading per vertex, placed from the viewer: a warm key light from the upper left front, a cool fill from
    // the right, a soft rim around the silhouette, and a little more light higher up the body.
    glm::vec3 haciaCamara(0, 0, 1), arriba(0, 1, 0), derecha(1, 0, 0);
    // Without a main camera the default axes apply, as if seen from +Z.
    if (const Camera* cam = Camera::Main()) {
        haciaCamara = -cam->Forward();
        arriba = cam->rotation * glm::vec3(0, 1, 0);
        // Up crossed with the direction to the camera gives the viewer's right: (0,1,0) x (0,0,1)
        // = (1,0,0).
        derecha = glm::normalize(glm::cross(arriba, haciaCamara));
    }
    const glm::vec3 key = glm::normalize(haciaCamara * 0.7f + arriba * 0.8f - derecha * 0.5f);
    const glm::vec3 fill = glm::normalize(haciaCamara * 0.4f + arriba * 0.2f + derecha * 0.8f);
    static const glm::vec3 keyColor(1.0f, 0.96f, 0.90f), fillColor(0.45f, 0.52f, 0.75f), ambient(0.30f, 0.28f, 0.36f);
    if (m.colors.size() != m.vertices.size()) m.colors.assign(m.vertices.size(), glm::vec4(1.0f));
    // Base colours count only when there is one per vertex; otherwise the mesh is lit as white.
    const bool conBase = base.size() == m.vertices.size();
    // The lights turned into the character's own frame once, so that each vertex needs only dot products (the
    // skinned normals are unit length already).
    const glm::mat3 alMundo = glm::transpose(rotacion);
    // The transpose undoes a pure rotation only, so `rotacion` is expected to carry no scale.
    const glm::vec3 keyL = alMundo * key, fillL = alMundo * fill, camL = alMundo * haciaCamara;
    for (std::size_t i = 0; i < m.vertices.size(); ++i) {
        const glm::vec3& n = m.normals[i];
        // The key light ramps over a narrow band: a dot product up to 0.05 gives 0, 0.3 gives 0.5,
        // and 0.55 or more gives 1. The next line eases that into 0.25 to 1, with 0.625 in the
        // middle, so the unlit side keeps a quarter of the key light.
        const float k = std::clamp((glm::dot(n, keyL) - 0.05f) * 2.0f, 0.0f, 1.0f);
        const float toon = 0.25f + 0.75f * k * k * (3.0f - 2.0f * k);
        const float f = std::max(0.0f, glm::dot(n, fillL));
        const float borde = 1.0f - std::max(0.0f, glm::dot(n, camL));
        // Cubing keeps the rim thin: 0.3 where the surface is edge-on to the viewer, 0.0375 at a
        // dot product of 0.5, and 0 where it faces the viewer.
        const float rim = borde * borde * borde * 0.3f;
        // Rises from 0.9 at height 0 to 1.0 at height 2 and stays there; height 1 gives 0.95.
        const float altura = 0.9f + 0.1f * std::clamp(m.vertices[i].y * 0.5f, 0.0f, 1.0f);
        const glm::vec4 c = conBase ? base[i] : glm::vec4(1.0f);
        const glm::vec3 luz = (ambient + keyColor * (toon * 0.85f) + fillColor * (f * 0.35f)) * altura;
        // The rim is added after the base colour is multiplied in, so it shows on dark cloth too.
        // The sum is capped at 1, and alpha passes through unlit.
        m.colors[i] = glm::vec4(glm::min(glm::vec3(c) * luz + rim, glm::vec3(1.0f)), c.a);
    }
}

}  // namespace rieles
