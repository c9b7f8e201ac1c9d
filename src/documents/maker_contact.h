#pragma once

// The maker's contact details printed in every receipt's QR code. They are placeholders under
// a reserved domain until the maker's real ones are known; change them here only.
namespace velastra::maker {

inline constexpr const char* kWebDomain = "orvalis.example";
inline constexpr const char* kPhone = "+258 00 000 0000";
inline constexpr const char* kEmail = "contacto@orvalis.example";

}  // namespace velastra::maker
