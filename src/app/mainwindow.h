#pragma once

#include "rules/bookselection.h"
#include "rules/proxysettings.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

struct Gateway;
class QLineEdit;
class QTimer;
class QWebEngineProfile;
class ShellOpener;
class TfmAbout;
class TfmBook;
class TfmOption;

namespace Ui {
class fmMain;
}

// The main window: the sender's input panel, the captcha pane, the banners, the status line and
// the hidden browsers. Its features live in files of their own; this file holds the window's
// design, its creation and its first show.
class TfmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // The book window the book button opens (bookhandover.cpp).
    void setBookWindow(TfmBook* book);
    // The about window the about button opens (aboutbutton.cpp).
    void setAboutWindow(TfmAbout* about);
    // The proxy settings dialog the settings button opens (proxyapply.cpp).
    void setOptionWindow(TfmOption* option);

protected:
    void showEvent(QShowEvent* event) override;
    // Enter, Exit and KeyPress of the input controls and the mouse on the captcha link, routed to
    // their handlers (inputchecks.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesign();
    void nameControls();
    void FormCreate();
    void FormShow();

    // Input checks (inputchecks.cpp): the status line, the number check, the message counter,
    // the keys of the input fields, the reactions to a choice in the lists, the last focused field.
    void connectInputChecks();
    static constexpr int StatusNormal = 0;  // the system's window text colour
    static constexpr int StatusSuccess = 1; // blue
    static constexpr int StatusError = 2;   // red
    void ShowStatus(int kind, const QString& text);
    bool CheckNumber(bool moveFocus);
    void focusAtEnd(QLineEdit* field);
    void OPSelect();
    void AR_MEGAFONSelect();
    // KeyPress: a character typed into the field; true drops it.
    bool OPKeyPress(QChar key);
    bool AR_MEGAFONKeyPress(QChar key);
    bool TELKeyPress(QChar key);
    bool CODKeyPress(QChar key);
    void TELExit();
    void MSGExit();
    void CODExit();
    void MSGChange();
    void TELChange();
    void CLEAR_MSGClick();
    void controlEnter(QObject* control);
    void controlExit(QObject* control);
    bool controlKeyPress(QObject* control, QChar key);
    friend class InputChecksTest; // sets the limit and reads the last focus, as page loading does

    // Page loading (pageloading.cpp): the gateway's page in WB when the focus leaves the lists,
    // the loading timer, the document-complete count, the captcha search and the captcha pane.
    // The new-window handlers of WB and PIC are the controls' own: both refuse every new window.
    void connectPageLoading();
    void OPExit();
    void AR_MEGAFONExit();
    void LoadGatewayPage(const Gateway& gateway);
    void WBLoadingTimer();
    void WBDocumentComplete();
    void NEWPICMouseDown();
    void LoadCaptcha();
    QString FindCaptchaUrl(int operatorIndex, int regionIndex);
    void ShowCaptcha();
    void RestoreFocus();
    QString GetPageText();
    bool m_captchaSearchRunning = false;
    friend class PageLoadingTest; // reads the captcha address, the counts and the timer
    friend class GatewayDefinitionsTest; // waits for the captcha as page loading finds it

    // Proxy (proxyapply.cpp): the stored proxy settings handed to the browser engine, at start
    // and after each save of the settings dialog, which the settings button opens.
    void ApplyProxySettings();
    void bOptionClick();
    TfmOption* m_option = nullptr;
    std::optional<ProxyChoice> m_appliedProxy; // none before the first

    // Send (send.cpp): the send command, the filling and submission of the gateway's form with
    // the wait for its answer, and the purge of the gateway's pages from the browser cache.
    void connectSend();
    void SENDClick();
    bool SubmitMessage(int operatorIndex, int regionIndex, QString& statusText);
    void PurgeUrlCache(const QString& domain);
    friend class SendTest; // runs the send on pages of its own, reads the shared state

    // Book hand-over (bookhandover.cpp): the book button opens the book window and puts a
    // chosen entry into the lists, the number and the name's label.
    void bBookClick();
    void putBookSelection();
    TfmBook* m_book = nullptr;
    friend class BookWindowsTest; // reads the captcha address and the chosen entry's record

    // About button (aboutbutton.cpp).
    void bAboutClick();
    TfmAbout* m_about = nullptr;

    // Side pages (sidepages.cpp): the banners, the usage counter and the update check.
    // The counter's new-window handlers are the control's own: it refuses every new window.
    void connectSidePages();
    int NextBannerNumber();
    void LoadBannerAndCounter(); // at start and after a send
    void LoadSidePages();        // at start: the above and the text banner
    void LoadUpdatePage();
    void WBUPDATEDocumentComplete();
    void bUpdateClick();
    std::unique_ptr<ShellOpener> m_shellOpener; // the download link's "open"
    friend class SidePagesTest;                 // sees what the download link opens

    // Developer test panel (testpanel.cpp), outside the visible area.
    void connectTestPanel();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListBox1MouseUp(Qt::MouseButton button);
    void ListBox1DblClick();

    std::unique_ptr<Ui::fmMain> ui;
    QTimer* WBLoading;
    QWebEngineProfile* m_gatewayProfile; // WB and PIC: the captcha needs the page's cookie
    QWebEngineProfile* m_sideProfile;    // BAN, BANTEXT, WBInternetCounter, WBUPDATE
    bool m_centred = false;

    // Run-time state shared by the window's features, for the whole run.
    QString CaptchaUrl;
    int MaxMsgLen = 0;
    int DocsExpected = 1;
    int DocsCompleted = 0;
    bool SendInProgress = false;
    int LastFocus = 0; // 0 OP, 1 AR_MEGAFON, 2 TEL, 3 MSG, 4 COD, 5 SEND
    TBookSelection BookSelection;
};
