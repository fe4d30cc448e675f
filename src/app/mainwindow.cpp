#include "app/mainwindow.h"

#include "app/application.h"
#include "app/programicon.h"
#include "app/restartonerror.h"
#include "app/themedicon.h"
#include "browser/gatewaycontrols.h"
#include "rules/catalogue.h"
#include "rules/product.h"
#include "rules/zonemap.h"
#include "ui_mainwindow.h"
#include "widgets/accessibility.h"
#include "widgets/arialfont.h"
#include "widgets/shellopen.h"

#include <QFontDatabase>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QFont underlined(QFont font)
{
    font.setUnderline(true);
    return font;
}

// The window's own face, MS Sans Serif, exists only on Windows; Arial stands in for it.
QFont windowFont()
{
    const QString designFace = u"MS Sans Serif"_s;
    QFont font(QFontDatabase::hasFamily(designFace) ? designFace : u"Arial"_s);
    font.setPixelSize(11);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

const QColor grey(0x80, 0x80, 0x80);

} // namespace

TfmMain::TfmMain(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::fmMain>())
{
    ui->setupUi(this);
    applyDesign();
    connectInputChecks();
    connectPageLoading();
    connectSend();
    connectSidePages();
    connectTestPanel();
    FormCreate();
}

// Children go in the order of their creation: the browser views before their profiles.
TfmMain::~TfmMain() = default;

void TfmMain::applyDesign()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(486, 555);

    setFont(windowFont());
    using Widgets = std::initializer_list<QWidget*>;
    for (QWidget* w : Widgets{ui->OP, ui->AR_MEGAFON, ui->STATUS})
        w->setFont(arialFont(16, true));
    for (QWidget* w : Widgets{ui->TEL, ui->MSG, ui->COD})
        w->setFont(arialFont(16));
    ui->SEND->setFont(arialFont(13, true));
    for (QWidget* w : Widgets{ui->BookNameLabel, ui->CharNum, ui->CharMax}) {
        w->setFont(arialFont(13, true));
        setTextColour(w, grey);
    }
    ui->CharLimit->setFont(arialFont(13, true));
    setTextColour(ui->CharLimit, Qt::red);
    ui->NEWPIC->setFont(underlined(arialFont(13, true)));
    setTextColour(ui->NEWPIC, Qt::blue);
    ui->bUpdate->setFont(underlined(arialFont(13, true)));
    setTextColour(ui->bUpdate, Qt::red);
    ui->TELHint->setFont(arialFont(11));
    setTextColour(ui->TELHint, grey);
    QPalette hintPalette = ui->TELHint->palette();
    hintPalette.setColor(QPalette::Base, hintPalette.color(QPalette::Window));
    ui->TELHint->setPalette(hintPalette);

    // The three picture buttons stay out of the tab order; each has a key of its own, which its
    // hint shows. Their pictures go by the desktops' standard icon names.
    const struct
    {
        QPushButton* button;
        QString icon;
        QString name;
        Qt::Key key;
    } pictureButtons[] = {
        {ui->bBook, u"x-office-address-book"_s, u"Телефонная книга"_s, Qt::Key_F2},
        {ui->bOption, u"preferences-system"_s, u"Настройки"_s, Qt::Key_F3},
        {ui->bAbout, u"help-about"_s, u"О программе"_s, Qt::Key_F1},
    };
    for (const auto& [button, icon, name, key] : pictureButtons) {
        button->setIcon(themedIcon(icon));
        button->setIconSize(QSize(24, 24));
        button->setShortcut(key);
        button->setToolTip(hintWithKey(name, key));
        nameAndDescribe(button, name);
    }
    nameControls();

    ui->OP->addItems(operatorListItems());
    ui->OP->setCurrentIndex(-1);
    ui->AR_MEGAFON->addItems(regionListItems(firstOperatorWithRegions()));
    ui->AR_MEGAFON->setCurrentIndex(-1);

    WBLoading = new QTimer(this);
    WBLoading->setObjectName(u"WBLoading"_s);
    WBLoading->setInterval(1000);

    m_gatewayProfile = createBrowserProfile(this);
    m_sideProfile = createBrowserProfile(this);
    ui->WB->configure(m_gatewayProfile, GatewayBrowserOptions);
    ui->PIC->configure(m_gatewayProfile, CaptchaPaneOptions);
    // A side page that cannot be reached shows nothing rather than an error document.
    const BrowserOptions banner{
        .loadImages = true, .playMedia = true, .allowTextSelection = false, .errorDocument = false};
    ui->BAN->configure(m_sideProfile, banner);
    ui->BANTEXT->configure(m_sideProfile, banner);
    ui->WBInternetCounter->configure(
        m_sideProfile, {.loadImages = true, .refuseNewWindows = true, .errorDocument = false});
    ui->WBUPDATE->configure(m_sideProfile, {.loadImages = false, .errorDocument = false});
}

// What a screen reader says of the window's other controls.
void TfmMain::nameControls()
{
    nameAfterLabel(ui->OP, ui->Label5);
    nameAfterLabel(ui->AR_MEGAFON, ui->AR_MEGAFON_LABEL);
    nameAfterLabel(ui->TEL, ui->Label2);
    nameAfterLabel(ui->MSG, ui->Label3);
    nameAfterLabel(ui->COD, ui->Label6);
    ui->TELHint->setAccessibleName(u"Подсказка к номеру"_s);
    ui->PIC->setAccessibleName(u"Защитный код"_s);
    ui->PIC->setAccessibleDescription(u"Картинка с защитным кодом"_s);
    nameAndDescribe(ui->bUpdate, ui->bUpdate->text());
    makeStatusLine(ui->STATUS);
    // The developer test panel, outside the window's visible area.
    ui->ListBox1->setAccessibleName(u"Элементы страницы"_s);
    ui->Edit2->setAccessibleName(u"Значение"_s);
}

void TfmMain::FormCreate()
{
    Application::setErrorHandler(&RestartOnError);

    const QString title = u"Zovrik 1.4"_s;
    QGuiApplication::setApplicationDisplayName(title);
    setWindowTitle(title);
    // Every window of the program shows its icon; the desktop finds the menu entry by this name.
    QGuiApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QString::fromUtf16(Product::DesktopId));

    WriteZoneMap();

    ApplyProxySettings(); // before any page is asked for
    LoadSidePages();

    ui->WB->Navigate(u"about:blank"_s);
    ui->PIC->Navigate(u"about:blank"_s);
    LoadUpdatePage();
}

void TfmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_centred) {
        m_centred = true;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
    FormShow();
}

void TfmMain::FormShow()
{
    ui->OP->setFocus();
}
