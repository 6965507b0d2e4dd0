/*
 * Builds the note effects as a small tree of objects. Tables of recipes are turned one by one into
 * particle systems under a common root, and their pointers go to the component that fires them. A
 * canvas beside them gets a text template and the component that shows precision pop-ups. The
 * systems share one material that lives on the root, so it lasts as long as the tree does.
 */
#include "presentation/effects/ConstruirEfectos.h"

#include "engine/ui/Ui.h"
#include "gameplay/MngGameplay.h"

namespace rieles {

namespace {

// The recipes below are filled by position, so a change in the order of these fields must be made
// in each of them too.
struct Receta {
    const char* nombre;
    TipoDeForma forma;
    ParticleSettings ajustes;
    float rate;
    std::vector<BurstDeParticulas> bursts;
};

// `material` is passed on as a pointer, so it has to outlive the system. The seed is given by the
// caller, which uses a different one for each system.
SistemaDeParticulas* Sistema(const Receta& r, Transform* padre, const Material* material, std::uint32_t semilla) {
    auto* go = GameObject::Create(r.nombre, padre);
    auto* s = go->AddComponent<SistemaDeParticulas>(r.ajustes, semilla);
    s->forma.tipo = r.forma;
    s->emision.rateOverTime = r.rate;
    s->emision.bursts = r.bursts;
    s->material = material;
    return s;
}

// `gravedad` is the vertical part alone, so negative values pull the particles down. The speed
// jitter and the particle cap are the same for all effects.
ParticleSettings Ajustes(float vida, float velocidad, float tamanio, float gravedad, Color inicio, Color fin) {
    ParticleSettings a;
    a.lifetime = vida;
    a.speed = velocidad;
    a.speedJitter = 0.6f;
    a.size = tamanio;
    a.gravity = {0.0f, gravedad, 0.0f};
    a.startColor = inicio;
    a.endColor = fin;
    a.maxParticles = 1500;
    return a;
}

// Particles that fade out in their own hue.
ParticleSettings Ajustes(float vida, float velocidad, float tamanio, float gravedad, Color inicio) {
    // The end colour repeats the start's red, green and blue with alpha 0: the golden {1.0, 0.86,
    // 0.3, 1.0} ends as {1.0, 0.86, 0.3, 0.0}, so it thins out without darkening.
    return Ajustes(vida, velocidad, tamanio, gravedad, inicio, Color(glm::vec3(inicio), 0.0f));
}

}  // namespace

// Slots without a system are left out, so callers get no null entries. The canvas is looked up on
// the pop-up component's own object, which is why ConstruirEfectos must put both on the same one.
std::vector<Component*> EfectosDeNotas::SobrePlayfield() const {
    std::vector<Component*> v;
    if (particulas)
        for (SistemaDeParticulas* s : particulas->ArrayDeParticulas())
            if (s) v.push_back(s);
    if (precision)
        if (auto* c = precision->GetComponent<Canvas>()) v.push_back(c);
    return v;
}

EfectosDeNotas ConstruirEfectos(MngGameplay& gameplay, Transform* padre) {
    EfectosDeNotas out;
    out.raiz = GameObject::Create("EfectosDeNotas", padre);
    Transform* raiz = &out.raiz->transform();
    // Kept in a component of the root and not in a local, because the systems go on pointing to it
    // after this function returns.
    const Material* mat = &out.raiz->AddComponent<RecursosDeEfectos>()->particulas;

    // A hit: a quick ring of sparks, a second smaller puff most of the time, and a light stream while held.
    const Receta tocada{"EfectosNotaTocada", TipoDeForma::Cono,
                        Ajustes(0.4f, 1.4f, 0.055f, -3.0f, Colors::White), 90.0f,
                        {{0.0f, 18, 18, 1, 0.01f, 1.0f}, {0.06f, 8, 8, 2, 0.05f, 0.6f}}};
    // A loss: heavy dark embers that fall, a short stream along a lost hold.
    const Receta perdida{"EfectosNotaPerdida", TipoDeForma::Esfera,
                         Ajustes(0.6f, 0.7f, 0.06f, -4.0f, {0.9f, 0.18f, 0.22f, 1.0f}, {0.3f, 0.0f, 0.05f, 0.0f}), 60.0f,
                         {{0.0f, 14, 14, 1, 0.01f, 1.0f}}};
    // Extra flourishes for the three best levels: a wide golden flash, a blue spray, a small green puff.
    const Receta porPrecision[] = {
        {"EfectoPerfect", TipoDeForma::Circulo, Ajustes(0.55f, 2.0f, 0.04f, -1.5f, {1.0f, 0.86f, 0.3f, 1.0f}), 0.0f,
         {{0.0f, 26, 26, 1, 0.01f, 1.0f}, {0.12f, 10, 10, 1, 0.01f, 0.5f}}},
        {"EfectoGreat", TipoDeForma::Circulo, Ajustes(0.45f, 1.6f, 0.035f, -2.0f, {0.4f, 0.75f, 1.0f, 1.0f}), 0.0f,
         {{0.0f, 14, 14, 1, 0.01f, 1.0f}}},
        {"EfectoGood", TipoDeForma::Circulo, Ajustes(0.35f, 1.1f, 0.035f, -2.5f, {0.5f, 1.0f, 0.55f, 1.0f}), 0.0f,
         {{0.0f, 8, 8, 1, 0.01f, 1.0f}}},
    };

    auto* efectos = out.raiz->AddComponent<EfectosParticulasNotas>();
    efectos->gameplay = &gameplay;
    efectos->efectosNotaTocada = Sistema(tocada, raiz, mat, 11);
    efectos->efectosNotaPerdida = Sistema(perdida, raiz, mat, 12);
    // The position in the table matters: EfectosParticulasNotas pairs system i with precision i of
    // the definition, so the recipes must stay in that order. The loop ends at the shorter of the
    // two lists, and the seeds go on from 13.
    for (std::size_t i = 0; i < std::size(porPrecision) && i < efectos->efectosSegunPrecision.size(); ++i)
        efectos->efectosSegunPrecision[i] = Sistema(porPrecision[i], raiz, mat, 13 + static_cast<std::uint32_t>(i));
    out.particulas = efectos;

    // The pop-up: a text that pops for a little over half a second and then returns to the pool.
    auto* canvas = GameObject::Create("CanvasPrecision", raiz);
    canvas->AddComponent<Canvas>()->routePointers = false;
    GameObject* plantilla = NewUiObject("TextoPrecision", &canvas->transform())->gameObject();
    plantilla->GetComponent<RectTransform>()->sizeDelta = {320.0f, 80.0f};
    auto* ui = plantilla->AddComponent<Text>();
    ui->shadow = true;
    ui->fontSize = 52.0f;
    auto* texto = plantilla->AddComponent<TextoEmergente>();
    // Copied from the text, so the font size has to be set before this line.
    texto->tamanio = ui->fontSize;
    // The animator's state and the one OnCompleteAnimHit waits for must have the same name, so
    // both take it from `estadoPop`; a mismatch would leave the end of the pop unnoticed.
    plantilla->AddComponent<ComponenteAnimator>()->animator.SetStateLength(texto->estadoPop, 0.55f);
    plantilla->AddComponent<OnCompleteAnimHit>()->estado = texto->estadoPop;
    auto* precision = canvas->AddComponent<UIEfectosPrecisionNota>();
    precision->gameplay = &gameplay;
    precision->templateTexto = texto;
    out.precision = precision;
    return out;
}

}  // namespace rieles
