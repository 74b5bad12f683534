/*
 * Defines the flat functions declared from the operations table. Each one returns a zero value for
 * a null manager and otherwise forwards its arguments to the method of the same name. It also
 * defines create and destroy, and builds a name list in table order.
 */
#include "movie/ddraw/DirectDrawFlat.h"

#include <new>

// The nothrow new returns null when allocation fails.
DirectDrawManager* DDM_Create() { return new (std::nothrow) DirectDrawManager(); }

void DDM_Destroy(DirectDrawManager* manager)
{
    if (!manager)
        return;
    // The manager's own Destroy runs before it is deleted, so only managers from DDM_Create may be
    // passed.
    manager->Destroy();
    delete manager;
}

// The {} return value is 0 for the integer and LRESULT results and null for the pointer results.
#define DDM_FLAT_DEFINE(name, result, parameters, arguments)                                                         \
    result DDM_##name parameters                                                                                     \
    {                                                                                                                \
        if (!manager)                                                                                                \
            return {};                                                                                               \
        return manager->name arguments;                                                                              \
    }
DDM_FLAT_OPERATIONS(DDM_FLAT_DEFINE)

#define DDM_FLAT_NAME(name, result, parameters, arguments) "DDM_" #name,
const char* const kDirectDrawFlatNames[] = {DDM_FLAT_OPERATIONS(DDM_FLAT_NAME)};
// The count follows the table, since it is taken from the array's size.
const int kDirectDrawFlatCount = int(sizeof kDirectDrawFlatNames / sizeof kDirectDrawFlatNames[0]);
