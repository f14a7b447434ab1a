#include "game/platform/desktop/Securestore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "kivo/io/Codec.h"
#include "kivo/io/DocumentWriter.h"
#include "kivo/io/FileUtils.h"
#include "kivo/io/Plist.h"

namespace {

using Cipher = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Reads the whole key file; "" when it is missing or not exactly one key long.
std::string readkeyfile(const std::string& path) {
    // Never through a link: a planted one could make us read, or tighten the mode of, a file
    // outside the data folder.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat info {};
    // A second name for the file (a hard link planted from outside) would let the mode change
    // below reach a file outside the folder: such a key is not ours.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        return "";
    }
    // A key others may read is no secret: tighten it (the file itself, opened above, in our
    // folder) rather than trust it less.
    if (info.st_mode & 077) ::fchmod(fd, 0600);
    std::string key(Securestore::kKeybytes + 1, '\0');
    ssize_t got = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (got != Securestore::kKeybytes) return "";
    key.resize(got);
    return key;
}

// Writes a fresh key beside `path` with mode 0600 from the start, then moves it into place, so
// no other user ever sees it and a crash never leaves half a key.
std::string createkeyfile(const std::string& path) {
    std::string key(Securestore::kKeybytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), Securestore::kKeybytes) != 1) return "";
    std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "";
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return "";
    }
    return key;
}

std::string seal(const std::string& key, const std::string& name, const std::string& value) {
    std::string nonce(Securestore::kNoncebytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), Securestore::kNoncebytes) != 1) return "";
    Cipher cipher(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::vector<unsigned char> out(nonce.size() + value.size() + Securestore::kTagbytes);
    std::copy(nonce.begin(), nonce.end(), out.begin());
    unsigned char* body = out.data() + nonce.size();
    int length = 0, tail = 0;
    if (!cipher || EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(cipher.get(), nullptr, &length, bytes(name), static_cast<int>(name.size())) != 1 ||
        EVP_EncryptUpdate(cipher.get(), body, &length, bytes(value), static_cast<int>(value.size())) != 1 ||
        EVP_EncryptFinal_ex(cipher.get(), body + length, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, Securestore::kTagbytes, body + value.size()) != 1) {
        return "";
    }
    return kivo::base64Encode(out);
}

// False when the text does not open under this key and name (edited, cut short, other key).
bool open(const std::string& key, const std::string& name, const std::string& sealed, std::string& value) {
    std::vector<uint8_t> in;
    if (!kivo::base64Decode(sealed, in) || in.size() < Securestore::kNoncebytes + Securestore::kTagbytes) return false;
    size_t bodysize = in.size() - Securestore::kNoncebytes - Securestore::kTagbytes;
    const unsigned char* body = in.data() + Securestore::kNoncebytes;
    std::vector<unsigned char> tag(body + bodysize, body + bodysize + Securestore::kTagbytes);
    Cipher cipher(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    std::string plain(bodysize, '\0');
    int length = 0, tail = 0;
    if (!cipher || EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, bytes(key), in.data()) != 1 ||
        EVP_DecryptUpdate(cipher.get(), nullptr, &length, bytes(name), static_cast<int>(name.size())) != 1 ||
        EVP_DecryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, body,
                          static_cast<int>(bodysize)) != 1 ||
        EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, Securestore::kTagbytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cipher.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &tail) != 1) {
        return false;
    }
    value = std::move(plain);
    return true;
}

}  // namespace

Securestore::Securestore(std::string directory) : _directory(std::move(directory)) {}

std::string Securestore::key(bool createifmissing) {
    std::string found = readkeyfile(keypath());
    if (found.empty() && createifmissing) found = createkeyfile(keypath());
    return found;
}

// The store's entries; false when the file is there but is no store (cut short, edited, a link).
bool Securestore::entries(kivo::ValueMap& store) {
    std::string text;
    switch (kivo::FileUtils::readDocument(storepath(), &text)) {
        case kivo::FileUtils::DocumentRead::missing: store.clear(); return true;
        case kivo::FileUtils::DocumentRead::unreadable:
        case kivo::FileUtils::DocumentRead::inaccessible: return false;
        case kivo::FileUtils::DocumentRead::read: break;
    }
    kivo::Value root = kivo::plist::parse(text);
    if (root.getType() != kivo::Value::Type::MAP) return false;
    store = root.asValueMap();
    return true;
}

bool Securestore::save(const std::string& name, const std::string& value) {
    std::string sealingkey = key(true);
    if (sealingkey.empty()) {
        std::fprintf(stderr, "tinktink: the secure store's key %s cannot be made\n", keypath().c_str());
        return false;
    }
    std::string sealed = seal(sealingkey, name, value);
    if (sealed.empty()) return false;
    // A damaged store is replaced: what it held cannot be opened any more, and the records of
    // payments fall back on the profile's own copy.
    kivo::ValueMap store;
    if (!entries(store)) store.clear();
    store[name] = kivo::Value(sealed);
    kivo::DocumentWriter::shared().writeText(storepath(), kivo::plist::serialize(kivo::Value(store)));
    return true;
}

Securestore::State Securestore::readstate(const std::string& name, std::string& value) {
    value.clear();
    kivo::ValueMap store;
    if (!entries(store)) return State::unreadable;
    auto found = store.find(name);
    if (found == store.end()) return State::absent;
    std::string openingkey = key(false);
    if (openingkey.empty() || !open(openingkey, name, found->second.asString(), value)) {
        value.clear();
        return State::unreadable;
    }
    return State::read;
}

std::string Securestore::read(const std::string& name) {
    std::string value;
    readstate(name, value);
    return value;
}

void Securestore::remove(const std::string& name) {
    kivo::ValueMap store;
    if (entries(store) && store.erase(name))
        kivo::DocumentWriter::shared().writeText(storepath(), kivo::plist::serialize(kivo::Value(store)));
}

bool Securestore::records(std::vector<Record>& out) {
    out.clear();
    kivo::ValueMap store;
    if (!entries(store)) return false;
    for (const auto& entry : store) {
        Record record;
        record.name = entry.first;
        record.state = readstate(entry.first, record.value);
        out.push_back(std::move(record));
    }
    return true;
}

bool Securestore::restore(const std::vector<Record>& records, bool damaged) {
    auto* files = kivo::FileUtils::getInstance();
    // Text that parses as no store, so every read of it is unreadable, as the recorded one was.
    if (damaged) return files->writeStringToFile("not a store\n", storepath());
    ::unlink(keypath().c_str());
    const std::string sealingkey = createkeyfile(keypath());
    if (sealingkey.empty()) return false;
    kivo::ValueMap store;
    for (const Record& record : records) {
        if (record.state == State::absent) continue;
        // An unreadable record is one that does not open: "" is no sealed value.
        std::string sealed = record.state == State::read ? seal(sealingkey, record.name, record.value) : "";
        if (record.state == State::read && sealed.empty()) return false;
        store[record.name] = kivo::Value(sealed);
    }
    return files->writeStringToFile(kivo::plist::serialize(kivo::Value(store)), storepath());
}
