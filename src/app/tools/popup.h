// The view of one popup: a veil, a panel with the app's logo, the message and
// an OK button, above every scene and kept through scene changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"

namespace app::popup {

// Builds the popup centred on the content area (default 600 x 400); OK bounces,
// then removes it and calls callbackValidate. The title image is carried but
// not drawn.
void showPopup(const std::string& text, std::function<void()> callbackValidate = nullptr,
               const std::string& imgPathTitle = "", double width = 600, double height = 400);

// The group on screen (null when none), and its OK button and message.
std::shared_ptr<engine::Group> current();
engine::DisplayObjectRef okButton();
std::shared_ptr<engine::Text> message();

}  // namespace app::popup
