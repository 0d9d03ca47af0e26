// Sample data of the photo booth, the video player and the workshop, put in
// the data folder as the photo booth game, a download and the workshop would
// leave it: shared by the tour's stops and the screen benchmarks.
#pragma once

#include "engine/value.h"

namespace app::tour {

// "photo1.jpg" and "photo2.jpg" in the photo album, with an index counting them.
bool putSamplePhotos();
// Every video of the catalogue stored on the device (the sample clip under each
// name); the first one's entry (with `star`), nil when they could not be stored.
engine::Value storeSampleVideo();
// A one-page book with its picture and text; its record.
engine::Value putSampleBook();

}  // namespace app::tour
