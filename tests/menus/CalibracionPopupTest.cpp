// The timing screens reached from the options, on the headless backend: the offsets' −/+ and their limit,
// the calibration screen with taps injected at known moments (audio and visual modes, accept, cancel, retry,
// too few taps), the click track's clicks on the sample clock, and the rail-key pop-up driven by keys.

#include "menus/calibracion/PopupCalibracion.h"
#include "menus/popups/ConstruirPopups.h"
#include "menus/popups/PopupOptions.h"
#include "menus/popups/PopupTeclas.h"

#include "engine/audio/Audio.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Files.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/Engine.h"
#include "gameplay/Desfases.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace rieles {
namespace {

class Calibracion : public ::testing::Test {
protected:
    Calibracion() {
        Settings::DeleteAll();
        auto tabla = Files::ReadFile(test::SourceDir() / "assets" / "Languages.json");
        EXPECT_TRUE(tabla);
        LanguageManager::StartManager({[this] { return idioma; }, [this](int v) { idioma = v; }}, "en",
                                      tabla ? *tabla : std::string("{}"));
    }
    ~Calibracion() override {
        LanguageManager::dicTranslation.clear();
        Audio::Install(nullptr);
        Settings::DeleteAll();
    }

    void Construir() {
        m = ConstruirPopups();
        opciones = m->Get<PopupOptions>(PopupName::OPTIONS);
        cal = m->Get<PopupCalibracion>(PopupName::CALIBRATION);
        teclas = m->Get<PopupTeclas>(PopupName::KEYS);
        headless.RunFrame();
    }

    // A press at moment `t` of the calibration's clock, through one of the inputs a player taps with.
    void TocarEn(double t, int como) {
        while (cal->Tiempo() + headless.StepSeconds() < t) headless.RunFrame();
        const double en = t - cal->Tiempo();
        const glm::vec2 marcador = cal->marcador->rect()->WorldRect().Center() * Escala();
        switch (como % 5) {
            case 0: headless.KeyDown(KeyCode::Space, en); break;
            case 1: headless.KeyDown(KeyCode::J, en); break;  // a rail key
            case 2: headless.TouchBegin(3, marcador, en); break;
            case 3: headless.KeyDown(KeyCode::GamepadB, en); break;  // a rail's controller button, not "back"
            default:
                headless.MouseMove(marcador, 0.0);
                headless.MouseButtonDown(0, en);
                break;
        }
        headless.RunFrame();
        switch (como % 5) {
            case 0: headless.KeyUp(KeyCode::Space); break;
            case 1: headless.KeyUp(KeyCode::J); break;
            case 2: headless.TouchEnd(3, marcador); break;
            case 3: headless.KeyUp(KeyCode::GamepadB); break;
            default: headless.MouseButtonUp(0); break;
        }
        headless.RunFrame();
    }

    // Taps on `n` beats from `desde`, `ms` late with normal noise, and `locos` wild taps after them.
    void Tocar(int desde, int n, double ms, int locos = 0, double sigmaMs = 4.0, unsigned seed = 7) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> ruido(0.0, sigmaMs / 1000.0);
        const auto& beats = cal->Pista().beats;
        for (int i = 0; i < n; ++i) TocarEn(beats[static_cast<size_t>(desde + i)] + ms / 1000.0 + ruido(rng), i);
        for (int i = 0; i < locos; ++i)
            TocarEn(beats[static_cast<size_t>(desde + n + i)] + ms / 1000.0 + (i % 2 ? 0.17 : -0.19), i);
    }

    float Escala() const { return m->GetComponent<Canvas>()->ScaleFactor(); }

    std::optional<int> idioma = 0;
    Engine engine;
    HeadlessBackend headless{engine};
    PopupsManager* m = nullptr;
    PopupOptions* opciones = nullptr;
    PopupCalibracion* cal = nullptr;
    PopupTeclas* teclas = nullptr;
};

