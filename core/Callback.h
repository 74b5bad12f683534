// Small copyable function objects: the task callbacks of the scheduler, the application hooks
// and the listener slots. Each has two operations: Clone (a heap copy) and Call.
#pragma once
#include <exception>
#include <functional>
#include <new>

template <class Arg> class CCallback
{
public:
    virtual ~CCallback() = default;
    // A new heap copy bound to the same target, or null when the allocation fails.
    virtual CCallback* Clone() const = 0;
    virtual void Call(Arg arg) = 0;
};

// Bound to a plain function taking the argument.
template <class Arg> class CFunctionCallback : public CCallback<Arg>
{
public:
    using Function = void (*)(Arg);
    explicit CFunctionCallback(Function f) : m_Function(f) {}
    CCallback<Arg>* Clone() const override { return new (std::nothrow) CFunctionCallback(m_Function); }
    void Call(Arg arg) override
    {
        if (m_Function)
            m_Function(arg);
    }
    Function m_Function;

};

// Bound to any callable (a lambda capturing an object, a member function bound to it).
template <class Arg> class CLambdaCallback : public CCallback<Arg>
{
public:
    explicit CLambdaCallback(std::function<void(Arg)> f) : m_Function(std::move(f)) {}
    CCallback<Arg>* Clone() const override { return new (std::nothrow) CLambdaCallback(m_Function); }
    void Call(Arg arg) override
    {
        if (m_Function)
            m_Function(arg);
    }

private:
    std::function<void(Arg)> m_Function;
};

class CTimedTask;
using CTaskCallback = CCallback<CTimedTask*>;
using CTaskFunction = CFunctionCallback<CTimedTask*>;
using CTaskLambda = CLambdaCallback<CTimedTask*>;

// Application hooks: start and end take an opaque application context, the exception hook
// the caught exception.
using CAppHook = CCallback<void*>;
using CAppHookFunction = CFunctionCallback<void*>;
using CAppHookLambda = CLambdaCallback<void*>;
using CExceptionHook = CCallback<const std::exception&>;
using CExceptionHookFunction = CFunctionCallback<const std::exception&>;
using CExceptionHookLambda = CLambdaCallback<const std::exception&>;
