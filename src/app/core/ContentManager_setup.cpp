// The set-up and its start-up download queue (interfaces, texts and required
// packs), and the file fetch both queues use.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"
#include "app/core/imageManager.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

namespace {

// The scheme of an address for a log line ("scheme \"file\""), or that it has none.
std::string schemeOf(const std::string& url) {
    // The part before the first colon counts as a scheme when it has 1 to 16 characters. A text
    // starting with "ftp:" gives scheme "ftp", while a path such as "/a:b" gives "no scheme"
    // because of its slash, so no other piece of an address reaches the log.
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 16) return "no scheme";
    std::string scheme = url.substr(0, colon);
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return "no scheme";
    return "scheme \"" + scheme + "\"";
}

}  // namespace

// Looks the name up with find, so asking about a name that never failed gives 0 and adds no entry.
int ContentManager::failCount(const std::string& name) const {
    auto it = failCount_.find(name);
    return it == failCount_.end() ? 0 : it->second;
}

// A negative pct or an empty current is left out of the record altogether, so the receiver can
// tell "not given" from a real 0.
void ContentManager::sendStatus(const std::string& name, double pct, const std::string& current) {
    Value e = tbl();
    e.set("name", name);
    if (pct >= 0) e.set("pct", pct);
    if (!current.empty()) e.set("current", current);
    contentServices().screenUpdate(e);
}

// Compares the entry's file on the device with the time the catalogue holds for its fullid. An id
// without a time there is checked against 0.
bool ContentManager::isCurrent(const Value& entry) {
    const std::string fullid = str(entry["fullid"]);
    return DoesUpToDateContentFileExist(withRoot(str(entry["path"])),
                                        data["ts"][fullid].asNumber(0))
        .first;
}

void ContentManager::setup(const Value& callback, Callback failure) {
    if (!callback.isFunction()) throw std::runtime_error("should be calling with a function !!");
    Value fn = callback;
    setup([fn](const Value& v) { fn(v); }, std::move(failure));
}

// Starts the set-up over: both queue structures are emptied, but currentDownload_ is kept, so a
// transfer already running still holds the slot and tryInitDone waits for it.
void ContentManager::setup(Callback callback, Callback failure) {
    if (!callback) throw std::runtime_error("should be calling with a function !!");
    initQueue_.clear();
    initOrder_.clear();
    // A request still being fetched is taken over by this set-up; it is answered,
    // against the new catalogue, when the set-up ends (else its loading screen stays).
    if (!queueOrder_.empty()) requestWaiting_ = true;
    // When a set-up is already pending its callback stays, and the one given now is not stored.
    if (!pendingSetup_) pendingSetup_ = std::move(callback);
    // Stamped at the start, not at the end, so checkUpdate counts its delay from the attempt even
    // when only the saved catalogue could be used.
    lastUpdate = contentServices().nowSeconds();
    phase_ = Phase::init;
    if (contentServices().online() && contentServices().connexionIsUp()) {
        contentServices().getCatalog([this](const Value& reply) { onlineCatalog(reply); },
                                     [this](const Value&) { savedCatalog(); });
    } else {
        savedCatalog();
    }
}

bool ContentManager::checkUpdate(Callback callback, Callback failure) {
    // The delay must be exceeded: at exactly 1200 seconds the answer is still false and neither
    // callback is kept.
    if (contentServices().nowSeconds() - lastUpdate > kCheckDelay) {
        setup(std::move(callback), std::move(failure));
        return true;
    }
    return false;
}

void ContentManager::catalogUpdated() {
    // One unfinished entry is enough to announce the start, and the loop stops there so the status
    // goes out once.
    for (const auto& [name, done] : initQueue_)
        if (!done) {
            sendStatus("LOAD_START_INIT");
            break;
        }
    tryInitDone();
}

// The step that drives the start-up queue. It starts at most one download and returns; the end of
// that download calls it again, until no name is left and the set-up completes.
void ContentManager::tryInitDone() {
    if (!currentDownload_.empty()) {
        llog("Downloading already in progress : " + currentDownload_);
        return;
    }
    for (const auto& name : initOrder_) {
        auto it = initQueue_.find(name);
        // initOrder_ gives the order and initQueue_ the state, so a name dropped from the map or
        // already done is passed over.
        if (it == initQueue_.end() || it->second) continue;
        // The catalogue goes straight to the content folder, where initFileDone reads it. Other
        // files are only packs to extract, so they go to the temporary folder.
        initDownload(name, name == "content.json" ? contentDir() : BaseDir::Temporary);
        return;
    }
    completeSetup();
}

void ContentManager::completeSetup() {
    // Set before the callback runs, so that whatever it requests is handled as a normal download
    // and not as part of the set-up.
    phase_ = Phase::normal;
    saveCatalog();
    sendStatus("progress", 1);
    if (pendingSetup_) {
        // The member is emptied before the call, so a callback that starts another set-up can
        // store its own callback without losing it here.
        Callback cb = std::move(pendingSetup_);
        pendingSetup_ = nullptr;
        cb(Value(true));
    }
    imageManager().tryPreloadProcess();
    // A request made while the set-up ran is answered now, against the new catalogue.
    if (requestWaiting_) {
        // Lowered before the request is made again, so the same waiting request is not answered
        // twice.
        requestWaiting_ = false;
        failContentDownload();
        getContent(fullid_, callbackOk_, callbackFail_);
    }
}

