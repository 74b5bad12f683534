// The engine core singleton.
#pragma once

class CCore
{
public:
    CCore();
    virtual ~CCore();

    // The singleton; a plain core is built and installed when there is none yet.
    static CCore* GetCore();
    // Deletes the present singleton and installs the object.
    static void SetCore(CCore* core);

    bool m_bLog = false; // option "LOG" is "1"
};
