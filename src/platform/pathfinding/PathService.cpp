#include "platform/pathfinding/PathService.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lapida {

namespace {

// A first-in first-out queue over one growing buffer: unlike a deque, going round it in steady
// state allocates nothing.
template <class T>
class Ring {
  public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    T& front() { return items_[head_]; }
    T& operator[](std::size_t i) { return items_[(head_ + i) & (items_.size() - 1)]; }
    void push_back(T value) {
        if (size_ == items_.size()) grow();
        items_[(head_ + size_) & (items_.size() - 1)] = std::move(value);
        ++size_;
    }
    void pop_front() {
        items_[head_] = T();
        head_ = (head_ + 1) & (items_.size() - 1);
        --size_;
    }

  private:
    void grow() {
        std::vector<T> bigger(items_.empty() ? 16 : items_.size() * 2);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move((*this)[i]);
        items_ = std::move(bigger);
        head_ = 0;
    }
    std::vector<T> items_;  // size a power of two
    std::size_t head_ = 0, size_ = 0;
};

// Room for the waypoints of a long path across a map, made with the job: a job's buffer is
// kept from path to path, and growing it to each new longest path would take from the heap
// in the middle of play.
constexpr std::size_t kRoomWaypoints = 64;

struct Job {
    Job() { result.waypoints.reserve(kRoomWaypoints); }
    PathService::RequesterId who = 0;
    Vec2 from, to;
    std::shared_ptr<const GridGraph> graph;
    PathCallback callback;  // main thread only
    PathResult result;      // written by whoever computes, read after `computed`
    std::atomic<bool> cancelled{false};
    std::atomic<bool> computed{false};
};

void compute(Pathfinder& pf, Job& job) {
    static const GridGraph kEmpty;
    const GridGraph& g = job.graph ? *job.graph : kEmpty;
    if (job.cancelled.load(std::memory_order_acquire)) {
        pf.skip(g, job.from, job.to);
        return;
    }
    const PathError e = pf.findPath(g, job.from, job.to, job.result.waypoints);
    job.result.error.assign(pathErrorText(e));  // keeps its buffer; "" when found
}

}  // namespace

struct PathService::Core {
    struct Slot {
        std::uint32_t generation = 1;
        bool live = false;
        int outstanding = 0;
    };

    explicit Core(Options o) : options(o), pathfinder(o.pathfinder) {}

    Options options;
    std::shared_ptr<const GridGraph> graph;
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    Ring<std::unique_ptr<Job>> pending;       // request order; main thread
    std::vector<std::unique_ptr<Job>> spare;  // recycled jobs keep their buffers
    std::size_t outstandingTotal = 0;

    // Deterministic mode computes here; worker mode on the worker's own Pathfinder.
    Pathfinder pathfinder;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    Ring<Job*> queue;          // guarded by mutex
    std::size_t inFlight = 0;  // queued or being computed; guarded by mutex
    bool stopping = false;
    bool closed = false;  // main thread: the service is gone, deliver nothing more
    std::thread worker;

    Slot* slot(RequesterId id) {
        const std::uint64_t index = (id & 0xffffffffu);
        if (index == 0 || index > slots.size()) return nullptr;
        Slot& s = slots[index - 1];
        return s.live && s.generation == static_cast<std::uint32_t>(id >> 32) ? &s : nullptr;
    }

    void runWorker(std::shared_ptr<const GridGraph> first) {
        // The map's jump table is built once, on first use; build it here at once, so the first
        // paths of a run do not wait for it.
        if (first && first->width() > 0) first->jumpTable();
        first.reset();
        Pathfinder pf(options.pathfinder);
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            Job* job = queue.front();
            queue.pop_front();
            lock.unlock();
            compute(pf, *job);
            job->computed.store(true, std::memory_order_release);
            lock.lock();
            if (--inFlight == 0) idle.notify_all();
        }
    }

    void cancelJobs(RequesterId id, Slot& s) {
        for (std::size_t i = 0; i < pending.size(); ++i)
            if (auto& job = pending[i];
                job->who == id && !job->cancelled.load(std::memory_order_relaxed)) {
                job->cancelled.store(true, std::memory_order_release);
                job->callback = nullptr;  // release what the callback holds now
                --outstandingTotal;
            }
        s.outstanding = 0;
    }

    void recycle(std::unique_ptr<Job> job) {
        job->callback = nullptr;
        job->graph.reset();
        job->result.waypoints.clear();
        job->result.error.clear();
        job->cancelled.store(false, std::memory_order_relaxed);
        job->computed.store(false, std::memory_order_relaxed);
        spare.push_back(std::move(job));
    }

    RequesterId addRequester();
    void removeRequester(RequesterId id);
    bool request(RequesterId id, Vec2 from, Vec2 to, PathCallback callback);
    void cancel(RequesterId id) {
        if (Slot* s = slot(id)) cancelJobs(id, *s);
    }
    bool isDone(RequesterId id) {
        Slot* s = slot(id);
        return !s || s->outstanding == 0;
    }
    std::size_t deliverCompleted();
    void waitUntilComputed();

    ~Core() { shutdown(); }

    void shutdown() {
        closed = true;
        if (worker.joinable()) {
            {
                std::lock_guard lock(mutex);
                stopping = true;
            }
            wake.notify_all();
            worker.join();
        }
    }
};

