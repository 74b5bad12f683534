/*
 * Runs timed tasks from one list kept sorted by next due time, in seconds read from the
 * performance counter. Each pass of RunDue takes the front task while it is due, calling its start
 * callback once, its tick callback each period and its end callback once its end time is reached.
 * A reference count held by every task and every including file's static object creates and
 * deletes the list. Callbacks may stop or destroy their task, which the queued checks and CallFor
 * catch before the task is touched again.
 */
#include "core/Scheduler.h"

#include "core/Exception.h"
#include "platform/system/Clock.h"

#include <algorithm>

namespace
{
double g_frequency = 0.0;

std::list<CTimedTask*>* g_tasks = nullptr;
int g_taskListRefs = 0;
double g_startTime = 0.0;
double g_now = 0.0;
bool g_running = false;
const uint32_t g_enableMask = 0xFFFFFFFFu;

// The task whose callback runs, and whether that callback destroyed it.
CTimedTask* g_currentTask = nullptr;
bool g_currentDestroyed = false;

// Calls a callback of the task; answers false when the callback destroyed the task.
bool CallFor(CTimedTask* task, CTaskCallback* callback)
{
    if (!callback)
        return true;
    // The outer task and flag are saved and restored so nested calls keep their own current task
    // and destroyed flag.
    CTimedTask* outer = g_currentTask;
    bool outerDestroyed = g_currentDestroyed;
    g_currentTask = task;
    g_currentDestroyed = false;
    callback->Call(task);
    bool alive = !g_currentDestroyed;
    g_currentTask = outer;
    g_currentDestroyed = outerDestroyed;
    return alive;
}

struct ClockInit
{
    ClockInit() { InitClock(); }
} g_clockInit;
} // namespace

void InitClock()
{
    uint64_t frequency = 0;
    if (!QueryPerformanceFrequency(&frequency) || frequency == 0)
        throw Aldane::CException("Win32 clock initialization failed.");
    g_frequency = static_cast<double>(frequency);
}

double GetClockSeconds()
{
    uint64_t count = 0;
    QueryPerformanceCounter(&count);
    // Counts divided by counts per second: 30,000,000 counts at 10,000,000 per second give 3.0
    // seconds.
    return static_cast<double>(count) / g_frequency;
}

// ---------------------------------------------------------------------------------------------
// CTimedTask

CTimedTask::CTimedTask() { CTaskScheduler::AddRef(); }

CTimedTask::CTimedTask(const CTimedTask& other)
{
    CTaskScheduler::AddRef();
    CopyFrom(other);
}

CTimedTask& CTimedTask::operator=(const CTimedTask& other)
{
    if (this != &other)
    {
        Stop();
        CopyFrom(other);
    }
    return *this;
}

CTimedTask::~CTimedTask()
{
    // Tells a running CallFor that its task is gone, so RunDue stops using the pointer.
    if (g_currentTask == this)
        g_currentDestroyed = true;
    // Leaves the list before Release, which may delete the list.
    Stop();
    delete m_pStartCallback;
    delete m_pTickCallback;
    delete m_pEndCallback;
    CTaskScheduler::Release();
}

void CTimedTask::CopyFrom(const CTimedTask& other)
{
    m_EndTime = other.m_EndTime;
    m_NextTime = other.m_NextTime;
    m_LastTime = other.m_LastTime;
    m_Duration = other.m_Duration;
    m_Period = other.m_Period;
    m_EnableMask = other.m_EnableMask;
    m_Priority = other.m_Priority;
    SetStartCallback(other.m_pStartCallback);
    SetTickCallback(other.m_pTickCallback);
    SetEndCallback(other.m_pEndCallback);
    m_bStarted = other.m_bStarted;
    // The copy gets its own list node and is queued by Schedule only if the source was queued.
    m_bQueued = false;
    if (other.m_bQueued)
        Schedule();
}

static void ReplaceCallback(CTaskCallback*& slot, const CTaskCallback* callback)
{
    // Passing back the task's own callback does nothing; otherwise the held one is deleted and a
    // clone is kept.
    if (slot == callback)
        return;
    delete slot;
    slot = callback ? callback->Clone() : nullptr;
}

void CTimedTask::SetStartCallback(const CTaskCallback* callback) { ReplaceCallback(m_pStartCallback, callback); }
void CTimedTask::SetTickCallback(const CTaskCallback* callback) { ReplaceCallback(m_pTickCallback, callback); }
void CTimedTask::SetEndCallback(const CTaskCallback* callback) { ReplaceCallback(m_pEndCallback, callback); }

void CTimedTask::StartAfter(double delay)
{
    m_bStarted = false;
    m_NextTime = g_now + delay;
    m_EndTime = (m_Duration == TASK_ENDLESS) ? TASK_ENDLESS : m_NextTime + m_Duration;
    Schedule();
}

