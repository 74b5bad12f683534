// The engine's exception: what the scheduler and the DirectX layer throw (display's
// DirectXException.h derives the DirectX ones from it); its text is the message.
#pragma once
#include <stdexcept>

namespace Aldane
{
struct CException : std::runtime_error
{
    explicit CException(const char* text) : std::runtime_error(text ? text : "") {}
    ~CException() override = default;
};
} // namespace Aldane
