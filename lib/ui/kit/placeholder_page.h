#pragma once
// A plain page that shows only its title: stands where a page that is not
// built yet is reached.
#include "lib/ui/kit/format.h"
#include "toolkit/tk.h"

#include <QString>
#include <functional>

namespace mer {

class PlaceholderPage : public tk::StatelessWidget {
public:
    struct Args {
        QString title;
        tk::Key key;
    };
    explicit PlaceholderPage(Args a) : tk::StatelessWidget(a.key), args(std::move(a)) {}
    tk::WidgetPtr build(tk::BuildContext& context) const override;
    Args args;
};

// The state of a screen whose page is not built yet: shows its title in the
// app's language.
template <typename W>
class PlaceholderState : public tk::State<W> {
public:
    explicit PlaceholderState(std::function<QString(const AppLocalizations&)> title) : title_(std::move(title)) {}
    tk::WidgetPtr build(tk::BuildContext& context) override { return PlaceholderPage({.title = title_(L10nX::l(context))}); }

private:
    std::function<QString(const AppLocalizations&)> title_;
};

}  // namespace mer
