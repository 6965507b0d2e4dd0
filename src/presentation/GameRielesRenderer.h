#pragma once
// The rails and notes of the gameplay screen, rebuilt every frame as immediate mesh draws from the gameplay
// state: per rail a button (cap + body) and the rail (cap + body), a flat marker at the zero line, and per
// note in view a near cap, a body and a far cap. No object per note or per rail.
//
// Level of detail: with the far meshes set and a main camera, a note whose end is narrower on screen than
// `pixelesDetalle[0]` draws that end with fewer vertices (narrower than `pixelesDetalle[1]`: fewer still), and
// such a tap note is one mesh (both caps; its body has no length). Notes wider than that, those around the
// zero line, draw exactly as without it. Notes of a rail overlapping almost wholly draw as one stretch (see
// pixelesFusion).
//
// The renderer reads the gameplay state through FuenteDeRieles (the gameplay manager implements it) and gets
// the level clock from the timeline: ClipStart once, TiempoEntregado on every evaluation. Dibujar runs late
// in every frame while the renderer is shown.

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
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
    // The editor's grid, drawn as lines across the rails: its times in order and how many parts a beat has
    // (the lines on whole beats show brighter). None outside the editor.
    virtual const std::vector<double>* TiemposDeGrilla() const { return nullptr; }
    virtual int PartesPorBeat() const { return 1; }
};

