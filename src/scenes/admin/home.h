// The admin menu ("scenes.admin.home"), opened from the parents' home for
// admin users: a column of six buttons in the middle of the screen. Two open
// the letter-stroke editors, "back" leaves for the home (logging a logged-out
// account in again first, then content set-up), and "debug_infos",
// "push_ping" and "get_stats" take their tap and do nothing.
#pragma once

#include <memory>

#include "engine/display.h"
#include "engine/scene.h"

namespace scenes::admin {

class AdminHome : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.admin.home";

    AdminHome();
    ~AdminHome() override;
    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override {}
    void hide(const engine::SceneEvent& e) override {}
    void destroy(const engine::SceneEvent& e) override;

    // The column ("adminMenu", buttons "adminMenu_<key>"), replacing an earlier one.
    std::shared_ptr<engine::Group> writeButtons();
    // The "back" button's action.
    void back();
    std::shared_ptr<engine::Group> column() const { return column_; }

  private:
    std::shared_ptr<engine::Group> column_;
    std::shared_ptr<bool> alive_;
};

}  // namespace scenes::admin
