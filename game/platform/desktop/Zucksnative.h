// Zucksnative: ticker adverts asked of the Zucks native-ad endpoint.
//
// One GET per placeholder line of a ticker; every answer, an advert or an empty line when the
// request failed or there was no advert, reaches the promotion client under the request's id,
// which relays it to the bands. A "no_ad" reply still counts its impression at once.
#pragma once

#include <string>

#include "game/promo/Nkpromorecords.h"
#include "kivo/io/HttpClient.h"

namespace Zucksnative {

// The frame id is the detail of the entry's target; the advertising id and its tracking flag
// join the query when the id is known. Returns the request id (1, 2, …), or 0 without an
// endpoint, when nothing is sent.
int request(const Nkpromotextoftelopx& entry, const std::string& endpoint, const std::string& advertisingid,
            bool limittracking);

// The ticker line a reply makes for `entry`: the reply's text at the entry's speed and colour,
// opening the landing address, shown right after the line now scrolling. An empty line for a
// failed request, a reply that is not the endpoint's JSON, or one without an advert; then
// `noadimpression` is the impression address of a "no_ad" reply ("" otherwise).
Teloptextwithimpurl readreply(const kivo::HttpResponse& response, const Nkpromotextoftelopx& entry,
                              std::string& noadimpression);

}  // namespace Zucksnative
