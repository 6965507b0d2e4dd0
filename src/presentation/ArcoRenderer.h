#pragma once
// A thick ring sector (a slab shaped like a piece of an annulus) with its own mesh, rebuilt every frame from
// its settings so that its angles and radii can be animated.
//
// The arc lies in the local x-y plane, angles measured from +x towards +y, with its thickness along z.

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/scene/GameObject.h"

namespace rieles {

// A scene component: every frame it draws with its object's local-to-world matrix and layer.
class ArcoRenderer : public Component {
public:
    // Settings.
    const Material* material = nullptr;
    bool colorearVertices = false;
    Color color{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t cantSegmentos = 24;
    float alto = 0.25f;
    float anguloInicial = 0.0f;  // degrees
    float anguloFinal = 180.0f;  // degrees
    float radioMenor = 0.5f;
    float radioMayor = 1.0f;

    int verticesParaMalla() const { return 8 * cantSegmentos + 16; }
    int triangulosParaMalla() const { return 24 * cantSegmentos + 12; }

    // Start-up check (also after settings change): at least one segment; arrays of the wrong size are
    // dropped so the next frame rebuilds them.
    void Start() override;
    // One frame: refresh the vertices and the mesh, then submit it with `localToWorld`.
    void Dibujar(const glm::mat4& localToWorld, int layer = 0);

    std::vector<glm::vec3> GenerarVertices();
    void ActualizarVertices(std::vector<glm::vec3>& v) const;
    std::unique_ptr<Mesh> GenerarMalla();
    void ActualizarMalla(Mesh& m) const;
    // Clears the mesh's vertex colours so the next frame applies the current `color` again.
    void ActualizarColores();

    const Mesh* malla() const { return malla_.get(); }
    const std::vector<glm::vec3>& vertices() const { return vertices_; }

protected:
    void Update() override;

private:
    float angIni_ = 0.0f;
    float angFin_ = 0.0f;
    std::unique_ptr<Mesh> malla_;
    std::vector<glm::vec3> vertices_;
};

}  // namespace rieles