void CTimedTask::Stop()
{
    if (m_bQueued)
        CTaskScheduler::Tasks().erase(m_Node);
    m_bQueued = false;
    m_bStarted = false;
}

void CTimedTask::Shift(double delta)
{
    m_NextTime += delta;
    if (m_Duration != TASK_ENDLESS)
        m_EndTime += delta;
    if (m_bQueued)
    {
        // The task may have moved earlier: reinsert it from the start of the list.
        CTaskScheduler::Tasks().erase(m_Node);
        m_bQueued = false;
        Insert(CTaskScheduler::Tasks().begin());
    }
}

void CTimedTask::Insert(std::list<CTimedTask*>::iterator from)
{
    std::list<CTimedTask*>& tasks = CTaskScheduler::Tasks();
    auto it = from;
    for (; it != tasks.end(); ++it)
    {
        const CTimedTask* q = *it;
        // Ascending next time, and among equal times higher priority first; a task equal in both
        // goes after those already there.
        if (m_NextTime < q->m_NextTime || (m_NextTime == q->m_NextTime && m_Priority > q->m_Priority))
            break;
    }
    m_Node = tasks.insert(it, this);
    m_bQueued = true;
}

void CTimedTask::Schedule()
{
    std::list<CTimedTask*>& tasks = CTaskScheduler::Tasks();
    if (!m_bQueued)
    {
        Insert(tasks.begin());
        return;
    }
    // Only nodes after this one are searched, which suits a next time that moved later; Shift
    // reinserts from the front instead.
    auto next = std::next(m_Node);
    if (next != tasks.end() && m_NextTime < (*next)->m_NextTime)
        return;
    tasks.erase(m_Node);
    m_bQueued = false;
    Insert(next);
}

// ---------------------------------------------------------------------------------------------
// CTaskScheduler

void CTaskScheduler::AddRef()
{
    if (g_taskListRefs++ == 0)
        g_tasks = new std::list<CTimedTask*>();
}

void CTaskScheduler::Release()
{
    if (--g_taskListRefs == 0)
    {
        // Clearing the flags keeps a later Stop of a remaining task from erasing from the deleted
        // list.
        for (CTimedTask* task : *g_tasks)
            task->m_bQueued = false;
        delete g_tasks;
        g_tasks = nullptr;
    }
}

std::list<CTimedTask*>& CTaskScheduler::Tasks() { return *g_tasks; }
double CTaskScheduler::GetStartTime() { return g_startTime; }
double CTaskScheduler::GetNow() { return g_now; }
bool CTaskScheduler::IsRunning() { return g_running; }
uint32_t CTaskScheduler::GetEnableMask() { return g_enableMask; }

void CTaskScheduler::Run()
{
    if (g_running)
        return;
    g_running = true;
    g_startTime = GetClockSeconds();
    while (!g_tasks->empty())
        RunDue();
}

void CTaskScheduler::RunDue()
{
    std::list<CTimedTask*>& tasks = *g_tasks;
    const double now = GetClockSeconds() - g_startTime;
    g_now = now;
    while (!tasks.empty())
    {
        CTimedTask* task = tasks.front();
        // Due means strictly earlier than now, so a task whose next time equals now waits for a
        // later pass.
        if (!(now > task->m_NextTime))
            break;
        if ((task->m_EnableMask & g_enableMask) == 0)
        {
            // A disabled task follows now. Once its end time has passed, following the end time
            // would leave it due for ever and the pass would never end: it follows now instead.
            task->m_NextTime = std::min(now, task->m_EndTime);
            if (task->m_NextTime < now)
                task->m_NextTime = now;
            task->Schedule();
            continue;
        }
        if (!task->m_bStarted)
        {
            task->m_bStarted = true;
            if (!CallFor(task, task->m_pStartCallback))
                continue;
            task->m_LastTime = now;
        }
        if (now >= task->m_EndTime)
        {
            // Stop comes before the end callback, so that callback can start the task again and
            // requeue it.
            task->Stop();
            if (CallFor(task, task->m_pEndCallback))
                task->m_LastTime = now;
            continue;
        }
        // A start callback may have stopped the task; then no tick runs.
        if (task->m_bQueued)
        {
            task->m_NextTime = now;
            if (!CallFor(task, task->m_pTickCallback))
                continue;
            if (task->m_bQueued)
            {
                task->m_LastTime = task->m_NextTime;
                // Period 0.5 at now 2.0 with end 2.3 gives next time 2.3, and the first pass after
                // 2.3 takes the end branch.
                task->m_NextTime = std::min(now + task->m_Period, task->m_EndTime);
                task->Schedule();
            }
        }
    }
}

void CTaskScheduler::ResetForTest()
{
    g_running = false;
    g_startTime = GetClockSeconds();
    g_now = 0.0;
}
