// The command wrappers and their registration.
//
// Every command is registered as a C closure with two upvalues: its name (for the argument
// error "#ferror in function 'NAME'.") and the wrapper registered before it under the same name
// (nil for the first): a later registration whose own argument check fails passes the call on
// to the earlier one, and only the first of such a chain raises the error.
#include "script/ScriptPackage.h"

#include "core/ScriptObjects.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptFunction.h"
#include "script/ScriptVector.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <tolua++.h>
}

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace
{
// The value truncated toward zero to 32 bits; out of range and NaN give 0x80000000 as the
// processor's conversion does.
int32_t ToInt32(double value)
{
    // Truncates toward zero with a range check first. NaN fails both comparisons and takes the
    // INT32_MIN branch, as does anything at or beyond ±2^31. Examples: 3.7 gives 3, -2.5 gives -2,
    // 3e9 gives INT32_MIN, and -2147483648.5 passes the check and gives -2147483648.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The user types, in the order of their declaration: the one list that both their names by
// type (UserTypeName) and the declaration order (USER_TYPES) come from.
#define USER_TYPE_LIST(X) X(CScript) X(CPage) X(CItem) X(C3DVector) X(Quaternion3D) X(CMenu) X(Vector3D) X(CQuaternion)

// Only declared in general, so a command that uses a pointer to a type not in USER_TYPE_LIST fails
// to compile instead of getting a wrong name.
template <typename T>
struct UserTypeName;
// Each specialisation holds the type's own spelling as its tolua type name, so the C++ type and
// the Lua type name cannot drift apart.
#define DECLARE_USER_TYPE_NAME(T) \
    template <> \
    struct UserTypeName<T> \
    { \
        static constexpr const char* name = #T; \
    };
// Expands to one specialisation for each of the eight listed types.
USER_TYPE_LIST(DECLARE_USER_TYPE_NAME)
#undef DECLARE_USER_TYPE_NAME

#define USER_TYPE_NAME(T) #T,
const char* const USER_TYPES[] = {USER_TYPE_LIST(USER_TYPE_NAME)};
#undef USER_TYPE_NAME
#undef USER_TYPE_LIST

// The registration number of each object handed to the scripts, by its user datum (weak keys).
// A user datum that outlived its object must not reach a later object at the same address:
// tolua hands out one user datum per address.
constexpr const char* SERIALS_KEY = "aldane.serials";

// Leaves the serial table on top of the stack (one push net) and creates it on first use.
void PushSerials(lua_State* L)
{
    lua_pushstring(L, SERIALS_KEY);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    // Not yet a table: drop whatever the registry lookup pushed before building the table.
    lua_pop(L, 1);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, "k");
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    // Stores the new table in the registry under the key, keeping a copy on top for the caller.
    lua_pushstring(L, SERIALS_KEY);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Turns a relative index into an absolute one, so it keeps naming the same slot after more values
// are pushed. Example: with 5 values on the stack, -1 becomes 5.
int AbsoluteIndex(lua_State* L, int index) { return index < 0 ? lua_gettop(L) + index + 1 : index; }

// Records which object the user datum at the index stands for.
void RecordSerial(lua_State* L, int index, const void* object)
{
    // Must be absolute, because PushSerials puts the table above the datum and -1 would then name
    // the table.
    index = AbsoluteIndex(L, index);
    PushSerials(L);
    lua_pushvalue(L, index);
    // The serial from ScriptObjectSerial is stored as a Lua number, keyed by the user datum
    // itself.
    lua_pushnumber(L, double(ScriptObjectSerial(object)));
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The object of a boxed user datum while it lives and is the one the datum was handed out for;
// null otherwise.
void* LiveObject(lua_State* L, int index, void* object, const char* type)
{
    // With a null type any registration of the address counts; with a type, the address must have
    // been registered under that name.
    if (!IsScriptObjectLive(object, type))
        return nullptr;
    // Absolute for the same reason as in RecordSerial: the table pushed next would shift a
    // relative index.
    index = AbsoluteIndex(L, index);
    PushSerials(L);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    // A datum with no recorded number passes. One with a number passes only when that number
    // equals the object's current serial, so a datum for a freed object whose address was reused
    // by a new object gives null.
    const bool same = !lua_isnumber(L, -1) || uint64_t(lua_tonumber(L, -1)) == ScriptObjectSerial(object);
    lua_pop(L, 2);
    return same ? object : nullptr;
}

// Any user datum: a light one as it is, a boxed object of a user type as its object (null when
// that object no longer lives).
void* ToAnyUserdata(lua_State* L, int index)
{
    // A light user datum is an address, not a boxed object, so it is returned without any liveness
    // check.
    if (lua_type(L, index) == LUA_TLIGHTUSERDATA)
        return lua_touserdata(L, index);
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    // lua_getmetatable pushes only when there is a metatable. The rawget then pops it and looks it
    // up as a key in the registry.
    if (lua_getmetatable(L, index))
    {
        // A string found under the metatable in the registry marks the datum as a tolua user type.
        lua_rawget(L, LUA_REGISTRYINDEX);
        bool boxed = lua_isstring(L, -1) != 0;
        lua_pop(L, 1);
        if (boxed)
        {
            // A boxed datum's block holds the object's address as its first word; null type means
            // any registered type is accepted.
            void* object = *static_cast<void**>(lua_touserdata(L, index));
            return LiveObject(L, index, object, nullptr);
        }
    }
    // Other full user data, whether with no metatable or a metatable that is not a registered
    // type, come back as their raw block.
    return lua_touserdata(L, index);
}

// Each specialisation gives the argument's letter for Signature, its tolua check and its
// conversion. A parameter type without one does not compile.
template <typename T>
struct Arg;

template <>
struct Arg<int>
{
    static constexpr const char* code = "n";
    static bool Check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err); }
    // Goes through ToInt32, so 1e10 arrives as INT32_MIN rather than through an undefined
    // conversion.
    static int Get(lua_State* L, int i) { return ToInt32(lua_tonumber(L, i)); }
};

template <>
struct Arg<BYTE>
{
    static constexpr const char* code = "b";
    static bool Check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err); }
    // Keeps the low 8 bits of the truncated value: 300 gives 44, and -1 gives 255.
    static BYTE Get(lua_State* L, int i) { return static_cast<BYTE>(ToInt32(lua_tonumber(L, i)) & 0xFF); }
};

