// The shooter's text commands, as the game's dispatcher parses them: C scanf formats, an integer
// missing from the argument stays 0, and words as long as the argument itself.
#include "game/puzzles/Shooter.h"

#include "game/hud/CommandArgs.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
struct ShooterCommand
{
    const char* name;
    void (*run)(CShooter& shooter, const char* argument);
};

const ShooterCommand SHOOTER_COMMANDS[] = {
    // The fourth word is not used.
    {"ShooterAddTarget",
     [](CShooter& shooter, const char* a) {
         CScanWords w(a, 1);
         int halfWidth = 0, halfHeight = 0;
         if (std::sscanf(a, "%s %d %d", w[0], &halfWidth, &halfHeight) >= 1)
             shooter.AddTarget(w[0], w[0], halfWidth, halfHeight, 0, 0);
     }},
    // The seventh word is not used.
    {"ShooterAddTargetEx",
     [](CShooter& shooter, const char* a) {
         CScanWords w(a, 2);
         int halfWidth = 0, halfHeight = 0, offsetX = 0, offsetY = 0;
         if (std::sscanf(a, "%s %s %d %d %d %d", w[0], w[1], &halfWidth, &halfHeight, &offsetX, &offsetY) >= 1)
             shooter.AddTarget(w[0], w[1], halfWidth, halfHeight, offsetX, offsetY);
     }},
    // The whole argument is the name.
    {"ShooterAddBullet", [](CShooter& shooter, const char* a) { shooter.AddBullet(a); }},
    {"ShooterRemoveBullet", [](CShooter& shooter, const char* a) { shooter.RemoveBullet(a); }},
    {"ShooterRemoveTarget", [](CShooter& shooter, const char* a) { shooter.RemoveTarget(a); }},
    {"ShooterAddExplosion",
     [](CShooter& shooter, const char* a) {
         CScanWords w(a, 2);
         if (std::sscanf(a, "%s %s", w[0], w[1]) >= 1)
             shooter.AddExplosion(w[0], w[1]);
     }},
    {"ShooterReset", [](CShooter& shooter, const char*) { shooter.Reset(); }},
};
} // namespace

bool RunShooterCommand(CShooter& shooter, const char* name, const char* argument)
{
    if (!name)
        return false;
    for (const ShooterCommand& command : SHOOTER_COMMANDS)
        if (strcasecmp(command.name, name) == 0)
        {
            command.run(shooter, argument ? argument : "");
            return true;
        }
    return false;
}
