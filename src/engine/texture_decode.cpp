// Decoding pictures on worker threads. Workers only turn files into pixels; the
// main thread takes them in at the end of a frame, and the display tree never
// leaves it.
#include <SDL_image.h>

#include <algorithm>
#include <deque>
#include <thread>

#include "engine/texture_state.h"

namespace engine {

namespace {

class Pool {
  public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void push(const std::shared_ptr<DecodeJob>& job) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (threads_.empty()) start();
            queue_.push_back(job);
        }
        cv_.notify_one();
    }

  private:
    void start() {
        // The loaders are set up once here, not raced for by the workers.
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    void work() {
        for (;;) {
            std::shared_ptr<DecodeJob> job;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = queue_.front().lock();
                queue_.pop_front();
            }
            if (job) finishDecode(*job);  // a job whose texture is gone is skipped
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::weak_ptr<DecodeJob>> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

void runDecode(DecodeJob& job) {
    Decoded full = decodePicture(job.file);
    if (full.error.empty() && (full.width != job.width || full.height != job.height))
        full.error = "its size differs from its header";
    if (!full.error.empty() || job.levelW <= 0) {
        job.result = std::move(full);
        return;
    }
    job.result =
        scalePixels(full.pixels.data(), full.width, full.height, job.levelW, job.levelH, job.rects);
    job.isLevel = true;
}

void finishDecode(DecodeJob& job) {
    {
        std::unique_lock<std::mutex> lock(job.m);
        if (job.phase != DecodeJob::Phase::Queued) {
            job.cv.wait(lock, [&] { return job.phase == DecodeJob::Phase::Done; });
            return;
        }
        job.phase = DecodeJob::Phase::Running;
    }
    runDecode(job);
    {
        std::lock_guard<std::mutex> lock(job.m);
        job.phase = DecodeJob::Phase::Done;
    }
    job.cv.notify_all();
}

void queueDecode(const std::shared_ptr<DecodeJob>& job) { pool().push(job); }

}  // namespace engine
