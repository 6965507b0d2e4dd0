#pragma once
// The note hit effects of a gameplay scene in one call: the hit, lost and per-precision particle systems,
// the component that fires them, and the precision pop-up pool with its template text.
#include "presentation/effects/EfectosParticulasNotas.h"
#include "presentation/effects/UIEfectosPrecisionNota.h"

namespace rieles {

class MngGameplay;

// The materials the effects draw with; they live on the effects' root object.
class RecursosDeEfectos final : public Component {
public:
    Material particulas{"Particulas", ShaderKind::Unlit, RenderQueue::Transparent};
};

struct EfectosDeNotas {
    GameObject* raiz = nullptr;
    EfectosParticulasNotas* particulas = nullptr;
    UIEfectosPrecisionNota* precision = nullptr;
    // What of them is drawn over the playfield: the particle systems and the precision texts' canvas.
    std::vector<Component*> SobrePlayfield() const;
};

// Builds the effects for `gameplay` under a new root object "EfectosDeNotas" (under `padre` when given).
EfectosDeNotas ConstruirEfectos(MngGameplay& gameplay, Transform* padre = nullptr);

}  // namespace rieles
