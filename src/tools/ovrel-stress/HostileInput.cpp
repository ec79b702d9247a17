#include "HostileInput.h"

#include <cstdio>

namespace stress {

int runHostile(const HostileOptions &)
{
    std::fputs("hostile input: not yet\n", stdout);
    return 0;
}

} // namespace stress
