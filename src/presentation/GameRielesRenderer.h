#pragma once
// The rails and notes of the gameplay screen, rebuilt every frame as immediate mesh draws from the gameplay
// state: per rail a button (cap + body) and the rail (cap + body), a flat marker at the zero line, and per
// note in view a near cap, a body and a far cap. No object per note or per rail.
//
// The renderer reads the gameplay state through FuenteDeRieles (the gameplay manager implements it) and gets
// the level clock from the timeline: ClipStart once, TiempoEntregado on every evaluation. Dibujar runs late
// in every frame while the renderer is shown.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "level/Nota.h"
#include "presentation/RielesGeometria.h"

namespace rieles {

// The game's notes, held by shared pointer in the level's list.
template <>
struct RielesGeometria::NotaAcceso<NotaPtr> {
    // A missing entry reads as a fully held tap note at time 0, which is never drawn.
    static double Segundo(const NotaPtr& n) { return n ? n->segundo : 0.0; }
    static double Duracion(const NotaPtr& n) { return n ? n->duracion : 0.0; }
    static double DuracionTocado(const NotaPtr& n) { return n ? n->duracionTocado : 0.0; }
    static double SegundoFinal(const NotaPtr& n) { return n ? n->SegundoFinal() : 0.0; }
    static double SegundoConDuracionTocada(const NotaPtr& n) { return n ? n->SegundoConDuracionTocada() : 0.0; }
    static bool Tocada(const NotaPtr& n) { return !n || n->Tocada(); }
    static bool Bloqueada(const NotaPtr& n) { return n && n->bloqueada; }
    static int Posicion(const NotaPtr& n) { return n ? n->posicion : -1; }
};

// What the renderer reads from the gameplay manager.
template <class NotaT>
class FuenteDeRieles {
public:
    virtual ~FuenteDeRieles() = default;
    virtual int CantidadSeccionesRiel() const = 0;
    virtual float AnchoTotal() const = 0;
    virtual bool RielTocado(int riel) const = 0;
    virtual double Tiempo() const = 0;
    virtual double RetrasoPermitido() const = 0;
    virtual bool Editando() const = 0;
    virtual bool BorrandoNotas() const = 0;
    virtual glm::vec3 OffsetCeroEditando() const = 0;
    // Local-to-world matrix of the zero-line marker (posicionTiempoCero).
    virtual glm::mat4 DestinoLocalToWorld() const = 0;
    // Seconds of song shown ahead of the clock.
    virtual double TiempoFuturoMostrado() const = 0;
    // The level shown (its identity tells when the editor replaced it) and its notes in order of time.
    virtual const void* LevelData() const = 0;
    virtual std::vector<NotaT>* Notas() = 0;
    // Whether the space bar is held (the lower end of the range then scans from one note earlier).
    virtual bool EspacioApretado() const { return false; }
};

template <class NotaT, class A = RielesGeometria::NotaAcceso<NotaT>>
class GameRielesRenderer {
public:
    // Settings.
    FuenteDeRieles<NotaT>* gameplay = nullptr;
    const Mesh* topeDeNota = nullptr;
    const Mesh* cuerpoDeNota = nullptr;
    std::shared_ptr<Texture> spritePuntoCero;  // picture of the zero-line marker
    const Mesh* spriteOutline = nullptr;       // the marker picture's outline (a unit quad when not set)
    const Material* materialNota = nullptr;
    const Material* materialPuntoCero = nullptr;
    const Material* materialRiel = nullptr;
    float escalaBotonCero = 1.0f;
    float longitudTotal = 12.0f;
    float offsetPuntoCero = 1.0f;
    float espacioProporcionalEntreRieles = 0.05f;
    float factorAnchoNotas = 0.95f;
    float altoNotas = 0.1f;
    std::string parametroColorShader = "_BaseColor";
    Color colorNotaBloqueada = Colors::Black;
    Color colorModoBorrar = Colors::Red;
    float anguloBotonApretado = 5.0f;
    glm::vec3 offsetBotonApretado{0.0f, -0.1f, 0.0f};
    float largoBotones = 1.0f;
    std::string parametroFadeShaderRieles = "_DepthFadeRieles";
    float factorComienzoTransparencia = 0.5f;
    bool invertirDebug = false;
    int layer = 0;

