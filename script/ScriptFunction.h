// The script commands: one plain function per command, named after it.
//
// The parameter and result types fix how the command's wrapper checks and converts the Lua
// values (see ScriptPackage.h): int is a number truncated to 32 bits, float a number as a
// float, BYTE the low 8 bits of the truncated number, const char* a string (null for nil),
// a pointer to a script user type that user type (null for nil or for an object that no longer
// lives), void* any user datum, bool a number or nil (non-zero = on). A bool result is handed
// back as 1 or nil, a Vector3D or Quaternion3D result as a new object owned by the script state.
//
// Each family lives in its own file: CommandsCore.cpp, CommandsLevel.cpp, CommandsSound.cpp,
// CommandsSprite.cpp, CommandsPage.cpp, CommandsSave.cpp, CommandsGame.cpp, CommandsInert.cpp.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>
#include <string>

// Declared only so the three raw Lua functions near the end can take the state without this header
// including the Lua headers.
struct lua_State;
class CScript;
class CItem;
class CSpwItem;
class CPage;
class CMenu;
// C3DVector and CQuaternion appear only in the second SaveWarpState overload, while the 3D
// commands use Vector3D and Quaternion3D; the pairs are distinct types.
class C3DVector;
class CQuaternion;
struct Vector3D;
struct Quaternion3D;

// Every member is static, so a command needs no instance; the class only groups the functions.
class CScriptFunction
{
public:
    // Relay, log, numbers, core (CommandsCore.cpp)
    static const char* SendCommand(const char* name, const char* arguments);
    static void ExitGame();
    // Coordinates are truncated toward zero on the way in: 10.7 arrives as 10, -3.9 as -3.
    static int SetMousePos(int x, int y);
    static void Log(const char* text);
    // The argument is a truncated int while the result is unsigned.
    static unsigned Random(int n);
    static int SeedRandom(int seed);
    static int ShowMessageHBox(int handle, const char* text, int textId, int flagA, int flagB);
    static int ShowMessageTBox(int handle, const char* text, const char* text2, int flagA, int flagB);
    static int CloseMessageBox();
    static void CreateMask(const char* file);
    static void DestroyMask();
    static int SetSectionMemoVar(const char* section, const char* key, const char* value);
    static const char* GetSectionMemoVar(const char* section, const char* key);
    static int SetMemoVar(const char* key, const char* value);
    static const char* GetMemoVar(const char* key);
    static unsigned GetTime();
    static const char* BuildCmnPath(const char* path);
    static int ReInitGame();
    static int SetCursor(int slot, const char* file);
    static void ReleaseCursor();
    static int ChangeCursor(int slot);
    static int ShowCursor(int flag);
    static int CenterMouse();
    static void CenterView(int mode);
    static CMenu* GetMenuPtr();
    static int GetCurScript();
    static int DisplayMenu(int mode);
    static int IsFileExist(const char* name);
    static const char* GetString(int id);
    // Takes a string (null for nil) and returns an int, so no fractional value comes back.
    static int tonumber(const char* text);
    // The number passes through single precision first: a Lua 0.1 arrives as the float nearest it,
    // about 0.100000001.
    static const char* tostring(float value);
    static void ClearInputEvent();
    static int GfxEngineUpdate(int hardware, int sprites32, int screen32, int resolution, int fifth);
    static int ExecuteScript(const char* file);
    static int IsRenderHardware();
    static void PlaySequence(const char* file);
    static int IsSequenceRunning();
    static void SetGameVersion(int major, int minor, int build);
    static const char* GetGameVersion();
    static void SkipFlips(int count);
    static int IsDevMode();
    static void ResetIgnoredItemsList();
    static void AddIgnoredItem(const char* name);
    static void RemoveIgnoredItem(const char* name);
    static int IsIgnoredItem(const char* name);
    static void ResetFocus();
    // Both operands are truncated to 32 bits first, so And(6.9, 3) receives 6 and 3.
    static int And(int a, int b);
    static int Or(int a, int b);

