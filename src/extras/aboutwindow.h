#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class ShellOpener;

namespace Ui {
class fmAbout;
}

// The about window, opened modally from the main window: the program's name and version, the
// author's mail address and the product's web page, both links.
class TfmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    ~TfmAbout() override;

    // What the links open with; the desktop unless a test puts its own here.
    void setShellOpener(std::unique_ptr<ShellOpener> opener);

protected:
    void showEvent(QShowEvent* event) override;
    // The form sees every key before its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesign();
    void FormShow();
    void EMAIL_LABELClick();
    void WWW_LABELClick();
    void LinkMouseEnter(QLabel* link);
    void LinkMouseLeave(QLabel* link);
    void bCloseClick();

    std::unique_ptr<Ui::fmAbout> ui;
    std::unique_ptr<ShellOpener> m_opener;
};
