// Content routes of the local web service: the catalogue, "s3file", content
// packs built from the sample content, the storage bucket and the video host.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "devserver/server.h"

namespace devserver::content {

// Packs and the catalogue carry the sample's timestamps plus this, so that a
// device holding only the shipped copies finds them stale.
inline constexpr long long kServerTsBump = 1000;

// A zip archive (stored, no compression) of the given (name, bytes) entries.
std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries);

// The catalogue reply's `data` built from "<contentDir>/content".
Json catalogue(const std::string& contentDir);

// Adds the routes to a server (done for every server whose contentDir is set).
void install(Server& server);

}  // namespace devserver::content
