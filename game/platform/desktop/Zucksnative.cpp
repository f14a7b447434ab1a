/*
 * Asks for one advert per call and turns the reply into a ticker line. request numbers the query
 * and sends it; when the answer arrives, its callback passes it through readreply, sends the
 * impression of a "no_ad" reply, and only then reports the line to the promotion client. readreply
 * keeps no state of its own, so the id counter is all that one request shares with the next.
 */
#include "game/platform/desktop/Zucksnative.h"

#include "game/promo/Nkpromoclientx.h"
#include "game/promo/Telopx.h"
#include "game/util/Nkjson.h"
#include "game/util/Nkkivohelper.h"

namespace {

// A reply is a few hundred bytes; the endpoint is someone else's, so its limits are short.
constexpr std::size_t kMaxreplybytes = 64u << 10;
// Counted in bytes of the decoded string: at three bytes a kana in UTF-8, 341 of them fit. A
// longer text drops the whole advert instead of being cut.
constexpr std::size_t kMaxtextbytes = 1024;

// Raised before use, so the first id is 1 and 0 stays free to mean that nothing was sent.
int lastrequestid = 0;

// False for a missing member or one that is not a string, with `out` left as it was. The length is
// passed along so that a text holding a NUL character is not cut there.
bool stringmember(const rapidjson::Value& object, const char* name, std::string& out) {
    const rapidjson::Value* value = Nkjson::member(object, name);
    if (!value || !value->IsString()) return false;
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

}  // namespace

int Zucksnative::request(const Nkpromotextoftelopx& entry, const std::string& endpoint,
                         const std::string& advertisingid, bool limittracking) {
    if (endpoint.empty()) return 0;
    const int id = ++lastrequestid;
    // The frame id comes from the promotion document: escaped, so it cannot add parameters.
    std::string url = endpoint + "/opt/native/api/v1?frameid=" + Nkkivohelper::urlescape(entry.target.detail());
    if (!advertisingid.empty()) {
        url += "&ida=" + Nkkivohelper::urlescape(advertisingid) + "&lat=" + (limittracking ? "1" : "0");
    }
    kivo::HttpRequestOptions options{
        .connectTimeoutSeconds = 5, .totalTimeoutSeconds = 10, .maxBodyBytes = kMaxreplybytes};
    // The callback holds its own copies of the id and the entry, since request may have returned
    // long before the answer comes.
    kivo::HttpClient::getInstance()->get(
        url, "zucksnative",
        [id, entry](const kivo::HttpResponse& response) {
            std::string noadimpression;
            Teloptextwithimpurl answer = readreply(response, entry, noadimpression);
            if (!noadimpression.empty()) Telopx::attackimpressionurl(noadimpression);
            // With no client there is nobody to relay the line, and the answer is dropped; the
            // impression above has been sent by then.
            if (Nkpromoclientx* client = Nkpromoclientx::peekInstance()) client->notezucksnative(answer, id);
        },
        options);
    return id;
}

Teloptextwithimpurl Zucksnative::readreply(const kivo::HttpResponse& response, const Nkpromotextoftelopx& entry,
                                           std::string& noadimpression) {
    noadimpression.clear();
    Teloptextwithimpurl answer;
    rapidjson::Document reply;
    if (!response.succeeded() || !Nkjson::parse(response.body, kMaxreplybytes, reply)) return answer;
    std::string status, impurl, type, text, landing;
    if (!stringmember(reply, "status", status) || !stringmember(reply, "imp_url", impurl)) return answer;
    // Checked after imp_url was found: a "no_ad" reply without that address ends above, with no
    // impression to count.
    if (status == "no_ad") {
        noadimpression = impurl;
        return answer;
    }
    if (status != "ok" || !stringmember(reply, "type", type) || type != "native" ||
        !stringmember(reply, "text", text) || !stringmember(reply, "landing_url", landing) ||
        text.size() > kMaxtextbytes) {
        return answer;
    }
    answer.text.placement = 1;
    answer.text.text = text;
    answer.text.speed = entry.speed;
    answer.text.colour = entry.colour;
    answer.text.target.kind = Nkpromonewtargetx::Nktargettype_url;
    answer.text.target._detail = landing;
    answer.impurl = impurl;
    return answer;
}
