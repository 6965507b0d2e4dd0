#pragma once
// The level clock as gameplay sees it: the scene's timeline player (time, duration, play, pause, stop,
// evaluate, playback speed, started and stopped notifications).
//
// TiempoEnInstante maps a moment of real time inside the last frame step onto the clock, so an input event
// can be judged at the moment it happened instead of at the start of the frame that handles it.
//
// RelojDeNivel is the engine's timeline player behind that door: it takes the frame's scaled step (or its
// clock source's time, when a song is bound) while playing and holds at the end of the timeline.

#include "engine/core/Event.h"
#include "engine/anim/Timeline.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace rieles {

class IDirector {
public:
    virtual ~IDirector() = default;
    virtual double Time() const = 0;
    virtual void Time(double t) = 0;
    virtual double Duration() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Back to the start, not playing.
    virtual void Stop() = 0;
    virtual void Evaluate() = 0;
    virtual double PlaybackSpeed() const = 0;
    virtual void PlaybackSpeed(double speed) = 0;
    virtual double TiempoEnInstante(double tiempoReal) const = 0;

    Event<> played;   // after Play started a stopped or paused player
    Event<> stopped;  // after Stop
};

class RelojDeNivel final : public IDirector {
public:
    explicit RelojDeNivel(double duracion = 0.0) : linea_(duracion) {
        linea_.Played.AddListener([this] { played.Invoke(); });
        linea_.Stopped.AddListener([this] { stopped.Invoke(); });
    }

    // The engine's timeline player behind this clock (for its clock source and time-controlled objects).
    Timeline& Linea() { return linea_; }

    double Time() const override { return linea_.Time(); }
    void Time(double t) override {
        linea_.SetTime(t);
        desde_ = hasta_ = linea_.Time();
        realDesde_ = realHasta_ = rieles::Time::UnscaledTime();
    }
    double Duration() const override { return linea_.Duration(); }
    void Duration(double d) { linea_.SetDuration(d); }
    bool IsPlaying() const override { return linea_.State() == PlayState::Playing; }
    void Play() override {
        if (!IsPlaying()) linea_.Play();
    }
    void Pause() override { linea_.Pause(); }
    void Stop() override {
        linea_.Stop();
        desde_ = hasta_ = linea_.Time();
    }
    void Evaluate() override { linea_.Evaluate(); }
    double PlaybackSpeed() const override { return linea_.Speed(); }
    void PlaybackSpeed(double s) override { linea_.SetSpeed(static_cast<float>(s)); }

    // One frame: real time went from realDesde to realHasta; the timeline takes its scaled step.
    void Avanzar(double realDesde, double realHasta, float pasoEscalado) {
        realDesde_ = realDesde;
        realHasta_ = realHasta;
        desde_ = linea_.Time();
        if (IsPlaying()) linea_.Update(pasoEscalado);
        hasta_ = linea_.Time();
    }

    // Makes the last step one from real time realDesde to realHasta that ended at clock time t (a replay of a
    // run whose clock followed its song takes that run's very steps).
    void FijarPaso(double realDesde, double realHasta, double t) {
        realDesde_ = realDesde;
        realHasta_ = realHasta;
        linea_.SetTime(t);
        hasta_ = linea_.Time();
    }

    double TiempoEnInstante(double tiempoReal) const override {
        // A moment after the last step (an event handled before the clock's own update this frame) lies
        // ahead of the clock at the current rate.
        if (tiempoReal > realHasta_) {
            if (!IsPlaying()) return Time();
            const double ahead =
                (tiempoReal - realHasta_) * PlaybackSpeed() * static_cast<double>(rieles::Time::TimeScale());
            return std::min(Duration(), Time() + ahead);
        }
        if (realHasta_ <= realDesde_) return Time();
        double f = (tiempoReal - realDesde_) / (realHasta_ - realDesde_);
        f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
        return desde_ + (hasta_ - desde_) * f;
    }

private:
    Timeline linea_;
    double realDesde_ = 0.0, realHasta_ = 0.0;
    double desde_ = 0.0, hasta_ = 0.0;
};

}  // namespace rieles