template <class NotaT, class A = RielesGeometria::NotaAcceso<NotaT>>
class GameRielesRenderer {
public:
    // Settings.
    FuenteDeRieles<NotaT>* gameplay = nullptr;
    const Mesh* topeDeNota = nullptr;
    const Mesh* cuerpoDeNota = nullptr;
    // Far notes: [0] below pixelesDetalle[0] on screen, [1] below pixelesDetalle[1]. A tap note's whole mesh
    // and a long note's cap; none: every note in full.
    const Mesh* notaLejana[2] = {nullptr, nullptr};
    const Mesh* topeLejano[2] = {nullptr, nullptr};
    float pixelesDetalle[2] = {40.0f, 14.0f};
    // Notes of one rail and colour that overlap so closely that their union differs from one long note over
    // them by scallops no deeper than this many pixels are drawn as that long note (a dense stretch costs as
    // much as one note). Without a camera: when the gap between centres is at most a tenth of the width.
    float pixelesFusion = 0.25f;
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
    // The editor's grid lines: colours of whole beats and of their parts, and thickness along the rails.
    Color colorLineaBeat{0.95f, 0.92f, 0.70f, 1.0f};
    Color colorLineaParte{0.42f, 0.47f, 0.72f, 1.0f};
    float grosorLineaBeat = 0.03f;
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
    MaterialPropertyBlock mpbLineaBeat, mpbLineaParte;
    Mesh spritePuntoCeroMesh{"PuntoCero"};
    bool spriteMeshListo = false;
    glm::mat4 tempMatriz{1.0f};
    glm::mat4 rotBotonApretado{1.0f};
    glm::mat4 rotacion180grados = glm::rotate(glm::mat4(1.0f), glm::radians(180.0f), glm::vec3(0, 1, 0));
    glm::mat4 rotacionBotonPuntoCero = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
    std::vector<float> xPosSegunRiel = std::vector<float>(1, 0.0f);
    // A stretch of notes of one rail drawn as one: from the near end of the first to the far end of the last.
    struct Tramo {
        int miembros = 0;
        float zA = 0.0f, zB = 0.0f;
        bool tap = false;  // a single tap note
        const MaterialPropertyBlock* block = nullptr;
    };
    std::vector<Tramo> tramos;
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
        mpbLineaBeat.Clear();
        mpbLineaBeat.SetColor(parametroColorShader, colorLineaBeat);
        mpbLineaParte.Clear();
        mpbLineaParte.SetColor(parametroColorShader, colorLineaParte);
        levelData = gameplay->LevelData();
        notas = gameplay->Notas();
        if (!notas) return;
        const auto r = RielesGeometria::RangoInicial<NotaT, A>(*notas, t, TiempoFuturoMostrado());
        indiceMenorVisible = r.menor;
        indiceMayorVisible = r.mayor;
    }

    // The timeline hands in the clock.
    void TiempoEntregado(double tiempo) {
        // The editor may have replaced the level (its old note list is gone): its identity is checked before
        // the notes are read.
        const bool editando = gameplay && gameplay->Editando();
        if (editando && gameplay->LevelData() != levelData) {
            levelData = gameplay->LevelData();
            notas = gameplay->Notas();
            t = 0.0;
            indiceMenorVisible = indiceMayorVisible = 0;
        }
        if (!notas || notas->empty()) return;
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

        DibujarGrilla(draw, matNota);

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
        // Draws a rail's stretch: a far tap note as one mesh; anything else as a near cap, a body and a far cap,
        // each cap in the detail its own end needs.
        const auto dibujarTramo = [&](int riel, const Tramo& tr) {
            if (tr.miembros == 0) return;
            const float x = xPosSegunRiel[static_cast<std::size_t>(riel)];
            tempMatriz[3][0] = x;
            tempMatriz[3][2] = tr.zA;
            const int nivelA = NivelDeDetalle(x, tr.zA);
            if (tr.tap && nivelA > 0) {
                draw(notaLejana[nivelA - 1], tempMatriz, matNota, tr.block);
                return;
            }
            draw(nivelA > 0 ? topeLejano[nivelA - 1] : topeDeNota, tempMatriz, matNota, tr.block);
            tempMatriz[2][2] = std::abs(tr.zB - tr.zA);
            draw(cuerpoDeNota, tempMatriz, matNota, tr.block);
            tempMatriz[2][2] = anchoNota;
            tempMatriz[3][2] = tr.zB;
            const int nivelB = tr.tap ? nivelA : NivelDeDetalle(x, tr.zB);
            draw(nivelB > 0 ? topeLejano[nivelB - 1] : topeDeNota, tempMatriz * rotacion180grados, matNota, tr.block);
        };
        tramos.assign(static_cast<std::size_t>(n), Tramo{});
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
            if (duracion > 0.0 && bloqueada && A::SegundoConDuracionTocada(nota) < tl)
                pA = static_cast<float>(1.0 - s * (tl - t) / v);
            float zA = z(pA);
            float zB = pB != pA ? z(pB) : zA;
            if (invertir) {
                // Inverted, the notes still to come lie towards the player without end: past the rails' near
                // end (local z 0) they would swell under the camera into shapes over the screen's foot. Only
                // what lies on the rails is drawn: a long note from the near end on.
                if (std::max(zA, zB) < 0.0f) continue;
                zA = std::max(zA, 0.0f);
                zB = std::max(zB, 0.0f);
            }
            Tramo& tr = tramos[static_cast<std::size_t>(riel)];
            const float lo = std::min(zA, zB), hi = std::max(zA, zB);
            if (tr.miembros > 0 && tr.block == block && pixelesFusion > 0.0f) {
                const float trLo = std::min(tr.zA, tr.zB), trHi = std::max(tr.zA, tr.zB);
                const float hueco = HuecoDeFusion(xPosSegunRiel[static_cast<std::size_t>(riel)], trHi);
                if (lo <= trHi + hueco && hi >= trLo - hueco) {  // overlapping closely: one stretch
                    tr = {tr.miembros + 1, std::min(lo, trLo), std::max(hi, trHi), false, block};
                    continue;
                }
            }
            dibujarTramo(riel, tr);
            tr = {1, zA, zB, pB == pA, block};
        }
        for (int i = 0; i < n; ++i) dibujarTramo(i, tramos[static_cast<std::size_t>(i)]);
    }

    // The editor's grid lines in view, across every rail just above them (after Dibujar set the sizes).
    template <class Draw>
    void DibujarGrilla(const Draw& draw, const Material* material) {
        const std::vector<double>* grilla = gameplay->TiemposDeGrilla();
        if (!grilla || grilla->empty() || !cuerpoDeNota) return;
        const double v = TiempoFuturoMostrado();
        const auto desde = std::lower_bound(grilla->begin(), grilla->end(), t - v);
        const auto hasta = std::upper_bound(desde, grilla->end(), t + v);
        const auto partes = static_cast<std::ptrdiff_t>(std::max(1, gameplay->PartesPorBeat()));
        // Just over the rails' top face (their bodies are altoNotas high).
        glm::mat4 m = glm::scale(glm::mat4(1.0f), glm::vec3(gameplay->AnchoTotal(), 0.001f, grosorLineaBeat));
        m[3][1] = altoNotas + 0.002f;
        for (auto it = desde; it != hasta; ++it) {
            const float p = ProgresoDeTiempo(*it);
            if (p < 0.0f || p > 1.0f) continue;
            m[3][2] = RielesGeometria::ZDeProgreso(p, longitudTotal, zDestinoNotas) - grosorLineaBeat * 0.5f;
            draw(cuerpoDeNota, m, material, (it - grilla->begin()) % partes == 0 ? &mpbLineaBeat : &mpbLineaParte);
        }
    }

    // The level of detail of a note end at local x and z this frame (after Dibujar set the sizes): 0 full, 1 and
    // 2 fewer vertices. Full wherever a note is at least pixelesDetalle[0] wide on screen or 60% of its width
    // at the zero line (a small window keeps the zero line in full); level 2 below pixelesDetalle[1] or a
    // quarter of that width.
    int NivelDeDetalle(float x, float zLocal) const {
        if (!notaLejana[0] || !topeLejano[0]) return 0;
        const float px = PixelesDeAncho(x, zLocal), cero = PixelesDeAncho(x, zDestinoNotas);
        if (px <= 0.0f || cero <= 0.0f) return 0;
        if (px < std::min(pixelesDetalle[1], 0.25f * cero) && notaLejana[1] && topeLejano[1]) return 2;
        return px < std::min(pixelesDetalle[0], 0.6f * cero) ? 1 : 0;
    }
    // How many pixels wide a note is on screen at local x and z (0 without a main camera).
    float PixelesDeAncho(float x, float zLocal) const {
        const Camera* cam = Camera::Main();
        if (!gameplay || !cam || cam->pixelHeight <= 0) return 0.0f;
        const glm::mat4 destino = gameplay->DestinoLocalToWorld();
        const float focal = static_cast<float>(cam->pixelHeight) / (2.0f * std::tan(glm::radians(cam->fieldOfView) * 0.5f));
        const float profundidad = cam->WorldToCameraLocal(glm::vec3(destino * glm::vec4(x, 0.0f, zLocal, 1.0f))).z;
        return profundidad > 0.0f ? anchoRieles * factorAnchoNotas * glm::length(glm::vec3(destino[0])) * focal / profundidad : 0.0f;
    }
    // The largest gap between the centres of two notes' facing ends at local z that still draws them as one:
    // two discs of radius r whose centres are d apart leave a notch about d² / 8r deep in their union.
    float HuecoDeFusion(float x, float zLocal) const {
        const float ancho = anchoRieles * factorAnchoNotas;
        const float px = PixelesDeAncho(x, zLocal);
        if (px <= 0.0f) return 0.1f * ancho;
        return std::sqrt(4.0f * px * std::max(pixelesFusion, 0.0f)) * ancho / px;
    }

    glm::mat4 Destino() const { return gameplay ? gameplay->DestinoLocalToWorld() : glm::mat4(1.0f); }
};

}  // namespace rieles
