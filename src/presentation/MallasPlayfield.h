#pragma once
// Meshes of the playfield, made in code: the rounded end piece of notes, buttons and rails, the stretchable
// middle piece, and the zero-line marker with its picture.

#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rieles::MallasPlayfield {

// Half a disc of unit diameter lying in the x-z plane, its straight side on z = 0 from x = -0.5 to 0.5 and
// its rounded side towards -z; from y = 0 to 1 (the top and the rounded wall: the playfield is always seen
// from above).
Mesh Tope(int segmentos = 8);
// A box across x -0.5..0.5, y 0..1, z 0..1 (top and sides; its bottom and ends are left open).
Mesh Cuerpo();
// Fewer vertices for notes far away, where they are a few pixels wide: the rim's `segmentos` points are
// shared by the top and the wall (one normal each, no seams), and the wall is only on the side towards the
// player (-z), the only one the camera sees. `completa`: the whole disc (an even count of segments) of a tap note (both caps and its
// empty body in one mesh); otherwise the half disc of a cap, as Tope. `pared` false: the top alone.
Mesh NotaLejana(int segmentos, bool completa, bool pared);
// The marker picture: a bright ring with a soft centre, `size` pixels square.
std::shared_ptr<Texture> TexturaPuntoCero(int size = 64);
// The marker outline: a unit square in the x-y plane centred on the origin, texture coordinates 0..1.
Mesh SpritePuntoCero();

}  // namespace rieles::MallasPlayfield