TEST_F(Calibracion, ProposesTheOffsetOfTapsThroughNoiseAndWildTapsAndAcceptStoresIt) {
    Audio::Install(std::make_shared<SilentAudioDevice>());
    Construir();
    const struct {
        ModoDeCalibracion modo;
        double ms;
    } casos[] = {{ModoDeCalibracion::Audio, 37.0}, {ModoDeCalibracion::Visual, -23.0}, {ModoDeCalibracion::Audio, -118.0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ms);
        const Desfases antes = Desfases::Guardados();
        m->OpenPopUpOptions();
        opciones->Calibrar(c.modo);
        ASSERT_TRUE(cal->isOpened);
        EXPECT_EQ(cal->Sonido() != nullptr, c.modo == ModoDeCalibracion::Audio) << "clicks only in the audio mode";
        Tocar(0, 20, c.ms, 3);
        EXPECT_EQ(cal->Toques(), 23);
        ASSERT_TRUE(cal->Propuesta());
        EXPECT_NEAR(cal->Propuesta()->desfaseMs, c.ms, 2.0);
        EXPECT_EQ(cal->Propuesta()->descartados, 3);
        EXPECT_NE(cal->resultadoText->text().find("ms"), std::string::npos) << cal->resultadoText->text();
        cal->aceptar->onClick.Invoke();
        const Desfases d = Desfases::Guardados();
        const bool audio = c.modo == ModoDeCalibracion::Audio;
        EXPECT_EQ(audio ? d.audioMs : d.visualMs, *cal->Valor());
        EXPECT_EQ(audio ? d.visualMs : d.audioMs, audio ? antes.visualMs : antes.audioMs) << "the other offset stays";
        EXPECT_FALSE(cal->isOpened);
        EXPECT_TRUE(opciones->isOpened) << "back to the options";
        EXPECT_EQ((audio ? opciones->desfaseAudio : opciones->desfaseVisual).valor->text(),
                  (c.ms > 0 ? "+" : "") + std::to_string(static_cast<int>(*cal->Valor())) + " ms");
        m->CloseLastPopUp();
    }
}

TEST_F(Calibracion, FewerThanSixteenTapsProposeNothingAndCancelOrRetryStoreNothing) {
    Audio::Install(std::make_shared<SilentAudioDevice>());
    Construir();
    m->OpenPopUpCalibration(ModoDeCalibracion::Audio);
    Tocar(0, 15, 30.0);
    EXPECT_EQ(cal->Toques(), 15);
    EXPECT_FALSE(cal->Propuesta());
    EXPECT_FALSE(cal->aceptar->interactable());
    cal->Aceptar();
    EXPECT_TRUE(cal->isOpened) << "nothing to accept yet";
    Tocar(15, 1, 30.0);
    ASSERT_TRUE(cal->Propuesta());
    EXPECT_TRUE(cal->aceptar->interactable());
    // Retry: the track from the start and no taps.
    cal->repetir->onClick.Invoke();
    EXPECT_EQ(cal->Toques(), 0);
    EXPECT_FALSE(cal->Propuesta());
    EXPECT_LT(cal->Tiempo(), 0.1);
    Tocar(0, 16, 30.0);
    ASSERT_TRUE(cal->Propuesta());
    cal->cancelar->onClick.Invoke();
    EXPECT_FALSE(cal->isOpened);
    EXPECT_FALSE(Settings::HasKey(Desfases::kClaveAudio)) << "cancel stores nothing";
    EXPECT_TRUE(opciones->isOpened);
    // The back key closes it the same way.
    m->OpenPopUpCalibration(ModoDeCalibracion::Visual);
    Tocar(0, 16, 30.0);
    headless.KeyPress(KeyCode::Escape);
    headless.RunFrames(2);
    EXPECT_FALSE(cal->isOpened);
    EXPECT_FALSE(Settings::HasKey(Desfases::kClaveVisual));
    // A track played to its end without enough taps says so.
    m->OpenPopUpCalibration(ModoDeCalibracion::Visual);
    Tocar(0, 4, 0.0);
    headless.RunUntil([&] { return !cal->Corriendo(); }, 5000);
    EXPECT_FALSE(cal->Propuesta());
    EXPECT_NE(cal->resultadoText->text().find("Retry"), std::string::npos) << cal->resultadoText->text();
}

// A device whose mixer the test renders itself, to read what would reach the speakers.
class DispositivoDePrueba final : public AudioDevice {
public:
    explicit DispositivoDePrueba(int sampleRate) : mixer_(Config(sampleRate)) {}
    static MixerConfig Config(int sampleRate) {
        MixerConfig c;
        c.sampleRate = sampleRate;
        c.decodeInline = true;
        return c;
    }
    Mixer& GetMixer() override { return mixer_; }
    bool IsSilent() const override { return false; }
    double Now() const override { return now; }
    int BufferFrames() const override { return 480; }
    double now = 0.0;

private:
    Mixer mixer_;
};

