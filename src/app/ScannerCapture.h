#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace velmora::app {

// Tells a barcode scanner from a person in one box. A USB scanner types the code's
// characters and Enter like a keyboard, but far faster than anyone types: a run of at
// least kMinLength characters with no gap longer than kMaxGapMs, ended by Enter, is a
// scan. Such an Enter is kept from the box and `scanned` carries the run (only the run:
// what the box held before is not part of the code). Any other Enter reaches the box as usual.
class ScannerCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxGapMs = 40;
    static constexpr int kMinLength = 8;

    explicit ScannerCapture(QLineEdit *box, QObject *parent = nullptr);

    // The timing rule on its own: feed key times in milliseconds.
    class Timing {
    public:
        void character(QChar c, qint64 ms);
        // True when the run ended by an Enter at `ms` is a scan; the run starts over.
        bool enter(qint64 ms, QString *run);
        void reset();

    private:
        QString m_run;
        qint64 m_last = -1;
    };

signals:
    void scanned(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLineEdit> m_box;
    QElapsedTimer m_clock;
    Timing m_timing;
};

} // namespace velmora::app
