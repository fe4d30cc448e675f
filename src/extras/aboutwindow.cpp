/*
 * Sets up the about dialog from its designer form, gives its five labels a bold navy face and
 * fixes its size. Each show the program asks for refills the name, version and the two link
 * labels, then centres and raises the window. Hovering a link turns it red and leaving turns it
 * navy again; a click hands the label's own text to the ShellOpener. Escape, seen in eventFilter,
 * closes the window.
 */
#include "extras/aboutwindow.h"

#include "rules/aboutlinks.h"
#include "rules/product.h"
#include "ui_aboutwindow.h"
#include "widgets/arialfont.h"
#include "widgets/dialogconventions.h"
#include "widgets/labelmouse.h"
#include "widgets/shellopen.h"

#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace {

const QString AuthorMail = u"zovrik@orvanta.ru"_s;
const QString ProductPage = u"http://www.orvanta.ru/zvrk/"_s;
const QColor Navy(0x00, 0x00, 0x80);

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TfmAbout::TfmAbout(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmAbout>()), m_opener(desktopShellOpener())
{
    ui->setupUi(this);
    applyDesign();

    connect(ui->bClose, &QPushButton::clicked, this, &TfmAbout::bCloseClick);
    for (QLabel* link : {ui->EMAIL_LABEL, ui->WWW_LABEL}) {
        // Parented to the label, so it lives as long as the label; which click slot runs is chosen
        // by which label it watches.
        auto* mouse = new LabelMouse(link);
        connect(mouse, &LabelMouse::entered, this, [this, link] { LinkMouseEnter(link); });
        connect(mouse, &LabelMouse::left, this, [this, link] { LinkMouseLeave(link); });
        connect(mouse, &LabelMouse::clicked, this,
                link == ui->EMAIL_LABEL ? &TfmAbout::EMAIL_LABELClick : &TfmAbout::WWW_LABELClick);
    }
    previewKeys(this);
}

TfmAbout::~TfmAbout() = default;

void TfmAbout::applyDesign()
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(299, 130);
    for (QLabel* label :
         {ui->APP_NAME_LABEL, ui->Label3, ui->EMAIL_LABEL, ui->Label1, ui->WWW_LABEL}) {
        label->setFont(arialFont(16, true));
        setTextColour(label, Navy);
    }
    ui->bClose->setFont(arialFont(11));
}

void TfmAbout::setShellOpener(std::unique_ptr<ShellOpener> opener)
{
    m_opener = std::move(opener);
}

void TfmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows the window system makes on its own skip FormShow, so the texts and position are set
    // only on shows the program asks for.
    if (!event->spontaneous())
        FormShow();
}

void TfmAbout::FormShow()
{
    ui->APP_NAME_LABEL->setText(QString::fromUtf16(Product::Name) + u' ' +
                                QString::fromUtf16(Product::Version));
    ui->EMAIL_LABEL->setText(AuthorMail);
    ui->WWW_LABEL->setText(ProductPage);
    // Centres before raising, so the window comes to the front already in place.
    centreOverOwner(this);
    ui->bClose->setFocus(Qt::OtherFocusReason);
    bringToFront(this);
}

bool TfmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Other keys return false, so they still reach the control they were meant for.
    if (typedCharacter(static_cast<QKeyEvent*>(event)) != EscapeKey)
        return false;
    bCloseClick();
    return true;
}

// The address comes from the label itself: what the window shows is what is opened.
void TfmAbout::EMAIL_LABELClick()
{
    // The label's text goes through mailLinkText() before opening; the web label's text is opened
    // as it stands.
    m_opener->open(mailLinkText(ui->EMAIL_LABEL->text()));
}

void TfmAbout::WWW_LABELClick()
{
    m_opener->open(ui->WWW_LABEL->text());
}

void TfmAbout::LinkMouseEnter(QLabel* link)
{
    setTextColour(link, Qt::red);
}

void TfmAbout::LinkMouseLeave(QLabel* link)
{
    setTextColour(link, Navy);
}

void TfmAbout::bCloseClick()
{
    close();
}
