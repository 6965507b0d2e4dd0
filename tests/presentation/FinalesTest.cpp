// The end-of-level screens in a real gameplay scene with its display, on the headless backend: the win
// screen's gold (first win against replay), the tripled reward through a scripted rewarded video, the prize
// chest per prize kind, the stars filling 0.3 s apart, the run's timing, a user level's win, the lose
// screen's three branches and one revive per attempt. Rewards are checked in the save record, not only in
// memory.

#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Settings.h"
#include "gameplay/GameplayFixture.h"
#include "platform/ads/AdNetwork.h"
#include "presentation/endscreens/PopPremioExtra.h"
#include "presentation/endscreens/UIPopLose.h"
#include "presentation/hud/ConstruirHud.h"
#include "progress/SaveManager.h"
#include "services/LanguageManager.h"
#include "services/Popups.h"
#include "services/ads/AdManager.h"
#include "sharing/LinkAnalyticsManager.h"
#include "support/TestSupport.h"
#include "wardrobe/Ropa.h"

namespace rieles {
namespace {

using platform::AdKind;
using test::MundoDeJuego;
using test::Partida;

constexpr const char* kTextos = R"({
  "level": {"en": "Level", "es": "Nivel"},
  "shop_got": {"en": "You got", "es": "Obtuviste"},
  "shop_gem": {"en": "gem", "es": "gema"},
  "shop_gems": {"en": "gems", "es": "gemas"},
  "score_coins": {"en": "coins", "es": "monedas"},
  "score_doubled": {"en": "Tripled!", "es": "¡Triplicado!"},
  "score_won": {"en": "You won:", "es": "Ganaste:"},
  "shop_no_video": {"en": "No video", "es": "Sin video"},
  "shop_video_before": {"en": "Closed early", "es": "Cerrado antes"},
  "face_visor": {"en": "Golden Visor", "es": "Visera dorada"},
  "revived": {"en": "Back on stage!", "es": "¡De vuelta!"},
  "ui_lost_life_zero": {"en": "You ran out of life!", "es": "¡Sin vida!"},
  "ui_lost_notas_perdidas": {"en": "You missed more than {0} notes!", "es": "¡Más de {0}!"},
  "ui_objective_fail": {"en": "Objective failed", "es": "Objetivo fallido"},
  "objective_combo": {"en": "Reach a combo of {0}", "es": "Combo de {0}"},
  "ui_revive": {"en": "Watch to revive", "es": "Revivir"},
  "ui_dont_revive": {"en": "No, thanks", "es": "No"},
  "ui_restart_count": {"en": "Watch to continue", "es": "Continuar"},
  "ui_dont_restart_count": {"en": "No, thanks", "es": "No"},
  "ui_try_again": {"en": "Try again", "es": "Otra vez"}})";

// A gameplay scene with its display over a save record, recorded analytics and messages, and the real
// advertising wrapper over a scripted network.
struct Mesa {
    test::TempDir dir;
    MundoDeJuego mundo;
    HeadlessBackend headless{mundo.engine};
    Partida partida;
    AudioGrabador audio;
    PopupsGrabador popups;
    platform::FakeAdNetwork red;
    std::vector<std::string> eventos;
    UIGameplay* ui = nullptr;

    Mesa() {
        SaveManager::ResetState();
        SaveManager::SetFolder(dir.path());
        SaveManager::save = std::make_unique<SaveData>();
        SaveManager::initialized = true;
        MngCurrency::LoadData();
        Popups::Install(&popups);
        LinkAnalyticsManager::StartManager([this](const EventoAnalitico& e) { eventos.push_back(e.ToText()); });
        LanguageManager::StartManager({[] { return std::optional<int>(0); }, [](int) {}}, "en", kTextos);
        Settings::SetInt("NoAds", 0);
        auto* o = GameObject::Create("Ads");
        o->SetActive(false);
        auto* ads = o->AddComponent<AdManager>();
        ads->network = &red;
        ads->now = [] { return 100.0; };
        o->SetActive(true);
    }
    ~Mesa() {
        Popups::Install(nullptr);
        LinkAnalyticsManager::Stop();
        LanguageManager::StartManager({[] { return std::optional<int>(0); }, [](int) {}}, "en", "{}");
        SaveManager::ResetState();
    }

