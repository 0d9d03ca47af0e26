// The parents' road: the equation gate, the parents' home, the account
// creation screen with the floating entry of its e-mail field open, and the
// login and reset screens.
#include "engine/display.h"
#include "screens.h"

namespace {

using benchscreens::Context;

KIDSAPP_BENCH_SCREEN("scenes.barrier.equation", "at rest", [](Context& c) {
    if (!c.open("scenes.barrier.equation")) return false;
    c.frames(1000);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.parents.home", "login menu", [](Context& c) {
    if (!c.open("scenes.parents.home")) return false;
    c.frames(1000);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.parents.createAccountScreen", "floating field open", [](Context& c) {
    if (!c.open("scenes.parents.createAccountScreen")) return false;
    c.frames(500);
    if (!c.tapNamed("fieldEmail")) return false;
    c.frames(500);
    return engine::display::stage().findByName("floatingEntry") != nullptr;
});

// The login and password reset screens at rest.
KIDSAPP_BENCH_SCREEN("scenes.parents.emailConnectScreen", "at rest", [](Context& c) {
    if (!c.open("scenes.parents.emailConnectScreen")) return false;
    c.frames(500);
    return true;
});

KIDSAPP_BENCH_SCREEN("scenes.parents.emailForgotScreen", "at rest", [](Context& c) {
    if (!c.open("scenes.parents.emailForgotScreen")) return false;
    c.frames(500);
    return true;
});

}  // namespace
