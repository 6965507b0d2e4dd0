/*
 * The caller writes the public fields and the renderer reads them through the FuenteDeRieles
 * overrides; nothing here advances the clock or edits the notes.
 */
#pragma once
// A gameplay state held in plain fields, for showing a note list without a gameplay manager (previews,
// benchmarks, window checks).

#include <vector>

#include "presentation/GameRielesRenderer.h"

namespace rieles {

class FuenteDeRielesFija final : public FuenteDeRieles<NotaPtr> {
public:
    int rieles = 4;
    float anchoTotal = 1.0f;
    std::vector<bool> tocados = std::vector<bool>(4, false);
    // Dibujar compares tiempo minus retraso with the note ends: at 0.0 and 1.0, a note ending
    // before -1.0 is skipped.
    double tiempo = 0.0;
    double retraso = 1.0;
    double futuro = 4.2;
    glm::mat4 destino{1.0f};
    std::vector<NotaPtr> notas;

    int CantidadSeccionesRiel() const override { return rieles; }
    float AnchoTotal() const override { return anchoTotal; }
    bool RielTocado(int r) const override {
        // rieles may exceed the four default entries; the extra rails then read as untouched.
        return r >= 0 && static_cast<std::size_t>(r) < tocados.size() && tocados[static_cast<std::size_t>(r)];
    }
    double Tiempo() const override { return tiempo; }
    double RetrasoPermitido() const override { return retraso; }
    bool Editando() const override { return false; }
    bool BorrandoNotas() const override { return false; }
    glm::vec3 OffsetCeroEditando() const override { return {0.0f, 0.0f, 1.0f}; }
    glm::mat4 DestinoLocalToWorld() const override { return destino; }
    double TiempoFuturoMostrado() const override { return futuro; }
    const void* LevelData() const override { return this; }
    // ClipStart keeps this pointer, so this object must outlive the renderer's use of it.
    std::vector<NotaPtr>* Notas() override { return &notas; }
};

}  // namespace rieles