    // One campaign level with four notes, star factor 1; `guardado` is its stored result (a replay).
    void Campania(TypeOfObjective obj = TypeOfObjective::None, int cantidad = 0,
                  std::optional<Premiodata> premio = std::nullopt, std::optional<LevelResult> guardado = std::nullopt) {
        mundo.Campania({{0, 1.0}, {1, 1.5}, {2, 2.0}, {3, 2.5}}, 4, obj, cantidad);
        auto d = std::make_shared<DefinicionDificultad>(*mundo.global->campania->dificultades[0]);
        d->dificultadEstrellas = 1.0f;
        mundo.global->campania->dificultades[0] = d;
        auto& nivel = mundo.global->campania->nivelesDeCampania[0];
        nivel.hasPremio = premio.has_value();
        if (premio) nivel.premio = *premio;
        if (guardado) LevelResult::GuardarData(*guardado, 0, false);
    }
    void Construir() {
        OpcionesHud o;
        o.audio = &audio;
        ui = ConstruirHud(partida.escena, o);
        PuertasDeGameplay p;
        p.UIgameplay = ui;
        partida.Empezar(p);
        headless.RunFrames(2);
    }
    // The level won with this live score.
    void Ganar(float puntos, float maximo) {
        partida.k().puntos = puntos;
        partida.k().puntajeMaximo = maximo;
        partida.g().Ganar();
        headless.RunFrame();
    }
    void Perder(bool porObjetivos) {
        partida.k().perdioPorObjetivos = porObjetivos;
        partida.g().perdiste = true;
        partida.g().TriggerPerder();
        headless.RunFrame();
    }
    UIPuntajeFinal& W() { return *ui->popupWin; }
    UIPopLose& L() { return *ui->popUpPerdio->GetComponent<UIPopLose>(); }
    // The network's rewarded unit reports, then the wrapper hands it over on the next frames.
    void Video(bool premio) {
        auto u = red.Newest(AdKind::Rewarded);
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(u->shows, 1);
        if (premio) u->callbacks.earned();
        u->callbacks.closed();
        headless.RunFrames(3);
    }
    void CerrarMensaje(std::size_t i) {
        ASSERT_LT(i, popups.mensajes.size());
        if (auto f = std::move(popups.mensajes[i].onClose)) f();
    }
    std::vector<std::string> Textos() const {
        std::vector<std::string> t;
        for (const auto& m : popups.mensajes) t.push_back(m.text);
        return t;
    }
    bool Evento(std::string_view inicio) const {
        for (const auto& e : eventos)
            if (e.starts_with(inicio)) return true;
        return false;
    }
    static int OroGuardado() { return SaveManager::save->currencyData.monedas; }
    static int GemasGuardadas() { return SaveManager::save->currencyData.gemas; }
};

struct Final : ::testing::Test, Mesa {};

// A first win pays 310 for 800 of 1000 at star factor 1 and moves the campaign on; a replay of a won level
// pays half; either way the better result is stored and the level end is reported.
TEST(FinalTabla, FirstWinAgainstReplay) {
    struct Caso {
        const char* nombre;
        std::optional<LevelResult> guardado;
        int oro;
        const char* boton;
        bool pasoAlSiguiente, nuevoRecord;
    };
    LevelResult ganado;
    ganado.completado = true;
    ganado.puntajeFinal = 1.0e6;  // a record this run cannot beat
    const Caso casos[] = {{"first win", std::nullopt, 310, "+ 930", true, true},
                          {"replay", ganado, 155, "+ 465", false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Mesa m;
        GlobalData::animarPasoAlSigNivel = false;
        m.Campania(TypeOfObjective::None, 0, std::nullopt, c.guardado);
        m.Construir();
        for (int n = 0; n < 4; ++n) m.partida.Tocar(n, 1.0 + 0.5 * n);
        m.Ganar(800.0f, 1000.0f);
        ASSERT_TRUE(m.ui->popUpGano->ActiveSelf());
        EXPECT_EQ(m.W().cantCoinsToWin, c.oro);
        EXPECT_EQ(m.W().textOro->text(), std::to_string(c.oro));
        EXPECT_EQ(m.W().textBotonDuplicar->text(), c.boton);
        EXPECT_EQ(GlobalData::animarPasoAlSigNivel, c.pasoAlSiguiente);
        EXPECT_EQ(m.W().NuevoRecord(), c.nuevoRecord);
        EXPECT_EQ(m.W().marcaNuevoRecord->ActiveSelf(), c.nuevoRecord);
        EXPECT_TRUE(m.W().OfertaAbierta());
        EXPECT_TRUE(m.W().contBotonesDuplicar->ActiveSelf());
        EXPECT_FALSE(m.W().contBotonesCampania->ActiveSelf());
        EXPECT_EQ(m.W().textTitulo->text(), "Level 1: Cancion de prueba");
        const auto stored = LevelResult::FromJson(SaveManager::save->levelData.levelsResults.at(0));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->completado);
        EXPECT_DOUBLE_EQ(stored->puntajeFinal, c.guardado ? c.guardado->puntajeFinal : m.W().resultado.puntajeFinal);
        EXPECT_GT(m.W().resultado.puntajeFinal, 0.0);
        EXPECT_TRUE(m.Evento("level_end")) << ::testing::PrintToString(m.eventos);
        EXPECT_TRUE(m.Evento("z_level_win_1"));
        EXPECT_EQ(m.OroGuardado(), 0) << "gold waits for one of the two buttons";
        // Continue pays the gold once, saved, and shows the end buttons.
        m.W().botonContinuar->Click();
        m.W().NoDuplicarValor();
        EXPECT_EQ(m.OroGuardado(), c.oro);
        EXPECT_FALSE(m.W().OfertaAbierta());
        EXPECT_TRUE(m.W().contBotonesCampania->ActiveSelf());
        EXPECT_EQ(m.Textos().back(), "You got " + std::to_string(c.oro) + " coins");
        EXPECT_TRUE(m.Evento("Duplicar_Declined LevelNum=Level_1"));
        EXPECT_FALSE(m.W().duplicated);
    }
}

