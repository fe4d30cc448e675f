#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a dialog of the given frame size stands centred over its owner's frame: each coordinate
// is owner start + owner extent / 2 - own extent / 2, rounded to the nearest integer with halves
// going to the even neighbour.
QPoint centredOver(const QRect& owner, const QSize& own);
