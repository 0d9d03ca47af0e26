// The intro video in the start-up flow: with `introType` "video" the intro video
// loader takes the splash's place, and speaks the splash's protocol to the
// start-up machine ("playAnim" plays the video, "video_done" is "anim_done").
#pragma once

#include <string>

#include "app/core/screenManager.h"
#include "engine/value.h"

namespace app {

inline constexpr const char* kVideoLoaderScene = "scenes.video.videoLoader";

// Whether the configuration asks for the intro video (`introType` "video").
bool useIntroVideo();
// The file of the language's intro video ("Assets/video/<name>"): `introVideo`
// names it, else `introVideoFiles`; "" when neither does.
std::string introVideoFile(const std::string& language);

// The video loader's params for a machine's status callback.
Value introVideoParams(const Value& machineCallback);

// The start-up services with the splash replaced by the video loader when the
// configuration asks for it (read at each scene change).
StartupServices withIntroVideo(StartupServices services);

}  // namespace app
