/*
 * Holds the bases as a map of boxes, each a map from key to a small map of fields. load copies the
 * stored map, find turns one entry into an EditBase, and set and erase change the copy in memory
 * and raise _changed. Nothing here writes it back: a change lasts only if the caller stores
 * toValue(). baseView gives the form in which a record is kept and compared.
 */
#include "edit_bases.h"

#include <QCryptographicHash>

#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "store/entry_codec.h"
#include "store/settings_keys.h"

namespace velastra {

namespace {

constexpr const char* kVersion = "v";
constexpr const char* kRecord = "r";
constexpr const char* kRefusedOn = "s";

// The users' secret fields (accounts/auth.h).
constexpr std::string_view kSecretFields[] = {"passwordHash", "salt"};

}  // namespace

EditBases EditBases::load(Shop& shop) {
    EditBases bases;
    // A missing value, or one that is not a map, leaves the bases empty.
    if (const std::optional<Record> stored =
            asRecord(shop.box(settings::kBox)->read(settings::kSyncBases))) {
        bases._boxes = *stored;
    }
    return bases;
}

std::optional<EditBase> EditBases::find(std::string_view box, std::string_view key) const {
    const store::Value* keys = _boxes.get(box);
    const store::Value* held = keys != nullptr && keys->isMap() ? keys->map().get(key) : nullptr;
    if (held == nullptr || !held->isMap()) {
        return std::nullopt;
    }
    const Record& fields = held->map();
    EditBase base;
    base.version = fieldWhole(fields, kVersion, 0);
    // A missing or non-number version reads as 0, so an entry without a positive version counts as
    // no base, whatever else it holds.
    if (base.version <= 0) {
        return std::nullopt;
    }
    if (const store::Value* record = fields.get(kRecord)) {
        base.record = *record;
    }
    base.refusedOn = fieldWhole(fields, kRefusedOn, 0);
    return base;
}

void EditBases::set(std::string_view box, std::string_view key, const EditBase& base) {
    store::Map fields{{store::Value(kVersion), store::Value(base.version)}};
    // A missing record and a zero refusedOn are left out of the entry; find gives them back as
    // nothing and 0.
    if (base.record) {
        fields.set(kRecord, *base.record);
    }
    if (base.refusedOn != 0) {
        fields.set(kRefusedOn, store::Value(base.refusedOn));
    }
    store::Value* keys = _boxes.get(box);
    if (keys == nullptr || !keys->isMap()) {
        _boxes.set(box, store::Value(store::Map{}));
        // Looked up again because the earlier pointer was null or pointed at the value just
        // replaced.
        keys = _boxes.get(box);
    }
    // In place: a pull sets the bases of a whole catalogue, one record after another.
    store::Value* held = keys->map().get(key);
    // Setting an equal base again leaves _changed alone, so it does not by itself call for a
    // write.
    if (held != nullptr && held->isMap() && held->map() == fields) {
        return;
    }
    keys->map().set(key, store::Value(std::move(fields)));
    _changed = true;
}

void EditBases::erase(std::string_view box, std::string_view key) {
    store::Value* keys = _boxes.get(box);
    if (keys != nullptr && keys->isMap() && keys->map().remove(key)) {
        _changed = true;
    }
}

store::Value baseView(std::string_view box, const store::Value& record) {
    if (box != boxes::kUsers || !record.isMap()) {
        return record;
    }
    Record view = record.map();
    for (const std::string_view field : kSecretFields) {
        if (const store::Value* secret = view.get(field)) {
            const store::Bytes bytes = store::encodeValue(*secret);
            const QByteArray digest =
                QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<qsizetype>(bytes.size())),
                                         QCryptographicHash::Sha256);
            // The digest becomes 64 hex characters. Equal secrets give equal texts, so comparing
            // two views still shows whether the field changed.
            view.set(field, store::Value(digest.toHex().toStdString()));
        }
    }
    return store::Value(std::move(view));
}

}  // namespace velastra
