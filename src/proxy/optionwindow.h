#pragma once

#include <QDialog>

#include <memory>

class OptionPrompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The proxy settings dialog, opened modally from the main window. It holds nothing between
// showings: each one starts from the stored settings.
class TfmOption : public QDialog
{
    Q_OBJECT
public:
    explicit TfmOption(QWidget* parent = nullptr);
    ~TfmOption() override;

    // Where the dialog's questions go (tests answer them themselves).
    void setPrompts(std::unique_ptr<OptionPrompts> prompts);

signals:
    // The settings were written; the main window applies them before the dialog closes.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void UpdateControls();
    void HidePassClick();
    bool ProxyPortKeyPress(QChar key); // true drops the character
    void bSaveClick();

    std::unique_ptr<OptionPrompts> m_prompts;
    QWidget* BackPanel;
    QCheckBox* EnableProxy;
    QLabel* LabelAddr;
    QLineEdit* ProxyAddr;
    QLabel* LabelPort;
    QLineEdit* ProxyPort;
    QCheckBox* ProxyAuth;
    QLabel* LabelUser;
    QLineEdit* ProxyUser;
    QLabel* LabelPass;
    QLineEdit* ProxyPass;
    QCheckBox* HidePass;
    QLabel* ScrambledNote; // shown when no secret store keeps the password
    QPushButton* bSave;
    QPushButton* bClose;
};
