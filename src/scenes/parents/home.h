// The parents' home ("scenes.parents.home"), inside the parents' frame with
// the "account" tab active: the login menu (Facebook, account creation,
// e-mail login) for a user without an account login, else the account menu
// (greeting, update, disconnect, and the admin panel for admin users). Where the
// platform has no Facebook login its button is greyed and a tap says why.
#pragma once

#include <memory>

#include "engine/display.h"
#include "engine/scene.h"

namespace scenes::parents {

class ParentsHome : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.parents.home";

    ParentsHome();
    ~ParentsHome() override;
    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void drawLoginMenu();
    void drawAccountMenu();
    // The account menu for an account login, else the login menu.
    void drawMenuForUser();
    void facebookLogin();
    // Which menu shows: "login", "account" or "" (none).
    const char* menuShown() const { return menuName_; }

  private:
    void setMenu(std::shared_ptr<engine::Group> menu, const char* name);
    // A redraw from a login, popup or set-up that ends while the scene is not shown does nothing.
    bool shown() const;

    std::shared_ptr<engine::Group> menu_;
    const char* menuName_ = "";
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::parents
