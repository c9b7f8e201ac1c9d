#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "till/ui/scan_listener.h"

namespace velastra {

// A scanner against a person, told apart by the time between keys: a clock that the test
// moves stands in for the real one.
class ScanListenerTest final : public QObject {
    Q_OBJECT

private slots:
    void init() {
        _now = 1000;
        _scope = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_scope.get());
        _search = new QLineEdit(_scope.get());
        _amount = new QLineEdit(_scope.get());
        column->addWidget(_search);
        column->addWidget(_amount);
        _listener = new ScanListener(_scope.get(), [this] { return _now; });
        _listener->holdKeysFor(_amount);
        _scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(_scope.get()));
    }
    void cleanup() { _scope.reset(); }

    void aBurstEndedByEnterIsAScanAndTypesNothing_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("amount field") << "amount";
        QTest::newRow("search field") << "search";
    }
    void aBurstEndedByEnterIsAScanAndTypesNothing() {
        QFETCH(QString, field);
        QLineEdit* focused = field == "amount" ? _amount : _search;
        focused->setFocus();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        QSignalSpy returns(focused, &QLineEdit::returnPressed);
        type(focused, "5601234567890", 2);
        if (focused == _amount) {
            // Held back: not even for a moment does the code show as an amount.
            QCOMPARE(_amount->text(), "");
        }
        type(focused, "\n", 2);
        QCOMPARE(scans.size(), 1);
        QCOMPARE(scans.at(0).at(0).toString(), "5601234567890");
        QCOMPARE(focused->text(), "");
        QCOMPARE(returns.size(), 0);
        // Nothing is left over to arrive later.
        QTest::qWait(2 * ScanListener::kBurstGapMs);
        QCOMPARE(focused->text(), "");
    }

    void aPersonsTypingReachesTheField() {
        _amount->setFocus();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        QSignalSpy returns(_amount, &QLineEdit::returnPressed);
        // A quick typist: about 90 ms between keys, and Enter at the end.
        type(_amount, "5601234", 90);
        type(_amount, "\n", 90);
        QTRY_COMPARE(_amount->text(), "5601234");
        QCOMPARE(returns.size(), 1);
        QCOMPARE(scans.size(), 0);
    }

    void keysNotEndedByEnterArriveAfterTheBurst() {
        _search->setFocus();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        // Fast keys with no Enter (keys held down together, or a paste typed out).
        type(_search, "para", 3);
        QTRY_COMPARE(_search->text(), "para");
        // A short burst with Enter is too short to be a code, and Enter arrives after it.
        QSignalSpy returns(_search, &QLineEdit::returnPressed);
        _now += 500;
        type(_search, "cet\n", 3);
        QCOMPARE(_search->text(), "paracet");
        QCOMPARE(returns.size(), 1);
        QCOMPARE(scans.size(), 0);
    }

    void aPauseBeforeEnterIsTyping() {
        _amount->setFocus();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        type(_amount, "56012345", 2);
        _now += 200;  // the person looks at the screen, then presses Enter
        type(_amount, "\n", 0);
        QCOMPARE(scans.size(), 0);
        QCOMPARE(_amount->text(), "56012345");
    }

    void keysOutsideTheScopeAreLeftAlone() {
        QLineEdit elsewhere;
        elsewhere.show();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        type(&elsewhere, "5601234567890\n", 1);
        QCOMPARE(elsewhere.text(), "5601234567890");
        QCOMPARE(scans.size(), 0);
    }

private:
    // One key press per character, `gapMs` apart on the test's clock.
    void type(QWidget* target, const QString& text, qint64 gapMs) {
        for (const QChar c : text) {
            _now += gapMs;
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(target, Qt::Key_Return);
            } else {
                QTest::keyClick(target, c.toLatin1());
            }
        }
    }

    qint64 _now = 0;
    std::unique_ptr<QWidget> _scope;
    QLineEdit* _search = nullptr;
    QLineEdit* _amount = nullptr;
    ScanListener* _listener = nullptr;
};

}  // namespace velastra

QTEST_MAIN(velastra::ScanListenerTest)
#include "scan_listener_test.moc"
