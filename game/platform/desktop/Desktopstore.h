// Desktopstore: the desktop's stand-in of the phone's store, signing what it sells as the real
// store signs its purchase data, so that the game credits only purchases that verify.
//
// The store's own key is an RSA-2048 key in "storekey.pem" of the writable directory, created
// on first use with mode 0600. A purchase is its data (JSON with "productId" and
// "purchaseToken") and the Base64 RSA-SHA256 signature of that data. Before anything is
// credited the data is verified with the configured public key (Base64 of a DER
// SubjectPublicKeyInfo, the form the phone's activity gets from getBase64EncodedPublicKey);
// without a configured key the desktop store's own public key is the one configured.
#pragma once

#include <string>

struct Signedpurchase {
    std::string data;       // {"productId":"...","purchaseToken":"..."}
    std::string signature;  // Base64
};

class Desktopstore {
public:
    // Keeps its key in `directory` (with a trailing slash).
    explicit Desktopstore(std::string directory);

    // The signed purchase of `productid` under `token`; empty data when the key is unusable.
    Signedpurchase sell(const std::string& productid, const std::string& token);
    // The store key's public half, Base64 DER SubjectPublicKeyInfo (392 characters); "" when
    // the key is unusable.
    std::string publickey();
    // The same, but "" rather than a new key when there is no usable key (reads only).
    std::string existingpublickey() const;

    // True, with the product and token read from the data, only when `signature` is a valid
    // signature of exactly `purchase.data` under `publickeybase64`.
    static bool verify(const Signedpurchase& purchase, const std::string& publickeybase64, std::string& productid,
                       std::string& token);

    std::string keypath() const { return _directory + kKeyfile; }
    // The private key: a journal never carries it (a replay makes a key of its own).
    static constexpr const char* kKeyfile = "storekey.pem";

private:
    std::string _directory;
};
