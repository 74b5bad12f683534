/*
 * Checks the DirectX exception types: ThrowDirectDrawError and ThrowDirectInputError throw with a
 * message of the form "family (error name) : place" and a newline, keep the numeric code in
 * m_Code, and can be caught as std::exception. It also checks several error constants against
 * fixed values and the name lookup for one of them.
 */
#include "display/DirectXException.h"
#include "platform/system/DirectXErrors.h"

#include <gtest/gtest.h>

namespace
{
// Runs f and returns the caught message and code; if nothing is thrown it returns "(no exception)"
// and 0, which matches no expected text.
template <class F> std::pair<std::string, int32_t> Catch(F f)
{
    try
    {
        f();
    }
    catch (const Aldane::CDirectXException& e)
    {
        return {e.what(), e.m_Code};
    }
    return {"(no exception)", 0};
}
} // namespace

TEST(DirectXException, Texts)
{
    struct Case
    {
        bool input;
        const char* where;
        int32_t code;
        const char* text;
    } cases[] = {
        {false, "CDirectDrawWindow::Flip", DDERR_SURFACELOST,
         "Direct Draw (DDERR_SURFACELOST) : CDirectDrawWindow::Flip\n"},
        {false, "Clear", D3DERR_ZBUFFER_NOTPRESENT, "Direct Draw (D3DERR_ZBUFFER_NOTPRESENT) : Clear\n"},
        {false, "x", 0, "Direct Draw (DD_OK) : x\n"},
        {true, "x", 0, "Direct Input (DI_OK) : x\n"},
        {true, "y", static_cast<int32_t>(0x80070002u), "Direct Input (DIERR_OBJECTNOTFOUND) : y\n"},
        {true, "y", static_cast<int32_t>(0x80070005u), "Direct Input (DIERR_HANDLEEXISTS) : y\n"},
        {true, "z", static_cast<int32_t>(0x80004005u), "Direct Input (DIERR_GENERIC) : z\n"},
        {false, "z", static_cast<int32_t>(0x80004005u), "Direct Draw (DDERR_GENERIC) : z\n"},
        {false, "z", static_cast<int32_t>(0x8000000Au), ""},
        {true, "z", static_cast<int32_t>(0x8000000Au), ""},
    };
    for (const Case& c : cases)
    {
        auto r = Catch([&] {
            // Each input case expects Direct Input text, so ThrowDirectInputError throws and the
            // Direct Draw call runs only when input is false.
            if (c.input)
                ThrowDirectInputError(c.where, c.code);
            ThrowDirectDrawError(c.where, c.code);
        });
        // The name depends on the family as well as the code: 0x80004005 gives DIERR_GENERIC from
        // the input call and DDERR_GENERIC from the draw call, and the code is kept unchanged
        // either way, even where the text is empty.
        EXPECT_EQ(r.first, c.text);
        EXPECT_EQ(r.second, c.code);
    }
}

TEST(DirectXException, CodesHaveTheirDocumentedValues)
{
    EXPECT_EQ(static_cast<uint32_t>(DDERR_SURFACELOST), 0x887601C2u);
    EXPECT_EQ(static_cast<uint32_t>(DDERR_SURFACEBUSY), 0x887601AEu);
    EXPECT_EQ(static_cast<uint32_t>(DDERR_WASSTILLDRAWING), 0x8876021Cu);
    EXPECT_EQ(static_cast<uint32_t>(D3DERR_INVALIDVERTEXFORMAT), 0x88760800u);
    EXPECT_EQ(static_cast<uint32_t>(DDERR_NOTINITIALIZED), 0x800401F0u);
    EXPECT_EQ(static_cast<uint32_t>(DIERR_INPUTLOST), 0x8007001Eu);
    EXPECT_STREQ(GetDirectDrawErrorName(DDERR_INVALIDPARAMS), "DDERR_INVALIDPARAMS");
}

TEST(DirectXException, CaughtAsStdException)
{
    try
    {
        ThrowDirectInputError("DXDispatch, keyboard handling", DIERR_NOTACQUIRED);
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ(e.what(), "Direct Input (DIERR_NOTACQUIRED) : DXDispatch, keyboard handling\n");
        // The object keeps its CDirectInputException type behind the std::exception reference.
        EXPECT_NE(dynamic_cast<const Aldane::CDirectInputException*>(&e), nullptr);
    }
}
