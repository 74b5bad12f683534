// Reference counting of the DirectX-shaped objects: one reference at creation, the object
// deletes itself when the last one is released.
#pragma once
#include <cstdint>

template <class Interface> class TRefCounted : public Interface
{
public:
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        uint32_t left = --m_Refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~TRefCounted() = default;

private:
    uint32_t m_Refs = 1;
};
