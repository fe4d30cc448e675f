/*
 * Builds the proxy settings dialog and runs it. Controls sit at fixed positions, the stored
 * settings are loaded each time the program shows the dialog, and UpdateControls enables and
 * colours the fields according to the two check boxes. Saving checks the fields in order, and for
 * an empty one it offers to turn the feature off instead. It then writes every field. Every
 * question goes through m_prompts, which setPrompts can replace, and eventFilter handles Escape
 * and the port field's keys.
 */
#include "proxy/optionwindow.h"

#include "proxy/optionprompts.h"
#include "rules/proxypassword.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"
#include "widgets/accessibility.h"
#include "widgets/dialogconventions.h"
#include "widgets/digitfield.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The password field masks with "*", whatever the platform's style would use.
class AsteriskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // The character's code is returned as the hint's value.
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Creates a control owned by parent and gives it a name and a position. A plain QWidget has no
// setText, so text is set only for other types.
template <class T>
T* place(QWidget* parent, const QString& name, const QRect& geometry, const QString& text = {})
{
    auto* control = new T(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    if constexpr (!std::is_same_v<T, QWidget>)
        control->setText(text);
    return control;
}

// For example, question(u"Порт"_s, TurnProxyOff) gives the field message, a blank line, then the
// turn-off suggestion followed by " ?".
QString question(const QString& field, const QString& turnOff)
{
    return u"Поле \"%1\" не может быть пустым!\n\n%2 ?"_s.arg(field, turnOff);
}

const QString TurnProxyOff = u"Отключить использование прокси-сервера"_s;
const QString TurnAuthOff = u"Отключить авторизацию для прокси-сервера"_s;

} // namespace

TfmOption::TfmOption(QWidget* parent) : QDialog(parent), m_prompts(dialogOptionPrompts())
{
    setObjectName(u"fmOption"_s);
    setWindowTitle(u"Настройки"_s);
    // BackPanel takes the top 206 pixels, and the buttons sit below it at y 210.
    setFixedSize(333, 244);

    BackPanel = place<QWidget>(this, u"BackPanel"_s, {0, 0, 333, 206});
    EnableProxy = place<QCheckBox>(BackPanel, u"EnableProxy"_s, {12, 10, 300, 20},
                                   u"Использовать прокси-сервер"_s);
    LabelAddr = place<QLabel>(BackPanel, u"LabelAddr"_s, {12, 36, 200, 16}, u"Адрес:"_s);
    ProxyAddr = place<QLineEdit>(BackPanel, u"ProxyAddr"_s, {12, 54, 222, 22});
    LabelPort = place<QLabel>(BackPanel, u"LabelPort"_s, {244, 36, 76, 16}, u"Порт:"_s);
    // This is only a placeholder, because FormShow replaces the port text on every show.
    ProxyPort = place<QLineEdit>(BackPanel, u"ProxyPort"_s, {244, 54, 77, 22}, u"0"_s);
    ProxyAuth = place<QCheckBox>(BackPanel, u"ProxyAuth"_s, {12, 86, 300, 20},
                                 u"Прокси требует авторизацию"_s);
    LabelUser = place<QLabel>(BackPanel, u"LabelUser"_s, {12, 112, 150, 16}, u"Логин:"_s);
    ProxyUser = place<QLineEdit>(BackPanel, u"ProxyUser"_s, {12, 130, 150, 22});
    LabelPass = place<QLabel>(BackPanel, u"LabelPass"_s, {172, 112, 149, 16}, u"Пароль:"_s);
    ProxyPass = place<QLineEdit>(BackPanel, u"ProxyPass"_s, {172, 130, 149, 22});
    // setStyle does not take ownership, so parenting the style to ProxyPass deletes it along with
    // the field.
    auto* asterisks = new AsteriskStyle;
    asterisks->setParent(ProxyPass);
    ProxyPass->setStyle(asterisks);
    HidePass = place<QCheckBox>(BackPanel, u"HidePass"_s, {172, 156, 149, 20}, u"Скрыть пароль"_s);
    // This is checked before toggled is connected, so HidePassClick does not run here.
    HidePass->setChecked(true);
    ScrambledNote = place<QLabel>(
        BackPanel, u"ScrambledNote"_s, {12, 176, 309, 30},
        u"Хранилище паролей системы недоступно: пароль сохраняется только скрытым, без шифрования."_s);
    ScrambledNote->setWordWrap(true);
    ScrambledNote->setVisible(false);
    bSave = place<QPushButton>(this, u"bSave"_s, {12, 210, 100, 26}, u"Сохранить"_s);
    bClose = place<QPushButton>(this, u"bClose"_s, {221, 210, 100, 26}, u"Отмена"_s);
    // With no auto-default button, Enter in a field presses neither Save nor Cancel.
    for (QPushButton* button : {bSave, bClose})
        button->setAutoDefault(false);

    // clicked, unlike toggled, does not fire on setChecked, so FormShow and bSaveClick call
    // UpdateControls themselves after changing the boxes.
    connect(EnableProxy, &QCheckBox::clicked, this, &TfmOption::UpdateControls);
    connect(ProxyAuth, &QCheckBox::clicked, this, &TfmOption::UpdateControls);
    // toggled also fires on setChecked, so FormShow and HidePassClick re-enter HidePassClick; with
    // the box checked it only refreshes.
    connect(HidePass, &QCheckBox::toggled, this, &TfmOption::HidePassClick);
    connect(bSave, &QPushButton::clicked, this, &TfmOption::bSaveClick);
    connect(bClose, &QPushButton::clicked, this, &TfmOption::reject);
    previewKeys(this);
    keepEditingKeys(ProxyPort);

    nameAfterLabel(ProxyAddr, LabelAddr);
    nameAfterLabel(ProxyPort, LabelPort);
    nameAfterLabel(ProxyUser, LabelUser);
    nameAfterLabel(ProxyPass, LabelPass);
}