// The video's reward triples the gold and adds 1 to 3 gems, both saved before the first message shows;
// the messages follow each other and `duplicated` is set once both are closed. No video or a cancelled one
// leaves the offer open with the matching message.
TEST_F(Final, TripledRewardThroughTheVideo) {
    Campania();
    Construir();
    Ganar(800.0f, 1000.0f);
    const int gemas = W().cantGemas;
    ASSERT_GE(gemas, 1);
    ASSERT_LE(gemas, 3);

    W().botonDuplicar->Click();
    Video(false);  // closed before its end
    EXPECT_EQ(Textos(), std::vector<std::string>{"Closed early"});
    EXPECT_TRUE(W().OfertaAbierta());
    EXPECT_EQ(OroGuardado(), 0);

    W().botonDuplicar->Click();
    Video(true);
    EXPECT_EQ(OroGuardado(), 930);
    EXPECT_EQ(GemasGuardadas(), gemas);
    ASSERT_EQ(popups.mensajes.size(), 2u);
    EXPECT_EQ(popups.mensajes[1].text, "Tripled!");
    EXPECT_EQ(popups.mensajes[1].trigger, Popups::kTriggerCoin);
    EXPECT_TRUE(W().contBotonesCampania->ActiveSelf());
    EXPECT_FALSE(W().duplicated);
    CerrarMensaje(1);
    ASSERT_EQ(popups.mensajes.size(), 3u);
    EXPECT_EQ(popups.mensajes[2].text, "You got " + std::to_string(gemas) + (gemas == 1 ? " gem" : " gems"));
    CerrarMensaje(2);
    EXPECT_TRUE(W().duplicated);
    EXPECT_TRUE(W().contDuplicado->ActiveSelf());
    EXPECT_EQ(W().textOroDuplicado->text(), "930");
    EXPECT_TRUE(Evento("Duplicar_BtnTouched LevelNum=Level_1"));
    EXPECT_TRUE(Evento("Duplicar_Obtained CantGemas=Gemas_" + std::to_string(gemas)));
    W().NoDuplicarValor();  // no second payment
    EXPECT_EQ(OroGuardado(), 930);

    // Leaving now skips the interstitial.
    int interstitials = 0;
    ui->mostrarInterstitial = [&](std::function<void()> fin, std::function<void()>) {
        ++interstitials;
        fin();
    };
    ui->GoToNextLevel();
    EXPECT_EQ(interstitials, 0);
}

TEST_F(Final, NoVideoAndLeavingPayTheGoldOnce) {
    Campania();
    Construir();
    red.failLoads = true;
    red.Newest(AdKind::Rewarded)->loaded = false;
    Ganar(800.0f, 1000.0f);
    W().DuplicarValor();
    EXPECT_EQ(Textos(), std::vector<std::string>{"No video"});
    EXPECT_TRUE(W().OfertaAbierta());
    // Leaving with the offer still open takes the gold, as continue would.
    ui->NavegarAtras();
    EXPECT_EQ(OroGuardado(), 310);
    EXPECT_EQ(ui->transiciones, std::vector<std::string>{"MenuPrincipal"});
}

