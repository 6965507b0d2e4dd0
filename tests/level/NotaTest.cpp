/*
 * Checks the rules of a single note: when two notes collide, how one absorbs another, how its end
 * and held time are bounded, and what marking it hit or not hit changes. A note spans from its
 * head to head plus duration, a tap being a span of length zero, and collision and merging both
 * work on these spans. The log sink and the precision lookup are shared by the process, so the
 * test that replaces them puts them back.
 */
#include "level/LevelData.h"
#include "level/Nota.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rieles {
namespace {

// Head and duration of two notes, in seconds; the ends are not stored but follow from the sum.
struct ColisionCase {
    const char* name;
    double segA, durA, segB, durB;
    bool colision;
};

TEST(Nota, HayColisionTouchingEndsCount) {
    const ColisionCase cases[] = {
        {"taps at the same second", 1.0, 0.0, 1.0, 0.0, true},
        {"taps at different seconds", 1.0, 0.0, 1.5, 0.0, false},
        {"long note ending where a tap starts", 9.5, 0.5, 10.0, 0.0, true},
        {"long note ending before a tap", 9.5, 0.4, 10.0, 0.0, false},
        {"tap inside a long note", 1.0, 1.0, 1.5, 0.0, true},
        {"overlapping long notes", 1.0, 1.0, 1.8, 1.0, true},
        {"long notes one after the other", 1.0, 0.5, 1.6, 1.0, false},
    };
    for (const auto& c : cases) {
        Nota a(0.5f, c.segA, c.durA), b(0.5f, c.segB, c.durB);
        EXPECT_EQ(Nota::HayColision(&a, &b), c.colision) << c.name;
        // Swapping the arguments must not matter. For 9.5 + 0.5 against a tap at 10.0 the ends
        // meet exactly, which counts; with 0.4 the note ends at 9.9 and does not.
        EXPECT_EQ(Nota::HayColision(&b, &a), c.colision) << c.name << " (swapped)";
    }
    Nota a(0.5f, 1.0, 0.0);
    // A note never collides with itself although its span overlaps fully, and a null on either
    // side gives false.
    EXPECT_FALSE(Nota::HayColision(&a, &a));
    EXPECT_FALSE(Nota::HayColision(&a, nullptr));
    EXPECT_FALSE(Nota::HayColision(nullptr, &a));
}

TEST(Nota, FusionarConCoversBothOrRefuses) {
    Nota cabeza(0.5f, 9.5, 0.5), tap(0.5f, 10.0, 0.0);
    EXPECT_TRUE(cabeza.FusionarCon(tap, false));
    EXPECT_DOUBLE_EQ(cabeza.segundo, 9.5);
    EXPECT_DOUBLE_EQ(cabeza.SegundoFinal(), 10.0);
    EXPECT_DOUBLE_EQ(tap.segundo, 10.0);  // the other note is left alone

    Nota lejos(0.5f, 20.0, 1.0);
    // The notes span 9.5 to 10.0 and 20.0 to 21.0, so the merge is refused and the head must keep
    // its duration.
    EXPECT_FALSE(cabeza.FusionarCon(lejos, false));
    EXPECT_DOUBLE_EQ(cabeza.duracion, 0.5);
    EXPECT_TRUE(cabeza.FusionarCon(lejos, true));  // the check can be skipped
    // A forced merge spans the gap as well: from 9.5 to 21.0, a duration of 11.5.
    EXPECT_DOUBLE_EQ(cabeza.segundo, 9.5);
    EXPECT_DOUBLE_EQ(cabeza.SegundoFinal(), 21.0);

    Nota tarde(0.5f, 3.0, 0.0), temprana(0.5f, 1.0, 0.0);  // merging an earlier note moves the head
    EXPECT_TRUE(tarde.FusionarCon(temprana, true));
    EXPECT_DOUBLE_EQ(tarde.segundo, 1.0);
    EXPECT_DOUBLE_EQ(tarde.SegundoFinal(), 3.0);
}

TEST(Nota, PropertiesKeepTheirBounds) {
    Nota n(0.5f, 4.0, 2.0);
    n.SegundoFinal(3.0);  // before the head: ignored
    EXPECT_DOUBLE_EQ(n.duracion, 2.0);
    // Setting the end moves only the duration, since the head stays put: 7.5 − 4.0 = 3.5.
    n.SegundoFinal(7.5);
    EXPECT_DOUBLE_EQ(n.duracion, 3.5);
    EXPECT_EQ(n.Tipo(), TipoDeNota::Larga);
    // An end equal to the head is accepted, leaves duration 0 and so turns the long note into a
    // tap.
    n.SegundoFinal(4.0);
    EXPECT_EQ(n.Tipo(), TipoDeNota::Simple);

    Nota larga(0.5f, 0.0, 2.0);
    const struct {
        // What is written and what is kept: held time is clamped between 0 and the note's duration
        // of 2.0.
        double escrito, guardado;
    } tocados[] = {{5.0, 2.0}, {-1.0, 0.0}, {1.25, 1.25}};
    for (const auto& c : tocados) {
        larga.DuracionTocado(c.escrito);
        EXPECT_DOUBLE_EQ(larga.DuracionTocado(), c.guardado) << c.escrito;
    }
}

TEST(Nota, TocadaWritesAPrecisionAndClearsOnFalse) {
    std::vector<std::string> lineas;
    auto previo = Log::SetSink([&](LogLevel, std::string_view l) { lineas.emplace_back(l); });
    Nota n(0.5f, 0.0, 2.0);
    EXPECT_FALSE(n.Tocada());
    // Marking a note hit without a precision counts as a full 1.0 but logs exactly one line.
    n.Tocada(true);
    EXPECT_FLOAT_EQ(n.precisionToque, 1.0f);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].find("Las notas no deberian setearse Tocada=true"), std::string::npos);

    n.DuracionTocado(1.5);
    // The address only serves as a non-null marker that clearing must reset; nothing here reads
    // through it.
    n.comboBonus = reinterpret_cast<const ComboBonus*>(&n);
    n.Tocada(false);
    EXPECT_FLOAT_EQ(n.precisionToque, -1.0f);
    EXPECT_EQ(n.DuracionTocado(), 0.0);
    EXPECT_EQ(n.comboBonus, nullptr);

    // The installed lookup decides the precision level.
    const auto* nivel = reinterpret_cast<const ValorDePrecision*>(&lineas);
    // The level is again just a recognisable address. The lambda holds a reference to a local, so
    // it is uninstalled at the end of the test.
    Nota::SetBuscadorDePrecision([&](const Nota& x) { return x.precisionToque >= 0 ? nivel : nullptr; });
    n.PrecisionToque(0.8f);
    EXPECT_EQ(n.tipoDePrecision, nivel);
    n.Reset();
    EXPECT_EQ(n.tipoDePrecision, nullptr);
    EXPECT_FALSE(n.bloqueada);
    Nota::SetBuscadorDePrecision(nullptr);
    Log::SetSink(previo);
}

}  // namespace
}  // namespace rieles
