/*
 * Every CInputRecorder operation here ignores its arguments and changes no member; the constructor
 * only applies the header's member initialisers.
 */
#include "core/InputRecorder.h"

CInputRecorder::CInputRecorder() = default;
CInputRecorder::~CInputRecorder() = default;

void CInputRecorder::StartRecording(uint8_t recordMotion) { (void)recordMotion; }

void CInputRecorder::StartEcho(uint8_t recordMotion, uint32_t delay, uint8_t echoMode)
{
    (void)recordMotion;
    (void)delay;
    (void)echoMode;
}

void CInputRecorder::Update(int32_t time) { (void)time; }

void CInputRecorder::Load(const char* name) { (void)name; }

void CInputRecorder::Save(const char* path) { (void)path; }
