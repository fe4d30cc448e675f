#include "browser/browserprofile.h"

#include "browser/embeddedwb.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

using namespace Qt::StringLiterals;

// Called on the user-interface thread for every request of every page of the profile.
class FetchRecorder : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        addresses.insert(info.requestUrl().toString());
    }

    QSet<QString> addresses; // a set: the banners reload the same few addresses all run long
};

namespace {

// Tells the profile when its owner dies, without making the owner delete the profile.
class OwnerLink : public QObject
{
public:
    OwnerLink(QObject* owner, std::function<void()> onGone)
        : QObject(owner), m_onGone(std::move(onGone))
    {
    }
    ~OwnerLink() override { m_onGone(); }

private:
    std::function<void()> m_onGone;
};

} // namespace

BrowserProfile::BrowserProfile(QObject* owner)
    : QWebEngineProfile(), m_recorder(new FetchRecorder(this))
{
    setHttpUserAgent(UserAgent);
    setHttpAcceptLanguage(u"ru"_s);
    setUrlRequestInterceptor(m_recorder);
    if (owner) {
        new OwnerLink(owner, [self = QPointer<BrowserProfile>(this)] {
            if (self)
                self->ownerGone();
        });
    } else {
        m_ownerGone = true; // belongs to its pages alone
    }
}

void BrowserProfile::adopt(QWebEnginePage* page)
{
    ++m_pages;
    connect(page, &QObject::destroyed, this, &BrowserProfile::pageGone);
}

QSet<QString> BrowserProfile::fetchedAddresses() const
{
    return m_recorder->addresses;
}

void BrowserProfile::forgetFetchedAddresses()
{
    m_recorder->addresses.clear();
}

void BrowserProfile::ownerGone()
{
    m_ownerGone = true;
    if (m_pages == 0)
        delete this;
}

void BrowserProfile::pageGone()
{
    if (--m_pages == 0 && m_ownerGone)
        delete this;
}

QWebEngineProfile* createBrowserProfile(QObject* parent)
{
    return new BrowserProfile(parent);
}
