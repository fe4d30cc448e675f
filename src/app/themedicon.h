#pragma once

class QIcon;
class QString;

// The desktop's icon theme's picture of `name`, one of the standard freedesktop icon names,
// otherwise the program's own of that name: an SVG picture drawn for 24 px, sharp at every scale.
QIcon themedIcon(const QString& name);
