// The rating prompt `ratings`: on iOS, asks at chosen visit counts to rate the
// app, and opens the app's store page.
#pragma once

namespace corelib {

class Ratings {
  public:
    void init() { initDone_ = true; }
    // With `always`, asks above 3 visits; else at exactly 3, 6, ... 90 visits.
    void ratingPrompt(bool always);
    // Opens the store page; rated = "yes" only when it opened (the result).
    bool rate();

  private:
    bool initDone_ = false;
};

Ratings& ratings();

}  // namespace corelib
