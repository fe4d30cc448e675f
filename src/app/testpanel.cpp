// The developer test panel outside the main window's visible area: lists the elements of the
// gateway browser's document with their positions, clicks one, sets one's value, loads a test
// page. A tool for finding the field positions of an operator's page. Its handlers catch nothing
// on purpose: their errors go to the program-wide handler.

#include "app/mainwindow.h"
#include "rules/sidepagelogic.h"
#include "rules/testpanellines.h"
#include "ui_mainwindow.h"

#include <QMouseEvent>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The list's mouse events: they reach the list's viewport, not the list.
class ListMouse : public QObject
{
public:
    ListMouse(QAbstractItemView* list, std::function<void(Qt::MouseButton)> mouseUp,
              std::function<void()> doubleClick)
        : QObject(list), m_mouseUp(std::move(mouseUp)), m_doubleClick(std::move(doubleClick))
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_mouseUp(static_cast<QMouseEvent*>(event)->button());
        else if (event->type() == QEvent::MouseButtonDblClick &&
                 static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_doubleClick();
        return false;
    }

private:
    std::function<void(Qt::MouseButton)> m_mouseUp;
    std::function<void()> m_doubleClick;
};

} // namespace

void TfmMain::connectTestPanel()
{
    connect(ui->Button1, &QPushButton::clicked, this, &TfmMain::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TfmMain::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TfmMain::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TfmMain::Button4Click);
    new ListMouse(
        ui->ListBox1, [this](Qt::MouseButton button) { ListBox1MouseUp(button); },
        [this] { ListBox1DblClick(); });
}

// Left free for trying things out.
void TfmMain::Button1Click() {}
void TfmMain::Button2Click() {}

void TfmMain::Button4Click()
{
    ui->WB->Navigate(homeSiteUrl(u"/books/249/popupwnd.htm"_s));
}

void TfmMain::ListBox1MouseUp(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    ui->ListBox1->clear();
    const QList<DomElement> elements = ui->WB->allElements();
    for (int i = 0; i < elements.size(); ++i) {
        const DomElement& e = elements.at(i);
        ui->ListBox1->addItem(elementLine(i, e.title, e.className, e.tagName, e.string));
    }
}

// The selected line's index is taken as the element's position: the list must come from the
// page shown now.
void TfmMain::ListBox1DblClick()
{
    ui->WB->click(ui->ListBox1->currentRow());
}

void TfmMain::Button3Click()
{
    const QListWidgetItem* line = ui->ListBox1->currentItem();
    if (!line)
        throw std::out_of_range("no line of the element list is selected");
    ui->WB->setValue(linePosition(line->text()), ui->Edit2->text());
}