TfmOption::~TfmOption() = default;

void TfmOption::setPrompts(std::unique_ptr<OptionPrompts> prompts)
{
    m_prompts = std::move(prompts);
}

void TfmOption::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring the window, do not reload, so unsaved
    // edits survive them.
    if (!event->spontaneous())
        FormShow();
}

void TfmOption::FormShow()
{
    centreOverOwner(this);
    bool storeReachable = false;
    const StoredProxySettings stored = loadProxySettings(&storeReachable);
    ProxyAddr->setText(stored.address);
    // If readInteger gives nothing for the stored port text, 0 is shown instead.
    ProxyPort->setText(QString::number(readInteger(stored.portText).value_or(0)));
    ProxyUser->setText(stored.user);
    ProxyPass->setText(stored.password);
    EnableProxy->setChecked(stored.enabled);
    ProxyAuth->setChecked(stored.authenticate);
    HidePass->setChecked(true);
    // The note appears only when the secret store could not be reached.
    ScrambledNote->setVisible(!storeReachable);
    UpdateControls();
    bClose->setFocus(Qt::OtherFocusReason);
    bringToFront(this);
}

void TfmOption::UpdateControls()
{
    const auto colourEdits = [this](std::initializer_list<QLineEdit*> edits, bool enabled) {
        // The colour comes from the dialog's palette, so an edit's own earlier recolouring never
        // feeds back. Disabled edits take the Button colour.
        const QColor colour = palette().color(enabled ? QPalette::Base : QPalette::Button);
        for (QLineEdit* edit : edits) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Base, colour);
            edit->setPalette(p);
        }
    };
    const bool proxy = EnableProxy->isChecked();
    // Authentication counts only while the proxy itself is enabled.
    const bool auth = proxy && ProxyAuth->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LabelAddr, LabelPort, ProxyAddr, ProxyPort,
                                                      ProxyAuth})
        w->setEnabled(proxy);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelUser, LabelPass, ProxyUser, ProxyPass,
                                                      HidePass})
        w->setEnabled(auth);
    colourEdits({ProxyAddr, ProxyPort}, proxy);
    colourEdits({ProxyUser, ProxyPass}, auth);
    ProxyPass->setEchoMode(HidePass->isChecked() ? QLineEdit::Password : QLineEdit::Normal);
}

