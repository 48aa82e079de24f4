#pragma once

#include <QGroupBox>

class QRadioButton;

namespace velmora::app {

// "Modulo stampa sistemato in": item 0 "Orizzontale", item 1 "Verticale", side by side.
class OrientationGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    explicit OrientationGroup(int itemIndex, QWidget *parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton *item(int index) const { return index == 0 ? m_first : m_second; }

signals:
    void itemIndexChanged(int index);

private:
    QRadioButton *m_first = nullptr;
    QRadioButton *m_second = nullptr;
};

} // namespace velmora::app
