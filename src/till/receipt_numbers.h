#pragma once

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/record_access.h"
#include "common/shop.h"
#include "store/key.h"

namespace velastra {

// The one source of a shop's receipt numbers. The next number follows the highest ever
// given: the "sale_seq" counter of the settings box, and every receiptNo met in the sales
// box's file (superseded and removed sales too), noted while the file is read at opening and
// then from the records appended since, whoever wrote them. Neither alone is trusted: a
// settings box set aside after damage, or a sales box cut or restored, would otherwise start
// the numbers again.
class ReceiptNumbers final {
public:
    // Watches every later opening of the shop's sales box: make it before the box opens,
    // so that start-up need not read every sale again for the first number.
    explicit ReceiptNumbers(Shop& shop);
    ~ReceiptNumbers();
    // Whole numbers are stored as doubles, which hold every whole number up to 2^53 exactly: a
    // receipt number past it could not be told from its neighbour once stored.
    static constexpr qint64 kLast = qint64(1) << 53;

    ReceiptNumbers(const ReceiptNumbers&) = delete;
    ReceiptNumbers& operator=(const ReceiptNumbers&) = delete;

    // The highest number given so far.
    qint64 highest();
    // Takes the next number and stores it in the counter before returning it, so that a
    // crash after this never gives it again; `alongside` settings are stored in the same
    // write. Refuses, storing nothing, when no number is left. A store failure propagates;
    // the number may then be used up.
    qint64 take(std::vector<std::pair<store::Key, Value>> alongside = {});
    // Stores `floor` as the counter when it is above it, so that numbers given before the
    // boxes were replaced (a restored copy) are not given again.
    void keepAbove(qint64 floor);

private:
    qint64 highestInSalesBox();
    qint64 highestOfTill(const std::string& till);

    // What the watcher of the sales box's opening met, shared with the thread that reads it.
    struct Seen;

    Shop& _shop;
    std::shared_ptr<Seen> _seen;
    // The highest number of this till's own sales, for a linked till, and where the file
    // ended when it was taken.
    struct Own {
        std::string till;
        std::weak_ptr<store::RecordBox> box;
        qint64 highest = 0;
        std::uint64_t end = 0;
    } _own;
};

}  // namespace velastra
