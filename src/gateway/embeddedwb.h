#pragma once

#include <QWebEngineView>

class QWebEngineProfile;

// Per-control options of the window design.
struct BrowserOptions
{
    bool loadImages = true;
    bool playMedia = false;         // videos and background sounds
    bool allowTextSelection = true;
    bool refuseNewWindows = false;  // the control's new-window handler sets the cancel flag
};

// An off-the-record profile with the settings every browser control shares (user agent).
// The gateway browser and the captcha pane share one: the captcha is tied to the page's cookie.
QWebEngineProfile* createBrowserProfile(QObject* parent);

// The embedded browser control. Shown like any widget, never a tab stop, no context menu, no
// engine dialogs, muted.
class TEmbeddedWB : public QWebEngineView
{
    Q_OBJECT
public:
    explicit TEmbeddedWB(QWidget* parent = nullptr);
    ~TEmbeddedWB() override;

    // Gives the control its page on the profile; called once, before the first Navigate.
    void configure(QWebEngineProfile* profile, const BrowserOptions& options);

    // Starts loading and returns at once.
    void Navigate(const QString& url);
};
