#pragma once

#include "app/bookselection.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QTimer;
class QWebEngineProfile;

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

protected:
    void showEvent(QShowEvent* event) override;
    // Enter, Exit and KeyPress of the input controls, routed to their handlers (inputchecks.cpp).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesign();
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
