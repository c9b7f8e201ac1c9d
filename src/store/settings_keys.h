#pragma once

// The keys of the settings box "kv". Each value is stored with its kind, and every reader
// expects exactly that kind; an absent key makes each reader use its own default.
namespace velastra::settings {

inline constexpr const char* kBox = "kv";

inline constexpr const char* kCurrentUserId = "currentUserId";   // text: a user id
inline constexpr const char* kSaleSeq = "sale_seq";              // whole: last receipt no.
inline constexpr const char* kShopName = "shop_name";            // text
inline constexpr const char* kShopAddress = "shop_address";      // text
inline constexpr const char* kShopPhone = "shop_phone";          // text
inline constexpr const char* kReceiptFooter = "receipt_footer";  // text
inline constexpr const char* kShopNuit = "shop_nuit";            // text: 9 digits
// boolean: the first administrator exists but the shop's details were not yet given
inline constexpr const char* kShopSetupPending = "shop_setup_pending";
inline constexpr const char* kLowStockThreshold = "low_stock_threshold";  // whole, units
inline constexpr const char* kExpiryWarnDays = "expiry_warn_days";        // whole, days
inline constexpr const char* kLockMinutes = "lock_minutes";               // whole, 0 = never
// text: the local time of the signed-in user's last key press or click at this till
inline constexpr const char* kLastActivity = "last_activity";
// map: the stock changes of the last sale or void, noted before it was stored
inline constexpr const char* kStockPending = "stock_pending";
// map: wrong sign-ins by lower-cased username, each {failures, until (ms since the epoch)}
inline constexpr const char* kSignInFailures = "sign_in_failures";
// map: the last change of a product's stock outside a sale, noted before it was made
inline constexpr const char* kMovementPending = "movement_pending";
// map: the shop's server this till is linked to (no password); absent while unlinked
inline constexpr const char* kServerLink = "server_link";
// map: the link of a till unlinked by "Desligar", with its token: the same computer links
// again as the same till and goes on from where it stood
inline constexpr const char* kServerLinkKept = "server_link_kept";
// map: how far this till's boxes were sent to the server and read from its changes
inline constexpr const char* kSyncState = "sync_state";
// text list: products edited here and not yet acknowledged by the server
inline constexpr const char* kSyncEdited = "sync_edited";
// map {box: {key: {v, r, s}}}: the server's version of each shared record last known here;
// while the record has an edit not yet acknowledged, also the record as it was at that version
// (r) and the server's version an edit was last refused on (s)
inline constexpr const char* kSyncBases = "sync_bases";
// list: the edits sent by the last acknowledged pushes, to be sent again after a failover
inline constexpr const char* kSyncSentEdits = "sync_sent_edits";
// list (box, key, box, key...): records written once that this till renamed after the server
// kept another till's under their keys; the server's version is then pulled over them, once
inline constexpr const char* kSyncClashed = "sync_clashed";
// list (old, new, old, new...): usernames of this till's users given another because a user
// of the chain held them, until each signs in with the new one
inline constexpr const char* kRenamedUsers = "renamed_users";
// map {userId: {proof, verifier}}: chain users' passwords set here and not yet sent, with what
// proves them to the server (accounts/password_proof.h)
inline constexpr const char* kPasswordProofs = "password_proofs";
// text: the local time this till last finished an exchange with its server
inline constexpr const char* kSyncLastContact = "sync_last_contact";
// map: the stock changes of pulled movements, noted before they are stored
inline constexpr const char* kPullPending = "pull_pending";
// text: the printer this till sends receipts to without a dialog; absent: the dialog asks
inline constexpr const char* kReceiptPrinter = "receipt_printer";

}  // namespace velastra::settings
