#pragma once

#include "letters/RegisteredNumber.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>

class QLineEdit;

namespace velmora::app {

// Marks the registered-number boxes of the current letter: a number in neither of the
// forms the post uses, or one another letter of the set already has, turns the box pink
// and says why in its hint. The number is never refused.
class NumberBoxMarks : public QObject {
    Q_OBJECT
public:
    NumberBoxMarks(letters::WorkingSet *letters, QList<QLineEdit *> boxes, QObject *parent = nullptr);

    letters::NumberUses &uses() { return m_uses; }
    // Why a box is marked; empty when it is not.
    static QString hintOf(const QLineEdit *box);

signals:
    // A box's mark changed (empty hint: no longer marked).
    void markChanged(QLineEdit *box, const QString &hint);

private:
    void markAll();
    void mark(QLineEdit *box);

    letters::WorkingSet *m_letters;
    letters::NumberUses m_uses;
    QList<QPointer<QLineEdit>> m_boxes;
    QHash<const QLineEdit *, QPalette> m_plainPalettes;
};

} // namespace velmora::app
