#pragma once

class QIcon;
class QString;

// The desktop's icon theme's picture of `name`, a name of the freedesktop icon naming
// specification, otherwise the program's own of that name: an SVG picture drawn for 24 px, sharp
// at every scale.
QIcon themedIcon(const QString& name);