// A reward that arrives after the screen is gone pays nothing and touches nothing.
TEST_F(Final, LateRewardAfterTheSceneIsGone) {
    Campania();
    Construir();
    Ganar(800.0f, 1000.0f);
    W().DuplicarValor();
    auto u = red.Newest(AdKind::Rewarded);
    Destroy(ui->gameObject());
    headless.RunFrames(3);
    u->callbacks.earned();
    u->callbacks.closed();
    headless.RunFrames(3);
    EXPECT_EQ(OroGuardado(), 0);
    EXPECT_TRUE(popups.mensajes.empty());
}

// The chest per prize kind: its picture and text, the prize saved as it appears, two touches, and the win
// animation after 0.7 s (gold, gems) or at once (a garment).
TEST(FinalTabla, ChestPerPrizeKind) {
    struct Caso {
        const char* nombre;
        Premiodata premio;
        UiShape imagen;
        const char* texto;
        int oro, gemas;
        bool ropa;
        float espera;
    };
    const Caso casos[] = {
        {"gold", {TypeOfPremio::Oro, 150, ""}, UiShape::Coin, "+150 coins!", 150, 0, false, 0.7f},
        {"gems", {TypeOfPremio::Gema, 5, ""}, UiShape::Gem, "+5 gems", 0, 5, false, 0.7f},
        {"garment", {TypeOfPremio::Ropa, 0, "face_visor"}, UiShape::None, "You won: Golden Visor!", 0, 0, true, 0.0f},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Mesa m;
        auto ropa = std::make_shared<RopaList>();
        auto visor = std::make_shared<RopaData>();
        visor->identificadorUnico = "face_visor";
        visor->nombreVisible = "face_visor";
        visor->categoria = Categoria::Face;
        visor->precioMonedas = 500;
        visor->esPremio = true;
        visor->vistaPrevia = "character/ropa/face_visor_preview.png";
        std::string pedida;
        ropa->ropaFace.push_back(visor);
        m.mundo.global->ropaList = ropa;
        m.Campania(TypeOfObjective::None, 0, c.premio);
        m.Construir();
        m.W().popPremioExtra->cargarVistaPrevia = [&pedida](const std::string& ruta) {
            pedida = ruta;
            return std::make_shared<Texture>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 255}, ruta);
        };
        m.Ganar(800.0f, 1000.0f);
        PopPremioExtra& cofre = *m.W().popPremioExtra;
        EXPECT_EQ(cofre.imagenPremio->sprite != nullptr, c.ropa) << "a garment shows its preview picture";
        EXPECT_EQ(pedida, c.ropa ? visor->vistaPrevia : "");
        ASSERT_TRUE(cofre.gameObject()->ActiveSelf()) << "a first win with a prize opens the chest";
        EXPECT_EQ(cofre.imagenPremio->shape, c.imagen);
        EXPECT_EQ(cofre.textPremio->text(), c.texto);
        EXPECT_EQ(m.OroGuardado(), c.oro) << "paid and saved before it shows";
        EXPECT_EQ(m.GemasGuardadas(), c.gemas);
        EXPECT_EQ(visor->Adquirida(), c.ropa);
        EXPECT_EQ(m.audio.Contar(AudioId::CofreStart), 1);
        EXPECT_EQ(m.audio.Contar(AudioId::PopWinAnim), 0) << "the win animation waits for the chest";
        EXPECT_FALSE(cofre.contPremio->ActiveSelf());
        cofre.botonTocar->Click();
        EXPECT_TRUE(cofre.opened);
        EXPECT_TRUE(cofre.contPremio->ActiveSelf());
        EXPECT_EQ(m.audio.Contar(AudioId::CofreOpen), 1);
        cofre.botonTocar->Click();
        cofre.botonTocar->Click();  // while it closes: ignored
        EXPECT_TRUE(cofre.hided);
        if (c.espera > 0.0f) {
            EXPECT_TRUE(cofre.gameObject()->ActiveSelf());
            m.headless.RunFrames(static_cast<int>(c.espera * 60.0f) - 6);
            EXPECT_TRUE(cofre.gameObject()->ActiveSelf()) << "still closing";
            m.headless.RunFrames(12);
        }
        EXPECT_FALSE(cofre.gameObject()->ActiveSelf());
        EXPECT_EQ(m.audio.Contar(AudioId::PopWinAnim), 1);
        EXPECT_EQ(m.OroGuardado(), c.oro) << "paid once";
        EXPECT_EQ(m.GemasGuardadas(), c.gemas);
    }
}

