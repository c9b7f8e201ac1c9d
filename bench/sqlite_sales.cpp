/*
 * Reads the whole sales table into memory, one JSON document per row.
 */
#include "sqlite_sales.h"

#include "json_records.h"
#include "sqlite_db.h"

namespace velastra::bench {

std::vector<store::Value> loadSales(const std::string& path, std::size_t expected) {
    SqliteDb db(path);
    SqliteStatement select(db, "SELECT doc FROM sales");
    std::vector<store::Value> sales;
    sales.reserve(expected);
    while (select.step()) {
        // Parsed at once, since the next step() invalidates the column's text.
        sales.push_back(fromJsonText(select.columnText(0)));
    }
    return sales;
}

}  // namespace velastra::bench
