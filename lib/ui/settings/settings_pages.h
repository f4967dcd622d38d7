#pragma once
// What the settings screens share: the product's web pages and pushing a page
// built in place (pages of other areas come from the route table).
#include "lib/ui/account/account_fields.h"  // privacyUri, supportUri
#include "runtime/task.h"
#include "toolkit/tk.h"

#include <QString>
#include <QUrl>

namespace mer {

// The product's web pages.

// Pushes `page` on the context's navigator and waits until it is closed; the
// result is not used. Does nothing when the context is gone.
rt::Task<void> pushPage(tk::ContextRef context, tk::WidgetPtr page);
// The same, started without waiting.
void openPage(tk::BuildContext& context, tk::WidgetPtr page);

}  // namespace mer
