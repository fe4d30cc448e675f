#pragma once

#include <QString>

// The home site's side pages: the picture banner's rotation over the stored counter, the
// addresses of the pages, and what the update page says.

// The registry value holding the number (1..4) of the picture banner to load next.
inline const QString BannerCounterValue = QStringLiteral("RBCOUNTER");

// The banner number to load now, 1..4, read from RBCOUNTER under the program's settings key;
// RBCOUNTER moves on to the next one, after 4 back to 1. A stored number outside 1..4 (or none)
// counts as 1. A value of another type raises the settings store's error.
int advanceBannerCounter();

// The full address of a path on the home site.
QString homeSiteUrl(const QString& path);
// The address of picture banner n.
QString bannerUrl(int n);

// Whether the update page's visible text announces a build newer than ownBuild: the text must
// hold the marker; with its first occurrence taken out, every digit left anywhere in the text,
// read in order, is the announced build. Digits beyond the 32-bit range read as 0.
bool announcesNewerBuild(QString pageText, int ownBuild);