    // Script globals for engine and game code (CommandsCore.cpp).
    static bool GetGlobalBool(const char* name, bool& out);
    // The number accessors use float, so a global holding 16777217 would come back as 16777216.
    static bool GetGlobalNumber(const char* name, float& out);
    static bool GetGlobalString(const char* name, std::string& out);
    static bool SetGlobalBool(const char* name, bool flag);
    static bool SetGlobalNumber(const char* name, float value);
    static bool SetGlobalString(const char* name, const char* text);

    // Levels, camera, views, videos (CommandsLevel.cpp)
    static void SetPosPlayer(float x, float y);
    static void SetSpeed(float speed);
    // The calling script comes first as a script user type, null for nil or for a script that no
    // longer lives; the eight numbers arrive as floats.
    static int SetCurCamera(CScript* script, float qx, float qy, float qz, float qw, float px, float py, float pz,
                            float fov);
    static void LockCamera(int flag);
    static void LockWarp();
    static void UnlockWarp();
    static int SetCameraView(const char* view, int smooth);
    static int CenterCameraOn(const char* sprite);
    static void SetCameraScreen(float left, float top, float right, float bottom);
    static void SetCameraDeadScreen(float left, float top, float right, float bottom);
    static const char* GetCurLevelName();
    static const char* GetLevelName();
    static const char* GetCurLevelFileName();
    static const char* GetCurDecorName();
    static const char* GetCurSceneName();
    static const char* GetLastDecorName();
    static const char* GetLastSceneName();
    static int SaveWarpState();
    // Overload taking the whole state explicitly; the strings are null for nil and the two
    // pointers null for nil or dead objects.
    static int SaveWarpState(const char* levelFile, const char* level, const char* decor, const char* scene,
                             CQuaternion* orientation, C3DVector* position, float fov);
    static int RestaureWarpState();
    static int RestaureOrientation();
    static int SetStateTransition(int state);
    static int SetTimeSmoothView(int time);
    static void StartShake(float amplitude, float period);
    static void StopShake();
    static void StartRool(float amplitude, float period);
    static void StopRool();
    static void StartMouseDelay(int delay);
    static void StopMouseDelay();
    static void StartMouseEcho(int delay);
    static void StopMouseEcho();
    static void StartSpaceMovement(int value);
    static void StopSpaceMovement();
    static void SetMouseVelocity(float velocity);
    static float GetMouseVelocity();
    static void SetFocale(float focal);
    static int LoadLevel(const char* file);
    static int SetStateLevel(const char* level, const char* decor, const char* scene, const char* camera);
    static int DestroyLevel(const char* name);
    static int DestroyAllLevel();
    static int DestroyAllLevelIm();
    static int StartVideo(const char* file, const char* subtitles);
    static void SubTitleBaseTime(float base);
    static void EnableAmbianceDuringVideo();
    static void DisableAmbianceDuringVideo();
    static int IsVideoPlaying();
    static int IsTransitionRunning();
    static int IsSmoothChangingView();
    static void StartTransition(int effect);

    // Sounds (CommandsSound.cpp)
    static int CreateSnd(const char* name, const char* file, int autoDestroy, int category);
    static int CreateStream(const char* name, const char* file, int autoDestroy, int category);
    static int DestroySnd(const char* name);
    static int PlaySnd(const char* name, int loops);
    static int PlaySnd3dEntity(const char* name, int loops, const char* sprite, const char* entity);
    static int StopSnd(const char* name);
    static int PauseSound(const char* name);
    static int ResumeSnd(const char* name);
    static int FadeInSnd(const char* name, int duration, int from, int to, int loops);
    static int FadeOutSnd(const char* name, int duration, int from, int to);
    static int SetVolumeSnd(const char* name, int volume);
    static int SetFrequencySnd(const char* name, int frequency);
    static int SetPanSnd(const char* name, int pan);
    // The volume setters take truncated ints while the matching getters below return floats.
    static int SetVolumeSfx3d(int volume);
    static int SetVolumeSfx(int volume);
    static int SetVolumeVoice(int volume);
    static int SetVolumeAmbient(int volume);
    static float GetVolumeSfx();
    static float GetVolumeSfx3d();
    static float GetVolumeVoice();
    static float GetVolumeAmbient();
    static int GetVolumeSnd(const char* name);
    static int GetPanSnd(const char* name);

