#pragma once
// A local stand-in of the outside native text-ad endpoint, for demos and tests:
//   GET /opt/native/api/v1?frameid=ID   the advert of that frame, in the endpoint's reply form
//   GET /opt/native/imp?frameid=ID      the impression counter; answers an empty object
// Frames it knows answer {"status": "ok", "type": "native", "text", "landing_url", "imp_url"};
// any other frame, or a missing id, answers {"status": "no_ad", "imp_url"} as the real endpoint
// does when it has nothing to show. Addresses point back at `publicUrl`.

#include <string>
#include <string_view>

namespace tinkserver {

inline constexpr std::string_view kNativeAdPath = "/opt/native/api/v1";
inline constexpr std::string_view kNativeImpressionPath = "/opt/native/imp";

// The reply body for the frame id (percent-decoded; null when the query has none).
std::string nativeAdReply(const std::string* frameid, std::string_view publicUrl);

}  // namespace tinkserver
