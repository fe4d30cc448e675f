#pragma once

#include <QSet>
#include <QString>
#include <QWebEngineProfile>

class QWebEnginePage;
class FetchRecorder;

// An off-the-record profile (cache and cookies in memory only) with the user agent every browser
// control sends. It records the address of every request made through it, for the gateway's
// cache purge, which can only clear a whole profile.
//
// Its owner (the parent given to createBrowserProfile) does not delete it outright: the engine
// requires every page of a profile to go first, and the owner may well die before the controls
// that use it. The profile deletes itself once its owner and all its pages are gone.
class BrowserProfile : public QWebEngineProfile
{
    Q_OBJECT
public:
    static inline const QString UserAgent =
        QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)");

    // Without an owner the profile belongs to its pages alone.
    explicit BrowserProfile(QObject* owner);

    // Keeps the profile alive for as long as `page` lives.
    void adopt(QWebEnginePage* page);

    // Addresses requested through this profile since the last forgetFetchedAddresses().
    QSet<QString> fetchedAddresses() const;
    void forgetFetchedAddresses();

private:
    void ownerGone();
    void pageGone();

    FetchRecorder* m_recorder;
    int m_pages = 0;
    bool m_ownerGone = false;
};
