// Nksettings: the sound settings, document "s1". Each instance reads the document when it is
// built; the settings popup and the pause popup each keep their own and save when a volume
// slider is released.
#pragma once

#include "game/profile/Nksavable.h"

class Nksettings : public Nksavable {
public:
    // Defaults, then "s1" when it exists.
    Nksettings();

    // Percent, 0..100.
    int getvolume() const { return _volume; }
    void setvolume(int percent) { _volume = percent; }
    int getbgmvolume() const { return _bgmvolume; }
    void setbgmvolume(int percent) { _bgmvolume = percent; }
    // Kept and written back; no feature reads them.
    int getvi() const { return _vi; }
    bool geta() const { return _a; }
    bool getas() const { return _as; }

    void save() const;
    void load();
    kivo::ValueMap dic() const override;
    // Each key only when present.
    void applyDic(const kivo::ValueMap& dic) override;
    static const char* filename() { return "s1"; }

private:
    int _volume = 90;
    int _bgmvolume = 90;
    int _vi = 1;
    bool _a = true;
    bool _as = true;
};
