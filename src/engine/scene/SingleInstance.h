#pragma once
// Components that exist once: the first one to wake registers itself as T::Instance(); a later copy
// destroys its own object and gets none of its callbacks. When the registered one is destroyed, the slot
// frees up. Persistent ones keep their object across scene loads.
//
//     class GlobalData : public SingleInstance<GlobalData> { ... };              // kept across loads
//     class MngGameplay : public SingleInstance<MngGameplay, Lifetime::Scene> { ... };

#include "engine/scene/GameObject.h"

namespace rieles {

enum class Lifetime { Persistent, Scene };

template <typename T, Lifetime L = Lifetime::Persistent>
class SingleInstance : public Component {
public:
    static T* Instance() { return instance_; }
    static bool HasInstance() { return instance_ != nullptr; }

protected:
    bool WillAwake() override {
        if (instance_ != nullptr && instance_ != this) {
            Destroy(gameObject());
            return false;
        }
        instance_ = static_cast<T*>(this);
        if constexpr (L == Lifetime::Persistent) DontDestroyOnLoad(gameObject());
        return true;
    }
    void WasDestroyed() override {
        if (instance_ == this) instance_ = nullptr;
    }

private:
    static inline T* instance_ = nullptr;
};

}  // namespace rieles