// Asks the service for the address of a file, then downloads it. Refusals reach the listener as an
// Ended event with isError set, so callers handle them on the same path as a failed transfer.
void ContentManager::fetchFile(const std::string& name, BaseDir base,
                               std::function<void(const TransferEvent&)> listener) {
    auto fail = [listener](const std::string& why, bool refused = false) {
        TransferEvent e;
        e.phase = TransferEvent::Phase::Ended;
        e.isError = true;
        e.errorMessage = why;
        e.refused = refused;
        listener(e);
    };
    auto parts = fullIdParts(name);
    // Besides the two fixed names, only three safe parts joined by dots pass, such as "a.b.c".
    // "content.json" splits into two parts and so needs its exception.
    if (!safeComponent(name) ||
        (name != "content.json" && name != "thumbs" && (parts.size() != 3 || !fullIdSafe(parts)))) {
        // The slot is taken even for a refused name, because the listener's failure path is what
        // clears it and moves the queue on.
        currentDownload_ = name;
        fail("refused file name");
        return;
    }
    // An earlier copy is removed first, so a failed transfer cannot leave an old file to be taken
    // for the new one.
    files::remove(name, base);
    currentDownload_ = name;
    const int serial = ++downloadSerial_;
    contentServices().getFile(name, [this, name, base, listener, fail, serial](const Value& reply) {
        // An address that arrives late is ignored. The name alone would not do: the same file may
        // have been asked for again, and only the serial tells the two requests apart.
        if (serial != downloadSerial_ || currentDownload_ != name) return;
        const std::string url = str(reply["fileurl"]);
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
            // Only the scheme is named: the rest of an address may carry a signature.
            std::string why = "no file address for " + name;
            if (!url.empty()) why = "file address of " + name + " refused: " + schemeOf(url);
            llog(why);
            fail(why, true);
            return;
        }
        contentServices().download(url, name, base, listener);
    });
}

void ContentManager::initDownload(const std::string& name, BaseDir base) {
    fetchFile(name, base, [this, name](const TransferEvent& e) {
        // Chosen at each event, not when the download starts, since the phase can change while the
        // file is on its way.
        if (phase_ == Phase::normal && downloadQueues_[name].isTable())
            retrievalListener(name, e);
        else
            initListener(name, e);
    });
}

void ContentManager::initListener(const std::string& name, const TransferEvent& e) {
    const double n = double(initQueue_.size());
    double done = 0;
    for (const auto& [k, v] : initQueue_) done += v ? 1 : 0;
    // The first three failures leave the name queued for another try; the fourth drops it, so one
    // bad pack cannot hold the set-up forever. The slot must be cleared before tryInitDone, which
    // does nothing while it is taken.
    auto failed = [&] {
        llog("failed download for : " + name);
        if (++failCount_[name] > 3) {
            initQueue_.erase(name);
            initOrder_.erase(std::remove(initOrder_.begin(), initOrder_.end(), name),
                             initOrder_.end());
        }
        files::remove(name, name == "content.json" ? contentDir() : BaseDir::Temporary);
        currentDownload_.clear();
        tryInitDone();
    };
    if (e.isError) {
        if (!e.refused) llog("Network error - download failed");
        failed();
        return;
    }
    switch (e.phase) {
        case TransferEvent::Phase::Began:
            sendStatus("LOAD_PROGRESS", 0, getName(name));
            return;
        case TransferEvent::Phase::Progress: {
            double frac =
                e.bytesEstimated > 0 ? double(e.bytesTransferred) / double(e.bytesEstimated) : 0;
            // Each file weighs the same whatever its size. With 4 files, 1 done and the current
            // one half transferred, this is 1/4 + 0.5/4 = 0.375, logged as 37%. The cap at 1 keeps
            // a low size estimate from running into the next file's share.
            double pct = n > 0 ? done / n + std::min(frac, 1.0) / n : 0;
            llog("progress = " + std::to_string(int(std::floor(pct * 100))) + "%");
            sendStatus("progress", pct, getName(name));
            return;
        }
        case TransferEvent::Phase::Ended:
            // A transfer can end without isError and still carry an error page, so only a 2xx
            // status counts as success.
            if (e.status < 200 || e.status > 299) {
                llog("Network error - download failed Error " + std::to_string(e.status) +
                     " restarting download for : " + name);
                failed();
                return;
            }
            initFileDone(name, name == "content.json" ? contentDir() : BaseDir::Temporary);
            {
                // Counted again because initFileDone may have marked this file done and started
                // the next one. If it completed the set-up, the phase is normal and the final
                // progress was already sent.
                double d2 = 0;
                for (const auto& [k, v] : initQueue_) d2 += v ? 1 : 0;
                const double n2 = double(initQueue_.size());
                if (phase_ != Phase::normal)
                    sendStatus("progress", n2 > 0 ? d2 / n2 : 1,
                               currentDownload_.empty() ? "" : getName(currentDownload_));
            }
            return;
    }
}

void ContentManager::initFileDone(const std::string& name, BaseDir base) {
    if (name == "content.json") {
        loadContentConfFromFile("all", name, contentDir());
        // Marked done and the slot freed before the queue moves on; otherwise tryInitDone would
        // stop at once or fetch the catalogue again.
        initQueue_[name] = true;
        currentDownload_.clear();
        tryInitDone();
        return;
    }
    extractContentLocally(name, base);
}

// Both queues share the single slot currentDownload_, so it is freed first and the phase then
// decides which queue goes on.
void ContentManager::freeSlotAndContinue() {
    currentDownload_.clear();
    if (phase_ == Phase::normal)
        doRetrievalQueue();
    else
        tryInitDone();
}

}  // namespace app
