// Nksavable: an object that keeps its whole persistent state in one document (a ValueMap written
// as an XML property list in the writable directory).
//
// Every save builds the whole document and hands it to the saves (Nksaves), whose writer thread
// replaces the file atomically, so a crash leaves the old file or the new one, and the
// generation before it stays beside it. A save that fails keeps the old file; the state is
// written again by the retries or the next save. Reading
// is forgiving: a damaged file reads as its last good generation, or as no document, wrong value
// types convert as Value converts them, every value is brought into its range, and a key that is
// absent leaves the field as it was built.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "kivo/base/Value.h"

class Nksavable {
public:
    virtual ~Nksavable() = default;

    // The object's whole persistent state.
    virtual kivo::ValueMap dic() const = 0;
    // Takes over what the document holds; absent keys leave the fields alone.
    virtual void applyDic(const kivo::ValueMap& dic) = 0;

    // Hands dic() over to be written as `filename` in the writable directory. False when it is
    // known not to be on disk (it is then retried).
    bool savetofile(const std::string& filename) const;
    // Applies the document `filename` of the writable directory, or its last good generation
    // when that is damaged; false (and nothing applied) when neither holds a document.
    bool loadfromfile(const std::string& filename);

    // The full path of a document in the writable directory.
    static std::string pathfordocument(const std::string& filename);

    // --- Reading helpers, shared by the documents ---

    // A map key that stands for a number: only a whole decimal int (optional '-') is accepted,
    // so a damaged key is skipped instead of landing on entry 0.
    static bool parsekey(const std::string& key, int& out);
    // The entries of a map of number keys to ints; other keys, and entries that are maps or
    // arrays, are skipped.
    static std::map<int, int> intmap(const kivo::Value& value);
    // The ints of an array; an absent or non-array value gives an empty list.
    static std::vector<int> intlist(const kivo::Value& value);
    // The value under `key`, or nullptr when the document lacks it.
    static const kivo::Value* find(const kivo::ValueMap& dic, const std::string& key);
    // The same for a number, bool or text: a map, an array or an empty value under the key
    // counts as absent, so a damaged entry keeps the field's value instead of becoming 0.
    static const kivo::Value* findscalar(const kivo::ValueMap& dic, const std::string& key);

    // --- Writing helpers ---

    template <class Map>
    static kivo::ValueMap intmapdic(const Map& map) {
        kivo::ValueMap out;
        for (const auto& [key, value] : map) out[std::to_string(static_cast<int>(key))] = static_cast<int>(value);
        return out;
    }
    static kivo::ValueVector intlistdic(const std::vector<int>& list);
};
