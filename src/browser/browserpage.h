#pragma once

#include <QWebEnginePage>

struct BrowserOptions;

// The page behind a browser control: the engine's dialogs stay silent (nobody may have to answer
// a box from a hidden page), new windows are never created here (the control decides what a
// new-window request becomes), and every frame document that finishes loading is reported.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, const BrowserOptions& options, QObject* parent);

signals:
    // A frame document, the top one included, has fired its load event; the top frame's comes
    // after those of its subframes.
    void frameDocumentLoaded(const QUrl& url, bool isTopFrame);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    const QString m_marker; // unguessable, so a page cannot fake a document-complete report
};
