#pragma once
// The assets of the playfield made in code: the note cap and body meshes, the marker picture, the note, rail
// and marker materials, the materials of the combo bonus steps, and the camera that looks down the rails.
// One object per gameplay scene; the renderer points at its members.

#include <map>
#include <memory>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rieles {

class EscenaPlayfield {
public:
    EscenaPlayfield();

    Mesh tope;
    Mesh cuerpo;
    Mesh notaLejana[2];  // far notes' levels of detail: tap notes whole, and long notes' caps
    Mesh topeLejano[2];
    Mesh sprite;
    std::shared_ptr<Texture> texturaPuntoCero;
    Material materialNota{"Nota", ShaderKind::Lit};
    Material materialRiel{"Riel", ShaderKind::Rieles, RenderQueue::Transparent};
    Material materialPuntoCero{"PuntoCero", ShaderKind::Unlit, RenderQueue::Transparent};
    Camera camara;

    // Places the camera behind and above the zero line of rails `longitud` long (local z forward).
    void EncuadrarCamara(const glm::mat4& destino, float longitud, int pixelWidth, int pixelHeight);

    // The framing of a window: the rails' total width and the camera that shows them. A window at least as
    // tall as wide keeps the phone framing (rails one unit wide, a steep view); a wider one gets wider rails
    // and a camera further back and higher, reaching at 16:9 three units, so that the rails fill more than
    // half the width at the hit line and most of the height, and a far note of six rails stays some twenty
    // pixels wide at 720 lines. Between the two the framing moves smoothly.
    struct Encuadre {
        float anchoTotal = 1.0f;
        glm::vec3 posicion{0.0f, 1.35f, -1.05f};  // camera, local to the zero line
        float zMirada = 3.36f;                     // the local depth it looks at (on the rails' plane)
        float campoVertical = 65.0f;               // degrees
    };
    static Encuadre EncuadreDeVentana(int pixelWidth, int pixelHeight, float longitud = 12.0f);
    // Frames the camera for the window and returns the rails' total width to use (the gameplay manager's
    // anchoTotal, which also maps touches to rails). `reservaInferior`: the share of the window's height kept
    // clear at its foot (the editor's strip): the rounded near ends of the `rieles` rails' buttons then show
    // just above it, the view's top edge staying where it was (a wider lens turned down).
    float Encuadrar(const glm::mat4& destino, float longitud, int pixelWidth, int pixelHeight, float reservaInferior = 0.0f,
                    int rieles = 1);

    // The notes' material of a combo bonus step, by its name and tint (made on first use, one per name);
    // none for a step without a material name.
    const Material* MaterialDeBonus(const std::string& nombre, Color color);

    // Points the renderer at these assets.
    template <class R>
    void Configurar(R& renderer) {
        renderer.topeDeNota = &tope;
        renderer.cuerpoDeNota = &cuerpo;
        for (int i = 0; i < 2; ++i) {
            renderer.notaLejana[i] = &notaLejana[i];
            renderer.topeLejano[i] = &topeLejano[i];
        }
        renderer.spriteOutline = &sprite;
        renderer.spritePuntoCero = texturaPuntoCero;
        renderer.materialNota = &materialNota;
        renderer.materialRiel = &materialRiel;
        renderer.materialPuntoCero = &materialPuntoCero;
    }

private:
    // Turns the camera down and widens its lens so that the world point `cerca` shows at `fraccion` of the
    // height from the foot (when it shows lower), the view's top edge staying.
    void DejarLibreAbajo(glm::vec3 cerca, float fraccion);
    std::map<std::string, std::unique_ptr<Material>> bonus_;
};

}  // namespace rieles