    // Sprite warps, sprites, behaviours (CommandsSprite.cpp)
    static int PlayAnimSprite(CScript* script, const char* sprite, const char* animation, int frame);
    static int PlayAnimSpriteNoTimeReset(CScript* script, const char* sprite, const char* animation, int frame);
    static int StopAnimSprite(CScript* script, const char* sprite);
    static int PauseAnimSprite(CScript* script, const char* sprite, int pause);
    static int PlayAnimStart(CScript* script, const char* sprite, const char* animation);
    static int PlayAnimLoop(CScript* script, const char* sprite, const char* animation);
    static int PlayAnimEnd(CScript* script, const char* sprite, const char* animation);
    static const char* GetEntityCurrentAnim(const char* sprite);
    static int GetEntityCurrentAnimFrame(const char* sprite);
    // Only the low 8 bits survive: 300 arrives as 44, and 30.9 arrives as 30.
    static void SetSpwFPS(BYTE fps);
    static int SetFPS(CScript* script, const char* sprite, BYTE fps);
    static int AnimSprite(const char* name, int animate);
    static int AnimPos(const char* name, int frame);
    static int GetAnimPos(const char* name);
    static int GetAnimNbFrames(const char* name);
    static int IsMouseCollision(const char* name);
    static int IsSpwInScene(const char* name);
    // The on parameters here are typed int, not bool, so they get the truncated number: 0.5
    // arrives as 0, where a bool parameter would count 0.5 as on.
    static int SetNotifyZone(const char* name, int on);
    static int SetNoBehaviour(const char* sprite);
    static int SetExaminable(const char* sprite);
    static int SetActionable(const char* sprite);
    static int TalkableBehaviour(const char* sprite, int on);
    static int TakableBehaviour(const char* sprite, int on);
    static int ExaminableBehaviour(const char* sprite, int on);
    static int ActionableBehaviour(const char* sprite, int on);
    // The first frame of the animation's active phase; -1 for a name not in the sprite warp's
    // table, an animation without active phase or with several (logged).
    static int GetAnimStartIndex(CSpwItem* item, const char* animation);

