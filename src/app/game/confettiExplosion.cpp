/*
 * Creates a batch of small coloured circles at one point, gives each a physics body the size of
 * its drawing and pushes it in a random direction.
 */
#include "app/game/confettiExplosion.h"

#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace app::confettiExplosion {

namespace physics = engine::physics;

std::vector<std::shared_ptr<engine::Circle>> createExplosion(double startx, double starty,
                                                             int nbParticles, double particleSpeed,
                                                             double) {
    static const engine::Color colours[] = {
        {0.85, 0.45, 0.35, 1}, {0.5, 0.85, 0.35, 1}, {0.35, 0.76, 0.85, 1}};
    physics::start();
    auto& rt = engine::runtime();
    engine::Group* parent = nullptr;
    if (auto* scene = engine::composer().current()) parent = scene->view.get();
    // The sign is dropped so that the random range below runs from low to high, and the fraction
    // is cut: -12.7 gives -12 to 12, and a speed under 1 gives no push.
    const long long speed = (long long)(particleSpeed < 0 ? -particleSpeed : particleSpeed);
    std::vector<std::shared_ptr<engine::Circle>> out;
    for (int i = 0; i < nbParticles; ++i) {
        auto c = engine::display::newCircle(parent, startx, starty, double(rt.random(5, 10)));
        c->setFillColor(colours[rt.random(0, 2)]);
        c->name = "confetto";
        physics::Element el;
        el.density = 0.5;
        el.friction = 0.5;
        el.bounce = 0.2;
        el.radius = c->radius();
        physics::BodyOptions o;
        o.elements = {el};
        // A circle that gets no body is still kept and returned, without a push.
        if (auto body = physics::addBody(c, o))
            body->applyLinearImpulseAtCenter(double(rt.random(-speed, speed)),
                                             double(rt.random(-speed, speed)));
        out.push_back(c);
    }
    return out;
}

}  // namespace app::confettiExplosion
