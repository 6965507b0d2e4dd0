// The order of a gameplay frame: the same press, stamped at the same moment, gets the same judgement on every
// road into the game — the scene stepped by hand, the engine's frame with the dispatcher made before or after
// the scene (the window and `rieles autoplay` make it before), and a rail key instead of a touch.
#include "GameplayFixture.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/input/Input.h"
#include "gameplay/ComponentesDeGameplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rieles::test {
namespace {

constexpr double kVentana = 0.1;
constexpr double kDuracion = 1.05;

// One road into a scene: how frames run and how a press reaches it.
class Camino {
public:
    virtual ~Camino() = default;
    virtual void Cuadro() = 0;
    virtual void Presionar(int riel, double sello) = 0;
    virtual double AhoraReal() const = 0;
    virtual EscenaGameplay& Escena() = 0;
};

class SinMotor final : public Camino {
public:
    SinMotor() : p_(kVentana, Opciones()) { p_.Construir(); }
    void Cuadro() override { p_.escena.Cuadro(Partida::kDt); }
    void Presionar(int riel, double sello) override { p_.escena.TocarRiel(riel, 7, sello); }
    double AhoraReal() const override { return Time::UnscaledTime(); }
    EscenaGameplay& Escena() override { return p_.escena; }

    static EscenaGameplay::Opciones Opciones() {
        EscenaGameplay::Opciones o;
        o.duracion = kDuracion;
        return o;
    }

private:
    Partida p_;
};

class ConMotor final : public Camino {
public:
    ConMotor(MundoDeJuego& mundo, bool despachadorPrimero, bool conTecla) : headless_(mundo.engine, Partida::kDt), tecla_(conTecla) {
        if (despachadorPrimero) MngInputBasicoComponente::Inicializar();
        EscenaGameplayComponente::Config c;
        c.opciones = SinMotor::Opciones();
        c.anticipoPermitido = c.retrasoPermitido = kVentana;
        c.serviciosReales = false;
        c.guardarNivelDeUsuario = false;
        auto* comp = GameObject::Create("Gameplay")->AddComponent<EscenaGameplayComponente>(c);
        comp->Construir();
        escena_ = comp->Escena();
    }
    void Cuadro() override { headless_.RunFrame(); }
    void Presionar(int riel, double sello) override {
        if (tecla_)
            InputInjector::KeyDown(escena_->teclado.Teclas(4)[static_cast<size_t>(riel)], sello);
        else
            InputInjector::TouchBegin(7, escena_->gameplay.BotonEnPantalla(riel), sello);
    }
    double AhoraReal() const override { return Time::RealtimeSinceStartup(); }
    EscenaGameplay& Escena() override { return *escena_; }

private:
    HeadlessBackend headless_;
    bool tecla_;
    EscenaGameplay* escena_ = nullptr;
};

struct Juicio {
    bool tocada;
    float precision;
    int rielesTocados;
    bool gano;
};

TEST(FrameOrder, APressGetsTheSameJudgementOnEveryRoadAroundTheClockStartAndTheLastFrame) {
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<Camino>(MundoDeJuego&)>>> caminos = {
        {"scene stepped by hand", [](MundoDeJuego&) { return std::make_unique<SinMotor>(); }},
        {"engine, dispatcher made first", [](MundoDeJuego& m) { return std::make_unique<ConMotor>(m, true, false); }},
        {"engine, scene made first", [](MundoDeJuego& m) { return std::make_unique<ConMotor>(m, false, false); }},
        {"engine, rail key", [](MundoDeJuego& m) { return std::make_unique<ConMotor>(m, true, true); }},
    };
    // Which frame gets the press, 12 ms into it: counted from the frame whose clock step starts the clock
    // (0), or the frame whose step reaches the end of the timeline ("last").
    struct Caso {
        const char* nombre;
        int cuadro;
        bool ultimo;
        double nota;
        Juicio esperado;
    } casos[] = {
        // The clock is not running yet: the press does nothing, and the note is lost later.
        {"frame before the clock starts", -1, false, 0.0, {false, -1.0f, 0, true}},
        // The clock starts at the end of this frame's step: the press meets it at 0.
        {"frame the clock starts", 0, false, 0.0, {true, 1.0f, 1, true}},
        {"frame after", 1, false, 0.0, {true, static_cast<float>(1.0 - 0.012 / kVentana), 1, true}},
        // The press of the frame that ends the level is judged before the level is won.
        {"last frame of the level", 0, true, kDuracion - 0.03, {true, -2.0f, 1, true}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        std::vector<Juicio> juicios;
        for (const auto& [nombre, crear] : caminos) {
            SCOPED_TRACE(nombre);
            // The frame whose clock step starts the clock: the first after which it plays again (the first
            // frames play the player once and stop it), found in a run of its own.
            int inicio = 1;
            {
                MundoDeJuego seco;
                seco.Usuario({{0, caso.nota}}, 4);
                auto prueba = crear(seco);
                prueba->Cuadro();
                while (!prueba->Escena().reloj.IsPlaying() && inicio < 1000) {
                    prueba->Cuadro();
                    ++inicio;
                }
            }
            ASSERT_GT(inicio, 2);
            MundoDeJuego mundo;
            mundo.Usuario({{0, caso.nota}}, 4);
            auto camino = crear(mundo);
            EscenaGameplay& e = camino->Escena();
            int rieles = 0;
            auto sub = e.gameplay.AlTocarRiel.Subscribe([&](int32_t) { ++rieles; });
            bool presionado = false;
            for (int i = 1; i < 1000 && !e.gameplay.ganaste; ++i) {
                const auto& r = e.reloj;
                const bool toca = caso.ultimo ? r.IsPlaying() && r.Time() + Partida::kDt >= kDuracion
                                              : i == inicio + caso.cuadro;
                if (toca && !presionado) {
                    camino->Presionar(0, camino->AhoraReal() + 0.012);
                    presionado = true;
                }
                camino->Cuadro();
            }
            ASSERT_TRUE(presionado);
            const Nota& n = *e.gameplay.Notas()[0];
            juicios.push_back({n.Tocada(), n.precisionToque, rieles, e.gameplay.ganaste});
            EXPECT_EQ(n.Tocada(), caso.esperado.tocada);
            if (caso.esperado.precision >= -1.0f) {
                EXPECT_NEAR(n.precisionToque, caso.esperado.precision, 1e-4);
            }
            EXPECT_EQ(rieles, caso.esperado.rielesTocados);
            EXPECT_EQ(e.gameplay.ganaste, caso.esperado.gano);
        }
        for (size_t i = 1; i < juicios.size(); ++i) {
            SCOPED_TRACE(caminos[i].first);
            EXPECT_EQ(juicios[i].tocada, juicios[0].tocada);
            EXPECT_NEAR(juicios[i].precision, juicios[0].precision, 1e-6);
        }
    }
}

}  // namespace
}  // namespace rieles::test
