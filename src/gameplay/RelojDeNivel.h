#pragma once
// The level clock as gameplay sees it: the scene's timeline player (time, duration, play, pause, stop,
// evaluate, playback speed, started and stopped notifications).
//
// TiempoEnInstante maps a moment of real time inside the last frame step onto the clock, so an input event
// can be judged at the moment it happened instead of at the start of the frame that handles it.
//
// RelojSimulado is the clock of headless runs: it advances by the frame's scaled step times the playback
// speed while playing and holds at the end of the timeline.

#include "engine/core/Event.h"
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

class RelojSimulado final : public IDirector {
public:
    explicit RelojSimulado(double duracion) : duracion_(duracion) {}

    double Time() const override { return tiempo_; }
    void Time(double t) override {
        tiempo_ = t;
        desde_ = hasta_ = t;
        realDesde_ = realHasta_ = rieles::Time::UnscaledTime();
    }
    double Duration() const override { return duracion_; }
    void Duration(double d) { duracion_ = d; }
    bool IsPlaying() const override { return jugando_; }
    void Play() override {
        if (jugando_) return;
        jugando_ = true;
        played.Invoke();
    }
    void Pause() override { jugando_ = false; }
    void Stop() override {
        jugando_ = false;
        Time(0.0);
        stopped.Invoke();
    }
    void Evaluate() override { ++evaluaciones; }
    double PlaybackSpeed() const override { return velocidad_; }
    void PlaybackSpeed(double s) override { velocidad_ = s; }

    // One frame: real time goes from realDesde to realHasta; the clock moves by the scaled step × speed.
    void Avanzar(double realDesde, double realHasta, double pasoEscalado) {
        realDesde_ = realDesde;
        realHasta_ = realHasta;
        desde_ = tiempo_;
        if (jugando_) {
            tiempo_ += pasoEscalado * velocidad_;
            if (tiempo_ > duracion_) tiempo_ = duracion_;
        }
        hasta_ = tiempo_;
    }

    double TiempoEnInstante(double tiempoReal) const override {
        // A moment after the last step (an event handled before the clock's own update this frame) lies
        // ahead of the clock at the current rate.
        if (tiempoReal > realHasta_) {
            if (!jugando_) return tiempo_;
            const double ahead = (tiempoReal - realHasta_) * velocidad_ * static_cast<double>(rieles::Time::TimeScale());
            return std::min(duracion_, tiempo_ + ahead);
        }
        if (realHasta_ <= realDesde_) return tiempo_;
        double f = (tiempoReal - realDesde_) / (realHasta_ - realDesde_);
        f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
        return desde_ + (hasta_ - desde_) * f;
    }

    int evaluaciones = 0;

private:
    double duracion_;
    double tiempo_ = 0.0;
    double velocidad_ = 1.0;
    bool jugando_ = false;
    double realDesde_ = 0.0, realHasta_ = 0.0;
    double desde_ = 0.0, hasta_ = 0.0;
};

}  // namespace rieles
