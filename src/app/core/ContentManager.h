// The content manager `ContentManager`: the catalogue of content entries,
// entry resolution by full id, the set-up with its start-up download queue,
// the on-demand retrieval queue, pack unpacking, completion by type, the
// activity lists, starting an entry and the workshop book index. Its code is
// one file per concern beside this header: ContentManager.cpp (entries),
// ContentManager_catalogue, _setup, _packs, _retrieval, _fill, _workshop,
// _activities and _start.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/contentServices.h"
#include "engine/files.h"
#include "engine/value.h"

namespace app {

class ContentManager {
  public:
    using Callback = std::function<void(const Value&)>;
    enum class Phase { none = 0, init = 1, normal = 2 };

    struct Copy {
        Value data;  // nil when neither copy exists
        std::optional<engine::BaseDir> dir;
        double ts = -1;
    };

    static ContentManager& instance();
    // Back to a new singleton's state (tests).
    void resetForTests();

    // The state record (`content`, `tree`, `ts`, `licences`, `cat_ts`,
    // `workshopContent`, `forceUpdate`, `lastSave`), saved as catalog.json.
    Value data;
    double lastUpdate = -1;

    // Catalogue and entries.
    std::string fullIdToPath(const std::string& fullid) const;
    Copy GetMostRecentData(const std::string& path);
    Value GetJSONData(const std::string& file, std::optional<engine::BaseDir> base = {});
    std::pair<bool, std::optional<engine::BaseDir>> DoesUpToDateContentFileExist(
        const std::string& path, double catalogueTs);
    Value getAvailableData(const std::string& fullid);
    Value getDatas(const std::string& fullid);
    Value checkContent(const std::string& fullid);
    Value getSubContent(const std::string& fullid, const std::string& subcontentid = "");
    void setContentFromData(const std::string& type, const Value& record);
    ContentManager& loadContentConfFromFile(const std::string& type, const std::string& file,
                                            std::optional<engine::BaseDir> base = {});
    std::string getName(const std::string& fullidOrZip);
    Value getLicences();
    bool saveData(const std::string& file = "content.json", Value record = Value(),
                  std::optional<engine::BaseDir> base = {});
    Value loadData(const std::string& file = "content.json",
                   std::optional<engine::BaseDir> base = {});
    void save(const std::string& file = "content.json");
    void reset() {}
    // Skips the write when the text equals this run's last write of the file.
    void saveCatalog();
    // Files written by saveData/saveCatalog since the last reset (tests).
    int writeCount() const { return writes_; }
    void loadCatalog();
    void createCatalog(const Value& record);
    void loadJsons(const std::string& type, const std::string& licence, const Value& ids,
                   const Value& record);

    // Set-up and queues.
    void setup(Callback callback, Callback failure = nullptr);
    void setup(const Value& callback, Callback failure = nullptr);  // checks it is a function
    bool checkUpdate(Callback callback, Callback failure = nullptr);
    void catalogUpdated();
    void tryInitDone();
    void initDownload(const std::string& name, engine::BaseDir base);
    void initFileDone(const std::string& name, engine::BaseDir base);
    void extractContentLocally(const std::string& name, engine::BaseDir base);
    void getContent(const std::string& fullid, Callback ok, Callback fail = nullptr);
    void addItemToRetrievalQueue(const Value& entry, bool force = false);
    void startRetrievalQueue();
    void doRetrievalQueue();
    void startDownload(const std::string& fullid);
    void failContentDownload();
    void contentRetrievalDone();
    void loadContentAndCheckFiles();
    void startDownloadQueue() {}
    // Progress of the retrieval queue (`type` "progress", `pct`, `current`).
    std::function<void(const Value& event)> loadingCallback;

    Phase gamePhase() const { return phase_; }
    const std::string& currentDownload() const { return currentDownload_; }
    // name -> false (to fetch) or true (fetched)
    const std::map<std::string, bool>& initQueue() const { return initQueue_; }
    Value downloadQueues() const { return downloadQueues_; }
    int failCount(const std::string& name) const;

