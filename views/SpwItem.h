// Sprite warps (animated objects of a panorama scene), as far as level files create them and
// scenes keep their states and sounds.
#pragma once
#include "math3d/Animation.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "scene/Item.h"
#include "scene/SceneSprite.h"
#include "views/SoundSet.h"
#include "views/SprFile.h"
#include "views/SpwObject.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One named animation of a sprite warp: up to three phases (start, loop, end).
struct SpwAnimation
{
    bool m_bDefault = false;
    bool m_bHasStart = false;
    bool m_bHasLoop = false;
    bool m_bHasEnd = false;
    int32_t m_StartFirst = 0, m_StartLast = 0;
    int32_t m_LoopFirst = 0, m_LoopLast = 0;
    int32_t m_LoopCount = 0; // -1 endless
    int32_t m_EndFirst = 0, m_EndLast = 0;
    bool m_bNotifyStart = false;
    bool m_bNotifyLoop = false;
    bool m_bNotifyEnd = false;
    int32_t m_Phase = 0; // 0 none, 1 start, 2 loop, 3 end
    int32_t m_Frame = 0;
    int32_t m_LoopPasses = 0;
    std::unique_ptr<CItemSoundSet> m_pSoundSet;
};

// The phases of a sprite warp's animation.
enum SpwPhase : int32_t
{
    PHASE_NONE = 0,
    PHASE_START = 1,
    PHASE_LOOP = 2,
    PHASE_END = 3,
};

// A random ambient animation of a sprite warp.
struct SpwAnimEvent
{
    std::string m_Name;
    std::string m_Animation; // the animation whose block carried it
    int32_t m_Chance = 0;    // percent
    int32_t m_Delay = 0;     // ms
    int32_t m_LastStart = -1;
};

// The record of a "CSpwItem" item. In the level file: item name, sprite file, animation count,
// interactive byte, behaviour, the animation blocks, the default animation name. An animation
// block: name, the bytes default, has start, has loop, has end, start first and last, loop first
// and last, loop count, end first and last (int32 each), the bytes notify start, loop and end,
// an item sound set, an event count and per event: name, chance, delay. A flag byte is set only
// when it is exactly 1.
struct SpwItemRecord
{
    std::string m_Name;
    std::string m_SpriteFile;
    std::map<std::string, SpwAnimation> m_Animations;
    std::string m_DefaultAnimation;
    bool m_bInteractive = false;
    int32_t m_Behaviour = 0;
    std::list<SpwAnimEvent> m_Events; // file order, all animations together
};

// What the writer puts in the level file, in file order.
struct SpwItemData
{
    struct Event
    {
        std::string name;
        int32_t chance = 100;
        int32_t delay = 0;
    };
    struct Animation
    {
        std::string name;
        uint8_t isDefault = 0, hasStart = 0, hasLoop = 0, hasEnd = 0;
        int32_t startFirst = 0, startLast = 0, loopFirst = 0, loopLast = 0, loopCount = 0, endFirst = 0,
                endLast = 0;
        uint8_t notifyStart = 0, notifyLoop = 0, notifyEnd = 0;
        CItemSoundSet::Data sounds;
        std::vector<Event> events;
    };
    std::string name;
    std::string spriteFile;
    uint8_t interactive = 0;
    int32_t behaviour = 0;
    std::vector<Animation> animations;
    std::string defaultAnimation;
};

class CDecor;
class CSoundManagerEx;
class CWarpItem;
struct SpwAnimState;

// A sprite warp of a scene: an animated object whose frames come from a ".SPW" file painted into
// the panorama's cube faces, or from a ".SPR" sheet drawn flat on the screen. It carries the
// record's table of named animations (start, loop and end phases) with their sound sets, steps
// them with its frame clock, follows the track of its ".db" file, and answers the mouse (hover,
// click and the cursor of its behaviour) while it is interactive.
class CSpwItem : public CItem, public CSceneSpriteWarp
{
public:
    CSpwItem() : CItem(KIND_SPW) {}
    ~CSpwItem() override;

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    // Builds the item of a record for a scene with a view item; null otherwise.
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    // Process-wide switch of the sprite warps' hover and click handling (on at start).
    static void EnableSprites(bool on);
    static bool IsSpritesEnabled();
    // Frames per second of the items created from now on (15 at start); 0 or less is refused.
    static bool SetSpwFPS(int8_t fps);
    // The cursor slot shown over an item of a behaviour: 10 takable (1), 11 examinable (2), 12
    // actionable (4), 13 talkable (8), 9 for 16; -1 (no change) for 0 and any other value,
    // combinations included.
    static int32_t CursorForBehaviour(int32_t behaviour);
    static int8_t GetSpwFPS();
    static std::string WriteData(const SpwItemData& data);

