// The engine clock and the timed-task scheduler that is the main loop.
#pragma once
#include "core/Callback.h"

#include <cfloat>
#include <cstdint>
#include <list>

constexpr double TASK_ENDLESS = DBL_MAX;

// Reads the counter frequency; throws Aldane::CException("Win32 clock initialization failed.")
// when it cannot. Runs at static initialisation and may be called again.
void InitClock();
// The performance counter in seconds, from an arbitrary origin.
double GetClockSeconds();

class CTimedTask
{
public:
    CTimedTask();
    CTimedTask(const CTimedTask& other);
    CTimedTask& operator=(const CTimedTask& other);
    virtual ~CTimedTask();

    void Start() { StartAfter(0.0); }
    void StartAfter(double delay);
    void Stop();
    void Shift(double delta);
    void Schedule();

    void SetStartCallback(const CTaskCallback* callback);
    void SetTickCallback(const CTaskCallback* callback);
    void SetEndCallback(const CTaskCallback* callback);

    bool IsQueued() const { return m_bQueued; }
    bool IsStarted() const { return m_bStarted; }

    double m_EndTime = TASK_ENDLESS;
    double m_NextTime = 0.0;
    double m_LastTime = 0.0;
    double m_Duration = TASK_ENDLESS;
    double m_Period = 0.0;
    std::list<CTimedTask*>::iterator m_Node;
    CTaskCallback* m_pStartCallback = nullptr;
    CTaskCallback* m_pTickCallback = nullptr;
    CTaskCallback* m_pEndCallback = nullptr;
    bool m_bQueued = false;
    bool m_bStarted = false;
    uint32_t m_EnableMask = 0xFFFFFFFFu;
    int32_t m_Priority = 0;

private:
    friend class CTaskScheduler;
    void Insert(std::list<CTimedTask*>::iterator from);
    void CopyFrom(const CTimedTask& other);
};

class CTaskScheduler
{
public:
    // The main loop: passes while a task is queued. Entered once; later calls return at once.
    static void Run();
    // One pass over the due tasks.
    static void RunDue();

    // Counted creation and deletion of the task list.
    static void AddRef();
    static void Release();

    static std::list<CTimedTask*>& Tasks();
    static double GetStartTime();
    static double GetNow();
    static bool IsRunning();
    static uint32_t GetEnableMask();

    // Test support: forgets that Run was entered and sets the start time to the clock.
    static void ResetForTest();
};

// Every source file that uses the scheduler holds one of these.
static struct CTaskSchedulerInit
{
    CTaskSchedulerInit() { CTaskScheduler::AddRef(); }
    ~CTaskSchedulerInit() { CTaskScheduler::Release(); }
} s_TaskSchedulerInit;
