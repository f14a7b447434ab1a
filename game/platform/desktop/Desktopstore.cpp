/*
 * Signs purchases with an RSA private key kept in a file, and checks such signatures against a
 * public key. sell and publickey create the key file when no key can be read, while
 * existingpublickey only reads it. sell writes the purchase as JSON and signs exactly those bytes;
 * verify checks the signature over the same bytes before it parses them, so the data must travel
 * unchanged between the two.
 */
#include "game/platform/desktop/Desktopstore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "game/util/Nkjson.h"
#include "kivo/io/Codec.h"

namespace {

// A purchase's data is a product id and a token: far below this.
constexpr std::size_t kMaxdatabytes = 16 * 1024;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Digest = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The deleter is a function pointer, so an empty Key still has to be given one and cannot be
// default-constructed.
Key nokey() { return Key(nullptr, EVP_PKEY_free); }

// Null both for a file that cannot be opened and for one without a readable key. storekey goes on
// to create a key in either case, and signatures made with an earlier key do not match the new
// one.
Key readkey(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nokey();
    Key key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::fclose(file);
    return key;
}

// A new key, written with mode 0600 from the start beside `path` and then moved into place.
Key createkey(const std::string& path) {
    Key key(EVP_RSA_gen(2048), EVP_PKEY_free);
    if (!key) return nokey();
    std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if anything, even a symbolic link, stands at this name again
    // after the unlink, so the key goes only into a file made here.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return nokey();
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        return nokey();
    }
    // fflush hands the buffered text to the system and fsync then puts it on the disk, in that
    // order and before the rename, so a crash cannot leave `path` naming a half-written key.
    bool written = PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                   std::fflush(file) == 0 && ::fsync(fd) == 0;
    // Closes `fd` as well, which belongs to the stream once fdopen has succeeded.
    std::fclose(file);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return nokey();
    }
    return key;
}

Key storekey(const std::string& path) {
    Key key = readkey(path);
    // The move is needed because the conditional would otherwise copy `key`, and a unique_ptr
    // cannot be copied.
    return key ? std::move(key) : createkey(path);
}

// Gives, for example, {"productId":"candy","purchaseToken":"t1"}. The writer escapes quotes and
// zero bytes inside the values, so the text holds no raw zero that would cut GetString short.
std::string purchasedata(const std::string& productid, const std::string& token) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    writer.StartObject();
    writer.Key("productId");
    writer.String(productid.c_str(), static_cast<rapidjson::SizeType>(productid.size()));
    writer.Key("purchaseToken");
    writer.String(token.c_str(), static_cast<rapidjson::SizeType>(token.size()));
    writer.EndObject();
    return text.GetString();
}

}  // namespace

Desktopstore::Desktopstore(std::string directory) : _directory(std::move(directory)) {}

// Returns an empty purchase when there is no key or the signing fails, never data without its
// signature.
Signedpurchase Desktopstore::sell(const std::string& productid, const std::string& token) {
    Key key = storekey(keypath());
    if (!key) return {};
    Signedpurchase purchase{purchasedata(productid, token), ""};
    Digest digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    // With no buffer, EVP_DigestSign only reports the room a signature needs: 256 bytes for a
    // 2048-bit key, which become 344 characters in base64.
    if (!digest || EVP_DigestSignInit(digest.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(digest.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(purchase.data.data()),
                       purchase.data.size()) != 1) {
        return {};
    }
    std::vector<uint8_t> signature(length);
    if (EVP_DigestSign(digest.get(), signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(purchase.data.data()), purchase.data.size()) != 1) {
        return {};
    }
    // The second call sets `length` to the bytes really written, which may be fewer than the room
    // asked for.
    signature.resize(length);
    purchase.signature = kivo::base64Encode(signature);
    return purchase;
}

namespace {

std::string publicof(const Key& key) {
    if (!key) return "";
    // Starting from null makes i2d_PUBKEY allocate the buffer itself, which is why OPENSSL_free
    // has to release it.
    unsigned char* der = nullptr;
    int length = i2d_PUBKEY(key.get(), &der);
    if (length <= 0) return "";
    std::string encoded = kivo::base64Encode(der, static_cast<size_t>(length));
    OPENSSL_free(der);
    return encoded;
}

}  // namespace

std::string Desktopstore::publickey() { return publicof(storekey(keypath())); }

std::string Desktopstore::existingpublickey() const { return publicof(readkey(keypath())); }

bool Desktopstore::verify(const Signedpurchase& purchase, const std::string& publickeybase64, std::string& productid,
                          std::string& token) {
    std::vector<uint8_t> der, signature;
    if (!kivo::base64Decode(publickeybase64, der) || der.empty() ||
        !kivo::base64Decode(purchase.signature, signature) || signature.empty()) {
        return false;
    }
    // d2i_PUBKEY moves the pointer it is given past what it has read, so it gets a separate one.
    const unsigned char* cursor = der.data();
    Key key(d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der.size())), EVP_PKEY_free);
    // Only the store's kind of key: an RSA key of at least 2048 bits.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key.get()) < 2048) return false;
    Digest digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Only 1 means a match; a wrong signature gives 0 and an error may be negative, so testing for
    // non-zero would accept errors.
    if (!digest || EVP_DigestVerifyInit(digest.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestVerify(digest.get(), signature.data(), signature.size(),
                         reinterpret_cast<const unsigned char*>(purchase.data.data()), purchase.data.size()) != 1) {
        return false;
    }
    rapidjson::Document data;
    if (!Nkjson::parse(purchase.data, kMaxdatabytes, data)) return false;
    const rapidjson::Value* product = Nkjson::member(data, "productId");
    const rapidjson::Value* purchasetoken = Nkjson::member(data, "purchaseToken");
    if (!product || !product->IsString() || !purchasetoken || !purchasetoken->IsString()) return false;
    // The outputs are assigned only after every check has passed, so a false return leaves the
    // caller's strings as they were.
    productid.assign(product->GetString(), product->GetStringLength());
    token.assign(purchasetoken->GetString(), purchasetoken->GetStringLength());
    return true;
}
