// The decoded pictures every process of a walk shares: each job starts the app
// in a process of its own and would decode the same files again (the loading
// screen's, the kit's buttons, a game's pieces, on every road through them).
// Shared memory mapped before the first fork holds a copy of each picture of the
// resources decoded a second time (one decoded once is not worth keeping), up
// to a cap; it goes with the last process of the walk, nothing is left on disk.
#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/texture.h"
#include "walker/walk.h"

namespace walker {

namespace {

constexpr size_t kEntries = 8192;
constexpr size_t kPathMax = 240;

struct Entry {
    char path[kPathMax];
    std::atomic<std::uint32_t> state;  // 0 free, 1 decoded once, 2 being written, 3 kept
    std::uint32_t width, height;
    std::uint64_t offset;  // of its pixels, from the start of the mapping
};

struct Store {
    pthread_mutex_t lock;
    std::uint64_t used;  // bytes handed out, from the start of the mapping
    std::uint64_t size;
    Entry entries[kEntries];
};

Store* gStore = nullptr;

std::uint64_t hashOf(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A process that died holding the lock leaves it to the next.
bool lock(Store& s) {
    const int rc = pthread_mutex_lock(&s.lock);
    if (rc == EOWNERDEAD) pthread_mutex_consistent(&s.lock);
    return rc == 0 || rc == EOWNERDEAD;
}

// The entry of the file, or a free one to take it (open addressing); nullptr when full.
Entry* slot(Store& s, const std::string& file) {
    const size_t start = hashOf(file) % kEntries;
    for (size_t i = 0; i < kEntries; ++i) {
        Entry& e = s.entries[(start + i) % kEntries];
        if (e.state.load() == 0 || file == e.path) return &e;
    }
    return nullptr;
}

bool ours(const std::string& file) {
    // The resources do not change during a walk; the app's own files (a picture
    // saved in the data folder) may.
    static const std::string resources = std::string(KIDSAPP_TEST_RESOURCES) + "/";
    return file.size() < kPathMax && file.compare(0, resources.size(), resources) == 0;
}

bool find(const std::string& file, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (!ours(file)) return false;
    Store& s = *gStore;
    if (!lock(s)) return false;
    Entry* e = slot(s, file);
    const bool kept = e && e->state.load() == 3;
    pthread_mutex_unlock(&s.lock);
    if (!kept) return false;
    // Kept pixels never change again: copied without the lock.
    width = int(e->width);
    height = int(e->height);
    const auto* from =
        reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const char*>(&s) + e->offset);
    pixels.assign(from, from + size_t(width) * size_t(height));
    return true;
}

void keep(const std::string& file, const std::uint32_t* pixels, int width, int height) {
    if (!ours(file) || width <= 0 || height <= 0) return;
    Store& s = *gStore;
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 4;
    if (!lock(s)) return;
    Entry* e = slot(s, file);
    bool write = false;
    if (e && e->state.load() == 0) {
        std::strncpy(e->path, file.c_str(), kPathMax - 1);
        e->state.store(1);
    } else if (e && e->state.load() == 1 && s.used + bytes <= s.size) {
        e->width = std::uint32_t(width);
        e->height = std::uint32_t(height);
        e->offset = s.used;
        s.used += (bytes + 63) / 64 * 64;
        e->state.store(2);
        write = true;
    }
    pthread_mutex_unlock(&s.lock);
    if (!write) return;
    std::memcpy(reinterpret_cast<char*>(&s) + e->offset, pixels, bytes);
    e->state.store(3);
}

}  // namespace

void shareDecodedPictures(size_t capBytes) {
    const size_t size = sizeof(Store) + capBytes;
    // Pages are taken only as pictures fill them.
    void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) return;
    auto* s = static_cast<Store*>(at);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&s->lock, &attr);
    pthread_mutexattr_destroy(&attr);
    s->used = (sizeof(Store) + 63) / 64 * 64;
    s->size = size;
    gStore = s;
    engine::textures::setDecodedKeeper({find, keep});
}

size_t sharedPicturesBytes() { return gStore ? size_t(gStore->used - sizeof(Store)) : 0; }

}  // namespace walker
