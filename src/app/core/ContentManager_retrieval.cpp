// The on-demand retrieval queue: an entry and the packs it depends on, fetched
// one at a time with their progress, then the entry completed.
#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

namespace {

// Fetches an entry and the packs it depends on, one transfer at a time, then hands the completed
// entry to the requester. getContent notes the request and addItemToRetrievalQueue queues what is
// stale; doRetrievalQueue starts the next pack, and retrievalListener follows it up to the
// unpacking. The request ends in contentRetrievalDone, or in retrievalFailed, which still
// completes it when all waiting packs have a copy on the device. downloadQueues_ holds the records
// and queueOrder_ their order, so the two must change together; currentDownload_ marks the busy
// slot.
std::string joinIds(const std::vector<std::string>& ids) {
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "" : ", ") + id;
    return s;
}

}  // namespace

void ContentManager::callFail(const std::string& message) {
    if (callbackFail_) callbackFail_(Value(message));
}

void ContentManager::getContent(const std::string& fullid, Callback ok, Callback fail) {
    if (!fail) fail = [](const Value& m) { llog(str(m)); };
    // Stored before the lookup, because callFail reports through the stored callback.
    callbackOk_ = std::move(ok);
    callbackFail_ = std::move(fail);
    Value entry = getAvailableData(fullid);
    if (!entry.isTable() || entry.asTable()->empty()) {
        callFail("default fail");
        return;
    }
    contenttype_ = str(entry["type"]);
    filedata_ = entry;
    fullid_ = fullid;
    // Emptied for each request, so packs settled in an earlier one are examined again.
    visited_.clear();
    addItemToRetrievalQueue(entry, false);
    startRetrievalQueue();
}

// Goes depth first: an entry's dependencies enter the queue before the entry itself, so they are
// also fetched first.
void ContentManager::addItemToRetrievalQueue(const Value& entry, bool force) {
    if (!entry.isTable()) return;
    entry.set("forceget", force);
    const std::string fullid = str(entry["fullid"]);
    if (fullid.empty() || downloadQueues_[fullid].isTable() || visited_.count(fullid)) return;
    // Marked before the dependencies are followed, so two entries that name each other end the
    // recursion instead of repeating it.
    visited_.insert(fullid);
    std::vector<std::string> deps;
    Value content = entry["content"];
    if (content.isString()) deps.push_back(content.strRef());
    for (const auto& [k, v] : members(content)) {
        if (v.isString()) deps.push_back(v.strRef());
    }
    for (const auto& dep : deps) {
        Value got = getDatas(dep);
        // Accepts one record with a full id, or a plain list of records. A keyed table without a
        // full id is neither and is passed over.
        if (got.isTable() && (got["fullid"].isString() || !got.asTable()->keyCount())) {
            if (got["fullid"].isString())
                addItemToRetrievalQueue(got, false);
            else
                for (const auto& [i, v] : members(got)) {
                    if (v.isTable())
                        addItemToRetrievalQueue(v, false);
                    else
                        llog("trying to get non table content " + str(v) + " at index " + i);
                }
        }
    }
    auto enqueue = [&] {
        // 0 means waiting. Unpacking sets 100, and the queue takes any value other than 0 as done.
        entry.set("downloadStatus", 0);
        downloadQueues_.set(fullid, entry);
        queueOrder_.push_back(fullid);
    };
    auto dequeue = [&] {
        downloadQueues_.set(fullid, Value());
        queueOrder_.erase(std::remove(queueOrder_.begin(), queueOrder_.end(), fullid),
                          queueOrder_.end());
    };
    // Forcing skips the checks for this entry only; its dependencies were added unforced above and
    // are fetched only if they need it.
    if (force) {
        enqueue();
        return;
    }
    // Workshop entries are not downloaded through this queue, though their dependencies may be.
    if (str(entry["sourcetype"]) == "workshop") {
        dequeue();
        return;
    }
    if (isCurrent(entry)) {
        dequeue();
        return;
    }
    // An update that failed a short while ago is not asked for again at every visit.
    auto failedAt = updateFailedAt_.find(fullid);
    // The wait applies only with a copy to fall back on; without one the pack is queued again at
    // once. A failure exactly kCheckDelay ago is still held back.
    if (failedAt != updateFailedAt_.end() &&
        contentServices().nowSeconds() - failedAt->second <= kCheckDelay &&
        hasCopyOnDevice(entry)) {
        dequeue();
        return;
    }
    enqueue();
}

