/*
 * Keeps the two objectives in file-local globals, both -1 until set. The two setters share one
 * rule, and RestoreObjectives writes both values as given, bypassing it.
 */
#include "game/inventory/Objectives.h"

#include <cstdlib>

namespace
{
int32_t g_nObjective = -1;
int32_t g_nPriorityObjective = -1;

void Set(int32_t& objective, int32_t id)
{
    if (id >= 0)
        objective = id;
    else if (static_cast<int64_t>(objective) == -static_cast<int64_t>(id))
        objective = -1;
}
} // namespace

void SetObjective(int32_t id) { Set(g_nObjective, id); }
void SetPriorityObjective(int32_t id) { Set(g_nPriorityObjective, id); }
int32_t GetObjective() { return g_nObjective; }
int32_t GetPriorityObjective() { return g_nPriorityObjective; }

void RestoreObjectives(int32_t objective, int32_t priorityObjective)
{
    g_nObjective = objective;
    g_nPriorityObjective = priorityObjective;
}
