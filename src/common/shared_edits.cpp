#include "shared_edits.h"

#include <algorithm>

#include "common/box_names.h"
#include "common/edit_bases.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "store/settings_keys.h"

namespace velastra {

bool isLinkedToServer(Shop& shop) {
    return shop.box(settings::kBox)->containsKey(settings::kServerLink);
}

QString linkedTillCode(Shop& shop) {
    const std::optional<Record> link =
        asRecord(shop.box(settings::kBox)->read(settings::kServerLink));
    return link ? fieldText(*link, "till") : QString();
}

QString linkedBranchCode(Shop& shop) {
    const std::optional<Record> link =
        asRecord(shop.box(settings::kBox)->read(settings::kServerLink));
    return link ? fieldText(*link, "branch") : QString();
}

namespace {

bool editsChain(const Record& link) {
    const Value* edits = link.get("editsChain");
    return edits == nullptr || !edits->isBool() || edits->boolean();
}

bool isChainRecord(const char* box) {
    return std::string_view(box) == boxes::kProducts || std::string_view(box) == boxes::kUsers;
}

// Why the till of `link` may not change `user`, given the branch of its link.
std::optional<QString> userRefusal(const Record& link, const Record& user) {
    const QString branch = fieldText(user, kBranchField);
    if (branch.isEmpty()) {
        return editsChain(link) ? std::nullopt
                                : std::optional(QString::fromUtf8(kChainEditRefused));
    }
    return branch == fieldText(link, "branch")
               ? std::nullopt
               : std::optional(QString::fromUtf8(kOtherBranchUserRefused));
}

// Why the till of `link` may not send a change of the records under `keys`: the chain's
// catalogue without the right; a user neither new, nor its branch's, nor the one signed in.
std::optional<QString> editRefusal(Shop& shop, const Record& link, const char* box,
                                   const std::vector<std::string>& keys) {
    if (!isChainRecord(box)) {
        return std::nullopt;
    }
    if (std::string_view(box) == boxes::kProducts) {
        return editsChain(link) ? std::nullopt
                                : std::optional(QString::fromUtf8(kChainEditRefused));
    }
    const std::optional<Value> signedIn = shop.box(settings::kBox)->read(settings::kCurrentUserId);
    for (const std::string& key : keys) {
        const std::optional<Record> user = asRecord(shop.box(boxes::kUsers)->read(key));
        if (!user || (signedIn && signedIn->isText() && signedIn->text() == key)) {
            continue;
        }
        if (std::optional<QString> refusal = userRefusal(link, *user)) {
            return refusal;
        }
    }
    return std::nullopt;
}

}  // namespace

QString newUserBranch(Shop& shop) {
    const std::optional<Record> link =
        asRecord(shop.box(settings::kBox)->read(settings::kServerLink));
    return link && !editsChain(*link) ? fieldText(*link, "branch") : QString();
}

std::optional<QString> userEditRefusal(Shop& shop, const Record& user) {
    const std::optional<Record> link =
        asRecord(shop.box(settings::kBox)->read(settings::kServerLink));
    return link ? userRefusal(*link, user) : std::nullopt;
}

std::optional<QString> chainEditRefusal(Shop& shop) {
    const std::optional<Record> link =
        asRecord(shop.box(settings::kBox)->read(settings::kServerLink));
    if (!link || editsChain(*link)) {
        return std::nullopt;
    }
    return QString::fromUtf8(kChainEditRefused);
}

void noteSharedEdit(Shop& shop, const char* box, const std::vector<std::string>& keys) {
    const auto kv = shop.box(settings::kBox);
    if (keys.empty()) {
        return;
    }
    const std::optional<Record> link = asRecord(kv->read(settings::kServerLink));
    if (!link) {
        // Unlinked by "Desligar": the edits made meanwhile are sent when it links again, as
        // an offline till's are; those its server would refuse are this till's alone.
        const std::optional<Record> kept = asRecord(kv->read(settings::kServerLinkKept));
        if (!kept || editRefusal(shop, *kept, box, keys)) {
            return;
        }
    } else if (const std::optional<QString> refusal = editRefusal(shop, *link, box, keys)) {
        throw RepoError(*refusal);
    }
    store::Map noted;
    if (const std::optional<Record> stored = asRecord(kv->read(settings::kSyncEdited))) {
        noted = *stored;
    }
    store::ValueList list;
    if (const Value* held = noted.get(box); held != nullptr && held->isList()) {
        list = held->list();
    }
    const std::size_t before = list.size();
    EditBases bases = EditBases::load(shop);
    const auto records = shop.box(box);
    for (const std::string& key : keys) {
        if (std::find(list.begin(), list.end(), Value(key)) != list.end()) {
            continue;
        }
        list.emplace_back(key);
        // Not yet edited here: the record held is the server's version last known, the base
        // the edit is made on.
        std::optional<EditBase> base = bases.find(box, key);
        if (base) {
            const std::optional<Value> held = records->read(key);
            base->record = held ? baseView(box, *held) : Value();
            base->refusedOn = 0;
            bases.set(box, key, *base);
        }
    }
    if (list.size() == before) {
        return;
    }
    noted.set(box, Value(std::move(list)));
    std::vector<std::pair<store::Key, Value>> writes;
    if (bases.changed()) {
        // The base first: a write cut short leaves a base without an edit, never an edit
        // without its base.
        writes.emplace_back(settings::kSyncBases, bases.toValue());
    }
    writes.emplace_back(settings::kSyncEdited, Value(std::move(noted)));
    kv->writeAll(std::move(writes));
}

}  // namespace velastra
