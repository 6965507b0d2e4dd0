#pragma once
// An object pool: a component that makes copies of a template object ahead and hands out idle ones.
//
// When created it makes `startSize` inactive copies under `parent` (made as "Padre de <template name>"
// when none is set). GetObj() activates and returns the first copy that is not active in the scene; when
// all are busy it makes a new one if `canGrow`, otherwise it returns none. A copy is handed back by
// deactivating it. Copies destroyed by someone else drop out of the pool.

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace rieles {

class Pool : public Component {
public:
    Pool() = default;
    Pool(Prefab templateObject, int startSize, bool canGrow = true, Transform* parent = nullptr);

    Prefab prefab;  // the template object
    Transform* parent = nullptr;
    int startSize = 0;
    bool canGrow = true;
    std::vector<Ref<GameObject>> _myObjects;

    // An idle copy, now active; nullptr when all are busy and the pool may not grow.
    GameObject* GetObj();

protected:
    void Awake() override;

private:
    GameObject* MakeCopy();
    Transform* Holder();
    Ref<GameObject> parentRef_;
};

}  // namespace rieles
