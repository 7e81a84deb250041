// The maker's names and addresses, in one place: the mail texts, the help
// menu's messages and the web site command all take them from here.
#pragma once

namespace qvx::maker {

inline constexpr const char* kName = "Tallowmere";
inline constexpr const char* kWebSite = "https://www.quorvex.example/";
inline constexpr const char* kSupportAddress = "support@quorvex.example";
inline constexpr const char* kFeedbackAddress = "feedback@quorvex.example";

}  // namespace qvx::maker
