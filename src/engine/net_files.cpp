// The base-folder form of downloads, kept apart so that code using only
// absolute paths does not pull in the files module.
#include "engine/files.h"
#include "engine/net.h"

namespace engine::net {

RequestId download(std::string url, std::string_view name, BaseDir base, DownloadListener listener,
                   DownloadOptions options) {
    auto target = files::path(name, base);
    // An empty target fails from poll() like any other transfer failure.
    return download(std::move(url), target.value_or(std::string()), std::move(listener),
                    std::move(options));
}

}  // namespace engine::net