template <>
struct Arg<float>
{
    static constexpr const char* code = "f";
    static bool Check(lua_State* L, int i, tolua_Error* err) { return tolua_isnumber(L, i, 0, err); }
    static float Get(lua_State* L, int i) { return static_cast<float>(lua_tonumber(L, i)); }
};

// The package's boolean: a number, or nil.
template <>
struct Arg<bool>
{
    static constexpr const char* code = "B";
    static bool Check(lua_State* L, int i, tolua_Error* err)
    {
        // Nil is accepted only at a position that exists. A missing trailing argument goes to
        // tolua_isnumber with no default.
        return (lua_gettop(L) >= i && lua_isnil(L, i)) || tolua_isnumber(L, i, 0, err);
    }
    // Nil and 0 give false; any other number, such as 0.5 or -1, gives true.
    static bool Get(lua_State* L, int i) { return lua_isnumber(L, i) && lua_tonumber(L, i) != 0.0; }
};

template <>
struct Arg<const char*>
{
    static constexpr const char* code = "s";
    static bool Check(lua_State* L, int i, tolua_Error* err) { return tolua_isstring(L, i, 0, err); }
    // A nil that passed the check reaches the command as a null pointer instead of a text.
    static const char* Get(lua_State* L, int i) { return lua_isnil(L, i) ? nullptr : lua_tostring(L, i); }
};

template <>
struct Arg<void*>
{
    static constexpr const char* code = "u";
    static bool Check(lua_State* L, int i, tolua_Error* err) { return tolua_isuserdata(L, i, 0, err); }
    static void* Get(lua_State* L, int i) { return ToAnyUserdata(L, i); }
};

template <typename T>
struct Arg<T*>
{
    // The signature letter is the type name itself, so a Vector3D argument shows as "Vector3D".
    static constexpr const char* code = UserTypeName<T>::name;
    static bool Check(lua_State* L, int i, tolua_Error* err)
    {
        return tolua_isusertype(L, i, UserTypeName<T>::name, 0, err);
    }
    static T* Get(lua_State* L, int i)
    {
        // Validated through LiveObject, so a datum for a dead or replaced object reaches the
        // command as null instead of a stale pointer.
        void* object = tolua_tousertype(L, i, nullptr);
        return static_cast<T*>(LiveObject(L, i, object, UserTypeName<T>::name));
    }
};