    // Pages, items, widgets (CommandsPage.cpp)
    static int ActivatePage(void* menu, const char* page);
    static CPage* CreatePageMenu(void* menu, const char* name, const char* text2, const char* text3,
                                 const char* script);
    static int RefreshPage(void* menu, const char* page);
    static int ChangeScriptPage(void* menu, const char* page, const char* script);
    static int GetScriptPage(void* menu, const char* page);
    static int AddItemMenu(CMenu* menu, const char* page, const char* item);
    static int PauseSoundMenu(const char* sound);
    static int ResumeSoundMenu(const char* sound);
    static const char* SendCommandInterface(const char* name, const char* arguments);
    static int SetTxtTxtItem(const char* menu, const char* page, const char* item, const char* text);
    static int SetLinkTxtItem(const char* menu, const char* page, const char* item, const char* text);
    static int EnableItemMenu(const char* menu, const char* page, const char* item, int on);
    static int ShowItemMenu(const char* menu, const char* page, const char* item, int on);
    static int ChangeImageItem(const char* menu, const char* page, const char* item, const char* file, int small);
    static int SetLinkTextLevel(void* menu, const char* page, const char* item, int level);
    static float GetSliderLevel(void* menu, const char* page, const char* item);
    static int SetSliderLevel(void* menu, const char* page, const char* item, float value);
    static CItem* CreateButtonItem(const char* name, const char* sprite, int textId, int font, float gap, float x,
                                   float y, float textOffsetY, int refWidth, int refHeight);
    // Each colour channel is a BYTE, so 256 arrives as 0 and 255.9 as 255.
    static CItem* CreateTextItem(const char* name, int textId, int font, float x, float y, float w, float h, BYTE red,
                                 BYTE green, BYTE blue, const char* hAlign, const char* vAlign);
    static CItem* CreateVerticalSliderItem(const char* name, const char* sprite, float x, float y, float w, float h);
    static CItem* CreateSaveItem(const char* name, float x, float y);
    static CItem* CreateLinkTextItem(const char* name, const char* text, int font, float x, float y, float w,
                                     float h);
    static CItem* CreateJpegItem(const char* name, const char* file, float x, float y, float w, float h);
    static CItem* CreateTgaItem(const char* name, const char* file, float x, float y, BYTE red, BYTE green,
                                BYTE blue);
    static CItem* CreateSprItem(const char* name, const char* file, int mode, float x, float y, int flag);
    static CItem* CreateLstBoxItem(const char* name, const char* background, int font, float x, float y, float w,
                                   float h);
    static int ClearLstLines(const char* name);
    static int AddLstLine(const char* name, const char* text);
    static int GetLstPos(const char* name);
    static int SetLstPos(const char* name, int line);
    // Nine BYTE channels, three red, green and blue triples; each wraps to its low 8 bits.
    static int SetColorTxtButtonItem(const char* name, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2, BYTE r3,
                                     BYTE g3, BYTE b3);
    static int SetColorLinkTextItem(const char* name, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2, BYTE r3,
                                    BYTE g3, BYTE b3);
    static int SetScriptItem(const char* name, int handle);
    static int SetNotifyItem(const char* name, CMenu* menu, int on);
    static int SetVisibleItem(const char* name, int on);
    static int SetVisibleItemCond(const char* name, int on);
    static int IsVisibleItem(const char* name);
    static int EnableItem(const char* name, int on);
    static int SetMemoSelectionLinkTextItem(const char* name, int on);
    static int SetItemLocDescr(const char* name, int description, int longDescription);
    static int SetItemLocDescr2(const char* name, int description, int longDescription, int third);
    static int GetItemLocDescr(const char* name);
    static int GetItemLocLongDescr(const char* name);
    // An item that no longer lives, or nil, arrives as null.
    static const char* GetItemName(CItem* item);
    static int DestroyItem(CItem* item);
    static int DestroyItemByName(const char* name);
    static const char* GetWidgetItem(const char* widget);
    static int SetNotifyWidget(const char* widget, int on);

    // Saved games and the save stream (CommandsSave.cpp)
    static int SaveGameSav(int slot, const char* text);
    static int SaveGameSavUserdata(int slot, const char* text, int userdata);
    static int RestaureGameSav(int slot);
    static int RestaureGameSavUserdata(int slot, int userdata);
    static int QuickSaveSav();
    static int QuickLoadSav();
    static int SelectGameSav(int slot);
    static int IsEmptySav(int slot);
    static const char* GetTextSav(int entry);
    static int GetUserdataSav(int slot);
    static const char* GetSaveTime();
    static int UpdateGameSav();
    static int UpdateTextSav(const char* profile);
    static int AddVariableSav(const char* name);
    // stream accepts any user datum; the value is a float, so numbers lose double precision when
    // written.
    static void WriteNumber(void* stream, float value);
    static void WriteString(void* stream, const char* text);
    static void WriteTableHeader(void* stream);
    static const char* ReadType(void* stream);
    static float ReadNumber(void* stream);
    static const char* ReadString(void* stream);