// A replay of a won level with a prize shows no chest and pays no prize again.
TEST_F(Final, NoChestOnAReplay) {
    LevelResult ganado;
    ganado.completado = true;
    Campania(TypeOfObjective::None, 0, Premiodata{TypeOfPremio::Gema, 5, ""}, ganado);
    Construir();
    Ganar(800.0f, 1000.0f);
    EXPECT_FALSE(W().popPremioExtra->gameObject()->ActiveSelf());
    EXPECT_EQ(GemasGuardadas(), 0);
    EXPECT_EQ(audio.Contar(AudioId::PopWinAnim), 1);
}

// Only full stars fill, one every 0.3 s once the panel has faded in; a run with no full star fills none.
TEST_F(Final, StarsFillOneByOne) {
    Campania();
    Construir();
    Ganar(1000.0f, 1000.0f);
    EXPECT_EQ(W().EstrellasAnimadas(), 0);
    headless.RunFrames(17);  // the fade, a quarter second
    EXPECT_EQ(W().EstrellasAnimadas(), 1);
    headless.RunFrames(18);
    EXPECT_EQ(W().EstrellasAnimadas(), 2);
    headless.RunFrames(18 * 4);
    EXPECT_EQ(W().EstrellasAnimadas(), 5);
    EXPECT_FLOAT_EQ(W().resultado.cantEstrellasFloat, 5.0f);
    EXPECT_EQ(audio.Contar(AudioId::EstrellaPop5), 1);

    W().gameObject()->SetActive(false);
    partida.k().puntos = 0.0f;
    W().gameObject()->SetActive(true);
    headless.RunFrames(120);
    EXPECT_EQ(W().EstrellasAnimadas(), 0);
    EXPECT_FLOAT_EQ(W().resultado.cantEstrellasFloat, 0.0f);
}

// The run's timing: early and late hits counted, the histogram's bars follow the errors.
TEST_F(Final, TimingOfTheRun) {
    Campania();
    Construir();
    partida.Tocar(0, 1.0 - 0.040);
    partida.Tocar(1, 1.5 - 0.040);
    partida.Tocar(2, 2.0 + 0.020);
    partida.Tocar(3, 2.5);
    Ganar(800.0f, 1000.0f);
    const TiemposDeCorrida& t = W().histograma->Tiempos();
    EXPECT_EQ(t.golpes, 4);
    EXPECT_EQ(t.tempranos, 2);
    EXPECT_EQ(t.tardios, 1);
    EXPECT_TRUE(W().histograma->gameObject()->ActiveSelf());
    const auto alto = [&](int i) { return W().histograma->barras[static_cast<std::size_t>(i)]->rect()->sizeDelta.y; };
    // 20 ms bins over -150 .. +150: -40 ms in bin 5, +20 ms in bin 8.
    EXPECT_FLOAT_EQ(alto(5), W().histograma->altoMaximo);
    EXPECT_LT(alto(8), alto(5));
    EXPECT_GT(alto(8), W().histograma->altoMinimo);
    EXPECT_FLOAT_EQ(alto(0), W().histograma->altoMinimo);
    EXPECT_NE(W().textTiempos->text().find("-15.0 ms"), std::string::npos) << W().textTiempos->text();
}

// A user level's win shows its name and the result, with its own buttons; nothing is paid, stored or reported.
TEST_F(Final, UserLevelWinPaysNothing) {
    mundo.Usuario({{0, 1.0}, {1, 2.0}}, 4);
    GlobalData::nivelDeUsuario->strName = "Mi nivel";
    Construir();
    Ganar(800.0f, 1000.0f);
    EXPECT_EQ(W().textTitulo->text(), "Mi nivel");
    EXPECT_FALSE(W().contOro->ActiveSelf());
    EXPECT_FALSE(W().filaRecord->ActiveSelf());
    EXPECT_TRUE(W().contBotonesUsuario->ActiveSelf());
    EXPECT_FALSE(W().contBotonesCampania->ActiveSelf());
    EXPECT_FALSE(W().OfertaAbierta());
    EXPECT_FALSE(GlobalData::animarPasoAlSigNivel);
    EXPECT_TRUE(SaveManager::save->levelData.levelsResults.empty());
    EXPECT_EQ(OroGuardado(), 0);
    EXPECT_FALSE(Evento("z_level_win"));
}

