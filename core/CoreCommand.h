// A queued core command: a kind (0 to 8) and its arguments as texts (numbers as decimal text).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

enum CoreCommandKind : int32_t
{
    CORE_COMMAND_OPEN_PAGE = 0,
    CORE_COMMAND_CLOSE_PAGE = 1,
    CORE_COMMAND_PLAY_VIDEO = 2,
    CORE_COMMAND_STOP_VIDEO = 3,
    CORE_COMMAND_LOAD_LEVEL = 4,
    CORE_COMMAND_SET_LEVEL = 5,
    CORE_COMMAND_DESTROY_LEVEL = 6,
    CORE_COMMAND_DESTROY_ALL_LEVELS = 7,
    CORE_COMMAND_RECREATE_DISPLAY = 8,
};

class CCoreCommand
{
public:
    // Copies the texts in order and stops at the first null pointer, so any texts after it are
    // dropped; for example {"a", nullptr, "b"} keeps only "a".
    CCoreCommand(int32_t kind, std::initializer_list<const char*> arguments) : m_nKind(kind)
    {
        for (const char* a : arguments)
        {
            if (!a)
                break;
            m_Arguments.emplace_back(a);
        }
    }
    virtual ~CCoreCommand() = default;
    CCoreCommand(const CCoreCommand&) = default;
    CCoreCommand& operator=(const CCoreCommand&) = default;

    // The frame driver compares this with the CoreCommandKind values; a kind it has no case for is
    // consumed without effect.
    int32_t m_nKind;
    std::vector<std::string> m_Arguments;
};
