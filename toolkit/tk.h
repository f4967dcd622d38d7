#pragma once
// Everything a screen needs from the toolkit.
#include "toolkit/app.h"
#include "toolkit/controls.h"
#include "toolkit/framework.h"
#include "toolkit/image.h"
#include "toolkit/localizations.h"
#include "toolkit/navigator.h"
#include "toolkit/scaffold.h"
#include "toolkit/scopes.h"
#include "toolkit/scroll.h"
#include "toolkit/text_field.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"
