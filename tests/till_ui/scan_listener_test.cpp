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
        _listener->takeDigitRunsIn(_amount);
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

    void aPauseBeforeEnterIsTyping_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("seven digits in the amount") << "amount"
                                                    << "5601234";
        QTest::newRow("eight digits in the search") << "search"
                                                    << "56012345";
    }
    void aPauseBeforeEnterIsTyping() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QLineEdit* focused = field == "amount" ? _amount : _search;
        focused->setFocus();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        type(focused, typed, 2);
        _now += 200;  // the person looks at the screen, then presses Enter
        type(focused, "\n", 0);
        QCOMPARE(scans.size(), 0);
        QCOMPARE(focused->text(), typed);
    }

    // In the amount field, eight digits or more and Enter are a code whatever the time
    // between the keys: a scanner's keys that waited while the till was busy come spread out.
    void aLongRunOfDigitsInTheAmountIsAScan_data() {
        QTest::addColumn<QString>("before");    // what the field held first
        QTest::addColumn<QStringList>("keys");  // typed 150 ms apart; "<" is Backspace,
                                                // "~" the till emptying the field
        QTest::addColumn<QString>("code");      // empty when it is no scan
        QTest::addColumn<QString>("after");
        QTest::newRow("eight digits") << "" << QStringList{"56012345", "\n"} << "56012345"
                                      << "";
        QTest::newRow("thirteen after an amount")
            << "100" << QStringList{"6001234567448", "\n"} << "6001234567448"
            << "100";
        QTest::newRow("seven digits") << "" << QStringList{"5601234", "\n"} << ""
                                      << "5601234";
        QTest::newRow("a point breaks the run") << "" << QStringList{"1234.5678", "\n"} << ""
                                                << "1234.5678";
        QTest::newRow("a backspace breaks the run")
            << "" << QStringList{"1234", "<", "5678", "\n"} << ""
            << "1235678";
        QTest::newRow("the field emptied by the till meanwhile")
            << "" << QStringList{"1234", "~", "5678", "\n"} << ""
            << "5678";
    }
    void aLongRunOfDigitsInTheAmountIsAScan() {
        QFETCH(QString, before);
        QFETCH(QStringList, keys);
        QFETCH(QString, code);
        QFETCH(QString, after);
        _amount->setText(before);
        _amount->setFocus();
        QSignalSpy scans(_listener, &ScanListener::scanned);
        QSignalSpy returns(_amount, &QLineEdit::returnPressed);
        for (const QString& key : keys) {
            if (key == "<") {
                _now += 150;
                QTest::keyClick(_amount, Qt::Key_Backspace);
            } else if (key == "~") {
                QTRY_VERIFY(!_listener->holding());
                _amount->clear();
            } else {
                type(_amount, key, 150);
            }
        }
        QTRY_COMPARE(_amount->text(), after);
        QCOMPARE(scans.size(), code.isEmpty() ? 0 : 1);
        QCOMPARE(returns.size(), code.isEmpty() ? 1 : 0);
        if (!code.isEmpty()) {
            QCOMPARE(scans.at(0).at(0).toString(), code);
        }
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