PathService::RequesterId PathService::Core::addRequester() {
    std::uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slots.emplace_back();
        index = static_cast<std::uint32_t>(slots.size());
    }
    Slot& s = slots[index - 1];
    s.live = true;
    s.outstanding = 0;
    return (static_cast<std::uint64_t>(s.generation) << 32) | index;
}

void PathService::Core::removeRequester(RequesterId id) {
    Slot* s = slot(id);
    if (!s) return;
    cancelJobs(id, *s);
    s->live = false;
    ++s->generation;
    freeSlots.push_back(static_cast<std::uint32_t>(id & 0xffffffffu));
}

bool PathService::Core::request(RequesterId id, Vec2 from, Vec2 to, PathCallback callback) {
    Slot* s = slot(id);
    if (!s) return false;
    std::unique_ptr<Job> job;
    if (!spare.empty()) {
        job = std::move(spare.back());
        spare.pop_back();
    } else {
        job = std::make_unique<Job>();
    }
    job->who = id;
    job->from = from;
    job->to = to;
    job->graph = graph;
    job->callback = std::move(callback);
    ++s->outstanding;
    ++outstandingTotal;
    Job* raw = job.get();
    pending.push_back(std::move(job));
    if (options.mode == Mode::Worker) {
        {
            std::lock_guard lock(mutex);
            queue.push_back(raw);
            ++inFlight;
        }
        wake.notify_one();
    }
    return true;
}

std::size_t PathService::Core::deliverCompleted() {
    const bool onWorker = options.mode == Mode::Worker;
    std::size_t batch = pending.size(), delivered = 0;
    while (batch-- > 0 && !pending.empty() && !closed) {
        Job& job = *pending.front();
        if (onWorker) {
            if (!job.computed.load(std::memory_order_acquire)) break;
        } else {
            compute(pathfinder, job);
        }
        std::unique_ptr<Job> owned = std::move(pending.front());
        pending.pop_front();
        if (owned->cancelled.load(std::memory_order_relaxed)) {
            recycle(std::move(owned));
            continue;
        }
        if (Slot* s = slot(owned->who)) --s->outstanding;
        --outstandingTotal;
        PathCallback cb = std::move(owned->callback);
        ++delivered;
        // The callback may request, cancel or remove requesters: the job is out of every list,
        // so nothing it changes reaches the job. The result is handed over in place and the job
        // then recycled with its buffers, so a steady flow of paths allocates nothing (unless a
        // callback takes the waypoints away).
        if (cb) cb(std::move(owned->result));
        recycle(std::move(owned));
    }
    return delivered;
}

void PathService::Core::waitUntilComputed() {
    if (options.mode != Mode::Worker) return;
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return inFlight == 0; });
}

// ---------------------------------------------------------------------------------------------

PathService::PathService(std::shared_ptr<const GridGraph> graph, Options options)
    : core_(std::make_shared<Core>(options)) {
    core_->graph = std::move(graph);
    if (options.mode == Mode::Worker)
        core_->worker = std::thread([c = core_.get(), g = core_->graph] { c->runWorker(g); });
}

PathService::~PathService() {
    core_->shutdown();
}

void PathService::setGraph(std::shared_ptr<const GridGraph> graph) {
    core_->graph = std::move(graph);
}
std::shared_ptr<const GridGraph> PathService::graph() const {
    return core_->graph;
}
PathService::Mode PathService::mode() const {
    return core_->options.mode;
}
PathService::RequesterId PathService::addRequester() {
    return core_->addRequester();
}
void PathService::removeRequester(RequesterId id) {
    core_->removeRequester(id);
}
bool PathService::request(RequesterId id, Vec2 from, Vec2 to, PathCallback callback) {
    return core_->request(id, from, to, std::move(callback));
}
void PathService::cancel(RequesterId id) {
    core_->cancel(id);
}
bool PathService::isDone(RequesterId id) const {
    return core_->isDone(id);
}
std::size_t PathService::deliverCompleted() {
    const std::shared_ptr<Core> keep = core_;  // a callback may not end the service mid-delivery
    return keep->deliverCompleted();
}
void PathService::waitUntilComputed() {
    core_->waitUntilComputed();
}
std::size_t PathService::outstanding() const {
    return core_->outstandingTotal;
}

// ---------------------------------------------------------------------------------------------

PathRequester::PathRequester(PathService& service)
    : core_(service.core_), id_(service.addRequester()) {}

PathRequester::~PathRequester() {
    reset();
}

PathRequester::PathRequester(PathRequester&& other) noexcept
    : core_(std::move(other.core_)), id_(other.id_) {
    other.id_ = 0;
}

PathRequester& PathRequester::operator=(PathRequester&& other) noexcept {
    if (this != &other) {
        reset();
        core_ = std::move(other.core_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

bool PathRequester::request(Vec2 from, Vec2 to, PathCallback callback) {
    const auto core = core_.lock();
    return core && core->request(id_, from, to, std::move(callback));
}

bool PathRequester::isDone() const {
    const auto core = core_.lock();
    return !core || core->isDone(id_);
}

void PathRequester::cancel() {
    if (const auto core = core_.lock()) core->cancel(id_);
}

void PathRequester::reset() {
    if (const auto core = core_.lock()) core->removeRequester(id_);
    core_.reset();
    id_ = 0;
}

bool PathRequester::valid() const {
    return id_ != 0 && !core_.expired();
}

}  // namespace lapida
