/*
 * Notes the calls for the interstitial in order, so a test can check that creation precedes
 * showing.
 */
#include "game/platform/android/kits/Nendkit.h"

std::vector<std::string> NendInterstitialModule::calls;

void NendInterstitialModule::createNADInterstitial(const std::string& /*apikey*/, const std::string& spotid) {
    calls.push_back("createNADInterstitial " + spotid);
}

void NendInterstitialModule::showNADInterstitialView() { calls.push_back("showNADInterstitialView"); }