TEST_F(Calibracion, EveryClickStartsOnItsBeatsSampleFrame) {
    Construir();
    for (const int rate : {48000, 44100}) {
        auto device = std::make_shared<DispositivoDePrueba>(rate);
        Audio::Install(device);
        Mixer& mixer = device->GetMixer();
        std::vector<float> buffer(2 * 480);
        for (int i = 0; i < 7; ++i) mixer.Render(buffer.data(), 480, device->now += 0.01);  // a device already running
        m->OpenPopUpCalibration(ModoDeCalibracion::Audio);
        const std::int64_t inicio = mixer.RenderedFrames();  // the track starts on the next frame rendered
        const PistaDeClics& pista = cal->Pista();
        ASSERT_EQ(pista.sampleRate, rate);
        std::vector<std::int64_t> ataques;
        std::int64_t silencio = 1 << 20;
        const auto total = static_cast<std::int64_t>(pista.Duracion() * rate) + 4800;
        // Odd block sizes, as a sound card may ask: the clicks must not care.
        for (std::int64_t hecho = 0, n = 0; hecho < total; hecho += n) {
            n = 173 + (hecho / 173) % 311;
            buffer.resize(static_cast<size_t>(2 * n));
            const std::int64_t base = mixer.RenderedFrames();
            mixer.Render(buffer.data(), static_cast<int>(n), device->now += static_cast<double>(n) / rate);
            for (std::int64_t i = 0; i < n; ++i) {
                if (std::abs(buffer[static_cast<size_t>(2 * i)]) > 1e-3f) {
                    if (silencio > 4000) ataques.push_back(base + i - inicio);
                    silencio = 0;
                } else {
                    ++silencio;
                }
            }
        }
        ASSERT_EQ(ataques.size(), pista.frames.size());
        std::int64_t peor = 0;
        for (size_t k = 0; k < ataques.size(); ++k) {
            EXPECT_EQ(ataques[k], pista.frames[k]) << rate << " Hz, beat " << k;
            peor = std::max(peor, std::abs(ataques[k] - pista.frames[k]));
        }
        std::printf("click track: %zu clicks at %d Hz, largest scheduling error %lld samples\n", ataques.size(), rate,
                    static_cast<long long>(peor));
        m->CloseLastPopUp();
    }
}

TEST_F(Calibracion, OffsetButtonsStepHoldAndStopAtTheLimit) {
    Audio::Install(std::make_shared<SilentAudioDevice>());
    Construir();
    ASSERT_TRUE(Desfases::GuardarAudio(495.0, nullptr));
    m->OpenPopUpOptions();
    headless.RunFrames(30);  // the opening has ended: the buttons are where they stay
    auto& a = opciones->desfaseAudio;
    EXPECT_EQ(a.valor->text(), "+495 ms");
    a.mas->onClick.Invoke();
    EXPECT_EQ(Desfases::Guardados().audioMs, 496.0);
    EXPECT_TRUE(opciones->CambiarDesfase(ModoDeCalibracion::Audio, 10.0)) << "stops on the limit";
    EXPECT_EQ(Desfases::Guardados().audioMs, 500.0);
    a.mas->onClick.Invoke();
    EXPECT_EQ(Desfases::Guardados().audioMs, 500.0);
    EXPECT_EQ(a.ayuda->text(), "Offsets go from −500 to +500 ms");
    a.menos->onClick.Invoke();
    EXPECT_EQ(Desfases::Guardados().audioMs, 499.0);
    EXPECT_EQ(a.ayuda->text(), "Raise it if you hear the music late") << "the help line is back";
    // The visual offset at the other end, and its help in Spanish.
    ASSERT_TRUE(Desfases::GuardarVisual(-500.0, nullptr));
    LanguageManager::ChangeLanguage();
    auto& v = opciones->desfaseVisual;
    EXPECT_FALSE(opciones->CambiarDesfase(ModoDeCalibracion::Visual, -1.0));
    EXPECT_EQ(Desfases::Guardados().visualMs, -500.0);
    EXPECT_EQ(v.ayuda->text(), "El desfase va de −500 a +500 ms");
    EXPECT_EQ(v.valor->text(), "-500 ms");
    // Held down: 10 ms steps after a moment, and the release adds no extra step.
    ASSERT_TRUE(Desfases::GuardarVisual(0.0, nullptr));
    opciones->UpdateOffsetTexts();
    const glm::vec2 mas = v.mas->GetComponent<RectTransform>()->WorldRect().Center() * Escala();
    headless.TouchBegin(0, mas);
    headless.RunFrames(60);  // one second
    headless.TouchEnd(0, mas);
    headless.RunFrames(2);
    const double sostenido = Desfases::Guardados().visualMs;
    EXPECT_GE(sostenido, 50.0);
    EXPECT_EQ(std::fmod(sostenido, 10.0), 0.0) << sostenido;
    // A short press steps one millisecond.
    headless.Tap(0, mas);
    headless.RunFrames(3);
    EXPECT_EQ(Desfases::Guardados().visualMs, sostenido + 1.0);
}

