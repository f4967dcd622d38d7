#pragma once
// Finding a car in the catalog by typing part of its name in any language,
// in Latin or Arabic script, with or without spaces, with Arabic-Indic or
// Latin digits; and the order of a model's variants, newest generation first.
#include "lib/core/catalog/catalog.h"

#include <QString>
#include <vector>

namespace mer {

// The one folding of every text a catalog search compares: lower case; no
// spaces, hyphens, low lines, tatweel, zero-width non-joiners or Arabic
// short-vowel marks; alef forms, teh marbuta and alef maksura made plain;
// Arabic-Indic digits made Latin.
QString foldSearch(const QString& text);

// At most `limit` models whose names (with the make's) hold every typed word,
// or whose own name holds the whole query written together; exact names
// first, then names that start with the query, then the rest, models of
// featured makes ahead within each; ties in catalog order. Empty when the
// query has no words. The index behind it is built once per bundle.
std::vector<const CarModel*> searchModels(const CatalogBundle& bundle, const QString& query, int limit);

// Builds the index searchModels uses for this bundle, so that the first key
// press only searches. Safe on any thread; the bundle keeps the index.
void prepareModelSearch(const CatalogBundle& bundle);

// The same variants, the generation (English trim before " · ") that starts
// latest first; within equal start years in the order given.
std::vector<const Variant*> newestFirst(const std::vector<const Variant*>& variants);

}  // namespace mer
