// The title page of a questionnaire (`questionnaire`): the title in the
// interface language over the game background; built from the data given or
// from a small built-in sample.
#pragma once

#include <functional>
#include <memory>

#include "engine/display.h"
#include "engine/value.h"

namespace app::questionnaire {

// {title = {en = ..., fr = ...}, questions = {{type = "qcm", id, text, answers}, ...}}
engine::Value sampleData();

// The page's group (at the origin, on the stage). The questions are not drawn
// yet and neither callback is called.
std::shared_ptr<engine::Group> generateQuestionnaire(const engine::Value& data = engine::Value(),
                                                     std::function<void()> onOk = nullptr,
                                                     std::function<void()> onKo = nullptr);

}  // namespace app::questionnaire
