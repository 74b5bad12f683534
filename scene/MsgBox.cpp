#include "scene/MsgBox.h"

namespace
{
std::string& Context()
{
    static std::string text;
    return text;
}
} // namespace

void CMsgBox::Update(int32_t time) { (void)time; }
void CMsgBox::Draw() {}
void CMsgBox::PreRefresh() {}
void CMsgBox::Refresh() {}

void CMsgBox::SetContextName(const char* text) { Context() = text ? text : ""; }
const std::string& CMsgBox::GetContextName() { return Context(); }