// The lose screen's branches: an objective other than the missed notes offers no revive; the missed notes
// and running out of life offer one, each in its own words.
TEST(FinalTabla, LoseBranches) {
    struct Caso {
        const char* nombre;
        TypeOfObjective objetivo;
        bool porObjetivos;
        bool revive;
        const char *titulo, *objetivoTexto, *botonRevivir;
    };
    const Caso casos[] = {
        {"combo objective", TypeOfObjective::ComboMayor, true, false, "Objective failed", "Reach a combo of 7", ""},
        {"missed notes", TypeOfObjective::NotasPerdidas, true, true, "You missed more than 7 notes!", "", "Watch to continue"},
        {"life", TypeOfObjective::NotasPerdidas, false, true, "You ran out of life!", "", "Watch to revive"},
        {"life, no objective", TypeOfObjective::None, false, true, "You ran out of life!", "", "Watch to revive"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Mesa m;
        m.Campania(c.objetivo, 7);
        m.Construir();
        m.Perder(c.porObjetivos);
        ASSERT_TRUE(m.ui->popUpPerdio->ActiveSelf());
        EXPECT_EQ(m.L().textTitulo->text(), c.titulo);
        EXPECT_EQ(m.L().OfreceRevivir(), c.revive);
        EXPECT_EQ(m.L().contBotonesFinales->ActiveSelf(), !c.revive);
        EXPECT_EQ(m.L().textObjetivo->gameObject()->ActiveSelf(), !c.revive);
        if (!c.revive) EXPECT_EQ(m.L().textObjetivo->text(), c.objetivoTexto);
        else EXPECT_EQ(m.L().textRevivir->text(), c.botonRevivir);
        EXPECT_EQ(m.audio.Contar(AudioId::PopPause), 1);
    }
}

// One revive per attempt: the video's reward brings the run back once; the next loss offers only replay and
// menu (reported as a level lost). Refusing does the same at once.
TEST_F(Final, OneRevivePerAttempt) {
    Campania();
    Construir();
    Perder(false);
    ASSERT_TRUE(L().OfreceRevivir());
    L().botonRevivir->Click();
    L().Revivir();  // a second press while the video shows: nothing more
    EXPECT_EQ(red.Newest(AdKind::Rewarded)->shows, 1);
    Video(true);
    EXPECT_TRUE(L().revived);
    EXPECT_EQ(audio.Contar(AudioId::PopReviviste), 1);
    ASSERT_EQ(Textos(), std::vector<std::string>{"Back on stage!"});
    EXPECT_TRUE(ui->popUpPerdio->ActiveSelf()) << "the run comes back when the message is closed";
    CerrarMensaje(0);
    EXPECT_FALSE(ui->popUpPerdio->ActiveSelf());
    EXPECT_FALSE(partida.g().perdiste);
    EXPECT_TRUE(partida.g().goingBackwards) << "the revive rewinds";
    EXPECT_TRUE(Evento("Revivir_BtnTouched LevelNum=Level_1"));
    EXPECT_TRUE(Evento("Revivir_Obtained LevelNum=Level_1"));

    Perder(false);
    EXPECT_FALSE(L().OfreceRevivir());
    EXPECT_TRUE(L().contBotonesFinales->ActiveSelf());
    EXPECT_TRUE(L().textTryAgain->gameObject()->ActiveSelf());
    EXPECT_EQ(L().textTryAgain->text(), "Try again");
    EXPECT_TRUE(Evento("z_level_lost_1")) << ::testing::PrintToString(eventos);
}

TEST_F(Final, RefusingOrAFailedVideoKeepsThePlayerOnTheScreen) {
    Campania(TypeOfObjective::NotasPerdidas, 3);
    Construir();
    Perder(true);
    red.Newest(AdKind::Rewarded)->loaded = false;
    red.failLoads = true;
    L().Revivir();
    EXPECT_EQ(Textos(), std::vector<std::string>{"No video"});
    EXPECT_TRUE(L().OfreceRevivir()) << "the other choice stays";
    L().botonNoRevivir->Click();
    EXPECT_FALSE(L().OfreceRevivir());
    EXPECT_TRUE(L().contBotonesFinales->ActiveSelf());
    EXPECT_FALSE(L().revived);
    EXPECT_TRUE(Evento("Revivir_Declined LevelNum=Level_1"));
}

}  // namespace
}  // namespace rieles