    // Destroys the animations' sound sets on the decor's sound manager.
    void Release() override;
    // The frame's step (engine ms): the current animation's sound set plays and follows the
    // item, unless the item is paused.
    void Update(int32_t time) override;
    // Names the item and loads its sprite file: a ".SPW" file (extension compared without regard
    // to case) is a sprite warp, anything else a sheet. The frame duration (ms) is kept when the
    // file has more than one frame. False for an empty file name or a file missing or refused.
    bool Create(const char* name, const char* file, int32_t duration);
    void SetScene(CScene* scene) { m_pScene = scene; }
    // The scene's view item: a panorama gets the sprite warp's painting; any other view (a fixed
    // view) leaves the sprite warp without a panorama (it then draws, marks and hits nothing).
    void SetWarp(CItem* viewItem);
    // Paints the current frame into the panorama's faces, or draws the sheet's frame at the
    // item's position (at (0, 0) when no position was set); only while visible with a current
    // animation in a phase.
    void Draw() override;
    // Just before drawing: marks the face rectangles that the current frame will cover.
    void PrepareDraw() override { MarkFaceRects(); }
    void MarkFaceRects();
    // Whether the screen point (pixels) lies on a drawn pixel of the current frame; false unless
    // visible, enabled and animated.
    virtual bool HitTest(int32_t x, int32_t y);
    // The item's position; a position other than (-1, -1) places a sheet there.
    void SetPos(float x, float y) override;
    // Hiding saves the animation state in the decor and drops the animation; showing takes the
    // saved state back, or the first default animation.
    void SetVisible(bool show) override;
    // The track of the item's frame: the decor's camera frame named by the item's key when there
    // is one, else the first animation of the ".db" file named by the key and the decor's ".db"
    // name (empty when there is none).
    void LoadAnimationTrack();
    // The scene's depth sort and the camera commands read the frame that places the item.
    CFrame& GetFrame() override { return m_Frame; }
    bool IsSheet() const override { return m_bSheet; }
    // Takes the record's animation table and events (the default animation becomes current),
    // interactivity and behaviour, and attaches the animations' sound sets to the decor's sound
    // manager.
    void SetRecord(SpwItemRecord* record);

    // The first two characters and the fourth character of the sprite file's base name (fewer
    // when the name is shorter).
    void GetNameKeys(std::string& firstTwo, std::string& fourth) const;
    // The two joined: the key of the item's saved state.
    std::string GetFullKey() const;
    // Keeps the current animation (name, frame within its phase, loop passes, phase) in the
    // decor's state under the item's key; every state of the item's two-letter group takes its
    // visibility.
    void SaveAnimState(CDecor* decor);
    // Takes the animation of the decor's state under the item's key back; false when there is
    // none (or its animation is not the item's).
    bool RestoreAnimState(CDecor* decor, int32_t& frame);
    // The first frame of an animation's phase (1 start, 2 loop, 3 end), else its frame; 0 for a
    // name not in the table.
    int32_t GetPhaseFirstFrame(const char* animation, int32_t phase) const;
    // The frame within the current phase; -1 without an animation or in phase 0.
    int32_t GetCurrentAnimFrame() const;
    // The 3D parameters of an animation's sound set; null when none.
    Sound3DParams* GetAnimSoundSet(const char* animation);
    void SetFrame(const CFrame& frame) { m_Frame = frame; }
    // The item's position in the root frame's space.
    C3DVector GetWorldPosition() const;

