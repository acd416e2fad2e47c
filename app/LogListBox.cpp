#include "app/LogListBox.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "app/QtText.h"

namespace {
// Every line is as wide as the log's horizontal extent, which makes the extent the scroll
// range; the text itself is drawn unclipped by the item width.
class CLogLineDelegate : public QStyledItemDelegate
{
public:
    explicit CLogLineDelegate(CLogListBox* pLog) : QStyledItemDelegate(pLog), m_pLog(pLog) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(m_pLog->GetHorizontalExtent());
        return size;
    }

    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        opt.rect.setWidth(qMax(opt.rect.width(), m_pLog->viewport()->width() +
                                                     m_pLog->horizontalScrollBar()->maximum()));
        opt.textElideMode = Qt::ElideNone;
        QStyledItemDelegate::paint(pPainter, opt, index);
    }

private:
    CLogListBox* m_pLog;
};
} // namespace

CLogListBox::CLogListBox(QWidget* pParent) : QListWidget(pParent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new CLogLineDelegate(this));
}

int CLogListBox::AddString(const std::string& strLine)
{
    addItem(ToQString(strLine));
    return count() - 1;
}

std::string CLogListBox::GetText(int nIndex) const
{
    const QListWidgetItem* pItem = item(nIndex);
    return pItem ? FromQString(pItem->text()) : std::string();
}

void CLogListBox::SetHorizontalExtent(int nExtent)
{
    nExtent = qMax(nExtent, 0);
    if (nExtent == m_nHorizontalExtent)
        return;
    m_nHorizontalExtent = nExtent;
    doItemsLayout();
}

int CLogListBox::GetMaxCharWidth() const
{
    // The widest character a line can hold, not the font's widest glyph: fonts carry glyphs
    // far wider than any Windows-1252 text, and the scroll range would run into blank space.
    QFontMetrics metrics = fontMetrics();
    int nWidest = 0;
    for (int nByte = 0x20; nByte <= 0xFF; ++nByte) {
        QString strChar = ToQString(std::string(1, static_cast<char>(nByte)));
        if (strChar.size() == 1 && strChar[0].isPrint())
            nWidest = qMax(nWidest, metrics.horizontalAdvance(strChar[0]));
    }
    return nWidest;
}

void CLogListBox::OnClear()
{
    clear();
    SetHorizontalExtent(0);
}

void CLogListBox::OnCopy()
{
    if (count() == 0)
        return;
    // Every line keeps its whole text, however long: the clipboard gets each line and a line
    // feed, nothing after the last one.
    std::string strBlock;
    for (int i = 0; i < count(); ++i) {
        strBlock += GetText(i);
        strBlock += '\n';
    }
    QApplication::clipboard()->setText(ToQString(strBlock));
}

QMenu* CLogListBox::CreateContextMenu()
{
    QMenu* pMenu = new QMenu(this);
    QAction* pClear = pMenu->addAction(QStringLiteral("Clear"));
    pClear->setData(int(ID_LOG_CLEAR));
    connect(pClear, &QAction::triggered, this, &CLogListBox::OnClear);
    QAction* pCopy = pMenu->addAction(QStringLiteral("Copy"));
    pCopy->setData(int(ID_LOG_COPY));
    connect(pCopy, &QAction::triggered, this, &CLogListBox::OnCopy);
    return pMenu;
}

void CLogListBox::mousePressEvent(QMouseEvent* pEvent)
{
    if (pEvent->button() != Qt::RightButton) {
        QListWidget::mousePressEvent(pEvent);
        return;
    }
    // The right click opens the menu and leaves the selection as it is.
    QMenu* pMenu = CreateContextMenu();
    pMenu->exec(viewport()->mapToGlobal(pEvent->position().toPoint()));
    delete pMenu;
}
