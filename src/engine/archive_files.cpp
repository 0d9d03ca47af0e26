// Base-folder forms of the archive calls, kept apart so that code using only
// absolute paths does not pull in the files module.
#include "engine/archive.h"
#include "engine/files.h"

namespace engine::archive {

int listAsync(std::string_view zip, BaseDir zipBase, Listener listener, Limits limits) {
    // A name that leaves its folder becomes an empty path, which fails to open.
    return listAsync(files::path(zip, zipBase).value_or(""), std::move(listener), limits);
}

int extract(std::string_view zip, BaseDir zipBase, std::string_view dest, BaseDir destBase,
            Listener listener, Limits limits) {
    auto zipPath = files::path(zip, zipBase);
    auto destPath = files::path(dest, destBase);
    if (!destPath) zipPath.reset();
    return extract(zipPath.value_or(""), destPath.value_or(""), std::move(listener), limits);
}

}  // namespace engine::archive
