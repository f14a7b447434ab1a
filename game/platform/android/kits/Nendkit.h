// Stand-in of the nend advertising kit: the one interstitial, created once and shown on demand.
// On a phone the kit's own module takes its place (docs/android.md).
#pragma once

#include <string>
#include <vector>

class NendInterstitialModule {
public:
    static void createNADInterstitial(const std::string& apikey, const std::string& spotid);
    static void showNADInterstitialView();

    // The stand-in's own side: "createNADInterstitial <spot id>" (the key is a secret and is
    // never noted), "showNADInterstitialView".
    static std::vector<std::string> calls;
};
