// SceneStats: the record sheet — total score, the world score, rank and top score of the best
// single-play board, my coins and collector coins owned, both stamp rallies' progress, games
// played and coins cleared — with the way to the ranking board when signed in and a share of
// the sheet's top as a picture.
#pragma once

#include <vector>

#include "game/collection/Collectionscene.h"
#include "game/profile/Engine.h"

class SceneStats : public Collectionscene, public Protocol_user, public Protocol_engine {
public:
    static kivo::RefPtr<kivo::Scene> createScene();
    std::string scenenamefortracking() const override { return "stats"; }

    // Shows the ranking button when signed in ("---" in the world labels otherwise), then asks
    // for both world scores either way.
    void refreshgamecenterstuff();
    void requestmyworldscore();
    void requesttopworldscore();
    void refreshachievements();

    void myscoreisin(const std::string& score, const Nkvariable& rank) override;
    void topworldscoreisin(const std::string& score) override;
    void worldrankingauthenticationstateupdated() override { refreshgamecenterstuff(); }
    void achievementsloaded() override { refreshachievements(); }

    void onExitTransitionDidStart() override;

    // The picture of the sheet's top band; the path written, empty when it could not be.
    std::string writeshareimage();
    static const char* shareimagename() { return "tempshare.png"; }

private:
    SceneStats() : Collectionscene("screenstats", "record.ogg", true) {}
    ~SceneStats() override;
    bool init();
    void askforsharing();
    void stoplistening();

    kivo::RefPtr<kivo::Button> _ranking;
    kivo::RefPtr<kivo::Label> _myscore;
    kivo::RefPtr<kivo::Label> _myrank;
    kivo::RefPtr<kivo::Label> _topscore;
    kivo::RefPtr<kivo::Label> _stamprally2;
    // Hidden while the share picture is taken.
    std::vector<kivo::RefPtr<kivo::Node>> _hiddenforshare;
    bool _listening = false;
};