    // State.
    double t = 0.0;
    const void* levelData = nullptr;
    std::vector<NotaT>* notas = nullptr;
    std::int32_t indiceMenorVisible = 0;
    std::int32_t indiceMayorVisible = 0;
    const Material* materialNotaActual = nullptr;
    MaterialPropertyBlock materialPropertyBlockSinNada;
    MaterialPropertyBlock mpbNotaPerdida;
    MaterialPropertyBlock mpbModoBorrar;
    MaterialPropertyBlock mpbSprite;
    Mesh spritePuntoCeroMesh{"PuntoCero"};
    bool spriteMeshListo = false;
    glm::mat4 tempMatriz{1.0f};
    glm::mat4 rotBotonApretado{1.0f};
    glm::mat4 rotacion180grados = glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), glm::vec3(0, 1, 0));
    glm::mat4 rotacionBotonPuntoCero = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
    std::vector<float> xPosSegunRiel = std::vector<float>(1, 0.0f);
    float anchoRieles = 1.0f;
    float espacioEntreRieles = 0.0f;
    float zDestinoNotas = 0.0f;

    // Read properties.
    FuenteDeRieles<NotaT>* Gameplay() const { return gameplay; }
    float AnchoTotal() const { return gameplay ? gameplay->AnchoTotal() : 1.0f; }
    bool Invertir() const { return invertirDebug || (gameplay && gameplay->Editando()); }
    double TiempoFuturoMostrado() const { return gameplay ? gameplay->TiempoFuturoMostrado() : 1.0; }
    float AnchoRieles() const {
        return RielesGeometria::AnchoRieles(AnchoTotal(), espacioProporcionalEntreRieles,
                                            gameplay ? gameplay->CantidadSeccionesRiel() : 1);
    }
    float RadioNotas() const { return AnchoRieles() * factorAnchoNotas * 0.5f; }
    std::int32_t CountVisibles() const { return indiceMayorVisible - indiceMenorVisible + 1; }
    const Material* MaterialNotaActual() const { return materialNotaActual ? materialNotaActual : materialNota; }

    // The combo bonus step changed: notes and buttons take its material (none: the normal one).
    void CambioDeBonus(const Material* materialDeNotas) { materialNotaActual = materialDeNotas; }

    float ProgresoDeTiempo(double tiempoBuscado) const {
        return RielesGeometria::ProgresoDeTiempo(tiempoBuscado, t, TiempoFuturoMostrado(), Invertir());
    }
    glm::vec3 Pos3DEnDestinoSpace(float progresoNota, int riel) const {
        return {RielesGeometria::XDeRiel(anchoRieles, espacioEntreRieles, AnchoTotal(), riel), 0.0f,
                RielesGeometria::ZDeProgreso(progresoNota, longitudTotal, zDestinoNotas)};
    }
    glm::mat4 Transform3DNota(float progresoNota, int riel) const {
        const glm::vec3 p = Pos3DEnDestinoSpace(progresoNota, riel);
        glm::mat4 m = glm::scale(glm::mat4(1.0f), glm::vec3(anchoRieles, altoNotas, anchoRieles));
        m[3][0] = p.x;
        m[3][2] = p.z;
        return Destino() * m;
    }
    glm::mat4 Transform3DNota(const NotaT& nota) const {
        return Transform3DNota(ProgresoDeTiempo(A::SegundoConDuracionTocada(nota)), A::Posicion(nota));
    }

    // The timeline's clip starts: load the notes and find the range in view.
    void ClipStart() {
        if (!gameplay || !MaterialNotaActual()) return;
        materialPropertyBlockSinNada.Clear();
        mpbNotaPerdida.Clear();
        mpbNotaPerdida.SetColor(parametroColorShader, colorNotaBloqueada);
        mpbModoBorrar.Clear();
        mpbModoBorrar.SetColor(parametroColorShader, colorModoBorrar);
        levelData = gameplay->LevelData();
        notas = gameplay->Notas();
        if (!notas) return;
        const auto r = RielesGeometria::RangoInicial<NotaT, A>(*notas, t, TiempoFuturoMostrado());
        indiceMenorVisible = r.menor;
        indiceMayorVisible = r.mayor;
    }

    // The timeline hands in the clock.
    void TiempoEntregado(double tiempo) {
        if (!notas || notas->empty()) return;
        const bool editando = gameplay && gameplay->Editando();
        if (editando && gameplay->LevelData() != levelData) {
            levelData = gameplay->LevelData();
            notas = gameplay->Notas();
            t = 0.0;
            indiceMenorVisible = indiceMayorVisible = 0;
            if (!notas) return;
        }
        const auto n = static_cast<std::int32_t>(notas->size());
        if ((editando && indiceMenorVisible >= n) || indiceMayorVisible >= n) {
            t = 0.0;
            indiceMenorVisible = indiceMayorVisible = 0;
        }
        const double t0 = t;
        t = tiempo;
        RielesGeometria::RangoVisible r{indiceMenorVisible, indiceMayorVisible};
        RielesGeometria::ActualizarRango<NotaT, A>(*notas, r, t0, tiempo, TiempoFuturoMostrado(),
                                                   gameplay && gameplay->EspacioApretado());
        indiceMenorVisible = r.menor;
        indiceMayorVisible = r.mayor;
    }

    // Builds the marker mesh from the marker picture.
    void GenerarSpriteMesh() {
        if (!spritePuntoCero) return;
        rotacionBotonPuntoCero = glm::scale(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0)),
                                            glm::vec3(escalaBotonCero));
        if (mpbSprite.FindTexture("_BaseMap") != spritePuntoCero.get()) {
            mpbSprite.Clear();
            mpbSprite.SetTexture("_BaseMap", spritePuntoCero);
        }
        if (!spriteMeshListo) {
            const Mesh quad = spriteOutline ? *spriteOutline : Meshes::Quad();
            spritePuntoCeroMesh.vertices = quad.vertices;
            spritePuntoCeroMesh.uv = quad.uv;
            spritePuntoCeroMesh.indices = quad.indices;
            spritePuntoCeroMesh.RecalculateNormals();
            spritePuntoCeroMesh.RecalculateBounds();
            spriteMeshListo = true;
        }
    }

    // Late in the frame: submit the whole playfield.
    void Dibujar() {
        if (!gameplay) return;
        const glm::mat4 destino = gameplay->DestinoLocalToWorld();
        const auto draw = [&](const Mesh* mesh, const glm::mat4& x, const Material* mat,
                              const MaterialPropertyBlock* block) {
            if (mesh && mat) Graphics::DrawMesh(*mesh, destino * x, *mat, block, layer);
        };

        if (const Camera* cam = Camera::Main()) {
            const glm::vec3 pos = glm::vec3(destino[3]);
            const glm::vec3 forward = glm::normalize(glm::vec3(destino[2]));
            const glm::vec3 f = pos + forward * longitudTotal * factorComienzoTransparencia;
            const glm::vec3 e = pos + forward * longitudTotal;
            ShaderGlobals::SetVector(parametroFadeShaderRieles,
                                     {cam->WorldToCameraLocal(f).z, cam->WorldToCameraLocal(e).z, 0.0f, 0.0f});
        }

        const int n = std::max(gameplay->CantidadSeccionesRiel(), 1);
        const float anchoTotal = gameplay->AnchoTotal();
        espacioEntreRieles = anchoTotal * espacioProporcionalEntreRieles;
        anchoRieles = AnchoRieles();
        tempMatriz = glm::scale(glm::mat4(1.0f), glm::vec3(anchoRieles, altoNotas, anchoRieles));
        rotBotonApretado =
            glm::rotate(glm::translate(glm::mat4(1.0f), offsetBotonApretado), glm::radians(anguloBotonApretado),
                        glm::vec3(1, 0, 0));
        GenerarSpriteMesh();

        const Material* matNota = MaterialNotaActual();
        xPosSegunRiel.assign(static_cast<std::size_t>(n), 0.0f);
        const glm::mat4 identidad(1.0f);
        for (int i = 0; i < n; ++i) {
            const float x = RielesGeometria::XDeRiel(anchoRieles, espacioEntreRieles, anchoTotal, i);
            xPosSegunRiel[static_cast<std::size_t>(i)] = x;
            tempMatriz[3][0] = x;
            const glm::mat4& b = gameplay->RielTocado(i) ? rotBotonApretado : identidad;
            draw(topeDeNota, b * tempMatriz, matNota, nullptr);
            draw(topeDeNota, tempMatriz, materialRiel, nullptr);
            tempMatriz[2][2] = largoBotones;
            draw(cuerpoDeNota, b * tempMatriz, matNota, nullptr);
            tempMatriz[2][2] = longitudTotal;
            draw(cuerpoDeNota, tempMatriz, materialRiel, nullptr);
            tempMatriz[2][2] = anchoRieles;
        }

        tempMatriz[2][2] *= factorAnchoNotas;
        tempMatriz[0][0] *= factorAnchoNotas;
        zDestinoNotas = gameplay->Editando() ? gameplay->OffsetCeroEditando().z : offsetPuntoCero;
        tempMatriz[3][2] = zDestinoNotas;

        if (materialPuntoCero && spriteMeshListo) {
            for (int i = 0; i < n; ++i) {
                tempMatriz[3][0] = xPosSegunRiel[static_cast<std::size_t>(i)];
                draw(&spritePuntoCeroMesh, tempMatriz * rotacionBotonPuntoCero, materialPuntoCero, &mpbSprite);
            }
        }

        if (!notas || notas->empty() || indiceMenorVisible > indiceMayorVisible) return;
        const bool invertir = Invertir();
        const double s = invertir ? -1.0 : 1.0;
        const double v = TiempoFuturoMostrado();
        const double tl = gameplay->Tiempo() - gameplay->RetrasoPermitido();
        const bool borrando = gameplay->BorrandoNotas();
        const float anchoNota = anchoRieles * factorAnchoNotas;
        const auto z = [&](float p) { return RielesGeometria::ZDeProgreso(p, longitudTotal, zDestinoNotas); };
        const auto count = static_cast<std::int32_t>(notas->size());
        const std::int32_t hasta = std::min(indiceMayorVisible, count - 1);
        for (std::int32_t idx = std::max(indiceMenorVisible, 0); idx <= hasta; ++idx) {
            const NotaT& nota = (*notas)[static_cast<std::size_t>(idx)];
            const bool tocada = A::Tocada(nota);
            const bool bloqueada = A::Bloqueada(nota);
            const double duracion = A::Duracion(nota);
            if (tocada && A::DuracionTocado(nota) >= duracion) continue;
            const float pH = static_cast<float>(1.0 - s * (A::SegundoConDuracionTocada(nota) - t) / v);
            float pT = pH;
            if (duracion != 0.0) pT = static_cast<float>(1.0 - s * (A::SegundoFinal(nota) - t) / v);
            if (pT == pH && (tocada || bloqueada)) continue;
            if (!invertir && A::SegundoFinal(nota) < tl) continue;
            const int riel = A::Posicion(nota);
            if (riel < 0 || riel >= n) continue;  // not on a rail of this layout
            const MaterialPropertyBlock* block = bloqueada ? &mpbNotaPerdida
                                                 : borrando ? &mpbModoBorrar
                                                            : &materialPropertyBlockSinNada;
            float pA = invertir ? pT : pH;
            const float pB = invertir ? pH : pT;
            tempMatriz[3][0] = xPosSegunRiel[static_cast<std::size_t>(riel)];
            if (duracion > 0.0 && bloqueada && A::SegundoConDuracionTocada(nota) < tl)
                pA = static_cast<float>(1.0 - s * (tl - t) / v);
            const float zA = z(pA);
            tempMatriz[3][2] = zA;
            draw(topeDeNota, tempMatriz, matNota, block);
            tempMatriz[2][2] = std::abs(z(pB) - zA);
            draw(cuerpoDeNota, tempMatriz, matNota, block);
            tempMatriz[2][2] = anchoNota;
            if (pB != pA) tempMatriz[3][2] = z(pB);
            draw(topeDeNota, tempMatriz * rotacion180grados, matNota, block);
        }
    }

    glm::mat4 Destino() const { return gameplay ? gameplay->DestinoLocalToWorld() : glm::mat4(1.0f); }
};

}  // namespace rieles
