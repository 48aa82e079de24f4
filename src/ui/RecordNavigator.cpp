#include "ui/RecordNavigator.h"

#include "table/Table.h"
#include "ui/Prompts.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace velmora::ui {

using table::Table;

RecordNavigator::RecordNavigator(Table *table, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const QStyle::StandardPixmap icons[ButtonCount] = {QStyle::SP_MediaSkipBackward,   QStyle::SP_MediaSeekBackward,
                                                       QStyle::SP_MediaSeekForward,    QStyle::SP_MediaSkipForward,
                                                       QStyle::SP_DialogDiscardButton, QStyle::SP_DialogCancelButton};
    const char *names[ButtonCount] = {"navFirst", "navPrior", "navNext", "navLast", "navDelete", "navCancel"};
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setIcon(style()->standardIcon(icons[i]));
        b->setObjectName(QLatin1String(names[i]));
        b->setAutoRaise(true);
        b->setIconSize(QSize(18, 18));
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    connect(m_buttons[First], &QToolButton::clicked, this, [this] {
        if (m_table)
            m_table->first();
    });
    connect(m_buttons[Prior], &QToolButton::clicked, this, [this] {
        if (m_table)
            m_table->prior();
    });
    connect(m_buttons[Next], &QToolButton::clicked, this, [this] {
        if (m_table)
            m_table->next();
    });
    connect(m_buttons[Last], &QToolButton::clicked, this, [this] {
        if (m_table)
            m_table->last();
    });
    connect(m_buttons[Delete], &QToolButton::clicked, this, &RecordNavigator::doDelete);
    connect(m_buttons[Cancel], &QToolButton::clicked, this, [this] {
        if (m_table)
            m_table->cancel();
    });

    connect(table, &Table::recordChanged, this, &RecordNavigator::updateButtons);
    connect(table, &Table::stateChanged, this, &RecordNavigator::updateButtons);
    connect(table, &Table::rowsReset, this, &RecordNavigator::updateButtons);
    updateButtons();
}

void RecordNavigator::setHints(const QStringList &hints)
{
    for (int i = 0; i < ButtonCount && i < hints.size(); ++i)
        m_buttons[i]->setToolTip(hints.at(i));
}

void RecordNavigator::doDelete()
{
    if (!m_table || m_table->isEmpty())
        return;
    if (!Prompts::current().confirmLossOkCancel(window(), m_deleteQuestion))
        return;
    m_table->remove();
}

void RecordNavigator::updateButtons()
{
    if (!m_table)
        return;
    const bool open = m_table->isOpen();
    const int count = m_table->recordCount();
    const int pos = m_table->recNo();
    const bool inserting = m_table->state() == Table::State::Insert;
    const bool back = open && count > 0 && (inserting || pos > 0);
    const bool forward = open && !inserting && pos >= 0 && pos < count - 1;
    m_buttons[First]->setEnabled(back);
    m_buttons[Prior]->setEnabled(back);
    m_buttons[Next]->setEnabled(forward);
    m_buttons[Last]->setEnabled(forward);
    m_buttons[Delete]->setEnabled(open && !m_table->isEmpty());
    m_buttons[Cancel]->setEnabled(m_table->isEditing());
}

} // namespace velmora::ui
