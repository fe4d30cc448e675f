#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class fmEdit;
}

// The entry editor: one book entry's name, number, operator and MegaFon region, opened modally
// from the book window in add or edit mode. It accepts its fields only when the number fits the
// chosen gateway, and tells what is wrong on its own status panel.
class TfmEdit : public QDialog
{
    Q_OBJECT
public:
    explicit TfmEdit(QWidget* parent = nullptr);
    ~TfmEdit() override;

    // Open modally and return when closed. The fields stay readable afterwards.
    void openAdd();
    void openEdit(const QString& name, const QString& number, int operatorIndex, int regionIndex);

    // 1 once OK has passed the check; the opener sets it to 0 before opening.
    int EditAccepted = 0;

    QString nameText() const;
    QString numberText() const;
    int operatorIndex() const;
    int regionIndex() const;

protected:
    void showEvent(QShowEvent* event) override;
    // The form's KeyPress first, then the field's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyDesign();
    void openIn(const QString& title, const QString& okCaption);
    void FormShow();
    void OPEditSelect();
    void AR_MEGAFON_EditSelect();
    void applyOperatorEffects();
    void applyRegionEffect();
    void bOKClick();
    void bCancelClick();
    bool CheckEntry();
    static constexpr int StatusNormal = 0;
    static constexpr int StatusSuccess = 1;
    static constexpr int StatusError = 2;
    void ShowEditStatus(int kind, const QString& text);
    void focusAtEnd(QLineEdit* field);
    // KeyPress: a character typed; true swallows it. The form's sees every one first and
    // swallows none.
    void FormKeyPress(QChar key);
    bool NameEditKeyPress(QChar key);
    bool TelEditKeyPress(QChar key);
    bool OPEditKeyPress(QChar key);
    bool AR_MEGAFON_EditKeyPress(QChar key);

    std::unique_ptr<Ui::fmEdit> ui;
};
