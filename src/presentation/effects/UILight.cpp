/*
 * Applies one alpha to the images of an object and its descendants, visiting the tree with an
 * explicit stack rather than recursion.
 */
#include "presentation/effects/UILight.h"

#include "engine/ui/Ui.h"

#include <vector>

namespace rieles {

void UILight::SetAlpha(float alpha) {
    std::vector<Transform*> pendientes{&transform()};
    while (!pendientes.empty()) {
        Transform* t = pendientes.back();
        pendientes.pop_back();
        for (auto* img : t->gameObject()->GetComponents<Image>()) img->color.a = alpha;
        for (Transform* h : t->Children()) pendientes.push_back(h);
    }
}

}  // namespace rieles
