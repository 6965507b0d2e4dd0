#pragma once
// Developer actions behind two buttons: unlock every campaign level (with plenty of gold and gems) or reset
// everything. The currency store, the pop-ups and the scene change live in higher layers: their wiring
// passes them in.

#include <functional>
#include <string>

namespace rieles {

class MngDesbloqueo {
public:
    struct Acciones {
        std::function<void()> closeTopPopup;
        // Sets both balances (the currency store); without it the save record's balances are set.
        std::function<void(int oro, int gemas)> setCurrency;
        std::function<void(const std::string& scene)> transition;
    };

    explicit MngDesbloqueo(Acciones acciones = {}) : acciones_(std::move(acciones)) {}

    void DesbloquearTodo();
    void ResetearTodo();

private:
    Acciones acciones_;
    void Terminar(int oro, int gemas);
};

}  // namespace rieles