    // Makes an animation current at a start frame (-1: its first phase's first frame); false for a
    // name not in the table or an animation without phase. Without time reset the frame clock
    // keeps running.
    bool PlayAnim(const char* animation, int32_t start, bool resetLoops);
    bool PlayAnimNoTimeReset(const char* animation, int32_t start, bool resetLoops);
    // Gives an animation one phase from now on: its phase becomes the given one and its phase
    // flags are cleared, then 0 marks it default, 1, 2, 3 give it only a start, loop or end
    // phase. The previous phase; 0 for a name not in the table.
    int32_t SetAnimMode(const char* animation, int32_t phase);
    // Sets an animation's frame; false for a name not in the table or a frame outside the file.
    bool SetAnimFrame(const char* animation, int32_t frame);
    // Stops the current animation with its notifications; its frame within the phase (0 without).
    int32_t StopAnim();
    // The same without notifications.
    int32_t ResetAnim();
    void SetPaused(bool paused) { m_bPaused = paused; }
    bool IsPaused() const { return m_bPaused; }
    const char* GetCurrentAnimName() const;
    // The frame of the sprite file that the current animation shows; -1 without an animation.
    int32_t GetDrawnFrame() const;
    // The loaded sprite file's block (a sheet or a sprite warp, as IsSheet tells), for the sprite
    // library's queries; null when nothing is loaded.
    const void* GetSpriteData() const { return m_bSheet ? m_Sheet.GetSheet() : m_WarpObject.GetSheet(); }
    const std::string& GetSpriteFile() const { return m_SpriteFile; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetFrameDuration() const { return m_FrameDuration; }
    // The clock's step from now on (ms per frame); kept at 0 for a file of one frame.
    void SetFrameDuration(int32_t duration) { SetClock(m_FrameCount, duration); }
    int32_t GetBehaviour() const { return m_Behaviour; }
    void SetBehaviour(int32_t behaviour) { m_Behaviour = behaviour; }
    bool IsInteractive() const { return m_bInteractive; }
    bool IsPositioned() const { return m_bPositioned; }
    std::list<SpwAnimEvent>* GetEvents() const { return m_pEvents; }
    const std::map<std::string, SpwAnimation>* GetAnimations() const { return m_pAnimations; }
    bool HasAnimation(const std::string& animation) const
    {
        return m_pAnimations && m_pAnimations->count(animation) != 0;
    }
    CScene* GetScene() const { return m_pScene; }
    const CAnimation& GetTrack() const { return m_Track; }

protected:
    // The frame count of the loaded file and the clock's step (ms; 0 = no clock, also for a file
    // of one frame).
    void SetClock(int32_t frameCount, int32_t duration);
    // Sends SpriteAnimNotify for the current animation to the item's script (nothing without one).
    virtual void SendAnimNotify(const std::string& animation, bool start, bool loop, bool end);
    // The ambient animations' hooks: whether the scheduler holds the item this frame, whether it
    // starts an ambient animation at the end of an endless loop pass, and whether it ends one (the
    // former animation current again) at the end of its last phase.
    virtual bool IsHeldByTic();
    virtual bool StartTic();
    virtual bool EndTic();

private:
    // Advances the frame clock by the elapsed ms and steps the phases of the frames it passes;
    // keeps the animation current at each step's start in m_LastStepAnimation.
    void StepClock(int32_t elapsed);
    // One frame's phase step of the current animation.
    void StepPhase(bool mayStartTic);
    // Whether the current animation is still the one of the given serial (a script handler run
    // by a notification may stop it or start another).
    bool IsSameAnimation(uint32_t serial) const { return m_bHasAnimation && serial == m_AnimSerial; }
    // Plays the first default animation in name order; none current when there is none.
    void FallBackToDefault();
    // Makes the first default animation in name order current at the first frame of its first
    // phase, as at creation; none current when there is none.
    void SelectDefault();
    // The item's frame placed by its track at the current frame, and the world position.
    void ApplyTrack();
    // The hover, click and cursor handling of the frame.
    void UpdateMouse();
    // The mouse left the item while it had the focus: SpriteNotify (name, 0, 0).
    void LeaveIfFocused();
    void ClearAnimation();

    SpwAnimation* CurrentAnimation() const;
    CSoundManagerEx* DecorSoundManager() const;
    bool SelectAnimation(const char* animation, int32_t start, bool resetLoops);
    int32_t EndAnimation(bool notify);

    std::list<SpwAnimEvent>* m_pEvents = nullptr;
    C3DVector m_WorldPosition;
    bool m_bSheet = false;
    CSpwObject m_WarpObject;
    CSprFile m_Sheet;
    CWarpItem* m_pWarp = nullptr;
    std::string m_SpriteFile;
    int32_t m_FrameCount = 0;
    int32_t m_FrameDuration = 0;
    int32_t m_FrameTimeLeft = -1;
    bool m_bInteractive = false;
    bool m_bPaused = false;
    int32_t m_Behaviour = 0;
    bool m_bHoldFirstFrame = true;
    std::map<std::string, SpwAnimation>* m_pAnimations = nullptr;
    std::string m_CurrentAnimation; // empty: none current
    std::string m_LastStepAnimation; // the animation current at the last step of the frame clock
    bool m_bHasAnimation = false;
    CFrame m_Frame;
    CAnimation m_Track;
    CScene* m_pScene = nullptr;
    bool m_bPositioned = false;
    // Changes with every change of the current animation (also to the same animation again).
    uint32_t m_AnimSerial = 0;
};