// Only declared in general, so a command whose result kind has no specialisation here does not
// compile.
template <typename T>
struct Result;

template <>
struct Result<int>
{
    static constexpr const char* code = "n";
    static void Push(lua_State* L, int value) { lua_pushnumber(L, value); }
};
template <>
struct Result<unsigned>
{
    static constexpr const char* code = "n";
    static void Push(lua_State* L, unsigned value) { lua_pushnumber(L, value); }
};
template <>
struct Result<float>
{
    static constexpr const char* code = "f";
    static void Push(lua_State* L, float value) { lua_pushnumber(L, value); }
};
template <>
struct Result<bool>
{
    static constexpr const char* code = "B";
    static void Push(lua_State* L, bool value) { lua40::PushTruth(L, value); }
};
template <>
struct Result<const char*>
{
    static constexpr const char* code = "s";
    static void Push(lua_State* L, const char* value)
    {
        // A null text comes back to Lua as nil.
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
};

template <typename T>
struct Result<T*>
{
    static constexpr const char* code = UserTypeName<T>::name;
    static void Push(lua_State* L, T* value)
    {
        if (!value)
        {
            lua_pushnil(L);
            return;
        }
        // The serial is recorded right after the push, so a later LiveObject check on this datum
        // can tell this object from a successor at the same address.
        tolua_pushusertype(L, value, UserTypeName<T>::name);
        RecordSerial(L, -1, value);
        // Vectors and rotations handed back belong to the script state.
        if constexpr (std::is_same_v<T, Vector3D> || std::is_same_v<T, Quaternion3D>)
            tolua_register_gc(L, lua_gettop(L));
    }
};

// Receives the exception's text before the catch block ends. luaL_error is raised only after the
// block, when the exception object no longer exists.
char g_exceptionText[512];

// Texts longer than 511 characters are cut; "%s" keeps any percent signs in the text from being
// read as formats.
void KeepException(const char* text) { std::snprintf(g_exceptionText, sizeof(g_exceptionText), "%s", text); }

// The argument check failed: the earlier registration of the name takes the call, or the
// argument error is raised.
int ArgumentFailure(lua_State* L, tolua_Error* err)
{
    // Upvalue 2 is the wrapper registered earlier under the same name. Example: SaveWarpState is
    // registered with no arguments, then with seven, then with none again. The global is the last
    // one. A call with seven arguments fails its check (extra arguments), passes to the
    // seven-argument wrapper and succeeds there.
    if (!lua_isnil(L, lua_upvalueindex(2)))
    {
        // The earlier wrapper is slid beneath all arguments and called with the same count, and
        // every value it returns is passed back.
        int count = lua_gettop(L);
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_insert(L, 1);
        lua_call(L, count, LUA_MULTRET);
        return lua_gettop(L);
    }
    // Reached only by the first registration of a name. Upvalue 1 supplies the command name, and
    // the message is cut at 159 characters.
    static char message[160];
    std::snprintf(message, sizeof(message), "#ferror in function '%s'.", lua_tostring(L, lua_upvalueindex(1)));
    tolua_error(L, message, err);
    return 0;
}

template <auto F>
struct Command;

// The function pointer is a template argument, so each command gets its own wrapper with its
// parameter types R and A deduced, and no lookup at call time.
template <typename R, typename... A, R (*F)(A...)>
struct Command<F>
{
    static int Wrapper(lua_State* L)
    {
        // Runs before the checks, so they see the stack as lua40::NormalizeTruth leaves it from
        // index 1 up.
        lua40::NormalizeTruth(L, 1);
        tolua_Error err;
        if (!CheckAll(L, &err))
            return ArgumentFailure(L, &err);
        return Invoke(L, std::index_sequence_for<A...>{});
    }

    // The argument kinds and the result kind, as "(s,n)f".
    static std::string Signature()
    {
        // The fold appends a comma before every code but the first. Example: GotoPosition3DFour
        // gives "(s,Vector3D,s,s)" with no result part, since it returns void.
        std::string kinds;
        ((kinds += (kinds.empty() ? "" : ","), kinds += Arg<A>::code), ...);
        std::string result;
        if constexpr (!std::is_void_v<R>)
            result = Result<R>::code;
        return "(" + kinds + ")" + result;
    }

