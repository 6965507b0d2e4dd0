#pragma once
// The song's scene started in a test as the game builds it (for the level chosen in the global state), with
// its navigations kept in a list instead of made: a test reads where the scene asked to go, and no other scene
// is loaded under it. A scene that cannot start fails the test with its reason.

#include "app/EscenaDeCancion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rieles::test {

// The scene made at once, or nullptr (the test has failed) when it does not start. `transiciones` (if given)
// gets each scene it asked to go to.
inline app::EscenaDeCancion* EmpezarCancion(app::EscenaDeCancion::Opciones o = {},
                                            std::vector<std::string>* transiciones = nullptr) {
    o.transicion = [transiciones](const std::string& escena) {
        if (transiciones) transiciones->push_back(escena);
    };
    auto* cancion = GameObject::Create("EscenaDeCancion")->AddComponent<app::EscenaDeCancion>(std::move(o));
    if (cancion->Error().empty()) return cancion;
    ADD_FAILURE() << "the song scene does not start: " << cancion->Error();
    return nullptr;
}

// The scene loaded as a scene change loads it (the scene before goes whole, as a watched replay needs), with
// `paso` running the frames until it is built (false from it: the window closed). nullptr (the test has
// failed) when it is not built or does not start.
inline app::EscenaDeCancion* CargarCancion(const std::function<bool()>& paso,
                                           std::vector<std::string>* transiciones = nullptr) {
    static app::EscenaDeCancion* construida = nullptr;
    static std::vector<std::string>* destino = nullptr;
    destino = transiciones;
    if (!SceneManager::IsRegistered("CancionDePrueba"))
        SceneManager::Register("CancionDePrueba", [](Scene&) {
            app::EscenaDeCancion::Opciones o;
            o.transicion = [](const std::string& escena) {
                if (destino) destino->push_back(escena);
            };
            construida = GameObject::Create("EscenaDeCancion")->AddComponent<app::EscenaDeCancion>(std::move(o));
        });
    construida = nullptr;
    EXPECT_TRUE(SceneManager::LoadScene("CancionDePrueba"));
    for (int i = 0; i < 5 && !construida; ++i)
        if (!paso()) break;
    if (!construida) {
        ADD_FAILURE() << "the song scene was not built";
        return nullptr;
    }
    if (construida->Error().empty()) return construida;
    ADD_FAILURE() << "the song scene does not start: " << construida->Error();
    return nullptr;
}

}  // namespace rieles::test
