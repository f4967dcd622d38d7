#pragma once
// The one-line link to the nearest centre for some services lives with the
// other directory cards.
#include "lib/ui/centers/nearest_cards.h"