TEST_F(Calibracion, RailKeysBindRefuseAndResetThroughPressedKeys) {
    Audio::Install(std::make_shared<SilentAudioDevice>());
    Construir();
    m->OpenPopUpOptions();
    opciones->AbrirTeclas();
    ASSERT_TRUE(teclas->isOpened);
    teclas->cantidades[2]->onClick.Invoke();  // 4 rails
    ASSERT_EQ(teclas->Rieles(), 4);
    EXPECT_TRUE(teclas->rieles[3]->gameObject()->ActiveSelf());
    EXPECT_FALSE(teclas->rieles[4]->gameObject()->ActiveSelf());
    EXPECT_EQ(teclas->rielText[2]->text(), "Rail 3:  J   ·   PadX");
    auto pulsar = [&](KeyCode k) {
        headless.KeyPress(k);
        headless.RunFrames(2);
    };
    teclas->rieles[2]->onClick.Invoke();
    EXPECT_EQ(teclas->estadoText->text(), "Press a key for rail 3 — Esc cancels");
    pulsar(KeyCode::A);
    EXPECT_EQ(teclas->Esperando(), -1);
    EXPECT_EQ(teclas->estadoText->text(), "Rail 3 is now A");
    EXPECT_EQ(teclas->rielText[2]->text(), "Rail 3:  A   ·   PadX");
    {
        TecladoRieles siguienteNivel;  // what the next level reads
        siguienteNivel.UsarAjustesDelJuego();
        EXPECT_EQ(siguienteNivel.Teclas(4), (std::vector<KeyCode>{KeyCode::D, KeyCode::F, KeyCode::A, KeyCode::K}));
    }
    // Another rail's key and a key of the game's are refused and the wait goes on; Esc ends it and the
    // pop-up stays open.
    teclas->rieles[0]->onClick.Invoke();
    pulsar(KeyCode::A);
    EXPECT_EQ(teclas->Esperando(), 0);
    EXPECT_EQ(teclas->estadoText->text(), "A is already rail 3's\nPress a key for rail 1 — Esc cancels");
    pulsar(KeyCode::P);
    EXPECT_EQ(teclas->estadoText->text().substr(0, 36), "That key is kept for the game itself");
    pulsar(KeyCode::Escape);
    EXPECT_EQ(teclas->Esperando(), -1);
    EXPECT_EQ(teclas->estadoText->text(), "Esc is kept for pausing and going back");
    EXPECT_TRUE(teclas->isOpened) << "Esc answered the wait";
    EXPECT_EQ(teclas->Teclado().Teclas(4)[0], KeyCode::D);
    // A controller button binds the rail's button.
    teclas->rieles[1]->onClick.Invoke();
    pulsar(KeyCode::GamepadY);
    EXPECT_EQ(teclas->Teclado().Botones(4)[1], std::vector<KeyCode>{KeyCode::GamepadY});
    EXPECT_EQ(teclas->rielText[1]->text(), "Rail 2:  F   ·   PadY");
    // The refusal in Spanish.
    LanguageManager::ChangeLanguage();
    teclas->rieles[3]->onClick.Invoke();
    pulsar(KeyCode::D);
    EXPECT_EQ(teclas->estadoText->text(), "D ya es del riel 1\nPulsa una tecla para el riel 4 — Esc cancela");
    pulsar(KeyCode::GamepadBack);  // the controller's Back ends the wait as Esc does
    EXPECT_EQ(teclas->Esperando(), -1);
    EXPECT_TRUE(teclas->isOpened);
    // Reset to defaults: this rail count's keys and buttons, the others' untouched.
    teclas->cantidades[1]->onClick.Invoke();  // 3 rails
    teclas->rieles[0]->onClick.Invoke();
    pulsar(KeyCode::Q);
    teclas->cantidades[2]->onClick.Invoke();
    teclas->restablecer->onClick.Invoke();
    EXPECT_EQ(teclas->Teclado().Teclas(4), TecladoRieles::TeclasPorDefecto(4));
    EXPECT_EQ(teclas->Teclado().Botones(4), TecladoRieles::BotonesDeMando(4));
    EXPECT_EQ(teclas->Teclado().Teclas(3)[0], KeyCode::Q);
    // Esc with no wait closes the pop-up as usual.
    pulsar(KeyCode::Escape);
    EXPECT_FALSE(teclas->isOpened);
}

}  // namespace
}  // namespace rieles
