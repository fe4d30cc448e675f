#pragma once

class QIcon;

// The program's icon: the desktop's icon theme's, where the package installed it (a theme may
// also draw its own), otherwise the copy built into the program.
QIcon programIcon();
