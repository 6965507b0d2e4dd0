#include "menus/PuestoDelPersonaje.h"

#include "engine/render/Camera.h"
#include "wardrobe/PersonajeVosk.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace rieles {

void PuestoDelPersonaje::LateUpdate() {
    if (!personaje || personaje->IsDestroyed() || !puesto || !canvas) return;
    const Camera* cam = Camera::Main();
    const bool tapado = oculto && oculto();
    personaje->visible = cam && !tapado && puesto->gameObject()->ActiveInHierarchy();
    if (!personaje->visible) return;
    const UiRect r = puesto->WorldRect();
    const float k = canvas->ScaleFactor();
    const float altoPx = r.Size().y * k;
    if (altoPx <= 1.0f || cam->pixelHeight <= 0) return;
    const float tanMedio = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    const float distancia = altura * static_cast<float>(cam->pixelHeight) / (altoPx * 2.0f * tanMedio);
    const Ray rayo = cam->ScreenPointToRay(r.Center() * k);
    const glm::vec3 arriba = cam->rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    // The figure's middle (half its height above its feet) on the ray.
    const float escala = altura / 2.2f;
    const glm::vec3 pies = rayo.GetPoint(distancia) - arriba * (altura * 0.5f);
    const glm::vec3 f = cam->Forward();
    Transform& t = personaje->transform();
    t.SetLocalPosition(pies);
    t.SetLocalRotation(glm::angleAxis(std::atan2(-f.x, -f.z), glm::vec3(0.0f, 1.0f, 0.0f)));
    t.SetLocalScale(glm::vec3(escala));
}

}  // namespace rieles
