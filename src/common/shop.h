#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "store/box_store.h"

namespace velastra {

// One open shop: its store of boxes and everything built on them (digests of years of
// records, the receipt numbers, the opening observers). The shell makes one at start-up and
// hands it to the repositories and screens; tests open as many side by side as they need,
// each independent of the others. Destroying the shop ends what it built first, then closes
// its boxes.
class Shop final {
public:
    // Nothing is opened yet: open the boxes through store().
    explicit Shop(const QString& directory,
                  std::shared_ptr<store::FileSystem> fileSystem = store::FileSystem::native());
    ~Shop();
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    store::BoxStore& store() { return _store; }
    const store::BoxStore& store() const { return _store; }
    // The open box of that name; throws StoreError when it is not open.
    std::shared_ptr<store::RecordBox> box(std::string_view name) const {
        return _store.find(name);
    }
    // The data directory.
    QString directory() const { return _directory; }

    // The shop's one `Part`, made at first use from the shop (`Part(Shop&)`) or by default,
    // and kept until the shop closes. For what other layers build on the boxes, so that it
    // has one owner without this class knowing every kind of it.
    template <typename Part>
    Part& part() {
        const std::type_index type(typeid(Part));
        for (const Owned& owned : _parts) {
            if (owned.type == type) {
                return *static_cast<Part*>(owned.object.get());
            }
        }
        std::shared_ptr<Part> made;
        if constexpr (std::is_constructible_v<Part, Shop&>) {
            made = std::make_shared<Part>(*this);
        } else {
            made = std::make_shared<Part>();
        }
        Part& reference = *made;
        _parts.push_back({type, std::move(made)});
        return reference;
    }

private:
    struct Owned {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    QString _directory;
    store::BoxStore _store;
    std::vector<Owned> _parts;  // ended newest first, before the store closes
};

}  // namespace velastra
