// The player's current objective and priority objective: text ids the scripts set as the story
// moves on. -1 when none.
#pragma once
#include <cstdint>

// The objective becomes id when id >= 0; a negative id clears it when its absolute value is the
// current one.
void SetObjective(int32_t id);
void SetPriorityObjective(int32_t id);
int32_t GetObjective();
int32_t GetPriorityObjective();
// Both objectives as a saved game holds them (-1 none).
void RestoreObjectives(int32_t objective, int32_t priorityObjective);
