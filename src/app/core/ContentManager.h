// The content manager's calls that the start-up road needs. This is the offline
// stand-in: the catalogue on the device is all there is, nothing is downloaded.
// The content delivery module replaces it with the same names.
#pragma once

#include <functional>
#include <string>

#include "engine/value.h"

namespace app {

class ContentManager {
  public:
    using Callback = std::function<void()>;
    using EntryCallback = std::function<void(const engine::Value& entry)>;

    static ContentManager& instance();

    // Sets the content up and calls callback once, with no argument. Throws
    // std::invalid_argument("should be calling with a function !!") without a
    // callback. A set-up started while another runs keeps the earlier callback.
    // callbackFail is kept and never called.
    void setup(Callback callback, Callback callbackFail = {});
    // Unix seconds of the latest set-up (0: none yet).
    double lastSetupTime() const { return lastSetup_; }

    // Adds the content text pack of the language to the text table, when the
    // pack is on the device.
    void fillLoc(const std::string& language);

    // Starts the entry named by its full id (stand-in: logged only).
    void startContent(const std::string& fullid, EntryCallback callbackOk = {},
                      Callback callbackFail = {});

    void reset();  // tests

  private:
    Callback pending_;
    double lastSetup_ = 0;
};

inline ContentManager& contentManager() { return ContentManager::instance(); }

}  // namespace app