// With nothing to fetch, the request completes at once, whatever the phase.
void ContentManager::startRetrievalQueue() {
    if (!queueOrder_.empty()) {
        llog("DOWNLOAD QUEUE : " + joinIds(queueOrder_));
        if (phase_ == Phase::normal) {
            sendStatus("LOAD_START");
            doRetrievalQueue();
        } else if (phase_ == Phase::init) {
            // Answered when the set-up completes.
            requestWaiting_ = true;
        } else {
            // Before the first set-up nothing can be fetched: the request fails.
            llog("No set-up yet; the request cannot fetch its packs");
            // The queue is emptied before the callback runs, so a request made from it starts with
            // a clean queue.
            failContentDownload();
            callFail("Network error - download failed");
        }
        return;
    }
    contentRetrievalDone();
}

void ContentManager::doRetrievalQueue() {
    // Leaves before the totals are reset, since the running transfer's progress is worked out from
    // them.
    if (!currentDownload_.empty()) {
        llog("Can't download : Downloading already in progress : " + currentDownload_);
        return;
    }
    filesTotal_ = filesDone_ = filesSizeTotal_ = filesSizeDone_ = 0;
    std::string next;
    // The totals are counted afresh at each pass. With packs of 10, 20 and 30 and the first one
    // done, one file of three and 10 of 60 are done, and the second pack is next.
    for (const auto& id : queueOrder_) {
        Value e = downloadQueues_[id];
        const double size = e["filesize"].asNumber(0);
        filesTotal_ += 1;
        filesSizeTotal_ += size;
        if (e["downloadStatus"].asNumber(0) != 0) {
            filesDone_ += 1;
            filesSizeDone_ += size;
        } else if (next.empty()) {
            next = id;
        }
    }
    if (!next.empty()) {
        startDownload(next);
        return;
    }
    // Cleared before the request is completed, because its callback may ask for other content and
    // fill the queue again.
    downloadQueues_ = tbl();
    queueOrder_.clear();
    contentRetrievalDone();
}

void ContentManager::startDownload(const std::string& fullid) {
    fetchFile(fullid, BaseDir::Temporary, [this, fullid](const TransferEvent& e) {
        // Decided at each event, not when the transfer starts: once its pack has left the queue or
        // the phase has changed, the remaining events go to the set-up's listener.
        if (phase_ == Phase::normal && downloadQueues_[fullid].isTable())
            retrievalListener(fullid, e);
        else
            initListener(fullid, e);
    });
}

void ContentManager::retrievalListener(const std::string& fullid, const TransferEvent& e) {
    auto progress = [&](double pct) {
        Value ev = tbl();
        ev.set("type", "progress");
        ev.set("pct", pct);
        ev.set("current", getName(fullid));
        if (loadingCallback) loadingCallback(ev);
    };
    auto failed = [&](const std::string& message) {
        files::remove(fullid, BaseDir::Temporary);
        // Slot and queue are free before the requester hears of it, so that it
        // may start another request from its failure callback.
        currentDownload_.clear();
        retrievalFailed(message);
    };
    if (e.isError) {
        // A refusal keeps its own message, so the requester can tell it from a failed connection.
        if (e.refused) {
            failed("download refused: " + e.errorMessage);
            return;
        }
        llog("Network error - download failed");
        failed("Network error - download failed");
        return;
    }
    switch (e.phase) {
        case TransferEvent::Phase::Began:
            progress(0);
            return;
        case TransferEvent::Phase::Progress: {
            double pct;
            if (filesSizeTotal_ > 0) {
                // With 10 of 60 done and 5 bytes of the current pack in, the share is 15 / 60 =
                // 0.25. This needs the catalogue's sizes to be in bytes.
                pct = (filesSizeDone_ + double(e.bytesTransferred)) / filesSizeTotal_;
            } else {
                // No sizes in the catalogue: count files instead.
                double frac = e.bytesEstimated > 0
                                  ? double(e.bytesTransferred) / double(e.bytesEstimated)
                                  : 0;
                // With one of four files done and half of the next one in, the share is 1.5 / 4 =
                // 0.375.
                pct = filesTotal_ > 0 ? (filesDone_ + std::min(frac, 1.0)) / filesTotal_ : 0;
            }
            // A pack larger than the catalogue says would otherwise push the share above 1.
            pct = std::min(pct, 1.0);
            llog("progress = " + std::to_string(int(std::floor(pct * 100))) + "%");
            progress(pct);
            return;
        }
        case TransferEvent::Phase::Ended:
            // A transfer also ends normally when the server answers with an error page, so only a
            // 2xx status goes on to the unpacking.
            if (e.status < 200 || e.status > 299) {
                failed("Network error - download failed status : " + std::to_string(e.status));
                return;
            }
            progress(1);
            // The slot stays taken here; the unpacking frees it, whether it succeeds or fails.
            extractContentLocally(fullid, BaseDir::Temporary);
            return;
    }
}

