#pragma once
// Listening to a scene manager's events from a component whose life may end before or after the manager's.
#include "engine/core/Event.h"
#include "engine/scene/GameObject.h"

namespace rieles {

// Adds a listener that calls `f` only while the component lives, so an event that outlives the component
// never reaches it dead.
template <class... A, class F>
ListenerHandle EscucharMientrasViva(Event<A...>& evento, Component& c, F f) {
    return evento.AddListener([r = c.ref(), f](A... a) {
        if (r && !r->IsDestroyed()) f(a...);
    });
}

}  // namespace rieles
