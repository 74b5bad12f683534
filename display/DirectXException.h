// The engine's exceptions and the throwers that turn a failed DirectDraw, Direct3D or
// DirectInput call into an exception naming the error and the operation.
#pragma once
#include "core/Exception.h"

#include <cstdint>

namespace Aldane
{
struct CDirectXException : CException
{
    CDirectXException(const char* text, int32_t code) : CException(text), m_Code(code) {}
    ~CDirectXException() override = default;
    int32_t m_Code;
};

struct CDirectDrawException : CDirectXException
{
    CDirectDrawException(const char* text, int32_t code) : CDirectXException(text, code) {}
};

struct CDirectInputException : CDirectXException
{
    CDirectInputException(const char* text, int32_t code) : CDirectXException(text, code) {}
};
} // namespace Aldane

// Throws Aldane::CDirectDrawException with "Direct Draw (NAME) : where\n" (for DirectDraw and
// Direct3D codes); a code without a name gives an empty text.
[[noreturn]] void ThrowDirectDrawError(const char* where, int32_t code);
// Throws Aldane::CDirectInputException with "Direct Input (NAME) : where\n".
[[noreturn]] void ThrowDirectInputError(const char* where, int32_t code);

// The name of a code in each table ("" when it has none); the last matching row wins.
const char* GetDirectDrawErrorName(int32_t code);
const char* GetDirectInputErrorName(int32_t code);
