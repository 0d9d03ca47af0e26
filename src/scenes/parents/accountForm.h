// What the three account screens share: a configured scene inside the
// parents' frame (the "account" tab active) whose form is one group, centred
// in the free area, with the right edges of its fields and button rows on
// one vertical line (x = 0 of the form).
#pragma once

#include <memory>
#include <string>

#include "app/core/sceneManager.h"
#include "app/tools/FormHelper.h"
#include "engine/display.h"

namespace scenes::parents {

class AccountScreen : public app::ConfiguredScene {
  public:
    explicit AccountScreen(const std::string& name);

    // The frame with the screen title (a text key).
    void drawFrame(const std::string& titleKey);
    // A new empty form in the view (an earlier one is removed).
    engine::Group& newForm();
    // A field of the form, its right edge at x = 0 and its centre at y.
    app::FormHelper::FieldRef addField(app::FormHelper::FieldRef field, double y, const char* name);
    // The shared OK and Cancel pair, its right edge at x = 0 and its upper edge at top;
    // Cancel opens the parents' home. Gives the pair.
    engine::DisplayObjectRef addOkCancel(std::function<void()> ok, double top);
    // Centres the form in the free area right of the side bar.
    void placeForm();

    static double fieldHeight(const app::FormHelper::Field& f);
    static void openParentsHome();

  protected:
    std::shared_ptr<engine::Group> form_;
};

}  // namespace scenes::parents
