// Nkkivohelper: the stateless helpers used all over the game, one header per job. A file that
// needs one job includes its header alone; this one is all three, for files that use several.
//
//   Nkkivohelpernumbers.h  number formatting and reading (commafy, to_string, stoi, ...)
//   Nkkivohelpertext.h     pieces of texts (split, implode, urlescape)
//   Nkkivohelpernodes.h    kivo nodes: layout, drawing to pictures, blinking, falling snacks
#pragma once

#include "game/util/Nkkivohelpernodes.h"
#include "game/util/Nkkivohelpernumbers.h"
#include "game/util/Nkkivohelpertext.h"