    // Activity lists and starting.
    Value getActivities(const std::string& type, const std::string& licence);
    Value getSortedActivities(std::string type, const std::string& licence);
    Value getAllVideos(bool localFilter = false);
    Value getAllGames();
    Value getScreenContent(std::string sceneName = "");
    Value getRandomContent(const std::string& licence, const std::string& type,
                           const std::string& exclude = "none");
    std::pair<Value, Value> getProximateContent(const std::string& fullid);
    void startLatestNews();
    void startContent(const std::string& fullid, Callback ok = nullptr, Callback fail = nullptr);
    // Opens the game scene of a completed game entry; false when it cannot.
    bool gotoGame(const Value& entry, Callback fail = nullptr);
    // At the tap on a game's tile: the picture of its random set drawn then (nil
    // when it has none), for its preparer to decode; the start of that entry
    // which follows opens the game on the same picture.
    Value drawPictureAhead(const Value& entry);
    static std::string gameScene(const std::string& gameEngine);
    static std::string defaultImageSet(const std::string& gameEngine);
    std::vector<std::string> availableactivites() const;
    Value getLocalVideos() { return Value(); }
    Value getServerContentList() { return Value(); }
    Value getWordList() { return Value(); }
    void loadContent(const std::string&) {}

    // The entry being started at the end of the retrieval queue (process-wide `data`).
    Value currentData() const { return current_; }

    // Completion by type and items.
    Value fillContent(const std::string& type, const Value& entry);
    Value fillBook(const Value& e) { return fillContent("books", e); }
    Value fillArticle(const Value& e) { return fillContent("articles", e); }
    Value fillNews(const Value& e) { return e; }
    Value fillBookOld(const Value& e) { return e; }
    Value fillVideo(const Value& entry);
    Value fillGame(const Value& entry);
    void fillLoc(const std::string& language);
    Value getItem(const std::string& name, const std::string& licence = "");
    Value getLicenceItem(const std::string& name, const std::string& licence);

    // Workshop book index: "<contentPath>/workshop/user<uid>/content.json" and
    // "user<uid>", uid the account's id, else (no account, offline) the device's
    // own user kDeviceUser; nothing for an id that cannot be a folder name.
    static constexpr const char* kDeviceUser = "device";
    std::optional<std::pair<std::string, std::string>> getWorkshopContentFile();
    Value loadWorkshopContent();
    void saveWorkshopContent();
    Value newBook(const std::string& title, const std::string& author,
                  const std::string& language = "none");
    void updateWorkshopBook(const Value& book);
    Value getWorkshopActivities(const std::string& type);
    Value getWorkshopData(const std::string&) { return Value(); }

  private:
    std::string aheadFor_;  // the entry whose picture was drawn at the tap
    Value aheadPicture_;
    bool writeRecord(const std::string& file, Value record, std::optional<engine::BaseDir> base,
                     bool skipUnchanged);
    // Full path -> the text last written there by this process.
    std::map<std::string, std::string> lastWritten_;
    int writes_ = 0;
    ContentManager();
    void onlineCatalog(const Value& reply);
    void savedCatalog();
    void completeSetup();
    void initListener(const std::string& name, const TransferEvent& e);
    void retrievalListener(const std::string& fullid, const TransferEvent& e);
    void freeSlotAndContinue();
    void fetchFile(const std::string& name, engine::BaseDir base,
                   std::function<void(const TransferEvent&)> listener);
    void sendStatus(const std::string& name, double pct = -1, const std::string& current = "");
    std::string withRoot(const std::string& path) const;
    bool isCurrent(const Value& entry);
    // Every picture of a downloaded entry's folder is whole (checked once per copy).
    bool picturesIntact(const std::string& path, double ts);
    void callFail(const std::string& message);
    // A failed on-demand download: when every queued entry has a copy on the device,
    // that copy plays (said once per entry) and the update waits; else the request fails.
    void retrievalFailed(const std::string& message);
    bool hasCopyOnDevice(const Value& entry);
    void startByType(const Value& entry);

    Phase phase_ = Phase::none;
    std::string currentDownload_;
    std::map<std::string, bool> initQueue_;
    std::vector<std::string> initOrder_;
    std::map<std::string, int> failCount_;
    Callback pendingSetup_;
    Value requiredList_;
    Value downloadQueues_;
    std::vector<std::string> queueOrder_;
    std::set<std::string> visited_;
    double filesTotal_ = 0, filesDone_ = 0, filesSizeTotal_ = 0, filesSizeDone_ = 0;
    Callback callbackOk_, callbackFail_;
    Value filedata_;
    std::string fullid_, contenttype_;
    Value current_;
    int downloadSerial_ = 0;
    bool requestWaiting_ = false;
    // Entry folder -> (ts of the copy checked, whether its pictures are whole).
    std::map<std::string, std::pair<double, bool>> intact_;
    // Full id -> when its update last failed; the copy on the device plays until
    // the update is tried again, kCheckDelay later.
    std::map<std::string, double> updateFailedAt_;
    std::set<std::string> updateFailureSaid_;
};

ContentManager& contentManager();

}  // namespace app
