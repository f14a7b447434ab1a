/*
 * Looks a variable up in the shared client, which the first call may create.
 */
#include "game/promo/NkpromoLayer.h"

#include "game/promo/Nkpromoclientx.h"

Nkvariable NkpromoLayer::readpromotionvariable(const std::string& key) {
    Nkpromoclientx* client = Nkpromoclientx::sharedInstance();
    return client ? client->readVariable(key) : Nkvariable::none();
}