// A copy counts only with a timestamp above 0; a readable record without one does not.
bool ContentManager::hasCopyOnDevice(const Value& entry) {
    Copy c = GetMostRecentData(withRoot(str(entry["path"])));
    return c.data.isTable() && c.ts > 0;
}

// If one waiting pack has no copy on the device, the whole request fails with the message. If all
// have one, the request succeeds with the old copies.
void ContentManager::retrievalFailed(const std::string& message) {
    std::vector<std::string> waiting;
    // An empty queue starts as false, so a failure without any waiting pack is reported and not
    // taken for a success.
    bool allOnDevice = !queueOrder_.empty();
    for (const auto& id : queueOrder_) {
        Value e = downloadQueues_[id];
        if (e["downloadStatus"].asNumber(0) != 0) continue;
        waiting.push_back(id);
        if (!hasCopyOnDevice(e)) allOnDevice = false;
    }
    // Done after the waiting packs are listed and before any callback, which may start a new
    // request.
    failContentDownload();
    if (!allOnDevice) {
        callFail(message);
        return;
    }
    llog("the update of " + joinIds(waiting) + " failed (" + message +
         "); the copy on the device plays and the update is tried again later");
    const double now = contentServices().nowSeconds();
    bool said = true;
    for (const auto& id : waiting) {
        updateFailedAt_[id] = now;
        // insert stands first so that it runs for each id, even once `said` is false. If A was
        // announced before and B was not, A gives true and B false, so the popup is shown.
        said = !updateFailureSaid_.insert(id).second && said;
    }
    if (said || !contentServices().addPopup) {
        contentRetrievalDone();
        return;
    }
    // The entry is handed over from the popup's callback, so the requester waits until then.
    contentServices().addPopup(
        _t("update_failed_the_copy_on_the_device_plays"), [this] { contentRetrievalDone(); }, 600,
        400);
}

void ContentManager::failContentDownload() {
    downloadQueues_ = tbl();
    queueOrder_.clear();
}

void ContentManager::contentRetrievalDone() {
    Value entry = checkContent(fullid_);
    current_ = entry;
    if (callbackOk_) {
        // Called through a local copy: the callback may call getContent, which replaces
        // callbackOk_ while it is still running.
        Callback ok = callbackOk_;
        ok(entry);
    }
}

// Completes the current entry from the files already on the device, without any download. It
// relies on fullid_ and the callbacks left by getContent.
void ContentManager::loadContentAndCheckFiles() {
    Value stored = data["content"][fullid_];
    if (!stored.isTable()) {
        callFail("loadContentAndCheckFiles : no data ");
        return;
    }
    const std::string file = withRoot(str(stored["path"])) + "/content.json";
    // Tested apart from the read, so that a missing file and an unreadable one give different
    // messages.
    if (!files::exists(file, contentDir())) {
        callFail("loadContentAndCheckFiles failed - No file " + file);
        return;
    }
    Value rec = GetJSONData(file, contentDir());
    if (!rec.isTable()) {
        callFail("loadConfFromFile: Failed to open file '" + file + "'");
        return;
    }
    // Stored in the catalogue's entry before checkContent runs, so the fresh record is in place by
    // then.
    stored.set("data", rec);
    Value entry = checkContent(fullid_);
    if (callbackOk_) callbackOk_(entry);
}

}  // namespace app
