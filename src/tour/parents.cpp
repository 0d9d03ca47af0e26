// Tour stops of the parents' road: the equation gate, the parents' home it
// opens, and the account creation screen.
#include "engine/scene.h"
#include "scenes/barrier/equation.h"
#include "tour/tour.h"

namespace {

using scenes::barrier::EquationGate;

KIDSAPP_TOUR_STOP("70-parents.1-gate", [](app::TourContext& t) {
    if (!t.open(EquationGate::kName)) return;
    t.frames(1000);
    t.shot("barrier_equation.png");
});

KIDSAPP_TOUR_STOP("70-parents.2-home", [](app::TourContext& t) {
    auto* gate = dynamic_cast<EquationGate*>(engine::composer().find(EquationGate::kName));
    if (!gate && t.open(EquationGate::kName))
        gate = dynamic_cast<EquationGate*>(engine::composer().find(EquationGate::kName));
    if (!gate) return t.fail("no equation gate");
    // As a parent would: the missing digit.
    t.tapNamed("digit_" + std::to_string(gate->question().answer));
    if (!t.runUntil([&] { return t.settledOn("scenes.parents.home"); }, 5000))
        return t.fail("the gate did not open the parents' home");
    t.frames(800);
    t.shot("parents_home.png");
});

KIDSAPP_TOUR_STOP("70-parents.3-createAccount", [](app::TourContext& t) {
    if (!t.open("scenes.parents.createAccountScreen")) return;
    t.frames(800);
    t.shot("parents_create_account.png");
});

}  // namespace
