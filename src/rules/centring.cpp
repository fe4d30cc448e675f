#include "rules/centring.h"

namespace {

int centredStart(int ownerStart, int ownerExtent, int ownExtent)
{
    // Twice the exact position is an integer; an odd one lies halfway between two integers.
    const int twice = 2 * ownerStart + ownerExtent - ownExtent;
    if (twice % 2 == 0)
        return twice / 2;
    const int below = (twice - 1) / 2; // exact: twice - 1 is even
    return below % 2 == 0 ? below : below + 1;
}

} // namespace

QPoint centredOver(const QRect& owner, const QSize& own)
{
    return {centredStart(owner.left(), owner.width(), own.width()),
            centredStart(owner.top(), owner.height(), own.height())};
}
