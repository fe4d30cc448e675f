#pragma once

#include <QString>

// The program's name, version and build number, as the title, the about window, the mail subject
// and the update check show and compare them.
namespace Product {
constexpr char16_t Name[] = u"Zovrik";
constexpr char16_t Version[] = u"1.4";
constexpr int BuildNumber = 130;
// The desktop's name for the program: its menu entry, icon and metadata are filed under it.
constexpr char16_t DesktopId[] = u"ru.orvanta.Zovrik";

// "1.4 (build 130)"; every program's --version prints its name and this.
inline QString versionText()
{
    return QString::fromUtf16(Version) + QStringLiteral(" (build %1)").arg(BuildNumber);
}
inline QString versionLine(const QString& program)
{
    return program + u' ' + versionText();
}
} // namespace Product
