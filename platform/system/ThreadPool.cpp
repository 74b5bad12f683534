#include "platform/system/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
// Set while a thread runs parts: a Run made from a part runs on that thread.
thread_local bool t_InPart = false;

uint32_t DefaultThreadCount()
{
    if (const char* text = std::getenv("ALDANE_THREADS"))
    {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1)
            return uint32_t(std::min<long>(n, CThreadPool::kMaxThreads));
    }
    return std::min(CThreadPool::ProcessorCount(), CThreadPool::kMaxThreads);
}

uint32_t ReadControl()
{
#if defined(__SSE__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

void WriteControl([[maybe_unused]] uint32_t control)
{
#if defined(__SSE__)
    _mm_setcsr(control);
#endif
}
} // namespace

struct CThreadPool::Impl
{
    // One Run at a time; SetThreadCount and Shutdown take it too.
    std::mutex runMutex;

    // The work in progress and the workers' hand-over, under mutex.
    std::mutex mutex;
    std::condition_variable wake;     // a new piece of work, or stop
    std::condition_variable finished; // the last worker has left the piece of work
    std::vector<std::thread> workers;
    uint64_t generation = 0;
    bool stopping = false;
    uint32_t busy = 0; // workers that have not yet left the current piece of work
    PartProc proc = nullptr;
    void* context = nullptr;
    uint32_t parts = 0;
    uint32_t control = 0;
    std::atomic<uint32_t> next{0};

    std::atomic<uint32_t> threads{1};
    std::atomic<uint64_t> pixelsPerPart{0};
    uint32_t requested = 0;
    bool shutDown = false;

    // Takes parts until none is left.
    void TakeParts()
    {
        for (uint32_t i = next.fetch_add(1, std::memory_order_relaxed); i < parts;
             i = next.fetch_add(1, std::memory_order_relaxed))
            proc(context, i);
    }

    // A worker started after generation `seen` waits for the next piece of work.
    void Work(uint64_t seen)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            const uint32_t own = ReadControl();
            WriteControl(control);
            lock.unlock();
            t_InPart = true;
            TakeParts();
            t_InPart = false;
            WriteControl(own);
            lock.lock();
            if (--busy == 0)
                finished.notify_one();
        }
    }

    // Under runMutex.
    void StopWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
        std::lock_guard<std::mutex> lock(mutex);
        stopping = false;
    }

    // Under runMutex: the threads besides the caller's that the count asks for. When the system
    // refuses a thread, the pool goes on with those it has.
    void StartWorkers()
    {
        const uint32_t wanted = threads.load() - 1;
        uint64_t now;
        {
            std::lock_guard<std::mutex> lock(mutex);
            now = generation;
        }
        try
        {
            while (workers.size() < wanted)
                workers.emplace_back([this, now] { Work(now); });
        }
        catch (const std::system_error&)
        {
        }
    }
};

namespace
{
std::atomic<CThreadPool*> g_pPool{nullptr};

// Joins the pool's threads when the program exits.
struct ShutdownAtExit
{
    ~ShutdownAtExit()
    {
        if (CThreadPool* pool = g_pPool.load())
            pool->Shutdown();
    }
} g_ShutdownAtExit;
} // namespace

CThreadPool::CThreadPool() : m_pImpl(new Impl)
{
    m_pImpl->threads = DefaultThreadCount();
}

CThreadPool& CThreadPool::Get()
{
    static CThreadPool* pool = [] {
        CThreadPool* made = new CThreadPool;
        g_pPool = made;
        return made;
    }();
    return *pool;
}

uint32_t CThreadPool::ProcessorCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
    {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return uint32_t(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

uint32_t CThreadPool::GetThreadCount() const
{
    return m_pImpl->threads.load();
}

uint32_t CThreadPool::PartsFor(uint64_t work, uint64_t unitsPerPart) const
{
    const uint64_t parts = unitsPerPart ? work / unitsPerPart : work;
    return uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(parts, GetThreadCount())));
}

uint32_t CThreadPool::PartsForPixels(uint64_t pixels) const { return PartsForPixels(pixels, kPixelsPerPart); }

uint32_t CThreadPool::PartsForPixels(uint64_t pixels, uint64_t pixelsPerPart) const
{
    const uint64_t least = m_pImpl->pixelsPerPart.load();
    return PartsFor(pixels, least ? least : pixelsPerPart);
}

uint64_t CThreadPool::SetPixelsPerPart(uint64_t pixels) { return m_pImpl->pixelsPerPart.exchange(pixels); }

uint32_t CThreadPool::SetThreadCount(uint32_t count)
{
    Impl& impl = *m_pImpl;
    std::lock_guard<std::mutex> run(impl.runMutex);
    const uint32_t previous = impl.requested;
    impl.requested = std::min(count, kMaxThreads);
    impl.StopWorkers();
    impl.threads = impl.requested ? impl.requested : DefaultThreadCount();
    return previous;
}

void CThreadPool::Shutdown()
{
    Impl& impl = *m_pImpl;
    if (t_InPart)
        return; // exit() called from a part: the process ends with the threads
    std::lock_guard<std::mutex> run(impl.runMutex);
    impl.StopWorkers();
    impl.shutDown = true;
}

void CThreadPool::RunParts(uint32_t parts, PartProc proc, void* context)
{
    Impl& impl = *m_pImpl;
    auto inOrder = [&] {
        for (uint32_t i = 0; i < parts; ++i)
            proc(context, i);
    };
    if (parts <= 1 || impl.threads.load() <= 1 || t_InPart)
        return inOrder();
    std::unique_lock<std::mutex> run(impl.runMutex, std::try_to_lock);
    if (!run.owns_lock() || impl.shutDown)
        return inOrder();
    impl.StartWorkers();
    if (impl.workers.empty())
        return inOrder();
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.proc = proc;
        impl.context = context;
        impl.parts = parts;
        impl.control = ReadControl();
        impl.next.store(0, std::memory_order_relaxed);
        impl.busy = uint32_t(impl.workers.size());
        ++impl.generation;
    }
    impl.wake.notify_all();
    t_InPart = true;
    impl.TakeParts();
    t_InPart = false;
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.finished.wait(lock, [&] { return impl.busy == 0; });
}

CPixelsPerPartScope::CPixelsPerPartScope(uint64_t pixels) : m_nSaved(CThreadPool::Get().SetPixelsPerPart(pixels)) {}

CPixelsPerPartScope::~CPixelsPerPartScope()
{
    CThreadPool::Get().SetPixelsPerPart(m_nSaved);
}

CThreadCountScope::CThreadCountScope(uint32_t count) : m_nSaved(CThreadPool::Get().SetThreadCount(count)) {}

CThreadCountScope::~CThreadCountScope()
{
    CThreadPool::Get().SetThreadCount(m_nSaved);
}