    static bool CheckAll(lua_State* L, tolua_Error* err)
    {
        int i = 0;
        // The && fold runs left to right and stops at the first failing argument, so i counts Lua
        // positions 1, 2, … in order and err describes that argument.
        bool valid = (Arg<A>::Check(L, ++i, err) && ...);
        // Rejects extra arguments. This is what makes a call with more arguments than this
        // overload takes fall through to an earlier registration.
        return valid && tolua_isnoobj(L, static_cast<int>(sizeof...(A)) + 1, err);
    }

    template <size_t... I>
    static int Invoke(lua_State* L, std::index_sequence<I...>)
    {
        // A braced list converts left to right. Position I+1 is the Lua argument, and every
        // conversion happens before the command runs.
        std::tuple<A...> arguments{Arg<A>::Get(L, static_cast<int>(I) + 1)...};
        bool failed = false;
        if constexpr (std::is_void_v<R>)
        {
            try
            {
                std::apply(F, arguments);
            }
            catch (const std::exception& e)
            {
                KeepException(e.what());
                failed = true;
            }
            catch (...)
            {
                KeepException("unknown exception");
                failed = true;
            }
            // A C++ exception from the command becomes a Lua error carrying its text, instead of
            // unwinding through Lua's C frames.
            if (failed)
                return luaL_error(L, "%s", g_exceptionText);
            return 0;
        }
        else
        {
            // Value-initialised so it exists outside the try block; this requires R to be
            // default-constructible.
            R result{};
            try
            {
                result = std::apply(F, arguments);
            }
            catch (const std::exception& e)
            {
                KeepException(e.what());
                failed = true;
            }
            catch (...)
            {
                KeepException("unknown exception");
                failed = true;
            }
            if (failed)
                return luaL_error(L, "%s", g_exceptionText);
            Result<R>::Push(L, result);
            return 1;
        }
    }
};

using F = CScriptFunction;
// The overloaded members need typed pointers to pick one overload; being constexpr lets them serve
// as Command template arguments.
constexpr int (*SaveWarpStateNone)() = &F::SaveWarpState;
constexpr int (*SaveWarpStateSeven)(const char*, const char*, const char*, const char*, CQuaternion*, C3DVector*,
                                    float) = &F::SaveWarpState;
constexpr void (*GotoPosition3DFour)(const char*, Vector3D*, const char*, const char*) = &F::GotoPosition3D;
constexpr void (*GotoPosition3DFive)(const char*, Vector3D*, Quaternion3D*, const char*, const char*) =
    &F::GotoPosition3D;

// One command: its Lua name, its wrapper, and the function that spells out its signature.
struct Registration
{
    const char* name;
    lua_CFunction wrapper;
    std::string (*signature)();
};

// REG uses the member's own name as the Lua name. REG_AS gives a name for a member already chosen
// by a typed pointer.
#define REG(name) {#name, &Command<&F::name>::Wrapper, &Command<&F::name>::Signature}
#define REG_AS(name, function) {name, &Command<function>::Wrapper, &Command<function>::Signature}

// Order matters. Entries sharing a name chain so that the later one is tried first, and an entry's
// position is its index for GetScriptCommandSignature.
const Registration REGISTRATIONS[] = {
    REG(SendCommand), REG(ExitGame), REG(SetMousePos), REG(Log), REG(SetPosPlayer), REG(SetSpeed),
    REG(SetCurCamera), REG(Random), REG(SeedRandom), REG(LockCamera), REG(LockWarp), REG(UnlockWarp),
    REG(SetCameraView), REG(CenterCameraOn), REG(SetCameraScreen), REG(SetCameraDeadScreen), REG(GetCurLevelName),
    REG(GetLevelName), REG(GetCurLevelFileName), REG(GetCurDecorName), REG(GetCurSceneName),
    REG(GetLastDecorName), REG(GetLastSceneName), REG_AS("SaveWarpState", SaveWarpStateNone),
    REG_AS("SaveWarpState", SaveWarpStateSeven), REG(RestaureWarpState), REG(RestaureOrientation),
    REG(ShowMessageHBox), REG(ShowMessageTBox), REG(CloseMessageBox), REG(CreateMask), REG(DestroyMask),
    REG(SetStateTransition), REG(SetTimeSmoothView), REG(CreateColorFilter), REG(DestroyColorFilter),
    REG(SetSpwFPS), REG(SetFPS), REG(StartShake), REG(StopShake), REG(StartRool), REG(StopRool),
    REG(StartMouseDelay), REG(StopMouseDelay), REG(StartMouseEcho), REG(StopMouseEcho), REG(StartSpaceMovement),
    REG(StopSpaceMovement), REG(SetMouseVelocity), REG(GetMouseVelocity), REG(SetFocale), REG(SetSectionMemoVar),
    REG(GetSectionMemoVar), REG(SetMemoVar), REG(GetMemoVar), REG(GetTime), REG(BuildCmnPath), REG(ReInitGame),
    REG(CreateSnd), REG(CreateStream), REG(DestroySnd), REG(PlaySnd), REG(PlaySnd3dEntity), REG(StopSnd),
    REG(PauseSound), REG(ResumeSnd), REG(FadeInSnd), REG(FadeOutSnd), REG(SetVolumeSnd), REG(SetFrequencySnd),
    REG(SetPanSnd), REG(SetVolumeSfx3d), REG(SetVolumeSfx), REG(SetVolumeVoice), REG(SetVolumeAmbient),
    REG(GetVolumeSfx), REG(GetVolumeSfx3d), REG(GetVolumeVoice), REG(GetVolumeAmbient), REG(GetVolumeSnd),
    REG(GetPanSnd), REG(SetCursor), REG(ReleaseCursor), REG(ChangeCursor), REG(ShowCursor), REG(CenterMouse),
    REG(CenterView), REG(LoadLevel), REG(SetStateLevel), REG(DestroyLevel), REG(DestroyAllLevel),
    REG(DestroyAllLevelIm), REG(StartVideo), REG(PlayAnimSprite), REG(PlayAnimSpriteNoTimeReset),
    REG(StopAnimSprite), REG(PauseAnimSprite), REG(AnimSprite), REG(AnimPos), REG(GetAnimNbFrames),
    REG(GetEntityCurrentAnim), REG(GetEntityCurrentAnimFrame), REG(GetMenuPtr), REG(GetCurScript), REG(GetPuzzle),
    REG(DisplayMenu), REG(ActivatePage), REG(SetTxtTxtItem), REG(SetLinkTextLevel), REG(GetSliderLevel),
    REG(SetSliderLevel), REG(EnableItemMenu), REG(ShowItemMenu), REG(ShowItemGame), REG(SetLinkTxtItem),
    REG(ChangeScriptPage), REG(GetScriptPage), REG(ChangeImageItem), REG(PauseSoundMenu), REG(ResumeSoundMenu),
    REG(AddItemMenu), REG(DestroyItem), REG(DestroyItemByName), REG(CreateLstBoxItem), REG(ClearLstLines),
    REG(GetLstPos), REG(AddLstLine), REG(SetLstPos), REG(CreateButtonItem), REG(CreateTextItem),
    REG(CreateVerticalSliderItem), REG(CreateSaveItem), REG(CreateLinkTextItem), REG(CreateJpegItem),
    REG(CreateTgaItem), REG(CreateSprItem), REG(SetColorTxtButtonItem), REG(SetScriptItem), REG(SetNotifyItem),
    REG(SetNotifyZone), REG(PlayAnimStart), REG(PlayAnimLoop), REG(PlayAnimEnd), REG(SetColorLinkTextItem),
    REG(SetVisibleItem), REG(SetVisibleItemCond), REG(IsVisibleItem), REG(EnableItem),
    REG(SetMemoSelectionLinkTextItem), REG(SetItemLocDescr), REG(SetItemLocDescr2), REG(GetItemLocDescr),
    REG(GetItemLocLongDescr), REG(CreatePageMenu), REG(RefreshPage), REG(GetItemName), REG(StartPuzzle),
    REG(StopPuzzle), REG(StopPuzzleIm), REG(PausePuzzle), REG(ResumePuzzle), REG(CreateDatabase),
    REG(DestroyDatabase), REG(AddChapter), REG(AddSubChapter), REG(AddCard), REG(SetCard), REG(GetNextCard),
    REG(GetPrevCard), REG(ShowBaseDoc), REG(CloseBaseDoc), REG(GetString), REG(PlayDialog),
    REG(PlayMultipleChoiceDialog), REG(StopDialog), REG(AddInventoryItem), REG(SupInventoryItem),
    REG(IsItemInInventory), REG(SetDraggedItem), REG(RemDraggedItem), REG(IsDraggedItem), REG(HasDraggedItem),
    REG(GetDraggedItemName), REG(UndoDrag), REG(GetWidgetItem), REG(SetNotifyWidget), REG(IsFileExist),
    REG(SaveGameSav), REG(SaveGameSavUserdata), REG(RestaureGameSav), REG(RestaureGameSavUserdata),
    REG(SelectGameSav), REG(GetTextSav), REG(GetUserdataSav), REG(GetSaveTime), REG(UpdateGameSav),
    REG(AddVariableSav), REG(UpdateTextSav), REG(QuickLoadSav), REG(QuickSaveSav),
    REG_AS("SaveWarpState", SaveWarpStateNone), REG(IsEmptySav), REG(tonumber), REG(tostring),
    REG(PrintScreenshot), REG(PrintDatabase), REG(PrintChapter), REG(PrintCard), REG(CreatePrintManager),
    REG(DestroyPrintManager), REG(SetGreyscale), REG(GetGreyscale), REG(SetQuality), REG(GetQuality),
    REG(SendCommandInterface), REG(ClearInputEvent), REG(GfxEngineUpdate), REG(ExecuteScript),
    REG(SetNoBehaviour), REG(SetExaminable), REG(SetActionable), REG(TalkableBehaviour), REG(TakableBehaviour),
    REG(ExaminableBehaviour), REG(ActionableBehaviour), REG(SubTitleBaseTime), REG(EnableAmbianceDuringVideo),
    REG(DisableAmbianceDuringVideo), REG(IsVideoPlaying), REG(IsTransitionRunning), REG(IsRenderHardware),
    REG(GetAnimPos), REG(IsSmoothChangingView), REG(PlaySequence), REG(IsSequenceRunning), REG(SetGameVersion),
    REG(GetGameVersion), REG(IsMouseCollision), REG(StartTransition), REG(SkipFlips), REG(IsDevMode),
    REG(ResetIgnoredItemsList), REG(AddIgnoredItem), REG(RemoveIgnoredItem), REG(IsIgnoredItem), REG(ResetFocus),
    REG(ReadType), REG(ReadNumber), REG(WriteNumber), REG(ReadString), REG(WriteString), REG(WriteTableHeader),
    REG(And), REG(Or), REG(IsSpwInScene), REG(MoveCharacter), REG(Distance), REG(GetClic3D), REG(GetPosition3D),
    REG(GetRotation3D), REG(GetAngle3D), REG(SetPosition3D), REG(SetRotation3D),
    REG_AS("GotoPosition3D", GotoPosition3DFour), REG_AS("GotoPosition3D", GotoPosition3DFive),
    REG(PlayAnim3D), REG(StopAnim3D), REG(SetAnimSpeed3D), REG(GetAnimSpeed3D), REG(PauseAnim3D),
    REG(SetAnimEvent3D), REG(SetAnimBehavior3D), REG(GetAnim3D), REG(ClearPath3D), REG(ComputePathNextPosition3D),
    REG(GetPathNextPosition3D), REG(GetPathEndPosition3D), REG(SteerTowardsPosition3D),
    REG(FinalizeInterpolation3D), REG(TriggerSwitchView)};

#undef REG_AS
#undef REG

// Adding or removing an entry requires changing the count checked below, or the build stops.
constexpr int REGISTRATION_COUNT = static_cast<int>(sizeof(REGISTRATIONS) / sizeof(REGISTRATIONS[0]));
static_assert(REGISTRATION_COUNT == 280, "the package registers 280 commands");

// Built on the first call; a null first slot means not yet filled. Duplicate names keep their
// places.
const char* const* CommandNames()
{
    static const char* names[REGISTRATION_COUNT];
    if (!names[0])
        for (int i = 0; i < REGISTRATION_COUNT; ++i)
            names[i] = REGISTRATIONS[i].name;
    return names;
}

// ---------------------------------------------------------------------------------------------
// Script classes

template <typename T>
T* LiveSelf(lua_State* L)
{
    // self is always argument 1, as in obj.x or obj:delete(); a dead or replaced object gives
    // null.
    void* object = tolua_tousertype(L, 1, nullptr);
    return static_cast<T*>(LiveObject(L, 1, object, UserTypeName<T>::name));
}

// Name must be a constant with linkage to serve as a template argument, hence the FIELD_ arrays
// below.
template <typename T, float T::*Field, const char* Name>
int GetField(lua_State* L)
{
    T* self = LiveSelf<T>(L);
    // tolua_error raises a Lua error, so the read below is reached only with a live self.
    if (!self)
    {
        static char message[64];
        std::snprintf(message, sizeof(message), "invalid 'self' in accessing variable '%s'", Name);
        tolua_error(L, message, nullptr);
    }
    lua_pushnumber(L, self->*Field);
    return 1;
}

template <typename T, float T::*Field, const char* Name>
int SetField(lua_State* L)
{
    lua40::NormalizeTruth(L, 2);
    T* self = LiveSelf<T>(L);
    if (!self)
    {
        static char message[64];
        std::snprintf(message, sizeof(message), "invalid 'self' in accessing variable '%s'", Name);
        tolua_error(L, message, nullptr);
    }
    tolua_Error err;
    // The assigned value, argument 2 after self, must pass tolua_isnumber, or the assignment
    // raises an error.
    if (!tolua_isnumber(L, 2, 0, &err))
        tolua_error(L, "#vinvalid type in variable assignment.", &err);
    // Lua's double is narrowed to the float field.
    self->*Field = static_cast<float>(lua_tonumber(L, 2));
    return 0;
}

// Objects made by the scripts with new: theirs to delete; what is left when the package closes
// is deleted then.
std::set<Vector3D*> g_newVectors;
// Each MadeByScripts overload picks its set by pointer type, which lets NewObject, DeleteObject
// and CollectObject share one template.
std::set<Quaternion3D*> g_newQuaternions;
std::set<Vector3D*>& MadeByScripts(Vector3D*) { return g_newVectors; }
std::set<Quaternion3D*>& MadeByScripts(Quaternion3D*) { return g_newQuaternions; }

// Forgets the garbage collector's ownership of an object (deleted by the script).
void ReleaseOwnership(lua_State* L, void* object)
{
    // Removes the address's entry from the registry table "tolua_gc" when that table exists;
    // otherwise nothing changes.
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
    {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Called as Vector3D:new() or Quaternion3D:new(). Argument 1 must be the class table, and nothing
// may follow it.
template <typename T>
int NewObject(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertable(L, 1, UserTypeName<T>::name, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'new'.", &err);
    // nothrow new returns null instead of throwing, which is turned into a Lua error.
    T* object = new (std::nothrow) T();
    if (!object)
        return luaL_error(L, "not enough memory");
    // Tracked so CloseScriptPackage deletes whatever the scripts never deleted.
    MadeByScripts(object).insert(object);
    tolua_pushusertype(L, object, UserTypeName<T>::name);
    RecordSerial(L, -1, object);
    return 1;
}

template <typename T>
int DeleteObject(lua_State* L)
{
    tolua_Error err;
    if (!tolua_isusertype(L, 1, UserTypeName<T>::name, 0, &err) || !tolua_isnoobj(L, 2, &err))
        tolua_error(L, "#ferror in function 'delete'.", &err);
    // A datum whose object is dead or replaced raises an error instead of deleting a second time.
    T* self = LiveSelf<T>(L);
    if (!self)
        tolua_error(L, "invalid 'self' in function 'delete'", nullptr);
    // The collector entry and the set entry are removed before the delete, so neither the
    // package's close nor its ownership table refers to the freed address.
    ReleaseOwnership(L, self);
    MadeByScripts(self).erase(self);
    delete self;
    return 0;
}

// The collector of both classes. It deletes only an object that still lives by LiveSelf, and drops
// it from the set so the package's close does not delete it again.
template <typename T>
int CollectObject(lua_State* L)
{
    if (T* self = LiveSelf<T>(L))
    {
        MadeByScripts(self).erase(self);
        delete self;
    }
    return 0;
}

constexpr char FIELD_X[] = "x";
constexpr char FIELD_Y[] = "y";
constexpr char FIELD_Z[] = "z";
constexpr char FIELD_W[] = "w";

// Each class gets float fields x, y, z (and w for Quaternion3D) with checked read and write, plus
// new and delete; CollectObject is its collector.
void RegisterClasses(lua_State* L)
{
    tolua_cclass(L, "Vector3D", "Vector3D", "", CollectObject<Vector3D>);
    tolua_beginmodule(L, "Vector3D");
    tolua_variable(L, "x", GetField<Vector3D, &Vector3D::x, FIELD_X>, SetField<Vector3D, &Vector3D::x, FIELD_X>);
    tolua_variable(L, "y", GetField<Vector3D, &Vector3D::y, FIELD_Y>, SetField<Vector3D, &Vector3D::y, FIELD_Y>);
    tolua_variable(L, "z", GetField<Vector3D, &Vector3D::z, FIELD_Z>, SetField<Vector3D, &Vector3D::z, FIELD_Z>);
    tolua_function(L, "new", NewObject<Vector3D>);
    tolua_function(L, "delete", DeleteObject<Vector3D>);
    tolua_endmodule(L);

    tolua_cclass(L, "Quaternion3D", "Quaternion3D", "", CollectObject<Quaternion3D>);
    tolua_beginmodule(L, "Quaternion3D");
    tolua_variable(L, "x", GetField<Quaternion3D, &Quaternion3D::x, FIELD_X>,
                   SetField<Quaternion3D, &Quaternion3D::x, FIELD_X>);
    tolua_variable(L, "y", GetField<Quaternion3D, &Quaternion3D::y, FIELD_Y>,
                   SetField<Quaternion3D, &Quaternion3D::y, FIELD_Y>);
    tolua_variable(L, "z", GetField<Quaternion3D, &Quaternion3D::z, FIELD_Z>,
                   SetField<Quaternion3D, &Quaternion3D::z, FIELD_Z>);
    tolua_variable(L, "w", GetField<Quaternion3D, &Quaternion3D::w, FIELD_W>,
                   SetField<Quaternion3D, &Quaternion3D::w, FIELD_W>);
    tolua_function(L, "new", NewObject<Quaternion3D>);
    tolua_function(L, "delete", DeleteObject<Quaternion3D>);
    tolua_endmodule(L);
}
} // namespace

int OpenScriptPackage(lua_State* L)
{
    // The user types are declared and their metatables tagged before any command is registered.
    tolua_open(L);
    for (const char* type : USER_TYPES)
    {
        tolua_usertype(L, type);
        luaL_getmetatable(L, type);
        lua40::TagMetatable(L);
    }
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    int module = lua_gettop(L);
    // Holds, by name, the wrapper most recently registered, so the next registration of that name
    // can capture it.
    lua_newtable(L); // name -> the latest wrapper registered under it
    int latest = lua_gettop(L);
    for (const Registration& registration : REGISTRATIONS)
    {
        lua_pushstring(L, registration.name);
        lua_pushstring(L, registration.name);
        // Pushes the previous wrapper, or nil for a first registration. It becomes upvalue 2
        // beside the name as upvalue 1. The closure then goes into latest and, under the name
        // pushed first, into the module.
        lua_getfield(L, latest, registration.name);
        lua_pushcclosure(L, registration.wrapper, 2);
        lua_pushvalue(L, -1);
        lua_setfield(L, latest, registration.name);
        lua_rawset(L, module);
    }
    // Pops the name table; earlier wrappers of a name stay alive only as upvalues of the later
    // ones.
    lua_pop(L, 1);
    RegisterClasses(L);
    tolua_endmodule(L);
    return 1;
}

// Clears each command name (a repeated name is simply cleared again) and the two class names from
// the globals, then deletes the objects the scripts made with new and never deleted.
void CloseScriptPackage(lua_State* L)
{
    for (const Registration& registration : REGISTRATIONS)
    {
        lua_pushstring(L, registration.name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    for (const char* name : {"Vector3D", "Quaternion3D"})
    {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    // Only objects still in the sets are deleted here: delete and the collector have already
    // erased theirs.
    for (Vector3D* vector : g_newVectors)
        delete vector;
    g_newVectors.clear();
    for (Quaternion3D* quaternion : g_newQuaternions)
        delete quaternion;
    g_newQuaternions.clear();
}

// count may be null. The names come in registration order, with SaveWarpState three times and
// GotoPosition3D twice.
const char* const* GetScriptCommandNames(int* count)
{
    if (count)
        *count = REGISTRATION_COUNT;
    return CommandNames();
}

std::string GetScriptCommandSignature(int index)
{
    // Indexes match GetScriptCommandNames; an index out of range gives an empty text.
    if (index < 0 || index >= REGISTRATION_COUNT)
        return std::string();
    return REGISTRATIONS[index].signature();
}
