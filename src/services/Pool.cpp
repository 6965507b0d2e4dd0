/*
 * Keeps copies of a template object in a list for reuse. Awake fills it through MakeCopy, which
 * hangs every copy under the transform that Holder supplies. GetObj searches the same list first
 * and comes back to MakeCopy when no copy is idle and growth is allowed.
 */
#include "services/Pool.h"

#include <algorithm>

namespace rieles {

Pool::Pool(Prefab templateObject, int size, bool grow, Transform* holder)
    : prefab(std::move(templateObject)), parent(holder), startSize(size), canGrow(grow) {}

void Pool::Awake() {
    if (parent != nullptr) parentRef_ = parent->gameObject()->ref();
    Holder();
    _myObjects.reserve(static_cast<std::size_t>(std::max(startSize, 0)));
    for (int i = 0; i < startSize; ++i) MakeCopy();
}

Transform* Pool::Holder() {
    // A holder destroyed from outside (say, with its scene) is made anew rather than used after it is gone.
    if (parent != nullptr && !parentRef_) parent = nullptr;
    if (parent == nullptr) {
        GameObject* holder = GameObject::Create("Padre de " + prefab.name);
        parentRef_ = holder->ref();
        parent = &holder->transform();
    }
    return parent;
}

GameObject* Pool::MakeCopy() {
    GameObject* copy = GameObject::Instantiate(prefab, Holder(), false);
    if (copy != nullptr) _myObjects.push_back(copy->ref());
    return copy;
}

GameObject* Pool::GetObj() {
    // Dead references must leave the list before the loop below dereferences its entries. A copy
    // already marked for destruction goes too, so it is not handed out just before it disappears.
    std::erase_if(_myObjects, [](const Ref<GameObject>& r) { return !r || r->IsDestroyPending(); });
    for (const Ref<GameObject>& r : _myObjects) {
        if (!r->ActiveInHierarchy()) {
            r->SetActive(true);
            return r.Get();
        }
    }
    if (!canGrow) return nullptr;
    GameObject* copy = MakeCopy();
    if (copy != nullptr) copy->SetActive(true);
    return copy;
}

}  // namespace rieles
