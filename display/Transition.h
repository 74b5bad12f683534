// Screen transitions: full-screen effects over several frames while the engine goes on
// drawing. A cross-fade goes from the picture on the screen when it started to the new
// picture; a fade to black darkens the frozen old picture, after which a script may be told
// that the screen is black. They work on screen-sized system-memory surfaces in the screen's
// pixel format, ticked with the engine time in ms.
#pragma once
#include "display/DirectDrawSurface.h"

#include <cstdint>

// The blit flag the transitions copy with (wait while the surface is busy).
constexpr uint32_t TRANSITION_BLIT_WAIT = 0x1000000;

class CTransitionBase
{
public:
    virtual ~CTransitionBase() = default;
    virtual void Start() = 0;
    // Answers whether it was done before the call.
    virtual bool Finish() = 0;
    // Answers whether it is active.
    virtual bool Update(int32_t time) = 0;
    // Draws the effect into the back buffer; true once the transition has ended.
    virtual bool Draw() = 0;
    virtual void SetActive(bool active) = 0;
    // values[0]: the duration in ms (a fade to black also takes its script handle from values[1]).
    virtual void SetParams(const int32_t* values) = 0;
    virtual void ReleaseSurfaces() = 0;
    virtual void RecreateSurfaces() = 0;
};

// The common part of the effects; its own Draw cross-fades against the live frame.
class CTransition : public CTransitionBase
{
public:
    CTransition();
    ~CTransition() override;

    void Start() override;
    bool Finish() override;
    bool Update(int32_t time) override;
    bool Draw() override;
    void SetActive(bool active) override;
    void SetParams(const int32_t* values) override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;
    // B = the frame the engine has just drawn.
    virtual void CaptureTarget();

    int32_t m_nDuration = 1000;
    float m_fProgress = 0.0f;
    int32_t m_nStartTime = -1;
    uint8_t m_bDone = 1;
    uint8_t m_bActive = 1;
    CDirectDrawSurface m_Source; // A: the picture captured at the start
    CDirectDrawSurface m_Target; // B: the working picture that is shown

protected:
    // The common end test: true when the progress left 0 to 1 (Finish is then called unless
    // done, which puts the progress to exactly 1).
    bool EndTest();
    // Blends source into destination by factor (0 keeps the destination, 255 nearly reaches
    // the source), both surfaces locked for reading and writing; the routine follows the
    // width of the screen format's green mask.
    void Blend(CDirectDrawSurface& source, CDirectDrawSurface& destination, int32_t factor);
    static void CreateScreenSurface(CDirectDrawSurface& surface);
};

// The old picture into the first new frame, which stays frozen until the fade ends.
class CCrossFade : public CTransition
{
public:
    CCrossFade();
    ~CCrossFade() override;

    void Start() override;
    bool Draw() override;
    void ReleaseSurfaces() override;
    void RecreateSurfaces() override;
    // A and C = the picture on the screen.
    virtual void CaptureSource();

    int32_t m_nCaptureCount = 0;
    CDirectDrawSurface m_Clean; // C: a clean copy of the old picture
};

// The frozen old picture to black; the script (when set) gets the action "Fader" / "Black"
// once the progress reaches 1.
class CFadeToBlack : public CTransition
{
public:
    CFadeToBlack();
    ~CFadeToBlack() override;

    bool Draw() override;
    void SetParams(const int32_t* values) override;
    // B = black.
    void CaptureTarget() override;

    int32_t m_nScript = -1;
};
