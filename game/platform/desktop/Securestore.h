// Securestore: the desktop platform side's key-value store for values a player should not edit
// (the daily earnings, the stamp-rally-2 rewards, the credited purchase tokens).
//
// Each value is sealed with AES-256-GCM under a key of this installation: a fresh 96-bit nonce
// per write, the entry's name as associated data (so a sealed value moved to another name does
// not open), stored as Base64 of nonce | ciphertext | 16-byte tag in "securestore.plist". The key
// is 32 random bytes in "securestore.key", created on first use with mode 0600 (the user only).
// A value that was edited, truncated or sealed under another key cannot be opened, nor can any
// value when the store or the key file is damaged or missing (a new key is then made for new
// writes); readstate tells that from a value that is not there, so that records of payments
// fail closed. Neither file is ever opened through a symbolic link, and nothing outside the
// folder has its mode changed. Writes go to kivo's document writer (off the main thread; the
// saves tell the player of a failure), and read back as handed over until they are on disk.
#pragma once

#include <string>
#include <vector>

#include "kivo/base/Value.h"

class Securestore {
public:
    // Keeps its two files in `directory` (with a trailing slash, as the writable path has).
    explicit Securestore(std::string directory);

    // False when the value could not be sealed; true once it is handed to the writer (the old
    // value, if any, stays when the write fails).
    bool save(const std::string& key, const std::string& value);
    // "" when absent, tampered or unreadable.
    std::string read(const std::string& key);
    enum class State { absent, read, unreadable };
    State readstate(const std::string& key, std::string& value);
    void remove(const std::string& key);

    // Every record as readstate finds it, by name, for a journal that must carry the values the
    // game reads but no key. False when the store is there but is no store (every read is then
    // unreadable). Makes no key.
    struct Record {
        std::string name;
        State state = State::read;
        std::string value;  // the opened value (read only)
    };
    bool records(std::vector<Record>& out);
    // Makes this folder's store hold `records`, the values sealed anew under a new key of the
    // folder (an unreadable record stays unreadable; `damaged`: a store that is no store),
    // written at once rather than through the document writer: a replay's folder, before the
    // game runs. False when the key or the store cannot be written.
    bool restore(const std::vector<Record>& records, bool damaged);

    std::string storepath() const { return _directory + kStorefile; }
    std::string keypath() const { return _directory + kKeyfile; }
    static constexpr const char* kStorefile = "securestore.plist";
    static constexpr const char* kKeyfile = "securestore.key";

    static constexpr int kKeybytes = 32;
    static constexpr int kNoncebytes = 12;
    static constexpr int kTagbytes = 16;

private:
    bool entries(kivo::ValueMap& store);
    // The installation's key, read or created; empty when neither works.
    std::string key(bool createifmissing);

    std::string _directory;
};
