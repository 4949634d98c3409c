#pragma once

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

// The seed of a test's random kill moments: ZEL_KILL_SEED when it is set, so that a failed run can be replayed,
// else a fresh one. Printed at once, so that a run that hangs or crashes names it too.
inline unsigned killSeed()
{
    const char *given = std::getenv("ZEL_KILL_SEED");
    const unsigned seed = (given && *given) ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
    std::cout << "seed " << seed << " (ZEL_KILL_SEED=" << seed << " replays it)" << std::endl;
    return seed;
}
