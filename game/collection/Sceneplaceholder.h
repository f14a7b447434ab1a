// PLACEHOLDER: the collection scenes — gacha, the my-coin and collector books, the two stamp
// rallies and the stats sheet — are not built yet. Each factory below has the final scene's
// arguments and opens a plainly marked stand-in with the scene's name and a close button that
// goes back where the real scene would, so every button that leads there already works.
#pragma once

#include <string>
#include <vector>

#include "game/frame/Masterscene.h"

class Sceneplaceholder : public Masterscene {
public:
    static kivo::RefPtr<kivo::Scene> gacha(std::vector<Namedscene> backstack);
    static kivo::RefPtr<kivo::Scene> zukanmycoin(std::vector<Namedscene> backstack);
    static kivo::RefPtr<kivo::Scene> zukancollector();
    static kivo::RefPtr<kivo::Scene> stamprally1();
    static kivo::RefPtr<kivo::Scene> stamprally2();
    static kivo::RefPtr<kivo::Scene> stats();

    std::string scenenamefortracking() const override { return _tracking; }

private:
    Sceneplaceholder() = default;
    static kivo::RefPtr<kivo::Scene> create(const std::string& scenename, const std::string& tracking,
                                            const std::string& caption, std::vector<Namedscene> backstack);
    void build(const std::string& caption);

    std::string _tracking;
    std::vector<Namedscene> _backstack;
};
