/*
 * Checks how ScanListener parts a scanner's burst from a person's typing, by feeding stamped key
 * events to a shown window and watching the scanned signal, the fields' texts and their
 * returnPressed signals. init builds a scope with five widgets and a listener that knows two
 * codes, and focusOn picks the widget the keys would land in. Keys come from test::scan, or from
 * StampedKeys::post and pause where a slot sets the stamps itself, and are read when the event
 * loop runs. The listener may hold keys back for a while, so personOrScanner waits until holding()
 * is false before it compares.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "stamped_keys.h"
#include "till/ui/scan_listener.h"

// Lets the _data tables carry an Arrival through addColumn and QFETCH. The macro has to stand
// outside any namespace, so the name is written in full.
Q_DECLARE_METATYPE(velastra::test::Arrival)

namespace velastra {

using test::Arrival;

// A scanner against a person, told apart by the stamps the window system puts on the keys,
// with the keys delivered as a busy computer delivers them: late, and in clumps.
class ScanListenerTest final : public QObject {
    Q_OBJECT

private slots:
    // The widgets and the listener are children of _scope, which owns them. The raw pointers are
    // valid from here until cleanup.
    void init() {
        _scope = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(_scope.get());
        _search = new QLineEdit(_scope.get());
        _amount = new QLineEdit(_scope.get());
        _cart = new QListWidget(_scope.get());
        _cart->addItems({"Benuron", "Brufen"});
        _finish = new QPushButton(QStringLiteral("Finalizar Venda"), _scope.get());
        _payment = new QComboBox(_scope.get());
        _payment->addItems({"Dinheiro", "Cartão", "M-Pesa", "E-Mola"});
        // The list type is spelled out because the five pointers have different types and none
        // could be deduced from them.
        for (QWidget* widget :
             std::initializer_list<QWidget*>{_search, _amount, _cart, _finish, _payment}) {
            column->addWidget(widget);
        }
        _listener = new ScanListener(_scope.get());
        // Two codes are known, and several rows below turn on that alone: the same slow typing is
        // a scan for one of these and plain text for 12345678.
        _listener->setKnownCode([](const QString& code) {
            return code == QLatin1String(kKnown) || code == QLatin1String("56012345");
        });
        // window() has a handle to give only once the scope is shown, and focusWidget(), which
        // focusOn checks, needs an active window.
        _scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(_scope.get()));
        _scope->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_scope.get()));
    }
    // Deletes the child widgets and the listener along with the scope.
    void cleanup() { _scope.reset(); }

    // A burst ended by Enter is one scan wherever the focus is and however the keys arrive;
    // nothing of it lands in a field, the Enter reaches nothing, and what the field held stays.
    void aScanLandsWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Arrival>("arrival");
        const std::pair<const char*, Arrival> arrivals[] = {
            {"as typed", Arrival::AsTyped},
            {"late, in one clump", Arrival::OneClump},
            {"in clumps, the till slow between", Arrival::SlowClumps}};
        // Six places for the focus times three arrivals make 18 rows, with names such as "cart,
        // late, in one clump".
        for (const char* focus : {"search", "amount", "cart", "button", "payment", "nothing"}) {
            for (const auto& [name, arrival] : arrivals) {
                QTest::addRow("%s, %s", focus, name) << QString::fromLatin1(focus) << arrival;
            }
        }
    }
    void aScanLandsWhereverTheFocusIs() {
        QFETCH(QString, focus);
        QFETCH(Arrival, arrival);
        // Both fields hold text beforehand, so a digit that leaks in and a text that is wiped out
        // would both show.
        _search->setText("para");
        _amount->setText("100");
        focusOn(focus);
        QSignalSpy scans(_listener, &ScanListener::scanned);
        QSignalSpy searchReturns(_search, &QLineEdit::returnPressed);
        QSignalSpy amountReturns(_amount, &QLineEdit::returnPressed);
        QSignalSpy pressed(_finish, &QPushButton::clicked);

        // This code is not one the listener knows, so it has to be recognised by its stamps, 2 ms
        // apart, in all three arrivals.
        test::scan(_keys, window(), "6001234567448\n", arrival);

        QCOMPARE(scans.size(), 1);
        QCOMPARE(scans.at(0).at(0).toString(), "6001234567448");
        QCOMPARE(_search->text(), "para");
        QCOMPARE(_amount->text(), "100");
        QCOMPARE(_payment->currentText(), "Dinheiro");
        // Counts cannot be negative, so a sum of 0 means that the Enter reached neither field and
        // pressed no button.
        QCOMPARE(searchReturns.size() + amountReturns.size() + pressed.size(), 0);
        QVERIFY(!_listener->holding());
        // Nothing is left over to arrive later.
        QTest::qWait(3 * ScanListener::kQuietMs);
        QCOMPARE(_search->text(), "para");
        QCOMPARE(_amount->text(), "100");
        QCOMPARE(scans.size(), 1);
    }

    // What a person types reaches the field whole and in order, Enter included, however late
    // the computer reads it; what a scanner types is a scan.
    void personOrScanner_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("keys");  // "+N" is N ms passing; else typed keys
        QTest::addColumn<qint64>("gapMs");      // between the typed keys, by their stamps
        QTest::addColumn<QString>("code");      // empty when it is no scan
        QTest::addColumn<QString>("after");     // the field's text at the end
        QTest::addColumn<int>("enters");        // Enters that reached the field
        QTest::newRow("a name typed into the search")
            << "search" << QStringList{"paracet"} << qint64{150} << ""
            << "paracet" << 0;
        QTest::newRow("an amount typed and Enter")
            << "amount" << QStringList{"150\n"} << qint64{150} << ""
            << "150" << 1;
        // The stamps are as close as a scanner's, but without an Enter the keys are no scan and
        // must be handed to the field after all.
        QTest::newRow("keys held down together, no Enter")
            << "search" << QStringList{"para"} << qint64{3} << ""
            << "para" << 0;
        QTest::newRow("three quick keys and Enter: too short for a code")
            << "search" << QStringList{"123\n"} << qint64{2} << ""
            << "123" << 1;
        // Nine characters at scanner speed and an Enter, so the point is what keeps this from
        // being a code.
        QTest::newRow("a point is no part of a code")
            << "amount" << QStringList{"1234.5678\n"} << qint64{2} << ""
            << "1234.5678" << 1;
        // Differs from the row with a known code typed by hand in one thing: setKnownCode's
        // function says no to this one.
        QTest::newRow("an unknown code typed by hand")
            << "search" << QStringList{"12345678\n"} << qint64{150} << ""
            << "12345678" << 1;
        // The Enter is stamped 200 + 2 = 202 ms after the last digit. With that gap an unknown
        // code stays text, while the known code in the next row is still a scan.
        QTest::newRow("a pause before Enter, an unknown code")
            << "search" << QStringList{"7890123456789", "+200", "\n"} << qint64{2} << ""
            << "7890123456789" << 1;
        QTest::newRow("a pause before Enter, a known code")
            << "search" << QStringList{kKnown, "+200", "\n"} << qint64{2} << kKnown << "" << 0;
        QTest::newRow("a known code typed by hand into the search")
            << "search" << QStringList{QString(kKnown) + "\n"} << qint64{150} << kKnown << "" << 0;
        // The first 5 is stamped 500 + 150 = 650 ms after the last 0 of the amount. The eight
        // digits are taken as the code and 100 stays.
        QTest::newRow("a known code typed slowly after an amount")
            << "amount" << QStringList{"100", "+500", "56012345\n"} << qint64{150} << "56012345"
            << "100" << 0;
        // No longer gap parts the name from the code here, and letters can belong to a code too,
        // as AB12CD34 shows. The known code has to be found at the end of a longer run.
        QTest::newRow("a known code typed right after a name")
            << "search" << QStringList{QString("para") + kKnown + "\n"} << qint64{150} << kKnown
            << "para" << 0;
        // post() sends a Shift press ahead of each capital, and these extra key events must not
        // break the burst.
        QTest::newRow("a code with capitals, each typed with Shift")
            << "search" << QStringList{"AB12CD34\n"} << qint64{2} << "AB12CD34"
            << "" << 0;
        QTest::newRow("a name with a capital, typed with Shift")
            << "search" << QStringList{"Benuron"} << qint64{150} << ""
            << "Benuron" << 0;
        // 56012 and 34567890 join to 5601234567890, the known code, across a gap of 250 + 2 = 252
        // ms.
        QTest::newRow("a scanner stalled in the middle of a known code")
            << "search" << QStringList{"56012", "+250", "34567890\n"} << qint64{2} << kKnown << ""
            << 0;
        // All keys are 2 ms apart except for the 502 ms after the name, so the name is not drawn
        // into the scan although it was typed as fast.
        QTest::newRow("a name, then a scan")
            << "search" << QStringList{"para", "+500", "6001234567448\n"} << qint64{2}
            << "6001234567448"
            << "para" << 0;
        // The digits pressed, 5601 and 234567890, would spell the known code if joined. The
        // backspace removed the 1, so the field reads 560234567890 and nothing may be reported.
        QTest::newRow("a backspace parts the code from what came before")
            << "amount" << QStringList{"5601", "<", "234567890\n"} << qint64{150} << ""
            << "560234567890" << 1;
    }
    void personOrScanner() {
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(qint64, gapMs);
        QFETCH(QString, code);
        QFETCH(QString, after);
        QFETCH(int, enters);
        // The table names just the two line edits, so whatever is not "amount" is the search.
        QLineEdit* edit = field == "amount" ? _amount : _search;
        focusOn(field);
        QSignalSpy scans(_listener, &ScanListener::scanned);
        QSignalSpy returns(edit, &QLineEdit::returnPressed);
        for (const QString& part : keys) {
            // A part beginning with + is never typed: the number after it moves the stamps on, and
            // no real time passes.
            if (part.startsWith('+')) {
                _keys.pause(part.mid(1).toLongLong());
            } else if (part == "<") {
                // Sent directly and not queued, since the parts before it have been read already.
                // The pause moves the clock as a posted key would, so the next digit is stamped
                // 150 + 150 = 300 ms after the 1.
                QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                _keys.pause(gapMs);
                QCoreApplication::sendEvent(window(), &backspace);
            } else {
                // Read late, all at once: only the stamps tell how far apart the keys came.
                _keys.post(window(), part, gapMs);
                QCoreApplication::processEvents();
            }
        }
        // Keys without an Enter may be held until the listener stops waiting for more. This runs
        // the event loop meanwhile; comparing sooner could find the field short of them.
        QTRY_VERIFY(!_listener->holding());
        QCOMPARE(edit->text(), after);
        QCOMPARE(returns.size(), enters);
        QCOMPARE(scans.size(), code.isEmpty() ? 0 : 1);
        if (!code.isEmpty()) {
            QCOMPARE(scans.at(0).at(0).toString(), code);
        }
    }

    // Bursts one right after another, read in one clump, stay apart: one scan each, in order.
    void burstsReadTogetherStayApart() {
        focusOn("search");
        QSignalSpy scans(_listener, &ScanListener::scanned);
        // All three bursts are queued before anything is read, so only the stamps part them: 40 +
        // 2 = 42 ms from one Enter to the next burst. The third repeats the first code and must
        // still count as a scan of its own.
        _keys.post(window(), "6001234567448\n", 2);
        _keys.pause(40);
        _keys.post(window(), QString(kKnown) + "\n", 2);
        _keys.pause(40);
        _keys.post(window(), "6001234567448\n", 2);
        QCoreApplication::processEvents();
        QCOMPARE(scans.size(), 3);
        QCOMPARE(scans.at(0).at(0).toString(), "6001234567448");
        QCOMPARE(scans.at(1).at(0).toString(), kKnown);
        QCOMPARE(scans.at(2).at(0).toString(), "6001234567448");
        QCOMPARE(_search->text(), "");
    }

    // A click hands what was typed before it to the field it was typed into.
    void aClickLetsTheTypedKeysLandFirst() {
        focusOn("search");
        // No Enter follows, so the listener may still be holding these keys when the click comes.
        // The click's position is the field's geometry, which is relative to the scope and so fits
        // the window's coordinates.
        _keys.post(window(), "par", 150);
        QCoreApplication::processEvents();
        // Through the window, as the window system clicks.
        QTest::mouseClick(window(), Qt::LeftButton, {}, _amount->geometry().center());
        // Checked without waiting: the text has to be in the field by the time the click has been
        // dealt with.
        QCOMPARE(_search->text(), "par");
        QCOMPARE(QApplication::focusWidget(), _amount);
        QVERIFY(!_listener->holding());
    }

    // A scan made while a question is open neither answers it nor is lost: it is reported
    // once the question is closed.
    void aScanDuringAQuestionWaitsForIt() {
        QDialog question(_scope.get());
        auto* yes = new QPushButton(QStringLiteral("Vender"), &question);
        yes->setDefault(true);
        (new QVBoxLayout(&question))->addWidget(yes);
        QSignalSpy scans(_listener, &ScanListener::scanned);
        QSignalSpy accepted(&question, &QDialog::accepted);
        // open() returns at once, where exec() would not, so the slot can go on to send keys while
        // the question is showing.
        question.open();
        QVERIFY(QTest::qWaitForWindowExposed(&question));

        // The keys go to the question's own window, as the window system would send them, and not
        // to the scope's.
        test::scan(_keys, question.windowHandle(), QString(kKnown) + "\n", Arrival::OneClump);
        QCOMPARE(accepted.size(), 0);
        QVERIFY(question.isVisible());
        QCOMPARE(scans.size(), 0);

        question.reject();
        // The report may need a further turn of the event loop after the question closes, hence
        // the retrying comparison.
        QTRY_COMPARE(scans.size(), 1);
        QCOMPARE(scans.at(0).at(0).toString(), kKnown);
    }

    void keysOutsideTheScopeAreLeftAlone() {
        // Has no parent, so it lies outside the scope the listener was made for. Its keys, though
        // stamped like a scan of a known code, must land as text.
        QLineEdit elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        QSignalSpy scans(_listener, &ScanListener::scanned);
        test::scan(_keys, elsewhere.windowHandle(), QString(kKnown) + "\n", Arrival::OneClump);
        QCOMPARE(elsewhere.text(), kKnown);
        QCOMPARE(scans.size(), 0);
    }

private:
    static constexpr const char* kKnown = "5601234567890";

    // Events are posted to the window and not to a widget, so that Qt's own dispatch takes them to
    // whatever has the focus.
    QWindow* window() const { return _scope->windowHandle(); }

    // Names other than the five tested for mean the payment box. The closing checks matter because
    // a widget that did not take the focus would make a row test the wrong place.
    void focusOn(const QString& name) {
        if (name == "nothing") {
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
            QCOMPARE(QApplication::focusWidget(), nullptr);
            return;
        }
        QWidget* widget = name == "search"   ? static_cast<QWidget*>(_search)
                          : name == "amount" ? static_cast<QWidget*>(_amount)
                          : name == "cart"   ? static_cast<QWidget*>(_cart)
                          : name == "button" ? static_cast<QWidget*>(_finish)
                                             : static_cast<QWidget*>(_payment);
        widget->setFocus();
        QCOMPARE(QApplication::focusWidget(), widget);
    }

    // init does not renew this, so the stamps go on rising from slot to slot, as a keyboard's
    // clock does.
    test::StampedKeys _keys;
    std::unique_ptr<QWidget> _scope;
    QLineEdit* _search = nullptr;
    QLineEdit* _amount = nullptr;
    QListWidget* _cart = nullptr;
    QPushButton* _finish = nullptr;
    QComboBox* _payment = nullptr;
    ScanListener* _listener = nullptr;
};

}  // namespace velastra

QTEST_MAIN(velastra::ScanListenerTest)
#include "scan_listener_test.moc"