    // Modules, database, dialogues, inventory, printing (CommandsGame.cpp)
    static int StartPuzzle(const char* name);
    static int StopPuzzle();
    static int StopPuzzleIm();
    static void PausePuzzle();
    static void ResumePuzzle();
    static const char* GetPuzzle();
    static int CreateDatabase(const char* script);
    static int DestroyDatabase();
    static int AddChapter(int handle, int nameId);
    static int AddSubChapter(int chapter, int handle, int third);
    static int AddCard(int chapter, int subChapter, int card, int text1, int text2, const char* picture, int text3,
                       int text4);
    static int SetCard(int card);
    static int GetNextCard();
    static int GetPrevCard();
    static int ShowBaseDoc(const char* kind, int handle);
    static int CloseBaseDoc();
    // The three colour channels wrap to 8 bits like the item creators' colours.
    static int PlayDialog(const char* speaker, int display, int line, BYTE red, BYTE green, BYTE blue);
    static int PlayMultipleChoiceDialog(const char* name, int a2, int a3, int a4, int a5, int a6, BYTE r1, BYTE g1,
                                        BYTE b1, BYTE r2, BYTE g2, BYTE b2);
    static int StopDialog();
    static int AddInventoryItem(const char* name);
    static int SupInventoryItem(const char* name);
    static int IsItemInInventory(const char* name);
    static int SetDraggedItem(const char* name);
    static int RemDraggedItem(const char* name);
    static int IsDraggedItem(const char* name);
    static int HasDraggedItem();
    static const char* GetDraggedItemName();
    static void UndoDrag();
    static int CreatePrintManager();
    static int DestroyPrintManager();
    static int PrintScreenshot();
    static int PrintDatabase(int flag);
    static int PrintChapter(int chapter, int flag);
    static int PrintCard(int card, int mode);
    static int SetGreyscale(int flag);
    static int GetGreyscale();
    static int SetQuality(int quality);
    static int GetQuality();
    // The database functions for the database scripts, registered by the script manager.
    static int LuaSetCurChapter(lua_State* L);
    static int LuaSetCurSubChapter(lua_State* L);
    static int LuaGetCard(lua_State* L);

    // Inert 3D commands and other commands that do nothing (CommandsInert.cpp)
    static void MoveCharacter(const char* name, const char* target);
    // Either vector is null for nil or for an object that no longer lives.
    static float Distance(Vector3D* a, Vector3D* b);
    static Vector3D* GetClic3D();
    static Vector3D* GetPosition3D(const char* name);
    static Quaternion3D* GetRotation3D(const char* name);
    static float GetAngle3D(const char* name, Vector3D* direction);
    static void SetPosition3D(const char* name, Vector3D* position);
    static void SetRotation3D(const char* name, Quaternion3D* rotation);
    static void GotoPosition3D(const char* name, Vector3D* position, const char* text3, const char* text4);
    // The overload differs from the one above only in taking a Quaternion3D third, which shifts
    // the strings one place.
    static void GotoPosition3D(const char* name, Vector3D* position, Quaternion3D* rotation, const char* text4,
                               const char* text5);
    static void PlayAnim3D(const char* name, const char* animation, int value);
    static void StopAnim3D(const char* name);
    static void SetAnimSpeed3D(const char* name, float speed);
    static float GetAnimSpeed3D(const char* name);
    // Nil and 0 both arrive as false; any non-zero number, 0.5 included, as true.
    static void PauseAnim3D(const char* name, bool pause);
    static void SetAnimEvent3D(const char* name, const char* event);
    static void SetAnimBehavior3D(const char* name, const char* behaviour);
    static const char* GetAnim3D(const char* name);
    static void ClearPath3D(const char* name);
    // A false result reaches Lua as nil, a true one as 1.
    static bool ComputePathNextPosition3D(const char* name, float step);
    static Vector3D* GetPathNextPosition3D(const char* name);
    static Vector3D* GetPathEndPosition3D(const char* name);
    static void SteerTowardsPosition3D(const char* name, Vector3D* position, float value);
    static bool FinalizeInterpolation3D(const char* name, float a, float b);
    static void TriggerSwitchView(const char* name);
    // Plain ints rather than BYTE, so 300 arrives as 300 instead of wrapping to 44.
    static void CreateColorFilter(int red, int green, int blue);
    static void DestroyColorFilter();
    static void ShowItemGame();
};