void TfmOption::HidePassClick()
{
    // Revealing a non-empty password needs it typed again. A cancelled prompt gives an empty
    // answer, which never matches, so the field stays hidden. An empty field is revealed without
    // asking.
    if (!HidePass->isChecked() && !ProxyPass->text().isEmpty() &&
        m_prompts->currentPassword(this) != ProxyPass->text()) {
        m_prompts->wrongPassword(this);
        HidePass->setChecked(true); // runs this again, which only refreshes
    }
    UpdateControls();
}

bool TfmOption::ProxyPortKeyPress(QChar key)
{
    // True means the key is swallowed, so the field receives only characters digitFieldTakes
    // accepts.
    return !digitFieldTakes(key);
}

bool TfmOption::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses handled below never reach QDialog::eventFilter.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const QChar key = typedCharacter(static_cast<QKeyEvent*>(event));
    // FormKeyPress: Esc anywhere is the cancel button.
    if (key == EscapeKey) {
        bClose->click();
        return true;
    }
    // A null character never reaches ProxyPortKeyPress, so such presses still go to the field.
    return watched == ProxyPort && !key.isNull() && ProxyPortKeyPress(key);
}

void TfmOption::bSaveClick()
{
    const auto stopAt = [this](QLineEdit* field) {
        UpdateControls();
        field->setFocus(Qt::OtherFocusReason);
    };
    // text() returns a copy, so the field keeps its spaces. Only spaces are removed, so "   "
    // counts as empty.
    if (EnableProxy->isChecked() && ProxyAddr->text().remove(u' ').isEmpty()) {
        // On No the dialog stays open with the field focused and nothing is saved. On Yes the
        // proxy is turned off, which makes the later checks skip.
        if (!m_prompts->confirm(this, question(u"Адрес"_s, TurnProxyOff)))
            return stopAt(ProxyAddr);
        EnableProxy->setChecked(false);
        ProxyAddr->clear();
    }
    // A port that readInteger cannot read, or one that reads as -1, counts as missing.
    if (EnableProxy->isChecked() && readInteger(ProxyPort->text()).value_or(-1) == -1) {
        if (!m_prompts->confirm(this, question(u"Порт"_s, TurnProxyOff)))
            return stopAt(ProxyPort);
        EnableProxy->setChecked(false);
        ProxyAddr->clear();
        // The turned-off proxy's port goes back to 80.
        ProxyPort->setText(u"80"_s);
    }
    if (EnableProxy->isChecked() && ProxyAuth->isChecked() &&
        ProxyUser->text().remove(u' ').isEmpty()) {
        if (!m_prompts->confirm(this, question(u"Логин"_s, TurnAuthOff)))
            return stopAt(ProxyUser);
        ProxyAuth->setChecked(false);
        ProxyUser->clear();
    }
    // The check boxes were changed without emitting clicked, so the controls are refreshed here.
    UpdateControls();

    // Every field, whatever the check boxes say, so that a greyed field's content survives.
    RegWriteString(ProxySettingsKey, u"proxyaddr"_s, ProxyAddr->text());
    RegWriteString(ProxySettingsKey, u"proxyport"_s, ProxyPort->text());
    RegWriteString(ProxySettingsKey, u"proxyuser"_s, ProxyUser->text());
    saveProxyPassword(ProxyPass->text());
    RegWriteBool(ProxySettingsKey, u"EnableProxy"_s, EnableProxy->isChecked());
    RegWriteBool(ProxySettingsKey, u"ProxyAuth"_s, ProxyAuth->isChecked());
    // saved is emitted after everything is written and before accept closes the dialog.
    emit saved();
    accept();
}
